#pragma once
// The looks of the call cards, key moments and wins as data, apart from any
// item: glyph, colour and sound of a call type; glyph, sub-line, ink, cue
// and table effect of a win key; where the close camera stands for a
// winner's seat. The stagers build from these; tests read them directly.
#include <QColor>
#include <QString>
#include <QVector3D>

namespace CeremonyStyles {

// Red, green and blue moved toward 1 by the fraction k; alpha kept.
QColor lightened(const QColor& c, double k);
// Red, green and blue times k, alpha set to a.
QColor scaled(const QColor& c, double k, double a);

struct CallStyle {
    QString glyph;  // "peng", "kong" or "chi"
    QColor color;
    QString cue;
};
// "PENG" azure; the four kong types violet; anything else a jade chow.
CallStyle call_style(const QString& call_type);

enum class WinEffect { None, ZimoSlam, RonArrow, GoldFlight };

struct WinStyle {
    QString glyph;
    QString sub_line_format;  // %1 is the winner's name
    QColor ink;
    QString cue;  // empty: silent
    WinEffect effect = WinEffect::None;
    QString light;  // the table's mood during the win
    bool discard_win = false;  // "ronghe" and "ron_lightning"
};
// By job key; an empty key plays as "ronghe".
WinStyle win_style(const QString& key);
// The banner text: the sub-line with the name, and "  +%d分" when the gain
// is above 0.
QString win_banner_text(const WinStyle& style, const QString& winner_name, int score_delta);

struct CameraPose {
    QVector3D position;
    QVector3D look_target;
    double fov = 29.5;
};
// The close camera of a win, by the winner's relative seat.
CameraPose win_camera(int winner_rel);

}  // namespace CeremonyStyles
