// The boot splash: its easing and embers, and what it shows in a real window
// (Xvfb + Mesa) while a pack downloads, after an offline fallback and at the
// hand-over. Screenshots go to <build>/screenshots.
#include "boot_test_support.h"

#include <QQuickItem>
#include <QThread>

#include <algorithm>
#include <atomic>

#include "boot_splash.h"
#include "pack_mounter.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"

using namespace boot_test;

namespace {

bool goldish(QRgb px) { return qRed(px) > 150 && qGreen(px) > 100 && qBlue(px) < qGreen(px) && qRed(px) > qBlue(px) + 60; }

// Share of gold-ish pixels in a rectangle of the image.
double gold_share(const QImage& img, const QRect& r)
{
    int gold = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            if (goldish(img.pixel(x, y))) ++gold;
    return all ? double(gold) / all : 0.0;
}

QRect inner(const QRectF& r, double from, double to)
{
    return QRect(int(r.left() + r.width() * from), int(r.top() + 3), int(r.width() * (to - from)), int(r.height() - 6));
}

}  // namespace

class TestBootSplash : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

    // Shows the window and waits until the splash in it has been built whole.
    static bool shown_whole(SceneWindow& w, const BootSplash& splash)
    {
        w.show();
        return QTest::qWaitForWindowExposed(&w) && QTest::qWaitFor([&] { return splash.revealed(); }, 3000);
    }

private slots:
    void initTestCase()
    {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }
    void init()
    {
        PackMounter::reset_for_tests();
        ResourceLocator::clear_pack_layer();
        ResourceLocator::set_packaged_root({});
    }

    void easing_follows_the_target()
    {
        // At 60 frames a second one sixth of the gap closes per frame.
        QCOMPARE(BootSplash::ease_toward(0.0, 0.6, 1.0 / 60), 0.1);
        QCOMPARE(BootSplash::ease_toward(0.2, 0.86, 0.1), 0.86);  // 0.1 s or longer: straight there
        QCOMPARE(BootSplash::ease_toward(0.86, 0.36, 0.5), 0.36);  // a falling target too
        QCOMPARE(BootSplash::ease_toward(0.86, 0.36, 1.0 / 60), 0.86 - 0.5 / 6);
    }

    void embers_wrap_to_the_bottom()
    {
        QRandomGenerator rng(7);
        BootSplash::Ember e;
        e.x = 0.3;
        e.y = -0.04;
        e.vy = 0.01;
        BootSplash::step_ember(e, 0.5, rng);  // -0.045: still above the limit
        QCOMPARE(e.x, 0.3);
        BootSplash::step_ember(e, 1.0, rng);  // -0.055: restarts below the bottom
        QCOMPARE(e.y, 1.06);
        QVERIFY(e.x != 0.3 && e.x >= 0 && e.x < 1);

        QQuickItem stage;
        stage.setSize({800, 600});
        BootSplash s(&stage);
        for (int i = 0; i < 400; ++i) s.step(0.25);  // far longer than any ember's rise
        QCOMPARE(int(s.embers().size()), 22);
        for (const auto& em : s.embers()) QVERIFY(em.y >= -0.05 && em.y <= 1.06);
        s.set_target(0.5);
        s.step(0.2);
        QCOMPARE(s.percent_text(), QString("50%"));
    }

    void first_frame_is_the_plain_ground()
    {
        // Built before its window shows: the first frame is the night ground
        // alone, the splash follows on the next; over a window already on
        // screen it shows whole at once.
        SceneWindow w;
        w.resize(1280, 720);
        BootSplash splash(w.layer("boot"));
        QVERIFY(!splash.revealed());
        QVERIFY(!splash.has_mist_shader());  // not built before that frame
        splash.set_status(QStringLiteral("早到的状态"));
        std::atomic<int> swapped{0};
        connect(&w, &QQuickWindow::frameSwapped, &w, [&] { ++swapped; }, Qt::DirectConnection);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(splash.revealed(), 3000);
        QVERIFY(swapped >= 1);
        QVERIFY(splash.has_mist_shader());
        // a text set before the splash was built shows in it
        const auto texts = w.layer("boot")->findChildren<QQuickItem*>();
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](QQuickItem* it) {
            return it->property("text").toString() == QStringLiteral("早到的状态");
        }));
        w.wait_frames(3);
        QVERIFY(gold_share(w.grab(), QRect(440, 120, 400, 200)) > 0.02);  // the title

        BootSplash again(w.layer("boot"));
        QVERIFY(again.revealed());
        QCOMPARE(w.color(), QColor(Qt::black));  // the ground's colour was the window's for a frame only
    }

    void the_hand_over_waits_then_fades_on_the_frames()
    {
        // The wait and the fade count from the call, not from the frame
        // before it; the cover stays clear while the wait runs.
        SceneWindow w;
        w.resize(640, 400);
        BootSplash splash(w.layer("boot"));
        QVERIFY(shown_whole(w, splash));
        w.set_continuous(true);
        w.wait_frames(3);
        QThread::msleep(120);  // long after the last frame's step: the next step's time is mostly before the call
        QElapsedTimer since;
        double done_at = -1, opacity_in_wait = 0;
        int frames_in_wait = 0;
        // after the splash's own step in each frame
        connect(&w, &QQuickWindow::afterAnimating, this, [&] {
            if (!since.isValid() || since.elapsed() >= 280) return;
            ++frames_in_wait;
            opacity_in_wait = std::max(opacity_in_wait, splash.cover_opacity());
        });
        since.start();
        splash.fade_to_cover(0.3, 0.2, [&] { done_at = since.nsecsElapsed() / 1e9; });
        QTRY_VERIFY_WITH_TIMEOUT(done_at >= 0, 5000);
        QVERIFY(frames_in_wait > 0);
        QCOMPARE(opacity_in_wait, 0.0);
        QVERIFY2(done_at >= 0.5, qPrintable(QString::number(done_at)));
        QCOMPARE(splash.cover_opacity(), 1.0);
    }

    void shows_a_download()
    {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        RawHttpFixture fx;
        // A pack of some 600 KB, so the transfer shows in megabytes.
        QByteArray noise(600 * 1024, Qt::Uninitialized);
        QRandomGenerator rng(11);  // incompressible, so the pack stays that big
        for (int i = 0; i < noise.size(); ++i) noise[i] = char(rng.generate());
        const QByteArray pack = make_pack({{"assets/art/lobby_bg/noise.png", noise},
                                           {"assets/markers/big.json", "{}"}});
        RawHttpFixture::Route m;
        QJsonObject e = entry("big.rcc", pack, "1");
        e["release_notes"] = QStringLiteral("<b>墨韵新春</b> 主题包");
        m.body = QJsonDocument(QJsonObject{{"version", "1.2.0"}, {"packs", QJsonArray{e}}}).toJson();
        fx.routes.insert("/api/hotupdate/manifest.json", m);
        RawHttpFixture::Route slow{200, pack, "application/octet-stream"};
        slow.trickle_ms = 20;  // about two seconds for the whole pack
        slow.trickle_chunk = 8 * 1024;
        fx.routes.insert("/api/hotupdate/packs/big.rcc", slow);

        SceneWindow w;
        w.resize(1280, 720);
        BootSplash splash(w.layer("boot"));
        QVERIFY(shown_whole(w, splash));
        QVERIFY(splash.has_mist_shader());
        QVERIFY(splash.has_bar_shader());
        QVERIFY(splash.has_ember_texture());

        QTemporaryDir data;
        auto* b = new BootUpdater(&w);
        b->set_user_data_dir(data.path());
        b->override_server_url = fx.base();
        b->auto_transition_to_main = false;
        splash.bind(b);
        qint64 got = 0, total = 0;
        connect(b, &BootUpdater::download_progress, this, [&](qint64 r, qint64 t, const QString&) {
            got = r;
            total = t;
        });
        QSignalSpy done(b, &BootUpdater::boot_completed);
        b->enter_stage();
        QTRY_VERIFY_WITH_TIMEOUT(total > 0 && got > total / 2, 20000);
        w.wait_frames(20);
        const QImage mid = w.grab();
        SceneTestSupport::save_screenshot(mid, "boot_splash_downloading");
        QVERIFY(splash.status_text().startsWith("正在研墨添香 · 载入奇珍 ["));
        QVERIFY(splash.displayed() > 0.3 && splash.displayed() < 0.84);
        const QRectF bar = splash.bar_rect();
        QVERIFY(gold_share(mid, inner(bar, 0.02, 0.25)) > 0.5);   // the filled part
        QVERIFY(gold_share(mid, inner(bar, 0.9, 0.98)) < 0.05);   // still empty
        // The title draws in gold in the upper half of the screen.
        QVERIFY(gold_share(mid, QRect(440, 120, 400, 200)) > 0.02);

        QVERIFY(done.wait(30000));
        QCOMPARE(b->mounted_packs(), QStringList({"big.rcc"}));

        delete b;
    }

    void shows_an_offline_fallback_and_hands_over()
    {
        // A cache from an earlier run, then a cold start without the server.
        QTemporaryDir data;
        {
            LocalServer srv;
            QVERIFY(srv.start());
            const QByteArray p = make_pack(SamplePackBuilder::theme_files("jade_dragon", "翠玉盘龙"));
            srv.put_pack("theme_jade_dragon.rcc", p);
            srv.put_manifest("1.2.0", {entry("theme_jade_dragon.rcc", p)});
            QCOMPARE(run_pipeline(data.path(), srv.base()).mounted.size(), 1);
        }
        PackMounter::reset_for_tests();
        SceneWindow w;
        w.resize(1280, 720);
        BootSplash splash(w.layer("boot"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* b = new BootUpdater(&w);
        b->set_user_data_dir(data.path());
        b->auto_transition_to_main = false;
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        b->override_server_url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        splash.bind(b);
        QSignalSpy done(b, &BootUpdater::boot_completed);
        b->enter_stage();
        QVERIFY(done.wait(10000));
        QVERIFY(b->used_offline_fallback());
        const QRectF bar = splash.bar_rect();
        QTRY_VERIFY_WITH_TIMEOUT(splash.displayed() > 0.995, 3000);
        w.wait_frames(5);
        const QImage off = w.grab();
        SceneTestSupport::save_screenshot(off, "boot_splash_offline");
        QCOMPARE(splash.status_text(), QString("奇珍已入席 · 启幕入馆"));
        QCOMPARE(splash.percent_text(), QString("100%"));
        QVERIFY(gold_share(off, inner(bar, 0.05, 0.95)) > 0.5);

        // The hand-over: the dark cover fades in, then the main scene is asked for.
        QCOMPARE(b->mounted_packs(), QStringList({"theme_jade_dragon.rcc"}));

        QSignalSpy main(b, &BootUpdater::main_scene_requested);
        b->auto_transition_to_main = true;
        PackMounter::reset_for_tests();
        b->run_hotupdate_pipeline();
        QVERIFY(main.wait(10000));
        QCOMPARE(splash.cover_opacity(), 1.0);
        w.wait_frames(3);
        const QImage covered = w.grab();
        const QRgb px = covered.pixel(640, 360);
        QVERIFY(qRed(px) < 20 && qGreen(px) < 20 && qBlue(px) < 30);
    }

    void without_shaders_the_bar_is_flat()
    {
        // Packaged resources from an empty folder: no shaders, no texture.
        QTemporaryDir empty;
        ResourceLocator::set_packaged_root(empty.path());
        SceneWindow w;
        w.resize(1280, 720);
        BootSplash splash(w.layer("boot"));
        QVERIFY(shown_whole(w, splash));
        QVERIFY(!splash.has_mist_shader());
        QVERIFY(!splash.has_bar_shader());
        QVERIFY(!splash.has_ember_texture());
        splash.set_target(0.7);
        QTRY_VERIFY_WITH_TIMEOUT(splash.percent_text() == "70%", 3000);
        w.wait_frames(3);
        const QImage img = w.grab();
        SceneTestSupport::save_screenshot(img, "boot_splash_fallback");
        const QRectF bar = splash.bar_rect();
        QCOMPARE(gold_share(img, inner(bar, 0.02, 0.6)), 0.0);
        const QRgb strip = img.pixel(int(bar.center().x()), int(bar.center().y()));
        QVERIFY(qAbs(qRed(strip) - 31) < 6 && qAbs(qGreen(strip) - 36) < 6 && qAbs(qBlue(strip) - 51) < 6);
        const QRgb bg = img.pixel(100, 360);
        QVERIFY(qAbs(qRed(bg) - 6) < 5 && qAbs(qGreen(bg) - 9) < 5 && qAbs(qBlue(bg) - 16) < 5);
    }
};

QTEST_MAIN(TestBootSplash)
#include "test_boot_splash.moc"
