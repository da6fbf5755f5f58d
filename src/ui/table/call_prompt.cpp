#include "call_prompt.h"

#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "fuzhou_evaluator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "styled_button.h"

using DA = DozidezAvezo;

namespace {

GameAction typed(std::string_view type) {
    GameAction a;
    a.type = std::string(type);
    return a;
}

CallSpec spec(const char* glyph, const char* kind, const char* hotkey, const QColor& fill, GameAction action) {
    CallSpec s;
    s.glyph = QString::fromUtf8(glyph);
    s.kind = QString::fromLatin1(kind);
    s.hotkey = QString::fromLatin1(hotkey);
    s.fill = fill;
    s.action = std::move(action);
    return s;
}

// "3s4s5s" as "三四五条" style text for a tray button.
QString sequence_label(const ChiOption& o) {
    QString out;
    for (const TileKind& k : o.sequence_kinds) out += QString::fromStdString(FuzhouEvaluator::kind_to_zh(k));
    return out;
}

}  // namespace

CallPrompt::CallPrompt(QQuickItem* parent) : QQuickItem(parent) {
    setObjectName(QStringLiteral("CallPrompt"));
    setVisible(false);
    SceneItem row = Scene::item(this);
    row.object()->setObjectName(QStringLiteral("SealRow"));
    _row = row.item();
    SceneItem tray = Scene::item(this);
    tray.object()->setObjectName(QStringLiteral("ChiTray"));
    _tray_row = tray.item();
    _tray_row->setVisible(false);
}

QString CallPrompt::variant_of(const QString& kind) {
    if (kind == QLatin1String("WIN")) return QStringLiteral("crimson");
    if (kind == QLatin1String("GOLD")) return QStringLiteral("gold");
    if (kind == QLatin1String("KONG")) return QStringLiteral("violet");
    if (kind == QLatin1String("PENG")) return QStringLiteral("azure");
    if (kind == QLatin1String("CHI")) return QStringLiteral("jade");
    return QStringLiteral("ink");
}

std::vector<CallSpec> CallPrompt::build_specs(const PlayerView& view) {
    const AvailableActions& a = view.available_actions;
    std::vector<CallSpec> out;
    if (a.can_tianhu) out.push_back(spec("天胡", "WIN", "H", DA::CINNABAR_500, typed(ActionType::TIANHU)));
    if (a.can_san_jin_dao) out.push_back(spec("三金", "GOLD", "H", DA::GOLD_500, typed(ActionType::SAN_JIN_DAO)));
    if (a.can_zimo) out.push_back(spec("自摸", "WIN", "H", DA::CINNABAR_500, typed(ActionType::ZIMO)));
    if (a.can_ron) out.push_back(spec("胡", "WIN", "H", DA::CINNABAR_500, typed(ActionType::RON)));
    if (a.can_qiangjin) {
        GameAction act = typed(ActionType::QIANGJIN);
        if (!a.qiangjin_discard_tile_ids.empty()) act.discard_tile_id = a.qiangjin_discard_tile_ids.front();
        out.push_back(spec("抢金", "GOLD", "H", DA::GOLD_500, act));
    }
    if (a.can_exposed_kong) out.push_back(spec("杠", "KONG", "K", DA::VIOLET_500, typed(ActionType::EXPOSED_KONG)));
    if (!a.concealed_kong_kinds.empty()) {
        GameAction act = typed(ActionType::CONCEALED_KONG);
        act.kind = a.concealed_kong_kinds.front();
        out.push_back(spec("暗杠", "KONG", "K", DA::VIOLET_500, act));
    }
    if (!a.added_kong_tile_ids.empty()) {
        GameAction act = typed(ActionType::ADDED_KONG);
        act.tile_id = a.added_kong_tile_ids.front();
        out.push_back(spec("补杠", "KONG", "K", DA::VIOLET_500, act));
    }
    if (a.can_peng) out.push_back(spec("碰", "PENG", "P", DA::AZURE_500, typed(ActionType::PENG)));
    if (a.chi_options.size() == 1) {
        GameAction act = typed(ActionType::CHI);
        act.pair_tile_ids = a.chi_options.front().pair_tile_ids;
        out.push_back(spec("吃", "CHI", "C", DA::JADE_500, act));
    } else if (a.chi_options.size() > 1) {
        CallSpec s = spec("吃", "CHI", "C", DA::JADE_500, GameAction{});
        s.opens_chi_tray = true;
        s.sub_label = QStringLiteral("%1选").arg(a.chi_options.size());
        out.push_back(s);
    }
    if (a.can_pass) out.push_back(spec("过", "PASS", "Space", DA::LACQUER_600, typed(ActionType::PASS)));
    return out;
}

void CallPrompt::update_from_view(const PlayerView& view, bool suppressed) {
    _chi_options = view.available_actions.chi_options;
    std::vector<CallSpec> specs = suppressed ? std::vector<CallSpec>{} : build_specs(view);
    if (specs.empty()) {
        clear_prompt();
        return;
    }
    _specs = std::move(specs);
    rebuild();
    setVisible(true);
}

void CallPrompt::clear_prompt() {
    _specs.clear();
    rebuild();
    setVisible(false);
}

void CallPrompt::rebuild() {
    for (auto& s : _seals)
        if (s) {
            s->setParentItem(nullptr);
            s->deleteLater();
        }
    _seals.clear();
    hide_chi_tray();
    for (const CallSpec& spec : _specs) {
        auto* b = new StyledButton(spec.glyph, _row);
        const bool hero = spec.kind == QLatin1String("WIN") || spec.kind == QLatin1String("GOLD");
        const double size = hero ? HERO_SEAL_SIZE : SEAL_SIZE;
        b->setObjectName(QStringLiteral("Seal_%1").arg(spec.glyph));
        b->set_takes_focus(false);
        DozidezAvezoStylers::style_call_medallion_button(b, variant_of(spec.kind), size);
        // Without the seal art every seal is a round lacquer disc in its
        // call's accent, ringed in gold.
        if (DA::get_ui_tex(QStringLiteral("ui_call_seal_") + variant_of(spec.kind)).isNull() &&
            DA::get_ui_tex(QStringLiteral("ui_call_medallion_") + variant_of(spec.kind)).isNull()) {
            const QColor ring = hero ? DA::GOLD_300 : DA::GOLD_500;
            b->set_box(StyledButton::State::Normal, DA::make_button_box(spec.fill, ring, size / 2, 3, 0, 0));
            b->set_box(StyledButton::State::Hover, DA::make_button_box(spec.fill.lighter(125), ring, size / 2, 3, 0, 0));
            b->set_box(StyledButton::State::Pressed, DA::make_button_box(spec.fill.darker(125), ring, size / 2, 3, 0, 0));
        }
        QFont f = DA::get_font();
        b->set_font(f);
        b->set_font_size(spec.glyph.size() == 1 ? 26 : 18);
        b->setSize(QSizeF(size, size));
        const QString pill = spec.sub_label.isEmpty() ? spec.hotkey : spec.sub_label;
        SceneItem label = Scene::text(b, pill, {{"color", hero ? DA::GOLD_300 : DA::IVORY_100}, {"renderType", 1}});
        QFont pf = DA::get_sans_font();
        pf.setPixelSize(14);
        SceneFactory::set(label.object(), QStringLiteral("font"), pf);
        label.item()->setPosition(QPointF((size - label.item()->implicitWidth()) / 2, size + 2));
        const CallSpec copy = spec;
        connect(b, &StyledButton::clicked, this, [this, copy] {
            if (copy.opens_chi_tray) open_chi_tray();
            else choose(copy);
        });
        _seals.push_back(b);
    }
    layout();
}

void CallPrompt::layout() {
    double x = 0, h = 0;
    for (auto& s : _seals) {
        if (!s) continue;
        s->setPosition(QPointF(x, HERO_SEAL_SIZE - s->height()));
        x += s->width() + SEAL_GAP;
        h = std::max(h, s->height());
    }
    const double row_w = std::max(0.0, x - SEAL_GAP);
    const double row_h = HERO_SEAL_SIZE + 20;
    setSize(QSizeF(std::max(row_w, _tray_open ? _tray_row->width() : 0.0), row_h + (_tray_open ? _tray_row->height() + 8 : 0)));
    _row->setSize(QSizeF(row_w, row_h));
    _row->setPosition(QPointF(width() - row_w, height() - row_h));
    _tray_row->setPosition(QPointF(width() - _tray_row->width(), 0));
}

void CallPrompt::open_chi_tray() {
    for (auto& b : _tray)
        if (b) {
            b->setParentItem(nullptr);
            b->deleteLater();
        }
    _tray.clear();
    double x = 0;
    for (const ChiOption& o : _chi_options) {
        auto* b = new StyledButton(sequence_label(o), _tray_row);
        b->setObjectName(QStringLiteral("ChiOption"));
        b->set_takes_focus(false);
        DozidezAvezoStylers::style_jade_button(b);
        b->set_minimum_size(QSizeF(120, 48));
        b->setPosition(QPointF(x, 0));
        x += b->width() + 8;
        GameAction act;
        act.type = std::string(ActionType::CHI);
        act.pair_tile_ids = o.pair_tile_ids;
        CallSpec s;
        s.kind = QStringLiteral("CHI");
        s.action = act;
        connect(b, &StyledButton::clicked, this, [this, s] { choose(s); });
        _tray.push_back(b);
    }
    _tray_row->setSize(QSizeF(std::max(0.0, x - 8), 48));
    _tray_row->setVisible(!_tray.empty());
    _tray_open = !_tray.empty();
    layout();
}

void CallPrompt::hide_chi_tray() {
    _tray_open = false;
    if (_tray_row) _tray_row->setVisible(false);
}

bool CallPrompt::handle_key(int qt_key) {
    if (!isVisible() || _specs.empty()) return false;
    QString key;
    switch (qt_key) {
    case Qt::Key_Space: key = QStringLiteral("Space"); break;
    case Qt::Key_H: key = QStringLiteral("H"); break;
    case Qt::Key_P: key = QStringLiteral("P"); break;
    case Qt::Key_K: key = QStringLiteral("K"); break;
    case Qt::Key_C: key = QStringLiteral("C"); break;
    default: return false;
    }
    for (const CallSpec& s : _specs) {
        if (s.hotkey != key) continue;
        if (s.opens_chi_tray) open_chi_tray();
        else choose(s);
        return true;
    }
    return false;
}

void CallPrompt::choose(const CallSpec& spec) {
    hide_chi_tray();
    emit action_chosen(spec.action);
}
