// make_sample_pack --out FILE [--theme ID] [--name NAME] [--felt #rrggbb]
//                  [--diorama PATH [--borderless]]
// Writes a theme pack (a Qt binary resource file) for the boot stage's tests
// and for publishing through the local game server's hot-update folder.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "sample_pack_builder.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"out", "Pack file to write.", "file"});
    p.addOption({"theme", "Theme id (folder under dlc/).", "id", "jade_dragon"});
    p.addOption({"name", "Theme display name.", "name", QStringLiteral("翠玉盘龙")});
    p.addOption({"felt", "Felt colour.", "colour", "#1f6b4f"});
    p.addOption({"diorama", "Diorama behaviour the theme shows in place of the felt (a path the client "
                            "compiles in, such as dioramas/still_water).", "path"});
    p.addOption({"borderless", "The diorama stands without the table's frame."});
    p.process(app);
    QTextStream err(stderr);
    if (!p.isSet("out")) {
        err << "make_sample_pack: --out is required\n";
        return 2;
    }
    const QColor felt(p.value("felt"));
    QString why;
    if (!SamplePackBuilder::build(SamplePackBuilder::theme_files(p.value("theme"), p.value("name"),
                                                                 felt.isValid() ? felt : QColor("#1f6b4f"),
                                                                 p.value("diorama"), p.isSet("borderless")),
                                  p.value("out"), &why)) {
        err << "make_sample_pack: " << why << "\n";
        return 1;
    }
    return 0;
}
