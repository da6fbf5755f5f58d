// MetaModals: the settings panel and the services record of the builders.
#include <QFontMetricsF>
#include <QPointer>
#include <QQuickItem>

#include <cmath>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "meta_modals.h"
#include "meta_layout.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "styled_button.h"
#include "table_theme_config.h"
#include "tween.h"
#include "ui_button.h"
#include "ui_line_field.h"
#include "ui_panel.h"
#include "ui_segmented.h"
#include "ui_slider.h"
#include "ui_tab_bar.h"
#include "ui_toggle.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
namespace ML = MetaLayout;

// ------------------------------------------------------------------ services

AppConfig* MetaServices::cfg() const { return config ? config : AppConfig::instance(); }
// Each accessor prefers the pointer the caller put in the record and falls back to the
// process-wide instance, so an empty record still works and a caller can swap in one service
// without the others. The result may still be null, which is why the users below test it.
AudioManager* MetaServices::sound() const { return audio ? audio : AudioManager::instance(); }
SceneRouter* MetaServices::route() const { return router ? router : SceneRouter::instance(); }
GameClock* MetaServices::time() const { return clock ? clock : GameClock::instance(); }
// Without a config, motion counts as allowed. The flag is read on each call, so a change made in
// the panel counts from the next query on.
bool MetaServices::reduce_motion() const {
    const AppConfig* c = cfg();
    return c && c->reduce_motion;
}
// With no audio manager the cue is dropped silently, so callers need no check of their own.
void MetaServices::play(const QString& cue) const {
    if (AudioManager* a = sound()) a->play_sfx(cue);
}

namespace {
// A function-local static is built on first use, so the hook can be set from other static
// initialisers without depending on their order. The setter and getter below share this one
// object.
std::function<void()>& recheck_hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

// Replaces any earlier hook, and passing an empty function clears it.
void MetaModals::set_update_recheck_hook(std::function<void()> hook) { recheck_hook() = std::move(hook); }
// Returns a reference to the live hook, not a snapshot: a later set call changes what the holder
// sees. It may be empty, so test it before calling.
const std::function<void()>& MetaModals::update_recheck_hook() { return recheck_hook(); }

const QString MetaModals::SETTINGS_TITLE = QStringLiteral("系统设置");
const QString MetaModals::SETTINGS_DISSOLVE_TEXT = QStringLiteral("申请投票解散当前友人房对局");

// Builds the status text purely from config fields, with a placeholder for each empty list, so it
// can be called without a panel.
QString MetaModals::hotupdate_status_text(const AppConfig& c) {
    const QString packs = c.hotupdate_mounted_packs.isEmpty()
                              ? QStringLiteral("尚未挂载任何增量资源包（仅内置 5 套常驻牌桌）")
                              : c.hotupdate_mounted_packs.join(QStringLiteral(", "));
    QStringList names;
    for (const QString& id : c.hotupdate_dlc_themes) {
        // The lookup may hand back a record for some other theme, so the name is used just when
        // the record's id equals the one asked for. Asking for "x" and getting a record with id
        // "y" lists the raw "x" instead of the wrong name.
        const TableThemeRecord t = TableThemeConfig::get_theme(id);
        names << ((t.id == id && !t.name.isEmpty()) ? t.name : id);
    }
    const QString themes = names.isEmpty() ? QStringLiteral("无（联网热更后自动解锁【闽江夜月 · 水榭夜宴】）")
                                           : names.join(QStringLiteral("、"));
    // The line break belongs to this fragment, so an empty error leaves no blank line at the end
    // of the text.
    const QString diag = c.hotupdate_last_error.isEmpty() ? QString()
                                                          : QStringLiteral("\n最近诊断：%1").arg(c.hotupdate_last_error);
    // The four values go in through one arg() call, which substitutes in a single pass. A "%1"
    // inside a pack name or an error message therefore stays as it is; chained arg() calls would
    // replace it.
    return QStringLiteral("当前状态：%1\n已挂载包：%2\n已解锁奇珍：%3%4").arg(c.hotupdate_last_status, packs, themes, diag);
}

// ------------------------------------------------------------------ settings

namespace {

using Services = MetaModals::Services;

// The toggle's state lives in the setting: a press flips the field through
// `flip` (which also applies and saves) and shows the field's new value.
UiToggle* setting_toggle(QQuickItem* parent, const QString& name, const QString& label, const QString& tip,
                         std::function<bool()> read, std::function<void(bool)> write) {
    auto* t = new UiToggle(label, tip, DA::JADE_500, QSizeF(92, 48), false, parent);
    t->setObjectName(name);
    t->set_active(read());
    // Writing a setting can run code outside this panel, so the toggle is tracked and tested again
    // before it is touched after the write.
    QPointer<UiToggle> self = t;
    QObject::connect(t, &StyledButton::clicked, t, [self, read, write] {
        // The new value comes from the setting, not from the toggle's look. With no config, read()
        // gives false and write() does nothing, so a press leaves the toggle off instead of
        // showing a state that was not stored.
        write(!read());
        if (self) self->set_active(read());
    });
    return t;
}

// A caption over a chip row; the chip's id is written through `write`.
UiSegmented* chip_row(QQuickItem* column, const QString& name, const QString& caption, const QVariantList& options,
                      const QString& selected, std::function<void(const QString&)> write) {
    // The box takes the control's name plus "Row", so the captioned row and the chips inside it
    // can be found separately.
    QQuickItem* box = ML::vstack(column, 8);
    box->setObjectName(name + QStringLiteral("Row"));
    ML::label(box, caption, DA::FONT_BODY, DA::GOLD_300);
    auto* seg = new UiSegmented(options, selected, box);
    seg->setObjectName(name);
    ML::follow_width(seg);
    // The segment is also the context object, so the connection ends with it. The same pattern is
    // used for the sliders and buttons below.
    QObject::connect(seg, &UiSegmented::option_selected, seg, [write](const QString& id) { write(id); });
    return seg;
}

// Each value the slider reports goes straight to `write`, with no delay or merging here, so a
// costly `write` runs once per report.
UiSlider* slider_row(QQuickItem* column, const QString& name, const QString& caption, double value, double lo,
                     double hi, double step, std::function<void(double)> write) {
    auto* s = new UiSlider(caption, value, lo, hi, step, column);
    s->setObjectName(name);
    ML::follow_width(s);
    QObject::connect(s, &UiSlider::value_changed_cb, s, [write](double v) { write(v); });
    return s;
}

// Turns literal pairs into the id/label maps that the chip rows take. Labels are decoded as UTF-8
// because they hold Chinese text; the ids are what the handlers later store.
QVariantList opts(std::initializer_list<std::pair<const char*, const char*>> list) {
    QVariantList out;
    for (const auto& [id, label] : list)
        out << QVariantMap{{QStringLiteral("id"), QString::fromUtf8(id)}, {QStringLiteral("label"), QString::fromUtf8(label)}};
    return out;
}

}  // namespace

// Builds the whole panel once from the current config and returns it. Most handlers keep the raw
// config pointer, so the config must outlive the panel. A null config is tolerated: controls show
// fallback values and changes go nowhere.
QQuickItem* MetaModals::build_settings_modal(std::function<void()> on_close, std::function<void()> on_open_gallery,
                                             std::function<void()> on_dissolve, bool is_online, Services svc) {
    AppConfig* cfg = svc.cfg();
    auto* panel = new UiPanel(16, 26, 18, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("SettingsModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.74, 0.76);
    hints.max_w = 940;
    hints.attach_to(panel);
    QQuickItem* content = Scene::item(panel).item();
    QQuickItem* header = DAS::make_modal_header(SETTINGS_TITLE, on_close, nullptr, content);

    // One row per tab: the id and label feed the tab bar, the name becomes the page's object name.
    struct Page {
        const char* id;
        const char* label;
        const char* name;
    };
    // The order here is binding, since the tab index selects the page and the sections below fetch
    // theirs by number. "audio" is entry 1, so its controls go into pages[1]; inserting a row in
    // the middle means renumbering those lookups.
    const Page page_defs[] = {{"display", "画面", "SettingsDisplayPage"},    {"audio", "声音", "SettingsAudioPage"},
                              {"controls", "操作", "SettingsControlsPage"}, {"match", "对局", "SettingsMatchPage"},
                              {"ceremony", "演出", "SettingsCeremonyPage"}, {"hotupdate", "热更", "SettingsHotupdatePage"}};
    QVariantList tab_items;
    for (const Page& p : page_defs)
        tab_items << QVariantMap{{QStringLiteral("id"), QString::fromLatin1(p.id)}, {QStringLiteral("label"), QString::fromUtf8(p.label)}};
    auto* tabs = new UiTabBar(tab_items, 0, content);
    tabs->setObjectName(QStringLiteral("SettingsTabs"));

    // The scroll view sits in a plain item, so the layout at the end sizes one rectangle for the
    // page area.
    SceneItem scroll_area = Scene::item(content);
    const ModalScroll scroll = DAS::make_modal_scroll(14, scroll_area.item());
    scroll.scroll->setObjectName(QStringLiteral("SettingsScroll"));
    QList<QPointer<QQuickItem>> pages;
    for (const Page& p : page_defs) {
        QQuickItem* page = ML::vstack(scroll.content, 18);
        page->setObjectName(QString::fromLatin1(p.name));
        // The list is still empty for the first page alone, so that one starts visible. This test
        // has to run before the page is appended.
        page->setVisible(pages.isEmpty());
        pages << page;
    }
    const auto save = [cfg] {
        if (cfg) cfg->save_config();
    };
    AudioManager* audio = svc.sound();
    QPointer<AudioManager> audio_ptr = audio;
    // If there was no audio manager when the panel was built, it is looked up again on each
    // change, so one created later still receives the volumes.
    const auto apply_volumes = [audio_ptr, svc] {
        if (AudioManager* a = audio_ptr ? audio_ptr.data() : svc.sound()) a->apply_volumes();
    };

    // ---- 画面
    QQuickItem* display = pages[0];
    // There are two chips, so the stored rate is mapped onto them: 120 or more selects 120, while
    // a stored 90 shows as 60. The choice goes through set_target_fps() rather than a field write
    // and save().
    chip_row(display, QStringLiteral("SettingsFpsChips"), QStringLiteral("目标帧率"),
             opts({{"60", "60 帧 · 省电"}, {"120", "120 帧 · 流畅"}}),
             (cfg && cfg->target_fps >= 120) ? QStringLiteral("120") : QStringLiteral("60"),
             [cfg](const QString& id) {
                 if (cfg) cfg->set_target_fps(id.toInt());
             });
    // The chip ids are the exact strings stored in the config, here and in the other chip rows.
    // Renaming one would leave earlier saved choices matching no chip.
    chip_row(display, QStringLiteral("SettingsQualityChips"), QStringLiteral("画面档位"),
             opts({{"balanced", "均衡"}, {"high", "高画质"}, {"ultra", "极致"}}), cfg ? cfg->quality_preset : QString(),
             [cfg, save](const QString& id) {
                 if (cfg) cfg->quality_preset = id;
                 save();
             });
    // The range stops at 0.25, so this slider thins particles out but cannot switch them off.
    // Steps of 0.05 up to 1.0 give 16 positions.
    slider_row(display, QStringLiteral("SettingsParticleSlider"), QStringLiteral("特效粒子密度"),
               cfg ? cfg->particle_density : 1.0, 0.25, 1.0, 0.05, [cfg, save](double v) {
                   if (cfg) cfg->particle_density = v;
                   save();
               });
    {
        QQuickItem* pair = ML::hsplit(display, 14);
        setting_toggle(pair, QStringLiteral("SettingsShakeToggle"), QStringLiteral("镜头震动反馈"),
                       QStringLiteral("杠牌与胜出时触发轻微震屏"), [cfg] { return cfg && cfg->camera_shake_enabled; },
                       [cfg, save](bool on) {
                           if (cfg) cfg->camera_shake_enabled = on;
                           save();
                       });
        setting_toggle(pair, QStringLiteral("SettingsReduceMotionToggle"), QStringLiteral("减弱动态效果"),
                       QStringLiteral("关闭镜头运镜并精简演出过渡"), [cfg] { return cfg && cfg->reduce_motion; },
                       [cfg](bool on) {
                           // announced, so the screens that keep moving follow at once
                           if (cfg) cfg->set_reduce_motion(on);
                       });
    }

    // ---- 声音
    QQuickItem* sound = pages[1];
    // Makes the handler for one volume field, passed as a pointer to member, so three sliders
    // share the same steps. The field is written first because apply_volumes() takes no value.
    // Moving the music slider to 0.5 sets bgm_volume to 0.5, applies the volumes, then saves.
    const auto volume = [cfg, save, apply_volumes](double AppConfig::*field) {
        return [cfg, save, apply_volumes, field](double v) {
            if (cfg) cfg->*field = v;
            apply_volumes();
            save();
        };
    };
    slider_row(sound, QStringLiteral("SettingsBgmSlider"), QStringLiteral("国风背景音乐"), cfg ? cfg->bgm_volume : 0.45, 0,
               1, 0.02, volume(&AppConfig::bgm_volume));
    slider_row(sound, QStringLiteral("SettingsSfxSlider"), QStringLiteral("牌桌与碰杠音效"), cfg ? cfg->sfx_volume : 0.85,
               0, 1, 0.02, volume(&AppConfig::sfx_volume));
    slider_row(sound, QStringLiteral("SettingsVoiceSlider"), QStringLiteral("角色语音音量"),
               cfg ? cfg->voice_volume : 0.9, 0, 1, 0.02, volume(&AppConfig::voice_volume));
    {
        QQuickItem* pair = ML::hsplit(sound, 14);
        // This switch stores its flag without reapplying volumes, unlike the mute switch beside
        // it.
        setting_toggle(pair, QStringLiteral("SettingsVoiceToggle"), QStringLiteral("角色语音播报"),
                       QStringLiteral("开启或关闭角色喊牌语音"), [cfg] { return cfg && cfg->voice_tts_enabled; },
                       [cfg, save](bool on) {
                           if (cfg) cfg->voice_tts_enabled = on;
                           save();
                       });
        // Muting sets a flag of its own and leaves the three volume fields alone, so the slider
        // settings are still there after unmuting.
        setting_toggle(pair, QStringLiteral("SettingsMuteToggle"), QStringLiteral("全局静音"),
                       QStringLiteral("静音所有音乐、音效与语音"), [cfg] { return cfg && cfg->audio_muted; },
                       [cfg, save, apply_volumes](bool on) {
                           if (cfg) cfg->audio_muted = on;
                           apply_volumes();
                           save();
                       });
    }

    // ---- 操作
    QQuickItem* controls = pages[2];
    chip_row(controls, QStringLiteral("SettingsDiscardChips"), QStringLiteral("出牌手势"),
             opts({{"double_tap", "双击 / 上滑出牌"}, {"single_swipe", "轻滑即出"}}),
             cfg ? cfg->tap_discard_mode : QString(), [cfg, save](const QString& id) {
                 if (cfg) cfg->tap_discard_mode = id;
                 save();
             });
    {
        QQuickItem* pair = ML::hsplit(controls, 14);
        setting_toggle(pair, QStringLiteral("SettingsHapticsToggle"), QStringLiteral("触觉震动反馈"),
                       QStringLiteral("选牌、出牌与鸣牌时的轻微触感"), [cfg] { return cfg && cfg->haptics_enabled; },
                       [cfg, save](bool on) {
                           if (cfg) cfg->haptics_enabled = on;
                           save();
                       });
        setting_toggle(pair, QStringLiteral("SettingsHandAnimToggle"), QStringLiteral("手牌流畅理牌"),
                       QStringLiteral("摸牌与鸣牌后自动平滑整理手牌"), [cfg] { return cfg && cfg->hand_animation_enabled; },
                       [cfg, save](bool on) {
                           if (cfg) cfg->hand_animation_enabled = on;
                           save();
                       });
    }
    // Fixed text, not derived from the key bindings: a changed shortcut has to be edited here as
    // well.
    ML::wrapped(controls, QStringLiteral("桌面快捷键：Space 过牌  ·  H 胡/自摸  ·  P 碰  ·  K 杠  ·  C 吃  ·  Esc 关闭窗口"),
                DA::FONT_META, DA::COLOR_TEXT_MUTED);

    // ---- 对局
    QQuickItem* match = pages[3];
    {
        // Chips follow the config's own preset order and labels, so a preset added to that list
        // shows up here without further work.
        QVariantList presets;
        for (const QString& id : AppConfig::TURN_TIMER_ORDER)
            presets << QVariantMap{{QStringLiteral("id"), id},
                                   {QStringLiteral("label"), AppConfig::get_timer_preset(id).short_label}};
        chip_row(match, QStringLiteral("SettingsTimerChips"),
                 QStringLiteral("单人练牌出牌时长（友人房由房主设定，默认标准 10+20 秒）"), presets,
                 cfg ? cfg->solo_timer_preset : QString(), [cfg, save](const QString& id) {
                     if (cfg) cfg->solo_timer_preset = id;
                     save();
                 });
    }
    {
        QQuickItem* one = ML::hsplit(match, 14);
        // Stores the default and nothing more; the limits named in the label are not enforced by
        // this panel.
        setting_toggle(one, QStringLiteral("SettingsCoachToggle"), QStringLiteral("默认开启何切军师（仅单人 / 低段有效）"),
                       QStringLiteral("高段段位场与友人房将自动隐藏以保障公平"),
                       [cfg] { return cfg && cfg->coach_default_enabled; }, [cfg, save](bool on) {
                           if (cfg) cfg->coach_default_enabled = on;
                           save();
                       });
    }
    // The button exists just for an online game whose caller supplied a dissolve action; otherwise
    // the page ends with the coach switch.
    if (is_online && on_dissolve) {
        auto* dissolve = new UiButton(SETTINGS_DISSOLVE_TEXT, QStringLiteral("danger"), QSizeF(320, 52), match);
        dissolve->setObjectName(QStringLiteral("SettingsDissolveBtn"));
        // The modal closes before the request goes out, so whatever the request opens does not
        // compete with this panel.
        QObject::connect(dissolve, &StyledButton::clicked, dissolve, [on_close, on_dissolve] {
            if (on_close) on_close();
            if (on_dissolve) on_dissolve();
        });
    }

    // ---- the gallery: the caller's own opener, else a solo table that opens it
    const auto open_gallery = [on_close, on_open_gallery, svc] {
        if (on_open_gallery) {
            on_open_gallery();
            return;
        }
        if (on_close) on_close();
        if (SceneRouter* r = svc.route())
            r->go_to_mahjong_table(QStringLiteral("solo"), {{QStringLiteral("open_gallery"), true}});
    };

    // ---- 演出
    QQuickItem* ceremony = pages[4];
    chip_row(ceremony, QStringLiteral("SettingsSpeedChips"), QStringLiteral("演出节奏"),
             opts({{"standard", "标准（完整）"}, {"fast", "快速"}, {"key_only", "仅关键演出"}}),
             cfg ? cfg->ceremony_speed : QString(), [cfg, save](const QString& id) {
                 if (cfg) cfg->ceremony_speed = id;
                 save();
             });
    {
        QQuickItem* one = ML::hsplit(ceremony, 14);
        setting_toggle(one, QStringLiteral("SettingsSeenYakumanToggle"), QStringLiteral("已观赏役满自动精简播放"),
                       QStringLiteral("重复触发同一大牌演出时缩短前奏"),
                       [cfg] { return cfg && cfg->auto_skip_seen_yakuman; }, [cfg, save](bool on) {
                           if (cfg) cfg->auto_skip_seen_yakuman = on;
                           save();
                       });
    }
    {
        QQuickItem* card = ML::card(ceremony, DA::GOLD_500, QStringLiteral("SettingsGalleryCard"));
        ML::label(card, QStringLiteral("演出鉴赏 · 全谱实景演播"), DA::FONT_SECTION, DA::GOLD_300);
        ML::wrapped(card,
                    QStringLiteral("在真实牌桌上完整观赏全部吃碰杠、开金、胜出及五大役满专属演出，观赏完毕自动返回鉴赏列表。"),
                    DA::FONT_BODY, DA::COLOR_TEXT);
        auto* enter = new UiButton(QStringLiteral("进入演出鉴赏"), QStringLiteral("primary"), QSizeF(220, 52), card);
        enter->setObjectName(QStringLiteral("SettingsGalleryBtn"));
        QObject::connect(enter, &StyledButton::clicked, enter, open_gallery);
    }

    // ---- 热更
    QQuickItem* hot = pages[5];
    ML::label(hot, QStringLiteral("热更新分发与奇珍资源包状态"), DA::FONT_SECTION, DA::GOLD_300);
    {
        QQuickItem* card = ML::card(hot, DA::HAIRLINE, QStringLiteral("SettingsHotupdateStatusCard"));
        // The text is taken once while the panel is built and nothing here refreshes it, so a
        // status that changes while the panel is open appears after it is built again.
        QQuickItem* status = ML::wrapped(card, cfg ? hotupdate_status_text(*cfg) : QString(), DA::FONT_BODY, DA::COLOR_TEXT);
        status->setObjectName(QStringLiteral("SettingsHotupdateStatus"));
    }
    // Declared outside the row's block because the two buttons further down read and write it.
    UiLineField* field = nullptr;
    {
        QQuickItem* row = ML::hrow(hot, 14);
        row->setObjectName(QStringLiteral("SettingsServerRow"));
        QQuickItem* cap = ML::label(row, QStringLiteral("服务节点"), DA::FONT_BODY, DA::GOLD_300);
        cap->setProperty("ml_fixed", true);
        field = new UiLineField(AppConfig::DEFAULT_SERVER_BASE, row);
        field->setObjectName(QStringLiteral("SettingsServerField"));
        // Typing stores nothing by itself. The address reaches the config when one of the two
        // buttons below is pressed.
        field->set_text(cfg ? cfg->server_base_url : QString());
    }
    QPointer<UiLineField> fld = field;
    {
        QQuickItem* row = ML::hsplit(hot, 14);
        auto* reset = new UiButton(QStringLiteral("恢复官方节点"), QStringLiteral("ghost"), QSizeF(180, 52), row);
        reset->setObjectName(QStringLiteral("SettingsServerResetBtn"));
        // Only stored: the session keeps its socket until a re-check or
        // the account panel reconnects.
        QObject::connect(reset, &StyledButton::clicked, reset, [fld, cfg] {
            if (fld) fld->set_text(AppConfig::DEFAULT_SERVER_BASE);
            if (cfg) cfg->set_server_base_url(AppConfig::DEFAULT_SERVER_BASE);
        });
        auto* recheck = new UiButton(QStringLiteral("保存并立即检测热更"), QStringLiteral("primary"), QSizeF(220, 52), row);
        recheck->setObjectName(QStringLiteral("SettingsRecheckBtn"));
        // The order matters: the field is read while it still exists, the address is stored, the
        // modal closes, and then the check starts, so it can see the new address.
        QObject::connect(recheck, &StyledButton::clicked, recheck, [fld, cfg, on_close, svc] {
            if (cfg) cfg->set_server_base_url(fld ? fld->text() : QString());
            if (on_close) on_close();
            // A hook in the services record wins over the global one. Both choices are existing
            // objects, so the reference binds without a copy. If both are empty, the press just
            // stores the address and closes.
            const std::function<void()>& hook = svc.recheck_updates ? svc.recheck_updates : update_recheck_hook();
            if (hook) hook();
        });
    }
    ML::wrapped(hot,
                QStringLiteral("官方默认节点：%1（自动校验 SHA-256 并热挂载最新牌桌与资源包，无需重装客户端）。")
                    .arg(AppConfig::DEFAULT_SERVER_BASE),
                DA::FONT_META, DA::COLOR_TEXT_MUTED);

    // ---- footer
    SceneItem rule = Scene::rectangle(content, DA::HAIRLINE);
    // The width of 10 is a placeholder that the layout replaces with the full content width; the
    // height stays 1.
    rule.set_size(10, 1);
    QQuickItem* note = ML::label(content, QStringLiteral("所有改动即时生效并自动保存"), DA::FONT_META, DA::COLOR_TEXT_MUTED);
    auto* footer_gallery = new UiButton(QStringLiteral("演出鉴赏"), QStringLiteral("ghost"), QSizeF(150, 48), content);
    footer_gallery->setObjectName(QStringLiteral("SettingsFooterGalleryBtn"));
    QObject::connect(footer_gallery, &StyledButton::clicked, footer_gallery, open_gallery);

    // ---- tabs: one page shown; it fades in unless motion is reduced
    QPointer<QQuickItem> scroll_item = scroll.scroll;
    // The index comes from the tab bar and matches the page table. The handler is tied to the
    // panel, so it stops when the panel goes away.
    QObject::connect(tabs, &UiTabBar::tab_selected, panel, [pages, svc, scroll_item](int index, const QString&) {
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i]) pages[i]->setVisible(i == index);
        // All pages share one scroll view. Without this reset, a short page opened after scrolling
        // down a long one could start out of sight.
        if (scroll_item) SceneFactory::set(scroll_item, QStringLiteral("contentY"), 0.0);
        // Checked after the hiding loop, so an index outside the list leaves every page hidden and
        // nothing is dereferenced.
        if (index < 0 || index >= pages.size() || !pages[index]) return;
        QQuickItem* shown = pages[index];
        // Asked on each switch, so the reduce-motion toggle on the first page affects the very
        // next tab change. Opacity is set outright because an earlier fade may have left the page
        // partly transparent.
        if (svc.reduce_motion() || !svc.time()) {
            shown->setOpacity(1.0);
            return;
        }
        // Set to zero in the same call that made the page visible, so no frame shows it fully
        // opaque before the fade begins.
        shown->setOpacity(0.0);
        Tween* t = svc.time()->create_tween(GameClock::Channel::Real);
        t->bind_to(shown);
        // The curve rises steeply at first and then levels off, so the page becomes readable early
        // in the fade.
        t->tween_property(shown, "opacity", 1.0, 0.16).set_easing(QEasingCurve(QEasingCurve::OutExpo));
    });

    // The layout also runs from size signals, which may arrive while the tree is being torn down,
    // so each item is tracked and one missing item cancels the pass.
    QPointer<QQuickItem> c = content, hd = header, sa = scroll_area.item(), nt = note, rl = rule.item();
    QPointer<UiTabBar> tb = tabs;
    QPointer<UiButton> fg = footer_gallery;
    // Stacks header, tabs and page area from the top and the footer from the bottom. With height
    // 600, header height 50, tabs wanting 40 and a footer of 48: tabs start at 56 and get 44, the
    // body starts at 112, the footer at 552, the rule at 542, and the body is 420 high, ending 10
    // above the rule.
    auto layout = [c, hd, tb, sa, nt, rl, fg] {
        if (!c || !hd || !tb || !sa || !nt || !rl || !fg) return;
        const double w = c->width(), h = c->height();
        // The width is set before the header's height is measured, since the height may depend on
        // the width.
        hd->setWidth(w);
        const double tabs_y = header_height(hd) + 6;
        tb->setPosition(QPointF(0, tabs_y));
        tb->setSize(QSizeF(w, std::max(44.0, tb->implicitHeight())));
        // Uses the tab bar's height after the resize above, so a taller bar pushes the page area
        // down in the same pass.
        const double body_y = tabs_y + tb->height() + 12;
        const double foot_h = fg->height();
        const double foot_y = h - foot_h;
        rl->setPosition(QPointF(0, foot_y - 10));
        rl->setSize(QSizeF(w, 1));
        // Centres the note on the footer button: with a button 48 high and a note 18 high it sits
        // 15 below the button's top.
        nt->setPosition(QPointF(0, foot_y + (foot_h - nt->height()) / 2));
        fg->setPosition(QPointF(w - fg->width(), foot_y));
        sa->setPosition(QPointF(0, body_y));
        // A panel that is too short, or not sized yet, would give a negative height here, so it is
        // held at zero.
        sa->setSize(QSizeF(w, std::max(0.0, foot_y - 20 - body_y)));
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    // The layout itself sets the header's width, so this signal can re-enter it. That settles,
    // because setting the same width again emits nothing.
    QObject::connect(header, &QQuickItem::heightChanged, panel, layout);
    QObject::connect(tabs, &QQuickItem::implicitHeightChanged, panel, layout);
    // The signals report changes only, so one direct pass gives the items their first positions.
    layout();
    return panel;
}
