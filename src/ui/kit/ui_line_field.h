#pragma once
// UiLineField: the one-line text field of every screen. A Qt Quick
// TextInput on the kit's field box, with a muted placeholder shown while
// the text is empty, an optional length limit, password echo, centred
// text, and the input method on (so Chinese text can be typed). What the
// player types is never interpreted: the field shows plain characters.
//
// The field is 48 px high by default and takes the width its owner gives
// it. `edited` follows every change of the text, `accepted` the Enter key.
//
// Named child (objectName): LineFieldInput (the TextInput), LineFieldHint.
#include <QPointer>
#include <QQuickItem>
#include <QString>

class StyleBoxItem;

class UiLineField : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double HEIGHT = 48;

    explicit UiLineField(const QString& placeholder = {}, QQuickItem* parent = nullptr);

    QString text() const;
    void set_text(const QString& text);
    QString placeholder() const { return _placeholder; }
    void set_placeholder(const QString& text);
    // 0: no limit.
    void set_max_length(int n);
    int max_length() const;
    void set_password(bool on);
    bool is_password() const;
    void set_centered(bool on);
    void set_field_focus();
    QQuickItem* input() const { return _input; }

signals:
    void edited(const QString& text);
    void accepted();

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void relayout();
    void refresh_hint();

    QString _placeholder;
    bool _centered = false;
    StyleBoxItem* _bg = nullptr;
    QPointer<QQuickItem> _input;
    QPointer<QQuickItem> _hint;
};
