#pragma once
// The client's command line.
//   --screenshot <file>  render a few frames, save the window as an image, quit
//   --frames <n>         frames to render before the screenshot or the end of
//                        a benchmark (default 8 / 300)
//   --bench              render continuously, print frame times, quit
//   --size <w>x<h>       window size (default 1280x720)
//   --showcase           show the tiles and interface parts instead of the game
//   --page <name>        with the showcase: show one of its pages instead
//                        ("ceremony": every ceremony at every speed)
//   --wait <ms>          with --screenshot: real time to let pass once the
//                        main scene is up, before the frames are counted
//   --autoplay <mode>    play a whole match ("solo" or "online") through the
//                        shell and the table screen, then quit
//   --rounds <n>         with --autoplay: rounds to play (default 1)
//   --out <dir>          with --autoplay: where rounds.jsonl and the
//                        pictures go (default "autoplay")
#include <QSize>
#include <QString>
#include <QStringList>

struct ClientOptions {
    QString screenshot;
    int frames = -1;
    bool bench = false;
    bool showcase = false;
    QString page;  // empty: the tiles and interface parts
    int wait_ms = 0;
    QString autoplay;  // "solo", "online" or empty
    int rounds = 1;
    QString out = QStringLiteral("autoplay");
    QSize size{1280, 720};
    QString error;  // not empty when the command line was refused
    QString help;   // not empty when --help asked for the usage text

    int frames_or(int fallback) const { return frames > 0 ? frames : fallback; }
    static ClientOptions parse(const QStringList& args);
};
