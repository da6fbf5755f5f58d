// The meta panels through their real controls over a real settings file:
// every settings control as one table of (tab, control, action) -> file
// key, value and effect, then a restart on the same folder; the builder's
// arguments; the dormitory's badges and buttons; the shelf's marks and
// picks; the preview stage's dressing and motion on the manual clock.
#include <QtTest>

#include <QSignalSpy>

#include "app_config.h"
#include "audio_mixer.h"
#include "bogu_3d_preview_stage.h"
#include "hand_avatar_3d.h"
#include "meta_test_support.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "shelf_preview_registry.h"
#include "table_theme_config.h"
#include "ui_line_field.h"
#include "ui_segmented.h"
#include "ui_slider.h"
#include "ui_tab_bar.h"
#include "ui_toggle.h"

namespace {

// Goes through the file at config_path() instead of the object's fields, so a control that changes
// memory without saving fails the comparison.
QString saved(const AppConfig& c, const QString& section, const QString& key) {
    return AppConfig::read_saved_value(c.config_path(), section, key);
}

// findChild searches the QObject tree by object name and type T and gives null when either does
// not match. Some tests use that null as a result (no dissolve button, or a control of another
// type); where the result is dereferenced at once, the panel must keep that name and type.
template <class T>
T* child(QQuickItem* panel, const QString& name) {
    return panel->findChild<T*>(name);
}

}  // namespace

// Panels are built by MetaModals, driven by emitting clicked() or calling a control's setter, then
// checked through the saved file, signals, mixer and stage state. Tests that need no window use a
// local ShellServices; those that call open() use the services and window inherited from MetaRig.
// Qt Test runs the slots on a single object, so the rig's members would carry over from test to
// test if cleanup() did not close them.
class TestMetaModals : public QObject, private MetaRig {
    Q_OBJECT
public:
    // Static because Qt Test calls it before the application object and the test object exist, so
    // the graphics preference is set before any window can be made.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // The CI check has to come first: QSKIP returns from the function, so with the order
        // swapped a CI run without a display would be skipped instead of failing.
        if (!SceneTestSupport::can_render_3d() && SceneTestSupport::in_ci()) QFAIL("no display to render on");
        if (!SceneTestSupport::can_render_3d()) QSKIP("no display (run through tools/with_test_env.sh)");
        // Scene registration is static, so once is enough for the run. The gallery route in
        // settings_arguments() lands on this stub.
        register_table_stub();
    }
    // Runs after each test and each data row, also when a check returned early. By then the test's
    // own panels and stages are gone, so the window is closed after the items shown in it.
    void cleanup() {
        // Harmless when open() was never called: deleting a null pointer and resetting an empty
        // unique_ptr do nothing.
        close();
        TableThemeConfig::clear_caches();
        // The pack layer is static and stage_dressing() fills it with lambdas that refer to its
        // locals. Clearing it here covers the case where a failed check left that test before its
        // own clear.
        ResourceLocator::clear_pack_layer();
    }

    // ------------------------------------------------------------ settings

    void settings_controls_write_apply_and_save_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");  // chip id, slider value, "toggle" or "press"
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("effect");  // config_changed key, "fps", "bgm", "mute" or empty
        // Traced: select("60") must store graphics/target_fps as "60", make frame_rate_cap()
        // return 60 and emit config_changed once with "target_fps". The effect word "fps" is
        // turned into that key in the test.
        QTest::newRow("fps") << "SettingsFpsChips" << "60" << "graphics" << "target_fps" << "60" << "fps";
        // An empty effect is still a check: config_changed must stay silent for this row.
        QTest::newRow("quality") << "SettingsQualityChips" << "ultra" << "graphics" << "quality_preset" << "ultra" << "";
        QTest::newRow("particles") << "SettingsParticleSlider" << "0.5" << "graphics" << "particle_density" << "0.5" << "";
        // Toggle rows click once on a fresh config, so the expected value is the opposite of the
        // default. Changing a default in AppConfig means changing its row here.
        QTest::newRow("shake") << "SettingsShakeToggle" << "toggle" << "graphics" << "camera_shake_enabled" << "false" << "";
        QTest::newRow("reduce motion") << "SettingsReduceMotionToggle" << "toggle" << "graphics" << "reduce_motion"
                                       << "true" << "reduce_motion";
        QTest::newRow("bgm") << "SettingsBgmSlider" << "0.2" << "audio" << "bgm_volume" << "0.2" << "bgm";
        QTest::newRow("sfx") << "SettingsSfxSlider" << "0.4" << "audio" << "sfx_volume" << "0.4" << "sfx";
        QTest::newRow("voice volume") << "SettingsVoiceSlider" << "0.3" << "audio" << "voice_volume" << "0.3" << "voice";
        QTest::newRow("voice lines") << "SettingsVoiceToggle" << "toggle" << "audio" << "voice_tts_enabled" << "false" << "";
        QTest::newRow("mute") << "SettingsMuteToggle" << "toggle" << "audio" << "muted" << "true" << "mute";
        QTest::newRow("gesture") << "SettingsDiscardChips" << "single_swipe" << "input" << "tap_discard_mode"
                                 << "single_swipe" << "";
        QTest::newRow("haptics") << "SettingsHapticsToggle" << "toggle" << "input" << "haptics_enabled" << "false" << "";
        QTest::newRow("hand motion") << "SettingsHandAnimToggle" << "toggle" << "gameplay" << "hand_animation_enabled"
                                     << "false" << "";
        QTest::newRow("solo timer") << "SettingsTimerChips" << "blitz" << "gameplay" << "solo_timer_preset" << "blitz" << "";
        QTest::newRow("coach") << "SettingsCoachToggle" << "toggle" << "gameplay" << "coach_default_enabled" << "false" << "";
        QTest::newRow("speed") << "SettingsSpeedChips" << "key_only" << "ceremony" << "ceremony_speed" << "key_only" << "";
        QTest::newRow("seen big hands") << "SettingsSeenYakumanToggle" << "toggle" << "ceremony" << "auto_skip_seen_yakuman"
                                        << "true" << "";
        // Depends on the test first setting another server address, otherwise the press would have
        // nothing to reset.
        QTest::newRow("official node") << "SettingsServerResetBtn" << "press" << "network" << "server_base_url"
                                       << AppConfig::DEFAULT_SERVER_BASE << "server_base_url";
    }
    void settings_controls_write_apply_and_save() {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, effect);
        // New services for each row, so no row sees a setting stored by an earlier one.
        ShellServices s;
        AppConfig& c = *s.config;
        // Assigned before the panel is built and before the spy is attached, so it is not counted
        // among the announcements checked below.
        c.server_base_url = QStringLiteral("http://10.0.0.9:1");
        // The panel has no window and no router here. That works because the controls are driven
        // through methods and signals, not through mouse events.
        std::unique_ptr<QQuickItem> panel(MetaModals::build_settings_modal([] {}, {}, {}, false,
                                                                           {s.config.get(), s.audio.get(), nullptr, s.clock.get()}));
        QSignalSpy changed(&c, &AppConfig::config_changed);
        AudioMixer& mx = s.audio->mixer();
        // The volume checks are relative, so the levels are taken before the control is touched.
        const double bgm_before = mx.bus_volume_db(mx.bus_index("BGM"));
        const double sfx_before = mx.bus_volume_db(mx.bus_index("SFX"));
        const double voice_before = mx.bus_volume_db(mx.bus_index("Voice"));
        // The control's type decides how the action is read: a chip id for UiSegmented, a number
        // for UiSlider. "toggle" and "press" rows both end in the button branch, where the action
        // text itself is not used.
        if (auto* seg = child<UiSegmented>(panel.get(), control)) seg->select(action);
        else if (auto* sl = child<UiSlider>(panel.get(), control)) sl->set_value(action.toDouble());
        else if (auto* b = child<StyledButton>(panel.get(), control)) emit b->clicked();
        else QFAIL(qPrintable("no control " + control));

        const QString stored = saved(c, section, key);
        // The four listed values are those of the slider rows. They are compared as numbers, since
        // the file may write a double in another form, such as 0.50 for 0.5. A new slider row with
        // another value is compared as text unless it is added here.
        if (value == "0.5" || value == "0.2" || value == "0.4" || value == "0.3") QCOMPARE(stored.toDouble(), value.toDouble());
        else QCOMPARE(stored, value);
        if (effect == "fps") QCOMPARE(c.frame_rate_cap(), 60);
        // Bus levels are in decibels, so a lower volume has to show as a drop of more than 1 dB on
        // its own bus.
        if (effect == "bgm") QVERIFY(mx.bus_volume_db(mx.bus_index("BGM")) < bgm_before - 1);
        if (effect == "sfx") QVERIFY(mx.bus_volume_db(mx.bus_index("SFX")) < sfx_before - 1);
        if (effect == "voice") QVERIFY(mx.bus_volume_db(mx.bus_index("Voice")) < voice_before - 1);
        if (effect == "mute") QVERIFY(mx.is_bus_mute(mx.bus_index("Master")));
        // Collects the first argument of each config_changed emission in order. Comparing the
        // whole list catches repeated and unexpected announcements as well as absent ones.
        const QStringList announced = [&] {
            QStringList k;
            for (const QList<QVariant>& a : changed) k << a.value(0).toString();
            return k;
        }();
        // Turns the effect column into a config key: "fps" becomes "target_fps", the other words
        // stay as they are.
        const QString wanted = effect == "fps" ? QStringLiteral("target_fps") : effect;
        // Three keys are expected to be announced, exactly once. "bgm" or "mute" is not among
        // them, so those rows expect an empty list: the mixer changes without a config_changed
        // signal.
        QCOMPARE(announced, (wanted == "target_fps" || wanted == "reduce_motion" || wanted == "server_base_url")
                                ? QStringList{wanted}
                                : QStringList{});
        // a toggle shows the stored value it flipped to
        if (action == "toggle") QCOMPARE(child<UiToggle>(panel.get(), control)->active(), value == "true");
    }

    // Stores settings through two panels over one config, then reads them with a second AppConfig
    // on the same folder, so the values can come only from what was saved there.
    void settings_survive_a_restart() {
        auto s = std::make_unique<ShellServices>();
        const MetaModals::Services m{s->config.get(), s->audio.get(), nullptr, s->clock.get()};
        std::unique_ptr<QQuickItem> panel(MetaModals::build_settings_modal([] {}, {}, {}, false, m));
        child<UiSegmented>(panel.get(), "SettingsFpsChips")->select("60");
        child<UiSegmented>(panel.get(), "SettingsSpeedChips")->select("fast");
        child<UiSlider>(panel.get(), "SettingsSfxSlider")->set_value(0.34);
        emit child<StyledButton>(panel.get(), "SettingsReduceMotionToggle")->clicked();
        child<UiLineField>(panel.get(), "SettingsServerField")->set_text("http://127.0.0.1:9911/ ");
        int closes = 0;
        bool rechecked = false;
        // The last service is the re-check callback. It sets rechecked only if closes is already
        // 1, so a callback that ran before the close would leave it false.
        std::unique_ptr<QQuickItem> p2(MetaModals::build_settings_modal(
            [&] { ++closes; }, {}, {}, false,
            {s->config.get(), s->audio.get(), nullptr, s->clock.get(), [&] { rechecked = closes == 1; }}));
        child<UiLineField>(p2.get(), "SettingsServerField")->set_text("http://127.0.0.1:9911/ ");
        emit child<StyledButton>(p2.get(), "SettingsRecheckBtn")->clicked();
        QVERIFY(rechecked);  // stored, closed, then the re-check
        // Both panels go before the reload, while s stays alive because it owns the temporary
        // folder that the new config reads.
        panel.reset();
        p2.reset();

        // the settings store rebuilt on that folder, and a fresh panel
        AppConfig again(s->dir.path(), std::make_unique<EmptyCredentialStore>());
        QCOMPARE(again.target_fps, 60);
        QCOMPARE(again.server_base_url, QStringLiteral("http://127.0.0.1:9911"));
        // Just the config is given; audio, router and clock stay null, and the panel has to build
        // and show its values without them.
        std::unique_ptr<QQuickItem> fresh(MetaModals::build_settings_modal([] {}, {}, {}, false, {&again}));
        QCOMPARE(child<UiSegmented>(fresh.get(), "SettingsFpsChips")->selected_id(), QStringLiteral("60"));
        QCOMPARE(child<UiSegmented>(fresh.get(), "SettingsSpeedChips")->selected_id(), QStringLiteral("fast"));
        QCOMPARE(child<UiSlider>(fresh.get(), "SettingsSfxSlider")->value(), 0.34);
        QVERIFY(child<UiToggle>(fresh.get(), "SettingsReduceMotionToggle")->active());
        // Never touched above, so it shows the default, which is on. It guards against a save that
        // disturbs neighbouring keys.
        QVERIFY(child<UiToggle>(fresh.get(), "SettingsShakeToggle")->active());
        QCOMPARE(child<UiLineField>(fresh.get(), "SettingsServerField")->text(), QStringLiteral("http://127.0.0.1:9911"));
        // an empty field saved by the re-check stores the default address
        child<UiLineField>(fresh.get(), "SettingsServerField")->set_text("  ");
        // The field holds two spaces at this point, so blank text must be treated like an empty
        // field.
        emit child<StyledButton>(fresh.get(), "SettingsRecheckBtn")->clicked();
        QCOMPARE(again.server_base_url, AppConfig::DEFAULT_SERVER_BASE);
        fresh.reset();
    }

    // Checks how the three callbacks and the online flag shape the panel: which buttons exist,
    // what they call and in which order. It needs open() because the gallery button without a
    // callback of its own goes through the router.
    void settings_arguments() {
        QVERIFY(open());
        // the lobby's: close only; both gallery buttons route to a solo table with the gallery
        QStringList calls;
        std::unique_ptr<QQuickItem> lobby_panel(
            MetaModals::build_settings_modal([&] { calls << "close"; }, {}, {}, false, meta()));
        QVERIFY(!child<StyledButton>(lobby_panel.get(), "SettingsDissolveBtn"));
        emit child<StyledButton>(lobby_panel.get(), "SettingsGalleryBtn")->clicked();
        // With no gallery callback the button closes the panel and then relies on the router, so
        // "close" is the one recorded call.
        QCOMPARE(calls, QStringList{"close"});
        QCOMPARE(svc->state->play_mode, QStringLiteral("solo"));
        // A scene switch takes game time, which moves only through advance(). The limit is 120
        // steps of 1/30 s, or 4 s; a switch that never ends then fails at the route check instead
        // of hanging the run.
        for (int i = 0; i < 120 && router->is_switching(); ++i) advance(1.0 / 30);
        QCOMPARE(router->current_route, QStringLiteral("mahjong_table"));
        // an online table: close, then dissolve; its own gallery opener, no close
        calls.clear();
        std::unique_ptr<QQuickItem> online(MetaModals::build_settings_modal(
            [&] { calls << "close"; }, [&] { calls << "gallery"; }, [&] { calls << "dissolve"; }, true, meta()));
        emit child<StyledButton>(online.get(), "SettingsDissolveBtn")->clicked();
        emit child<StyledButton>(online.get(), "SettingsFooterGalleryBtn")->clicked();
        // The first click gives "close" and "dissolve", the second gives "gallery" alone. A close
        // after the gallery click would appear as a fourth entry.
        QCOMPARE(calls, (QStringList{"close", "dissolve", "gallery"}));
        // a solo table gives no dissolve button, even with the callback
        std::unique_ptr<QQuickItem> solo(MetaModals::build_settings_modal([] {}, [] {}, [] {}, false, meta()));
        // The flag decides, not the callback: a dissolve callback is passed, but with false the
        // button must not exist.
        QVERIFY(!child<StyledButton>(solo.get(), "SettingsDissolveBtn"));
    }

    void hotupdate_status_block() {
        ShellServices s;
        AppConfig& c = *s.config;
        // On a fresh config the text has three lines; the diagnosis line appears in the second
        // case, where a message was recorded.
        QCOMPARE(MetaModals::hotupdate_status_text(c),
                 QStringLiteral("当前状态：未检测\n已挂载包：尚未挂载任何增量资源包（仅内置 5 套常驻牌桌）\n"
                                "已解锁奇珍：无（联网热更后自动解锁【闽江夜月 · 水榭夜宴】）"));
        // One unlocked id has a theme and one has not: the first is shown by the theme's name,
        // while "gone_pack" falls back to the raw id.
        c.record_hotupdate_result("http://x", {"a.rcc", "b.rcc"}, {"lacquer_vermilion", "gone_pack"}, false, "boom");
        QCOMPARE(MetaModals::hotupdate_status_text(c),
                 QStringLiteral("当前状态：在线热更已就绪\n已挂载包：a.rcc, b.rcc\n已解锁奇珍：%1、gone_pack\n最近诊断：boom")
                     .arg(TableThemeConfig::get_theme("lacquer_vermilion").name));
    }

    // ------------------------------------------------------------ dormitory

    void dormitory_badges_and_buttons_data() {
        QTest::addColumn<QString>("battle");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("tap");  // card tapped first, or empty
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("battle_text");
        QTest::addColumn<QString>("host_text");
        // Characters without a role show their title as the badge. The indices follow the order of
        // the cards, because the test compares the badges as one list in CHARACTER_ORDER.
        const QStringList t = {AppConfig::CHARACTERS["linqing"].title, AppConfig::CHARACTERS["shenwan"].title,
                               AppConfig::CHARACTERS["chenbo"].title, AppConfig::CHARACTERS["luming"].title};
        // The stored battle character is selected at first, so the battle button reads as current
        // while the host button offers a change, since the host is someone else.
        QTest::newRow("defaults") << "linqing" << "shenwan" << "" << QStringList{"出战中", "侍茶中", t[2], t[3]}
                                  << "✓ 当前出战" << "设作侍茶";
        QTest::newRow("one for both") << "chenbo" << "chenbo" << "" << QStringList{t[0], t[1], "出战·侍茶", t[3]}
                                      << "✓ 当前出战" << "✓ 大厅侍茶";
        // Tapping a card moves the selection but not the roles: the badges still follow the stored
        // ids, while the two buttons now speak about shenwan.
        QTest::newRow("browsing the host") << "linqing" << "shenwan" << "shenwan"
                                           << QStringList{"出战中", "侍茶中", t[2], t[3]} << "奉为出战" << "✓ 大厅侍茶";
        // No card matches "nobody", so none has the battle badge and none is raised, yet the
        // battle button still reads as current.
        QTest::newRow("unknown battle id") << "nobody" << "shenwan" << "" << QStringList{t[0], "侍茶中", t[2], t[3]}
                                           << "✓ 当前出战" << "设作侍茶";
    }
    void dormitory_badges_and_buttons() {
        QFETCH(QString, battle);
        QFETCH(QString, host);
        QFETCH(QString, tap);
        QFETCH(QStringList, badges);
        QFETCH(QString, battle_text);
        QFETCH(QString, host_text);
        ShellServices s;
        // Set and saved before the panel is built, so the byte snapshot taken next already holds
        // these ids and later differences can come only from the panel.
        s.config->player_character_id = battle;
        s.config->lobby_character_id = host;
        s.config->save_config();
        const QByteArray before = [&] {
            QFile f(s.config->config_path());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        std::unique_ptr<QQuickItem> panel(MetaModals::build_dormitory_modal([] {}, {s.config.get(), s.audio.get(), nullptr, s.clock.get()}));
        if (!tap.isEmpty()) emit child<StyledButton>(panel.get(), "DormCard_" + tap)->clicked();
        // Items released with deleteLater() remain children until this event is delivered, and no
        // event loop runs here to deliver it. Without the flush, findChild could return a retired
        // card.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList shown;
        int raised = 0;
        for (const QString& id : AppConfig::CHARACTER_ORDER) {
            auto* card = child<StyledButton>(panel.get(), "DormCard_" + id);
            QVERIFY(card);
            shown << card->findChild<QQuickItem*>("DormCardBadge")->property("text").toString();
            // Adds 0 or 1 per card, so raised counts the selected cards and would show two
            // selected at once.
            raised += card->property("dorm_selected").toBool();
        }
        QCOMPARE(shown, badges);
        // The condition is (known battle id or a tap) ? 1 : 0. The "nobody" row without a tap is
        // the one that expects 0.
        QCOMPARE(raised, AppConfig::CHARACTERS.contains(battle) || !tap.isEmpty() ? 1 : 0);
        QCOMPARE(child<StyledButton>(panel.get(), "DormBattleBtn")->text(), battle_text);
        QCOMPARE(child<StyledButton>(panel.get(), "DormHostBtn")->text(), host_text);
        // browsing wrote nothing
        QFile f(s.config->config_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a rewrite that changed an unrelated key would fail.
        QCOMPARE(f.readAll(), before);
    }

    void dormitory_actions_save() {
        ShellServices s;
        std::unique_ptr<QQuickItem> panel(MetaModals::build_dormitory_modal([] {}, {s.config.get(), s.audio.get(), nullptr, s.clock.get()}));
        QSignalSpy cosm(s.config.get(), &AppConfig::cosmetics_changed);
        // Tapping the card selects luming, and the two buttons below then act on that selection.
        // The flush comes first so that they are looked up among live items.
        emit child<StyledButton>(panel.get(), "DormCard_luming")->clicked();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emit child<StyledButton>(panel.get(), "DormHostBtn")->clicked();
        emit child<StyledButton>(panel.get(), "DormBattleBtn")->clicked();
        emit child<StyledButton>(panel.get(), "DormBattleBtn")->clicked();  // again: saved and announced again
        // One host click and two battle clicks make 3; the card tap must not add to the count.
        QCOMPARE(cosm.count(), 3);
        QCOMPARE(saved(*s.config, "cosmetics", "lobby_character_id"), QStringLiteral("luming"));
        QCOMPARE(saved(*s.config, "cosmetics", "player_character_id"), QStringLiteral("luming"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // luming now holds both roles, so the badge is the combined one. The lookup is made again
        // after the flush because the card may have been replaced.
        QCOMPARE(child<StyledButton>(panel.get(), "DormCard_luming")->findChild<QQuickItem*>("DormCardBadge")->property("text").toString(),
                 QStringLiteral("出战·侍茶"));
    }

    // ------------------------------------------------------------ shelf

    void shelf_marks_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("marked");  // id of the marked card, empty for none
        QTest::addColumn<QString>("info");    // a part of the info line
        // An id without a card marks nothing, but the info line still names a back to show in its
        // place.
        QTest::newRow("unknown back") << "tile_back" << "tile_back_id" << "no_such_back" << "" << "牌背：青花瓷蓝";
        // An old id marks the card of its present theme: jade_emerald leads to jasmine_celadon.
        // The stored text itself must not be migrated by just opening the shelf.
        QTest::newRow("legacy cloth") << "tablecloth" << "tablecloth_id" << "jade_emerald" << "jasmine_celadon" << "";
        // A theme whose pack is not registered falls back to classic_indigo for the mark, while
        // the setting keeps the pack's id.
        QTest::newRow("unregistered pack") << "tablecloth" << "tablecloth_id" << "moon_pack_gone" << "classic_indigo" << "";
        // This ring has a definition but no card on the shelf, so there is no mark although the
        // info line gives its name.
        QTest::newRow("foreign ring") << "ring" << "hand_ring_id" << "jade_archer_ring" << ""
                                      << HandStyleConfig::get_ring_def("jade_archer_ring").name;
    }
    void shelf_marks() {
        QFETCH(QString, tab);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, marked);
        QFETCH(QString, info);
        QVERIFY(open());
        // Stored before the panel is built, so the marks reflect what an opening shelf finds in
        // the config.
        svc->config->set_cosmetic(key, stored);
        std::unique_ptr<QQuickItem> panel(MetaModals::build_cosmetics_modal([] {}, meta()));
        // Sets the visual parent only. Ownership stays with the unique_ptr, which destroys the
        // panel at the end of the test, before cleanup() closes the window.
        panel->setParentItem(win->layer("main"));
        emit child<StyledButton>(panel.get(), "BoguTab_" + tab)->clicked();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList active;
        // Skips cards already taken out of the visual tree that still exist as children. Gathering
        // the active ids in a list also shows when more than one card is marked.
        for (auto* card : panel->findChildren<StyledButton*>("BoguSlotCard"))
            if (card->parentItem() && card->property("bogu_active").toBool()) active << card->property("bogu_id").toString();
        QCOMPARE(active, marked.isEmpty() ? QStringList{} : QStringList{marked});
        QVERIFY(child<QQuickItem>(panel.get(), "BoguInfoLine")->property("text").toString().contains(info));
        QCOMPARE(saved(*svc->config, "cosmetics", key), stored);  // left as stored until a pick
    }

    void shelf_pick_saves_announces_and_tints() {
        QVERIFY(open());
        std::unique_ptr<QQuickItem> panel(MetaModals::build_cosmetics_modal([] {}, meta()));
        panel->setParentItem(win->layer("main"));
        auto* stage = panel->findChild<Bogu3DPreviewStage*>();
        QSignalSpy cosm(svc->config.get(), &AppConfig::cosmetics_changed);
        // Opens a tab and clicks the card with the given id. The first flush removes the previous
        // tab's cards before the search; the second waits until the loop is done, because the loop
        // still holds pointers to the cards. An id that is not on the shelf clicks nothing and
        // shows up in the checks that follow.
        const auto pick = [&](const QString& tab, const QString& id) {
            emit child<StyledButton>(panel.get(), "BoguTab_" + tab)->clicked();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (auto* card : panel->findChildren<StyledButton*>("BoguSlotCard"))
                if (card->parentItem() && card->property("bogu_id") == id) emit card->clicked();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        pick("tile_back", "vermilion_gold");
        QCOMPARE(saved(*svc->config, "cosmetics", "tile_back_id"), QStringLiteral("vermilion_gold"));
        // The sparks take their colour from the picked item: the rim for a tile back, the accent
        // for a ring.
        QCOMPARE(stage->spark_color(), AppConfig::get_tile_back("vermilion_gold").rim);
        pick("ring", HandStyleConfig::BOGU_RING_ORDER.last());
        QCOMPARE(stage->mode(), QStringLiteral("ring"));
        QCOMPARE(svc->config->hand_ring_id, HandStyleConfig::BOGU_RING_ORDER.last());
        QCOMPARE(stage->spark_color(), HandStyleConfig::get_ring_def(HandStyleConfig::BOGU_RING_ORDER.last()).accent);
        // Two picks, two announcements: switching tabs must not emit cosmetics_changed.
        QCOMPARE(cosm.count(), 2);
        // display-only picks change no setting
        const QByteArray file = [&] {
            QFile f(svc->config->config_path());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        pick("aura", "celadon_tide");
        pick("calli", "cobalt_ink");
        QCOMPARE(cosm.count(), 2);
        QFile f(svc->config->config_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
        // The display-only picks save nothing but still fire the sparks, so four picks give four
        // bursts.
        QCOMPARE(stage->bursts(), 4);
        // a new opening starts on the tile backs with the default display picks
        std::unique_ptr<QQuickItem> again(MetaModals::build_cosmetics_modal([] {}, meta()));
        QVERIFY(child<UiToggle>(again.get(), "BoguTab_tile_back")->active());
        // The first panel is still open with celadon_tide picked. Finding jinlong_blaze marked
        // here shows that display picks belong to one opening and are not shared.
        emit child<StyledButton>(again.get(), "BoguTab_aura")->clicked();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto* card : again->findChildren<StyledButton*>("BoguSlotCard"))
            if (card->parentItem() && card->property("bogu_active").toBool())
                QCOMPARE(card->property("bogu_id").toString(), QStringLiteral("jinlong_blaze"));
    }

    // ------------------------------------------------------------ stage

    void stage_dressing_data() {
        QTest::addColumn<QString>("cloth");
        QTest::addColumn<QString>("felt_center");  // the felt's colour, empty when hidden
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("node");
        // QColor::name() gives text such as "#204060", the same form the pack rows write by hand.
        // The colours are read here, before any pack layer is set.
        QTest::newRow("built-in") << "lacquer_vermilion" << TableThemeConfig::get_theme("lacquer_vermilion").felt_center.name() << true << false;
        QTest::newRow("legacy id") << "jade_emerald" << TableThemeConfig::get_theme("jasmine_celadon").felt_center.name() << true << false;
        QTest::newRow("unregistered pack") << "gone_pack" << TableThemeConfig::get_theme("classic_indigo").felt_center.name() << true << false;
        // Has a preview script but no is_dynamic_diorama, so the script is not used and the pack's
        // felt colour is shown.
        QTest::newRow("pack theme, no miniature") << "p_plain" << "#204060" << true << false;
        // Is marked as a diorama but names a file in its own pack. Such a script gets no node, and
        // the stage falls back to the felt.
        QTest::newRow("pack's own script") << "p_script" << "#304050" << true << false;
        // With the flag and a known packaged script the miniature takes the felt's place, hence
        // the empty colour; the frame stays.
        QTest::newRow("packaged miniature") << "p_packaged" << "" << true << true;
        // The same as the row above except for the borderless flag, which hides the frame too.
        QTest::newRow("borderless") << "p_borderless" << "" << false << true;
    }
    void stage_dressing() {
        QFETCH(QString, cloth);
        QFETCH(QString, felt_center);
        QFETCH(bool, frame);
        QFETCH(bool, node);
        // theme packs in a packaged folder of their own; the resolver sees
        // every path asked of it
        QTemporaryDir root;
        // Creates the folders on the way to the file first, since QFile::open does not make them.
        const auto put = [&](const QString& rel, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(root.filePath(rel)).absolutePath());
            QFile f(root.filePath(rel));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // Writes dlc/<id>/theme_register.json with the id and felt colour. The extra keys go in
        // last, so they would replace a base key of the same name.
        const auto reg = [&](const QString& id, const QJsonObject& extra, const QString& felt) {
            QJsonObject o{{"id", id}, {"palette", QJsonObject{{"felt_center", felt}}}};
            for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
            put("dlc/" + id + "/theme_register.json", QJsonDocument(o).toJson());
        };
        reg("p_plain", {{"preview_script", ShelfPreviewRegistry::MOONLIT_POOL}}, "#204060");
        reg("p_script", {{"is_dynamic_diorama", true}, {"preview_script", "dlc/p_script/preview.json"}}, "#304050");
        put("dlc/p_script/preview.json", "{}");
        reg("p_packaged", {{"is_dynamic_diorama", true}, {"preview_script", ShelfPreviewRegistry::MOONLIT_POOL}}, "#405060");
        reg("p_borderless", {{"is_dynamic_diorama", true}, {"borderless", true}, {"preview_script", ShelfPreviewRegistry::MOONLIT_POOL}},
            "#506070");
        const QString packaged = ResourceLocator::packaged_root();
        QStringList asked;
        ResourceLocator::PackLayer layer;
        // Records each path asked for, then answers with the file under root, or an empty string
        // if there is none. The lambdas hold references to root and asked, so the layer must be
        // cleared before these locals end.
        layer.resolve = [&](const QString& rel) {
            asked << rel;
            return QFileInfo::exists(root.filePath(rel)) ? root.filePath(rel) : QString();
        };
        layer.list_folder = [&](const QString& rel) { return QDir(root.filePath(rel)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
        layer.has_folder = [&](const QString& rel) { return QFileInfo(root.filePath(rel)).isDir(); };
        // The layer has to be in place before the scan, which could not find the four packs
        // otherwise.
        ResourceLocator::set_pack_layer(layer);
        TableThemeConfig::scan_dlc_themes();

        QVERIFY(open());
        svc->config->tablecloth_id = cloth;
        // A local with the window's layer as parent: it is destroyed when the test returns, before
        // cleanup() destroys the layer, so the parent never deletes it.
        Bogu3DPreviewStage stage({svc->config.get(), svc->clock.get()}, win->layer("main"));
        // Drops the paths asked for during the scan and construction, so the check below covers
        // just what the sync asks for.
        asked.clear();
        stage.sync_live_cosmetics(false);
        QCOMPARE(stage.felt().get("visible").toBool(), !felt_center.isEmpty());
        if (!felt_center.isEmpty())
            QCOMPARE(stage.felt_material().get("center_color").value<QColor>().name(), felt_center);
        QCOMPARE(stage.frame_root().get("visible").toBool(), frame);
        QCOMPARE(stage.preview_node() != nullptr, node);
        // Stronger than having no node: the pack's own script must not even be looked up.
        QVERIFY2(!asked.contains("dlc/p_script/preview.json"), qPrintable(asked.join(", ")));
        // the node survives a re-sync of the same theme
        QObject* before = stage.preview_node();
        stage.sync_live_cosmetics(false);
        // Compares addresses, so a node that was rebuilt for the same theme would fail.
        QCOMPARE(stage.preview_node(), before);
        // the back follows the stored tile back, darkened by 6 %
        svc->config->tile_back_id = "vermilion_gold";
        stage.sync_live_cosmetics(false);
        const QColor want = AppConfig::get_tile_back("vermilion_gold").color;
        const QColor got = stage.back_material().get("baseColor").value<QColor>();
        // The factor 0.94 is 1 - 0.06; a red of 1.0 must arrive as 0.94. The tolerance of 0.01
        // leaves room for colour rounding.
        QVERIFY(std::abs(got.redF() - want.redF() * 0.94) < 0.01);
        // Done while root and asked still exist, because the layer's lambdas refer to them.
        ResourceLocator::clear_pack_layer();
        Q_UNUSED(packaged);
    }

    void stage_motion_on_the_manual_clock_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full") << false;
        QTest::newRow("reduced") << true;
    }
    void stage_motion_on_the_manual_clock() {
        QFETCH(bool, reduced);
        QVERIFY(open());
        // Set before the stage is built, so it applies from the first burst on.
        svc->config->reduce_motion = reduced;
        auto* stage = new Bogu3DPreviewStage({svc->config.get(), svc->clock.get()}, win->layer("main"));
        stage->setSize(QSizeF(440, 380));
        advance(0.1);
        // a burst: the sparks always, the tiles' hop and spin only with motion
        stage->sync_live_cosmetics(true, QColor("#ff0000"));
        QCOMPARE(stage->bursts(), 1);
        QCOMPARE(stage->spark_color(), QColor("#ff0000"));
        // With reduced motion the burst is still counted and coloured, but no tween may start.
        QCOMPARE(stage->burst_tween_running(), !reduced);
        advance(0.1);
        const double y_mid = stage->standing_tiles()[1].position().y();
        // 0.1 s into the hop the tile must be clearly off the ground; with reduced motion it stays
        // at exactly 0.
        QVERIFY(reduced ? y_mid == 0.0 : y_mid > 0.15);
        advance(0.8);
        // 0.9 s after the burst the hop is over and the tile must be back at exactly 0, with no
        // remainder. The literal is a float because QVector3D stores floats and QCOMPARE wants
        // equal types.
        QCOMPARE(stage->standing_tiles()[1].position().y(), 0.0f);
        // the camera: to the ring in 0.34 s, or at once
        stage->set_preview_mode("ring");
        QCOMPARE(stage->camera_tween_running(), !reduced);
        // 0.4 s is longer than the 0.34 s tween, so the camera has arrived. The reduced row passes
        // as well, since its camera was there from the start.
        advance(0.4);
        QVERIFY((stage->camera_position() - Bogu3DPreviewStage::RING_CAM_POS).length() < 1e-3);
        // the same mode again sweeps only the aim, from the fixed start point
        if (!reduced) {
            stage->set_preview_mode("ring");
            // Ticks the game clock directly by a tiny step instead of calling advance(), to catch
            // the aim near its start: 0.0001 s of 0.34 s is about 0.03 % of the way. The camera's
            // position must not leave the ring meanwhile.
            svc->clock->tick(1e-4);
            QVERIFY((stage->camera_look() - Bogu3DPreviewStage::RING_SWEEP_FROM).length() < 0.02);
            QVERIFY((stage->camera_position() - Bogu3DPreviewStage::RING_CAM_POS).length() < 1e-3);
            advance(0.4);
        }
        // Holds for both rows: the sweep has ended back at the usual aim, or never took place.
        QVERIFY((stage->camera_look() - Bogu3DPreviewStage::RING_CAM_LOOK).length() < 1e-3);
        // the sway: the pivot turns and the hand bobs, or nothing moves
        const double t0 = stage->sway_time();
        const QVector3D yaw0 = stage->pivot().euler();
        advance(0.5);
        // Compared with !reduced, so one line checks both rows: the sway time advances with motion
        // and stands still without it.
        QCOMPARE(stage->sway_time() > t0, !reduced);
        QCOMPARE(stage->pivot().euler() != yaw0, !reduced);
        QCOMPARE(stage->hand()->is_visible(), true);
        // A name the stage does not know falls back to "table", which also hides the hand shown in
        // ring mode.
        stage->set_preview_mode("anything");
        QCOMPARE(stage->mode(), QStringLiteral("table"));
        QVERIFY(!stage->hand()->is_visible());
        // Deleted while the window is open, then one more step is run, so that the window also
        // draws a frame after the stage has gone.
        delete stage;
        advance(0.1);
    }
};

// Supplies main() and calls initMain() before creating the application. The moc file is included
// after it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestMetaModals)
#include "test_meta_modals.moc"
