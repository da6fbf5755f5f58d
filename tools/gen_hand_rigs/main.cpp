// gen_hand_rigs <output root>
//
// Writes the rigged right hands into <output root>/assets/models/hands/:
// hand_male_r.gltf, hand_female_r.gltf and hand_glove_r.gltf. Run at build
// time; the same program always writes the same bytes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "gltf_rig_writer.h"
#include "hand_rig_builder.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2) {
        err << "usage: gen_hand_rigs <output root>\n";
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("assets/models/hands"));
    QDir().mkpath(folder);
    for (handrig::Kind k : {handrig::Kind::Male, handrig::Kind::Female, handrig::Kind::Glove}) {
        const HandRig rig = handrig::build_rig(k);
        const QString name = handrig::file_name(k);
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(handrig::write_gltf(rig, name.section(QLatin1Char('.'), 0, 0))) < 0) {
            err << "[gen_hand_rigs] cannot write " << f.fileName() << "\n";
            return 1;
        }
    }
    return 0;
}
