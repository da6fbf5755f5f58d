/*
 * Turns the argument list into a ClientOptions value without printing or quitting, leaving both to
 * the caller, who should look at error and help before using the other fields. Parsing stops early
 * on an unreadable command line or a help request; otherwise each option is read, range-checked
 * and stored, and combinations that contradict each other are refused. Only one error message is
 * kept.
 */
#include "client_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

ClientOptions ClientOptions::parse(const QStringList& args) {
    ClientOptions o;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Velmora mahjong client"));
    p.addHelpOption();
    const QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save a screenshot and quit."),
                                  QStringLiteral("file"));
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("Frames to render."),
                                    QStringLiteral("n"));
    const QCommandLineOption bench(QStringLiteral("bench"), QStringLiteral("Measure frame times and quit."));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size WxH."),
                                  QStringLiteral("size"));
    const QCommandLineOption showcase(QStringLiteral("showcase"),
                                      QStringLiteral("Show the tiles and interface parts instead of the game."));
    const QCommandLineOption wait(QStringLiteral("wait"),
                                  QStringLiteral("Milliseconds to wait before a screenshot of the game."),
                                  QStringLiteral("ms"));
    const QCommandLineOption autoplay(QStringLiteral("autoplay"),
                                      QStringLiteral("Play a whole match (solo or online) by itself and quit."),
                                      QStringLiteral("mode"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds to autoplay (default 1)."),
                                    QStringLiteral("n"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Folder for the autoplay record and pictures."), QStringLiteral("dir"));
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Showcase page to show (ceremony)."),
                                  QStringLiteral("name"));
    p.addOptions({shot, frames, bench, size, showcase, wait, page, autoplay, rounds, out});
    // parse() only reports failure, where process() would print a message and end the program
    // itself. On failure the other fields keep their defaults.
    if (!p.parse(args)) {
        o.error = p.errorText();
        return o;
    }
    // Help wins over the checks below: "--help --wait abc" returns the usage text and no error.
    if (p.isSet(QStringLiteral("help"))) {
        o.help = p.helpText();
        return o;
    }
    o.screenshot = p.value(shot);
    o.bench = p.isSet(bench);
    // A benchmark or a page implies the showcase, so "--autoplay solo --bench" is caught as a
    // conflict further down even without --showcase.
    o.showcase = p.isSet(showcase) || o.bench || p.isSet(page);
    if (p.isSet(page)) {
        o.page = p.value(page);
        if (o.page != QLatin1String("ceremony")) o.error = QStringLiteral("--page knows: ceremony");
        if (o.bench) o.error = QStringLiteral("--bench measures the main showcase page only");
    }
    if (p.isSet(wait)) {
        bool ok = false;
        o.wait_ms = p.value(wait).toInt(&ok);
        // toInt gives 0 for text that is no number, and 0 is a valid wait, so only ok tells
        // "--wait abc" from "--wait 0". A refused number still lands in the field, with error set.
        if (!ok || o.wait_ms < 0 || o.wait_ms > 600000) o.error = QStringLiteral("--wait takes milliseconds from 0 to 600000");
    }
    if (p.isSet(autoplay)) {
        o.autoplay = p.value(autoplay);
        if (o.autoplay != QLatin1String("solo") && o.autoplay != QLatin1String("online"))
            o.error = QStringLiteral("--autoplay takes solo or online");
    }
    if (p.isSet(rounds)) {
        bool ok = false;
        o.rounds = p.value(rounds).toInt(&ok);
        if (!ok || o.rounds <= 0 || o.rounds > 1000) o.error = QStringLiteral("--rounds takes a number from 1 to 1000");
    }
    if (p.isSet(out)) {
        o.out = p.value(out);
        // An empty folder name is refused; the default "autoplay" stands only when the option is
        // absent.
        if (o.out.isEmpty()) o.error = QStringLiteral("--out takes a folder");
    }
    // The two combination checks speak only if no error is set yet, so they don't hide a more
    // exact message, such as the one for an unknown autoplay mode.
    if (!o.autoplay.isEmpty() && o.showcase && o.error.isEmpty())
        o.error = QStringLiteral("--autoplay plays the game, not the showcase");
    if ((p.isSet(rounds) || p.isSet(out)) && o.autoplay.isEmpty() && o.error.isEmpty())
        o.error = QStringLiteral("--rounds and --out go with --autoplay");
    if (p.isSet(frames)) {
        bool ok = false;
        o.frames = p.value(frames).toInt(&ok);
        // Zero is refused because frames_or() treats any value not above zero as unset and would
        // use its fallback.
        if (!ok || o.frames <= 0 || o.frames > 100000) o.error = QStringLiteral("--frames takes a number from 1 to 100000");
    }
    if (p.isSet(size)) {
        // Two to five digits a side and a small x: "1280x720" gives 1280 and 720, while "8x600"
        // and "1280X720" are refused. Five digits also keep toInt from overflowing.
        static const QRegularExpression re(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const auto m = re.match(p.value(size));
        if (!m.hasMatch()) {
            o.error = QStringLiteral("--size takes WxH, e.g. 1280x720");
        } else {
            o.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        }
    }
    return o;
}
