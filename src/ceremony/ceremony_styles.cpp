/*
 * Maps the keys of calls and wins to fixed looks, and derives the colours, banner text and camera
 * pose that go with them. The functions are pure: they share no state and can be called in any
 * order. Both style lookups end in a default, so an unknown key still yields something that can be
 * drawn.
 */
#include "ceremony_styles.h"

#include <algorithm>

#include "dozidez_avezo.h"

using DA = DozidezAvezo;

namespace CeremonyStyles {

// Each channel covers the fraction k of its way to 1: 0.4 with k 0.25 becomes 0.55. Nothing is
// clamped, so k has to lie between 0 and 1.
QColor lightened(const QColor& c, double k) {
    auto up = [k](float v) { return float(v + (1.0 - v) * k); };
    return QColor::fromRgbF(up(c.redF()), up(c.greenF()), up(c.blueF()), c.alphaF());
}

// Products are clamped, so 0.8 times 1.5 stops at 1. The colour's own alpha is dropped in favour
// of a.
QColor scaled(const QColor& c, double k, double a) {
    auto mul = [k](float v) { return float(std::clamp(v * k, 0.0, 1.0)); };
    return QColor::fromRgbF(mul(c.redF()), mul(c.greenF()), mul(c.blueF()), float(a));
}

// Matches are exact and case-sensitive. The call card builds its picture's file name from the
// glyph.
CallStyle call_style(const QString& call_type) {
    if (call_type == QLatin1String("PENG")) return {QStringLiteral("peng"), DA::AZURE_500, QStringLiteral("peng")};
    if (call_type == QLatin1String("KONG") || call_type == QLatin1String("EXPOSED_KONG") ||
        call_type == QLatin1String("CONCEALED_KONG") || call_type == QLatin1String("ADDED_KONG")) {
        return {QStringLiteral("kong"), DA::VIOLET_500, QStringLiteral("kong")};
    }
    return {QStringLiteral("chi"), DA::JADE_500, QStringLiteral("chi")};
}

WinStyle win_style(const QString& key) {
    const QColor red_ink = lightened(DA::CINNABAR_500, 0.25);
    const QString crimson = QStringLiteral("crimson_win");
    if (key == QLatin1String("zimo")) {
        return {QStringLiteral("zimo"), QStringLiteral("%1 自摸成和"), DA::GOLD_300, QStringLiteral("win_fanfare"),
                WinEffect::ZimoSlam, crimson, false};
    }
    if (key == QLatin1String("ronghe") || key == QLatin1String("ron_lightning") || key.isEmpty()) {
        return {QStringLiteral("ronghe"), QStringLiteral("%1 一箭穿心 · 荣和"), red_ink, QStringLiteral("ron_strike"),
                WinEffect::RonArrow, crimson, true};
    }
    if (key == QLatin1String("qiangjin")) {
        return {QStringLiteral("qiangjin"), QStringLiteral("%1 破槽抢金"), DA::GOLD_300, QStringLiteral("kai_jin"),
                WinEffect::GoldFlight, QStringLiteral("gold_bloom"), false};
    }
    if (key == QLatin1String("tianhu")) {
        return {QStringLiteral("tianhu"), QStringLiteral("%1 开局天胡"), DA::GOLD_300, QStringLiteral("win_fanfare"),
                WinEffect::ZimoSlam, crimson, false};
    }
    // Borrows the "ronghe" glyph and ink, but is silent, has no table effect and does not count as
    // a discard win.
    return {QStringLiteral("ronghe"), QStringLiteral("%1 荣和得胜"), red_ink, QString(), WinEffect::None, crimson,
            false};
}

// A gain of 12 appends "  +12分"; zero or a loss leaves the sub-line alone.
QString win_banner_text(const WinStyle& style, const QString& winner_name, int score_delta) {
    const QString sub = style.sub_line_format.arg(winner_name);
    if (score_delta <= 0) return sub;
    return QStringLiteral("%1  +%2分").arg(sub).arg(score_delta);
}

CameraPose win_camera(int winner_rel) {
    // Seats 1 and 3 shift the camera sideways, and the aim follows by 0.35 of that: x 1.2 looks at
    // 0.42. Any other seat keeps x 0.
    const float x = winner_rel == 1 ? 1.2f : winner_rel == 3 ? -1.2f : 0.0f;
    const float z = winner_rel == 0 ? 8.1f : winner_rel == 2 ? 7.6f : 8.0f;
    return {QVector3D(x, 10.6f, z), QVector3D(0.35f * x, 0.2f, -0.2f), 29.5};
}

}  // namespace CeremonyStyles
