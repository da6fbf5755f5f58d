/*
 * Wraps a TextInput created at run time, with a hint text behind it and a styled box behind both.
 * The input's own properties are the only store of the text, length limit and echo mode, so the
 * getters read them back instead of keeping copies. Its signals are passed on as edited and
 * accepted, and each text change also updates the hint. Both children are held by guarded pointers
 * that the methods test before use.
 */
#include "ui_line_field.h"

#include <QFont>

#include "dozidez_avezo.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"

using DA = DozidezAvezo;

namespace {
// Used for the box's content margin and for the text area in relayout, so the two agree.
constexpr double PAD_H = 14;
QFont field_font() {
    QFont f = DA::get_sans_font();
    f.setPixelSize(DA::FONT_BODY + 1);
    return f;
}
}  // namespace

UiLineField::UiLineField(const QString& placeholder, QQuickItem* parent) : QQuickItem(parent), _placeholder(placeholder) {
    setObjectName(QStringLiteral("LineField"));
    _bg = new StyleBoxItem(DA::make_panel_box(QColor::fromRgbF(0.05f, 0.04f, 0.07f, 0.92f), DA::COLOR_GOLD_DIM, 10, 1, PAD_H, 10),
                           this);
    // Made before the input, so the input is drawn over it; both use the same font and vertical
    // alignment, which puts the hint where typed text will appear.
    SceneItem hint = Scene::text(this, placeholder,
                                 {{"font", field_font()},
                                  {"color", DA::COLOR_TEXT_MUTED},
                                  {"textFormat", 0 /* PlainText */},
                                  {"elide", 1 /* ElideRight */},
                                  {"verticalAlignment", 0x80 /* AlignVCenter */},
                                  {"renderType", 1}});
    hint.object()->setObjectName(QStringLiteral("LineFieldHint"));
    _hint = hint.item();
    SceneItem input(SceneFactory::create(QStringLiteral("TextInput"), this,
                                         {{"font", field_font()},
                                          {"color", DA::IVORY_100},
                                          {"selectionColor", DA::GOLD_500},
                                          {"selectedTextColor", DA::INK_900},
                                          {"verticalAlignment", 0x80},
                                          {"clip", true},
                                          {"selectByMouse", true},
                                          {"activeFocusOnPress", true},
                                          {"renderType", 1}}));
    input.object()->setObjectName(QStringLiteral("LineFieldInput"));
    _input = input.item();
    if (_input) {
        // The hint is brought up to date before edited goes out, so a listener finds the field
        // already consistent.
        SceneFactory::connect(_input, "textChanged", this, [this](const QVariantList&) {
            refresh_hint();
            emit edited(text());
        });
        SceneFactory::connect(_input, "accepted", this, [this](const QVariantList&) { emit accepted(); });
    }
    setImplicitSize(240, HEIGHT);
    setSize(QSizeF(240, HEIGHT));
    relayout();
}

QString UiLineField::text() const { return _input ? SceneFactory::get(_input, QStringLiteral("text")).toString() : QString(); }

void UiLineField::set_text(const QString& text) {
    if (_input) SceneFactory::set(_input, QStringLiteral("text"), text);
    refresh_hint();
}

void UiLineField::set_placeholder(const QString& text) {
    _placeholder = text;
    if (_hint) SceneFactory::set(_hint, QStringLiteral("text"), text);
}

// 32767 is TextInput's own default limit and stands for "no limit" here: setting 0 stores 32767,
// which max_length turns back into 0, while 12 is stored and returned as 12.
void UiLineField::set_max_length(int n) {
    if (_input) SceneFactory::set(_input, QStringLiteral("maximumLength"), n > 0 ? n : 32767);
}

int UiLineField::max_length() const {
    const int n = _input ? SceneFactory::get(_input, QStringLiteral("maximumLength")).toInt() : 0;
    return n >= 32767 ? 0 : n;
}

void UiLineField::set_password(bool on) {
    if (!_input) return;
    SceneFactory::set(_input, QStringLiteral("echoMode"), on ? 2 /* Password */ : 0 /* Normal */);
    // Set in both modes, but it only shows while the echo mode is Password.
    SceneFactory::set(_input, QStringLiteral("passwordCharacter"), QStringLiteral("•"));
}

bool UiLineField::is_password() const {
    return _input && SceneFactory::get(_input, QStringLiteral("echoMode")).toInt() == 2;
}

// The hint is aligned along with the input, so the text does not jump sideways when typing
// replaces the hint.
void UiLineField::set_centered(bool on) {
    _centered = on;
    const int align = on ? 0x4 /* AlignHCenter */ : 0x1 /* AlignLeft */;
    if (_input) SceneFactory::set(_input, QStringLiteral("horizontalAlignment"), align);
    if (_hint) SceneFactory::set(_hint, QStringLiteral("horizontalAlignment"), align);
}

void UiLineField::set_field_focus() {
    if (_input) _input->forceActiveFocus();
}

// Without an input text() is empty, so the hint stays visible.
void UiLineField::refresh_hint() {
    if (_hint) _hint->setVisible(text().isEmpty());
}

void UiLineField::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    relayout();
}

void UiLineField::relayout() {
    // A field of 240 x 48 gives a text area of 212 x 40 at (14, 4). The floors at 0 keep the size
    // from going negative when the owner makes the field narrower than both pads.
    const QRectF inner(PAD_H, 4, std::max(0.0, width() - 2 * PAD_H), std::max(0.0, height() - 8));
    for (QQuickItem* it : {_input.data(), _hint.data()}) {
        if (!it) continue;
        it->setPosition(inner.topLeft());
        it->setSize(inner.size());
    }
}
