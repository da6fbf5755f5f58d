#pragma once
// The win cut-in's half figures: one brush-drawn bust per character on a
// transparent ground, 640 x 1000, the robe's hem dissolving into a dry
// stroke at the bottom.
#include <QImage>
#include <QString>

// linqing, shenwan, chenbo, luming; any other id draws linqing's figure.
QImage cutin_figure(const QString& char_id);
