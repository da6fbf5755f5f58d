/*
 * Turns a map of resource paths and contents into a binary resource file. theme_files makes such a
 * map for one theme, with the icon drawn by solid_png, and build takes any map, writes it under a
 * temporary folder with a resource list beside it, and runs rcc on that list. The temporary folder
 * lives only as long as the build call, so the output has to be written outside it.
 */
#include "sample_pack_builder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

// The path is fixed at compile time by a macro, which must expand to a string literal for
// QStringLiteral to accept it.
QString SamplePackBuilder::rcc_path() { return QStringLiteral(VELMORA_RCC); }

QByteArray SamplePackBuilder::solid_png(const QColor& color, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

SamplePackBuilder::Files SamplePackBuilder::theme_files(const QString& theme_id, const QString& name,
                                                        const QColor& felt, const QString& diorama_script,
                                                        bool borderless)
{
    const QString folder = QStringLiteral("dlc/%1").arg(theme_id);
    // darker(250) divides the colour's brightness by 2.5, so #1f6b4f, whose brightest channel is
    // 107, gets an edge with a brightest channel of about 43.
    QJsonObject palette{
        {"felt_center", felt.name()},
        {"felt_edge", felt.darker(250).name()},
        {"felt_accent", "#f5cf68"},
        {"ambient_particles", "gold_dust"},
    };
    QJsonObject reg{
        {"id", theme_id},
        {"name", name},
        {"subtitle", QStringLiteral("神话动态")},
        {"tier", "mythic"},
        {"icon_path", folder + QStringLiteral("/icon.png")},
        // the shelf's miniature: a behaviour packaged with the client
        {"is_dynamic_diorama", true},
        {"preview_script", QStringLiteral("previews/moonlit_pool")},
        {"palette", palette},
    };
    // Borderless is recorded only along with a diorama; without a path the flag leaves no trace in
    // the register.
    if (!diorama_script.isEmpty()) {
        reg.insert("is_dynamic_diorama", true);
        reg.insert("diorama_script", diorama_script);
        reg.insert("borderless", borderless);
    }
    Files files;
    files.insert(folder + QStringLiteral("/theme_register.json"), QJsonDocument(reg).toJson());
    // The name must match icon_path in the register above.
    files.insert(folder + QStringLiteral("/icon.png"), solid_png(felt, 16));
    return files;
}

bool SamplePackBuilder::build(const Files& files, const QString& out_file, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QTemporaryDir scratch;
    if (!scratch.isValid()) return fail(QStringLiteral("no scratch folder"));
    QString qrc = QStringLiteral("<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString rel = it.key();
        // Each key becomes a path below the scratch folder, so keys that could lead out of it are
        // refused. The test for two dots looks at the whole text, so a name like "a..b" is refused
        // as well.
        if (rel.isEmpty() || rel.startsWith(u'/') || rel.contains(QLatin1String("..")) || rel.contains(u'\\'))
            return fail(QStringLiteral("unsafe path %1").arg(rel));
        const QString path = scratch.filePath(QStringLiteral("files/") + rel);
        // QFile::open does not create folders, so the parents must exist first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            return fail(QStringLiteral("cannot write %1").arg(path));
        f.close();
        // The alias is the path inside the pack, and the text is the file's place relative to the
        // list. Both are escaped because an & or < in a name would break the XML.
        qrc += QStringLiteral("  <file alias=\"%1\">%2</file>\n")
                   .arg(rel.toHtmlEscaped(), QStringLiteral("files/") + rel.toHtmlEscaped());
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    const QString qrc_path = scratch.filePath(QStringLiteral("pack.qrc"));
    QFile q(qrc_path);
    if (!q.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write the resource list"));
    q.write(qrc.toUtf8());
    // q is still in scope while rcc runs, so without this close part of the list could still sit
    // in its buffer.
    q.close();

    QDir().mkpath(QFileInfo(out_file).absolutePath());
    QProcess rcc;
    rcc.setWorkingDirectory(scratch.path());
    // rcc runs inside the scratch folder, so a relative output path would land there and vanish
    // with it.
    rcc.start(rcc_path(), {QStringLiteral("--binary"), QStringLiteral("-o"), QFileInfo(out_file).absoluteFilePath(),
                           qrc_path});
    // The wait fails both on a timeout of 30 seconds and when rcc could not start; the exit code
    // is looked at only after a normal end.
    if (!rcc.waitForFinished(30000) || rcc.exitStatus() != QProcess::NormalExit || rcc.exitCode() != 0)
        return fail(QStringLiteral("rcc failed: %1").arg(QString::fromLocal8Bit(rcc.readAllStandardError())));
    return true;
}
