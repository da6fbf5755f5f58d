#pragma once
// Builds a content pack: a Qt binary resource file (rcc --binary) whose
// paths are relative to the resource root ("dlc/<id>/theme_register.json",
// "assets/...").

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>

class SamplePackBuilder {
public:
    using Files = QMap<QString, QByteArray>;  // resource path -> content

    // Writes the files to a scratch folder and runs rcc on them. False (with
    // the reason in *error) when a path is unsafe or rcc fails.
    static bool build(const Files& files, const QString& out_file, QString* error = nullptr);

    // A theme pack's files: dlc/<id>/theme_register.json with a palette, an
    // icon and the shelf miniature the client ships ("previews/moonlit_pool"),
    // and the icon itself (a small PNG in the felt colour). A diorama path
    // names the table's diorama behaviour (borderless: no frame round it).
    static Files theme_files(const QString& theme_id, const QString& name, const QColor& felt = QColor("#1f6b4f"),
                             const QString& diorama_script = {}, bool borderless = false);

    // A size x size PNG of one colour.
    static QByteArray solid_png(const QColor& color, int size = 8);

    static QString rcc_path();
};
