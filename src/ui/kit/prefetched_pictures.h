#pragma once
// PrefetchedPictures: big pictures decoded on worker threads while a screen
// builds the rest of itself, instead of one after the other on the main
// thread as their images are set. The images still load synchronously: this
// provider hands over the decoded picture, waiting for it if need be, so the
// screen's first frame shows them.
//
// A prefetch is made at a load size (in pixels: what the image will ask for,
// its sourceSize times the window's pixel ratio) or at the file's own size;
// a request for another size is scaled from the file's own picture when that
// was prefetched, else read from the file. Each prefetched picture is kept
// until drop(), so several images may take it.
#include <QString>
#include <QUrl>
#include <QSize>

class QQmlEngine;

class PrefetchedPictures {
public:
    static constexpr const char* ID = "prefetched";

    // Starts decoding the file at `real` (a resolved path) at `load`, unless
    // that already runs or is done.
    static void prefetch(const QString& real, const QSize& load = {});
    // Forgets every prefetch of `real` (taken or not).
    static void drop(const QString& real);
    // The URL an Image loads `real` through.
    static QUrl url(const QString& real);
    // Installs the provider on an engine (once).
    static void install(QQmlEngine* engine);
};
