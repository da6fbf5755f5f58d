// The score-transfer arcs over cards in a window, on the manual clock: the
// growth and the one impact, completing at once, freed cards, the missing
// sprite, reduce_motion, and the drawing itself (brighter at the head than
// at the tail, geometry made once).
#include <QQuickWindow>
#include <QtTest>

#include <memory>

#include "../shell/shell_test_support.h"
#include "resource_locator.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "score_transfer_arc_overlay.h"
#include "tween.h"

namespace {

double brightness(const QImage& img, const QPointF& p, int r = 2) {
    double sum = 0;
    int n = 0;
    for (int y = int(p.y()) - r; y <= int(p.y()) + r; ++y)
        for (int x = int(p.x()) - r; x <= int(p.x()) + r; ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            sum += (c.red() + c.green() + c.blue()) / 3.0;
            ++n;
        }
    return n ? sum / n : 0;
}

}  // namespace

class TestScoreTransferArcs : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellServices> _svc;
    std::unique_ptr<QQuickWindow> _win;
    std::vector<QPointer<QQuickItem>> _cards;  // 0 the winner
    QPointer<ScoreTransferArcOverlay> _arcs;
    QList<QQuickItem*> _impacts;

    // Four cards in a row; arcs from `payers` to card 0. Not yet in the window.
    ScoreTransferArcOverlay* make(std::initializer_list<int> payers) {
        for (auto& c : _cards) delete c.data();
        _cards.clear();
        for (int i = 0; i < 4; ++i) {
            SceneItem card = Scene::rectangle(_win->contentItem(), QColor(0x22, 0x26, 0x30));
            card.set_pos(140 + i * 260, 420).set_size(200, 110);
            _cards.push_back(card.item());
        }
        _arcs = new ScoreTransferArcOverlay(nullptr, {_svc->clock.get(), _svc->config.get()});
        for (int p : payers) _arcs->pairs.push_back({_cards[std::size_t(p)], _cards[0]});
        _arcs->on_winner_impact = [this](QQuickItem* c) { _impacts << c; };
        return _arcs;
    }
    void enter() {
        _arcs->setParentItem(_win->contentItem());
        _arcs->setParent(_win->contentItem());
        _arcs->setSize(QSizeF(1280, 720));
    }
    void advance(double s) { _svc->advance(s); }
    QImage grab() {
        QCoreApplication::processEvents();
        return _win->grabWindow();
    }
    QPointF on_arc(int pair, double u) {
        QPointF a, b;
        if (!_arcs->endpoints(pair, &a, &b)) return {};
        return ScoreTransferArcOverlay::bezier(a, ScoreTransferArcOverlay::control_point(a, b), b,
                                               u * _arcs->progress());
    }

private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        _svc = std::make_unique<ShellServices>();
        _impacts.clear();
        _cards.clear();
        _win = std::make_unique<QQuickWindow>();
        _win->resize(1280, 720);
        _win->setColor(QColor(0x0c, 0x0a, 0x10));
        _win->show();
        QVERIFY(QTest::qWaitForWindowExposed(_win.get()));
    }
    void cleanup() {
        delete _arcs.data();
        for (auto& c : _cards) delete c.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _win.reset();
        _svc.reset();
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));
    }

    // Three payers: the arcs wait, grow together, and the winner's card gets
    // one impact at 94 %; then only the pulse moves.
    void three_arcs_one_impact() {
        make({1, 2, 3});
        enter();
        QVERIFY(_arcs->has_sprite());
        advance(0.7);
        QCOMPARE(_arcs->progress(), 0.0);
        QCOMPARE(_arcs->anim_time(), 0.0);  // still while waiting
        advance(0.2);
        QVERIFY(_arcs->progress() > 0.05 && _arcs->progress() < 0.94);
        QVERIFY(_impacts.isEmpty());
        advance(0.5);
        QCOMPARE(_arcs->progress(), 1.0);
        QCOMPARE(_impacts.size(), 1);
        QCOMPARE(_impacts.first(), _cards[0].data());
        const double t = _arcs->anim_time();
        QVERIFY(t > 0);
        advance(1.0);
        QVERIFY(_arcs->anim_time() > t + 0.9);
        QCOMPARE(_impacts.size(), 1);
        // Completing after the impact changes nothing but the progress.
        _arcs->complete_immediately();
        QCOMPARE(_impacts.size(), 1);
        // Geometry is made once, three strokes and the sprites per arc, and
        // rewritten in place on every later frame.
        grab();
        const int frames = _arcs->frames_drawn();
        advance(0.2);
        grab();
        advance(0.2);
        grab();
        QVERIFY(_arcs->frames_drawn() > frames);
        QCOMPARE(_arcs->allocations(), 3 * 4);
    }

    // Completed during the delay: full arcs and the impact at once; the
    // stopped tween never comes back.
    void complete_during_delay() {
        make({2});
        enter();
        advance(0.3);
        _arcs->complete_immediately();
        QCOMPARE(_arcs->progress(), 1.0);
        QCOMPARE(_impacts.size(), 1);
        advance(1.5);
        QCOMPARE(_arcs->progress(), 1.0);
        QCOMPARE(_impacts.size(), 1);
        QVERIFY(!_arcs->tween() || !_arcs->tween()->is_running());
    }

    // A freed payer card: its arc is skipped; every winner card gone: no
    // callback at all.
    void freed_cards() {
        make({1, 2});
        enter();
        delete _cards[1].data();
        QPointF a, b;
        QVERIFY(!_arcs->endpoints(0, &a, &b));
        QVERIFY(_arcs->endpoints(1, &a, &b));
        advance(1.5);
        QCOMPARE(_impacts.size(), 1);
        delete _arcs.data();
        _impacts.clear();
        make({1});
        enter();
        delete _cards[0].data();  // the winner's card
        advance(1.5);
        QCOMPARE(_arcs->progress(), 1.0);
        QVERIFY(_impacts.isEmpty());
    }

    void reduce_motion_arrives_still() {
        _svc->config->reduce_motion = true;
        make({1, 2, 3});
        enter();
        QCOMPARE(_arcs->progress(), 1.0);
        QVERIFY(_arcs->impacted());
        advance(1.0);
        QVERIFY(_impacts.isEmpty());
        QCOMPARE(_arcs->anim_time(), 0.0);
    }

    // The picture: each arc is brighter at its head than at its tail, and
    // without the ember sprite the strokes still draw (no source glow).
    void drawn_brighter_at_the_head() {
        make({1, 3});
        enter();
        advance(2.0);
        const QImage img = grab();
        for (int pair = 0; pair < 2; ++pair) {
            const double tail = brightness(img, on_arc(pair, 0.2)), head = brightness(img, on_arc(pair, 0.8));
            QVERIFY2(head > tail + 20, qPrintable(QString("pair %1: head %2, tail %3").arg(pair).arg(head).arg(tail)));
            QVERIFY(tail > 12);  // faint, but there
        }
        QPointF a, b;
        QVERIFY(_arcs->endpoints(1, &a, &b));
        const double source_with = brightness(img, a + QPointF(0, -8), 1);
        delete _arcs.data();

        QTemporaryDir empty;
        ResourceLocator::set_packaged_root(empty.path());
        make({1, 3});
        enter();
        QVERIFY(!_arcs->has_sprite());
        advance(2.0);
        const QImage plain = grab();
        QVERIFY(brightness(plain, on_arc(1, 0.8)) > 40);
        QVERIFY(brightness(plain, a + QPointF(0, -8), 1) < source_with);
        QCOMPARE(_arcs->allocations(), 3 * 2);
    }
};

QTEST_MAIN(TestScoreTransferArcs)
#include "test_score_transfer_arcs.moc"
