#pragma once
// ShelfPreviewRegistry: the miniatures the collector's shelf can show in
// place of the felt. A theme pack names one by a packaged path
// (`preview_script`); only behaviours compiled into the client and
// registered here under such a path ever run. Whatever a downloaded pack
// brings under that name is never read: a path nobody registered counts as
// no miniature, and the stage shows the plain felt.
//
// One behaviour ships with the client (MOONLIT_POOL): still water under a
// moon disc with a few floating lanterns, drifting on the game clock.
#include <QString>
#include <QStringList>

#include <functional>

class GameClock;
class QObject;

class ShelfPreviewRegistry {
public:
    ShelfPreviewRegistry() = delete;

    static inline const QString MOONLIT_POOL = QStringLiteral("previews/moonlit_pool");

    // Fills the empty node the stage made (a Node at the felt's centre of a
    // 3.6 × 3.6 table corner) and returns the object that runs it (a child of
    // the node), or null when it built nothing.
    using Builder = std::function<QObject*(QObject* node, GameClock* clock)>;

    // Registers (or with a null builder removes) a behaviour; the path is
    // taken in its normalised form.
    static void register_preview(const QString& path, Builder builder);
    static bool has_preview(const QString& path);
    static Builder find(const QString& path);
    static QStringList registered();
};
