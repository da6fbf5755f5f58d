// The table screen in the client window, on the 3D table: the hand stands
// in the 3D rack (the flat rack gone), the ceremony layer is bound to the
// table, the gold's turn and the call card play on it, the meld lock lasts
// while the card plays, the coach marks its discards, and a seeded solo
// round is played from the rack and by hotkeys to the settlement (which
// blocks the rack) and into the next round; hover lights its kind on the
// table and a discard rings at its river spot.
#include <QSignalSpy>
#include <QtTest>

#include "table_screen_rig.h"
#include "ceremony_director.h"
#include "ceremony_table.h"
#include "hand_3d_rack.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "styled_button.h"
#include "table_3d_scene.h"
#include "vfx_ceremony_layer.h"

using namespace TableScreenRig;

namespace {

bool is_ivory(const QColor& c) { return c.red() > 190 && c.green() > 180 && c.blue() > 150; }

// Share of ivory pixels in a rectangle of the picture.
double ivory_share(const QImage& img, const QRect& r) {
    int n = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!img.rect().contains(x, y)) continue;
            ++all;
            n += is_ivory(img.pixelColor(x, y));
        }
    return all ? double(n) / all : 0.0;
}

}  // namespace

class TestTableRackRound : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellServices> _svc;
    Window3D _w3;
    QPointer<MahjongTable> _table;

    bool advance_until(const std::function<bool()>& done, double seconds) {
        return TableScreenRig::advance_until(*_svc, done, seconds);
    }
    const PlayerView& view() const { return *_table->view(); }
    // Taps a rack tile (twice over a gold one, which warns first) until the
    // player's river grows.
    bool discard_from_rack(int index) {
        Hand3DRack* rack = _table->hand_rack();
        const int before = int(view().seats.at(0).discards.size());
        static qint64 stamp = 100000;
        for (int tap = 0; tap < 4 && int(view().seats.at(0).discards.size()) == before; ++tap) {
            const QPointF c = rack->get_tile_screen_center(index);
            rack->handle_pointer({PointerRecord::Kind::MousePress, c, -1, true, false, stamp});
            rack->handle_pointer({PointerRecord::Kind::MouseRelease, c, -1, true, false, stamp + 50});
            stamp += 400;
        }
        return int(view().seats.at(0).discards.size()) == before + 1;
    }

public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }
    void init() {
        _svc = std::make_unique<ShellServices>();
        _svc->config->ceremony_speed = QStringLiteral("fast");
        QVERIFY(_w3.open());
    }
    void cleanup() {
        delete _table.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (_w3.win) QVERIFY(!_w3.win->ui_root()->findChild<QQuickItem*>(QStringLiteral("Hand3DRackInput")));
        _w3.close();
        _svc.reset();
    }

    void solo_round_on_the_3d_table() {
        _table = new MahjongTable(_w3.main_layer(), table_services(*_svc, engine_on(pung_wall())));
        _table->setSize(QSizeF(1280, 720));
        VfxCeremonyLayer* layer = _table->ceremony_layer();
        QVERIFY(layer);
        QSignalSpy finished(layer, &VfxCeremonyLayer::ceremony_finished);
        _table->configure_route({{"mode", "solo"}});

        // The 3D table with its rack; the flat rack is gone.
        QVERIFY(_table->table_3d());
        Hand3DRack* rack = _table->hand_rack();
        QVERIFY(rack);
        QCOMPARE(rack->node().node()->parentItem(), _table->table_3d()->camera().node());
        QCOMPARE(rack->get_tile_count(), int(view().hand.size()));
        QVERIFY(_table->rack_tiles().isEmpty());
        QVERIFY(!_table->findChild<QQuickItem*>(QStringLiteral("HandRow"))->isVisible());
        // The ceremony layer: above the display, below the modals, bound to the table.
        QCOMPARE(layer->z(), 39.0);
        QVERIFY(layer->director()->table());
        ensure_key_focus(_w3.win.get());
        QVERIFY(_table->hasActiveFocus());

        // The opening batch turns the gold on the ceremony layer.
        QVERIFY(advance_until([&] { return finished.count() > 0; }, 3.0));
        QCOMPARE(finished.first().first().toString(), QStringLiteral("kai_jin"));

        // The dealer's 5p: P takes the pung; the lock holds while the call
        // card plays and lifts once it has ended.
        QVERIFY(advance_until([&] { return view().available_actions.can_peng; }, 8.0));
        press_key(_w3.win.get(), Qt::Key_P);
        QVERIFY(advance_until([&] { return _table->controller()->meld_locked(); }, 1.0));
        QCOMPARE(layer->director()->active_job() ? layer->director()->active_job()->key : QString(),
                 QStringLiteral("call_peng"));
        QVERIFY(advance_until([&] { return !_table->controller()->meld_locked(); }, MahjongTable::ASSEMBLY_MAX_SEC + 0.2));
        QVERIFY(std::any_of(finished.begin(), finished.end(),
                            [](const QList<QVariant>& a) { return a.first().toString() == QLatin1String("call_peng"); }));
        QCOMPARE(view().seats.at(0).melds.size(), std::size_t(1));
        QCOMPARE(rack->meld_tile_count(), 3);
        QCOMPARE(rack->get_tile_count(), int(view().hand.size()));

        // The player's turn after the pung: the coach's bar over its best
        // discard, the tiles ivory on the table.
        QVERIFY(view().available_actions.can_discard);
        _svc->advance(0.6);  // the rack's glide settles
        _w3.win->wait_frames(3);
        QVERIFY(rack->coach_bar(0).object()->property("visible").toBool());
        const QImage mid = _w3.win->grabWindow();
        SceneTestSupport::save_screenshot(mid, QStringLiteral("solo_table_rack"));
        // Each rack tile's face is mostly ivory, and the felt above the rack is not.
        for (int i = 0; i < rack->get_tile_count(); ++i) {
            const QPoint c = rack->get_tile_screen_center(i).toPoint();
            QVERIFY2(ivory_share(mid, QRect(c - QPoint(18, 28), QSize(36, 56))) > 0.45, qPrintable(QString::number(i)));
        }
        const QPoint above = rack->get_tile_screen_center(0).toPoint() - QPoint(0, 90);
        QVERIFY(ivory_share(mid, QRect(above - QPoint(18, 10), QSize(36, 20))) < 0.05);

        // A kind hovered in the rack lights up on the table; the player's
        // discard goes to its river spot and rings there.
        Table3DScene* t3 = _table->table_3d();
        emit rack->tile_hovered(QStringLiteral("5p"));
        QCOMPARE(t3->highlight_kind(), QStringLiteral("5p"));
        emit rack->tile_hovered(QString());
        QVERIFY(t3->highlight_kind().isEmpty());
        QVERIFY(discard_from_rack(rack->get_tile_count() - 1));
        QVERIFY(t3->root().object()->findChild<QObject*>(QStringLiteral("FxDiscardRipple")));

        // Play on: rack discards and hotkeys until the round ends.
        for (int turn = 0; turn < 120 && view().phase != Phase::ROUND_END; ++turn) {
            QVERIFY2(advance_until(
                         [&] {
                             const PlayerView& v = view();
                             return v.phase == Phase::ROUND_END || v.available_actions.can_pass ||
                                    v.available_actions.can_zimo ||
                                    (v.available_actions.can_discard && !_table->controller()->meld_locked() &&
                                     !_table->controller()->action_latched());
                         },
                         60.0),
                     "the round stalled");
            const PlayerView v = view();
            if (v.phase == Phase::ROUND_END) break;
            const AvailableActions& a = v.available_actions;
            QString did;
            if (a.can_zimo || a.can_ron || a.can_tianhu || a.can_qiangjin) {
                press_key(_w3.win.get(), Qt::Key_H);
                did = QStringLiteral("H");
            } else if (a.can_pass) {
                press_key(_w3.win.get(), Qt::Key_Space);
                did = QStringLiteral("Space");
            } else {
                QVERIFY(discard_from_rack(rack->get_tile_count() - 1));
                did = QStringLiteral("discard");
            }
            const QQuickItem* focus = _w3.win->activeFocusItem();
            QVERIFY2(view() != v, qPrintable(QStringLiteral("the screen did not act on %1 (phase %2, focus %3)")
                                                 .arg(did, QString::fromStdString(v.phase),
                                                      focus ? focus->objectName() + "/" + focus->metaObject()->className()
                                                            : QStringLiteral("none"))));
            QCOMPARE(rack->get_tile_count(), int(view().hand.size()));
        }
        QCOMPARE(view().phase, std::string(Phase::ROUND_END));

        // The round's ceremony ends, then the settlement opens and blocks the rack.
        QVERIFY(advance_until([&] { return _table->settlement() != nullptr; }, 6.0));
        QVERIFY(std::any_of(finished.begin(), finished.end(), [](const QList<QVariant>& a) {
            const QString k = a.first().toString();
            return k == QLatin1String("round_draw") || k == QLatin1String("zimo") || k == QLatin1String("ronghe") ||
                   k == QLatin1String("tianhu");
        }));
        QVERIFY(rack->input_blocked());
        _svc->advance(0.2);
        SceneTestSupport::save_screenshot(_w3.win->grabWindow(), QStringLiteral("solo_table_rack_settlement"));
        _svc->advance(1.1);  // the page's entrance ends: a press now acts

        // "再来一局": the rack takes input again and holds the new hand.
        const int round = view().round_number;
        auto* next = _table->settlement()->findChild<StyledButton*>("SettlementNextBtn");
        QVERIFY(next);
        QTest::mouseClick(_w3.win.get(), Qt::LeftButton, {},
                          next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
        QVERIFY(!_table->settlement());
        QVERIFY(!rack->input_blocked());
        QCOMPARE(view().round_number, round + 1);
        QCOMPARE(rack->get_tile_count(), int(view().hand.size()));
        // once the deal has waved in, the new hand stands in front of the
        // player again (the round end's reveal and cut-in hid the rack)
        QVERIFY(advance_until([&] { return view().phase != std::string(Phase::ROUND_END); }, 8.0));
        _svc->advance(2.0);
        QVERIFY(rack->is_visible());
        const QImage next_round = _w3.win->grabWindow();
        SceneTestSupport::save_screenshot(next_round, QStringLiteral("solo_table_rack_next_round"));
        int ivory = 0;
        for (int i = 0; i < rack->get_tile_count(); ++i) {
            const QPoint p = rack->get_tile_screen_center(i).toPoint();
            const QColor c = next_round.pixelColor(p.x(), p.y() - 12);
            if (qGray(c.rgb()) > 170) ++ivory;
        }
        QVERIFY2(ivory >= rack->get_tile_count() / 2, qPrintable(QString::number(ivory)));
    }
};

QTEST_MAIN(TestTableRackRound)
#include "test_table_rack_round.moc"
