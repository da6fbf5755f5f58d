// The meld assembly on a real table in a window, over the manual clock: the
// caller's on_done and assembly_finished (counted and ordered) through
// every way an assembly ends, where and when the tiles land, face-down
// tiles, the sounds, a chow whose claimed tile is not the first, and a
// picture of a pung in flight.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "audio_manager.h"
#include "audio_mixer.h"
#include "meld_animator.h"
#include "scene_test_support.h"
#include "table_scene_fixture.h"

namespace {

// Each test plays meld assemblies on a freshly built table, moves the manual clock on by hand and
// then looks at what is in flight, what has called back and what has sounded. Expected end points
// are worked out here from the table's meld target, the seat rotation and the animator's slot
// constants, so they follow the table's layout. The flying-tile list empties when an assembly
// ends, so tests copy the handles right after the call and read them before the end. Times are
// seconds since the call, and the steps of successive advances add up.
const QStringList PUNG{QStringLiteral("5p"), QStringLiteral("5p"), QStringLiteral("5p")};
const QStringList KONG{QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E")};
const QVector3D RIVER{1.2f, 0.05f, 0.6f};

// Qt destroys an object given to deleteLater() only when its DeferredDelete event is handled, and
// moving the manual clock does not by itself promise that. Sending these events for every receiver
// (nullptr) lets the QPointer and puff checks that follow see the real state.
void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// 0.1 s of a quiet tone as a plain RIFF file.
bool write_wav(const QString& path) {
    // Opening a file for writing does not create its folders, so the nested sound folder has to
    // exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // 22050 / 10 gives 2205 mono frames of two bytes each, so the data chunk is 4410 bytes long.
    const int rate = 22050, frames = rate / 10;
    QByteArray pcm;
    for (int i = 0; i < frames; ++i) {
        const qint16 v = qint16(2000 * std::sin(i * 0.05));
        pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Both helpers write the value's bytes as they lie in memory. RIFF numbers are little-endian,
    // so this relies on a little-endian host.
    auto u32 = [&](quint32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF");
    // The RIFF size counts all that follows this field: 36 bytes of headers plus the samples, here
    // 36 + 4410 = 4446.
    u32(quint32(36 + pcm.size()));
    f.write("WAVEfmt ");
    // The format chunk in its fixed order: chunk length 16, PCM, one channel, frames a second,
    // bytes a second (rate × 2), bytes a frame, bits a sample. A field of the wrong width would
    // shift all the later ones.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f.write("data");
    u32(quint32(pcm.size()));
    f.write(pcm);
    return true;
}

}  // namespace

// The stage is the only state the tests share, and it is replaced for every test and data row.
class TestMeldAnimator : public QObject {
    Q_OBJECT
    std::unique_ptr<TableStage> _stage;
    // The animator belongs to the table and dies with it, so it is asked for anew each time and
    // not kept in a member.
    MeldAnimator* anim() const { return _stage->table->meld_animator(); }

private slots:
    // Qt Test calls init and cleanup around every data row as well as every plain test, so no row
    // sees another's clock or tiles.
    void init() { _stage = std::make_unique<TableStage>(); }
    void cleanup() { _stage.reset(); }

    void the_table_builds_and_binds_its_animator() {
        QVERIFY(anim());
        QCOMPARE(anim()->table(), _stage->table.get());
        QCOMPARE(anim()->node().object()->objectName(), QStringLiteral("MeldAnimator"));
        QVERIFY(!anim()->is_animating());
    }

    // Each case: what it does, then the log of on_done ("d<n>") and
    // assembly_finished ("f") it must leave, and whether tiles remain.
    void on_done_and_finished_are_called_once_each_in_order_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("no table") << "unbound" << QStringList{"d1", "f"};
        QTest::newRow("empty kinds") << "empty" << QStringList{"d1", "f"};
        QTest::newRow("a normal call") << "normal" << QStringList{"d1", "f"};
        // The second call ends the first assembly: its callback and signal come in full before the
        // second's own.
        QTest::newRow("a second call") << "second" << QStringList{"d1", "f", "d2", "f"};
        QTest::newRow("cancel") << "cancel" << QStringList{"d1", "f"};
        QTest::newRow("on_done starts another") << "chain" << QStringList{"d1", "f", "d2", "f"};
        QTest::newRow("a second call whose overtaken on_done starts a third")
            << "second_chain" << QStringList{"d1", "f", "d3", "f", "d2", "f"};
        // An assembly destroyed in flight leaves an empty log: neither the callback nor the signal
        // runs.
        QTest::newRow("destruction") << "destroy" << QStringList{};
    }
    void on_done_and_finished_are_called_once_each_in_order() {
        QFETCH(QString, how);
        QFETCH(QStringList, log);
        QStringList got;
        MeldAnimator* a = anim();
        std::unique_ptr<MeldAnimator> unbound;
        if (how == "unbound") {
            // This animator never gets bind_table(), which makes it the "no table" case. It has no
            // audio manager either.
            unbound = std::make_unique<MeldAnimator>(_stage->table->root().object(),
                                                     MeldAnimator::Services{&_stage->clock, nullptr});
            a = unbound.get();
        }
        // Destroying the table leaves the plain pointer a dangling, while the QPointer turns null.
        // The checks at the end therefore go through guard.
        QPointer<MeldAnimator> guard(a);
        connect(a, &MeldAnimator::assembly_finished, this, [&] { got << "f"; });
        // The returned callback outlives this call, so it keeps n by value. The log is taken by
        // reference and outlives every assembly here.
        auto done = [&](int n) { return [&got, n] { got << QStringLiteral("d%1").arg(n); }; };
        const QStringList kinds = how == "empty" ? QStringList{} : PUNG;
        if (how == "chain") {
            a->play_meld_assembly(1, "PENG", PUNG, {}, RIVER, [&, a] {
                got << "d1";
                a->play_meld_assembly(2, "PENG", PUNG, {}, RIVER, done(2));
            });
        } else if (how == "second_chain") {
            // Call 2 overtakes call 1, whose on_done starts call 3 while call 2 is still being set
            // up. Call 3 is then overtaken in its turn, so the log reads d1 f, d3 f, d2 f: the
            // call made last by the test still plays to its end.
            a->play_meld_assembly(1, "PENG", PUNG, {}, RIVER, [&, a] {
                got << "d1";
                a->play_meld_assembly(3, "PENG", PUNG, {}, RIVER, done(3));
            });
            a->play_meld_assembly(2, "PENG", PUNG, {}, RIVER, done(2));
        } else {
            a->play_meld_assembly(1, "PENG", kinds, {}, RIVER, done(1));
        }
        // The clock has not moved yet, so these two cases must have reported inside the call
        // itself, with no tiles made.
        if (how == "unbound" || how == "empty") {
            QCOMPARE(got, log);  // at once, synchronously
            QVERIFY(a->flying_tiles().empty());
            return;
        }
        if (how == "second") a->play_meld_assembly(2, "PENG", PUNG, {}, RIVER, done(2));
        if (how == "cancel") {
            a->cancel();
            QCOMPARE(got, log);
            QVERIFY(a->flying_tiles().empty());
            a->cancel();  // nothing under way: nothing more
        }
        if (how == "destroy") {
            // 0.1 s is before the earliest landing, so the table goes while the tiles are in the
            // air.
            _stage->advance(0.1);
            _stage->table.reset();
            QVERIFY(guard.isNull());
        }
        // Long enough for every assembly to end. After "destroy" it also shows that nothing left
        // on the clock calls back.
        _stage->advance(1.0);
        QCOMPARE(got, log);
        if (guard) {
            QVERIFY(!guard->is_animating());
            QVERIFY(guard->flying_tiles().empty());
        }
    }

    void the_tiles_vanish_at_the_end_and_the_dust_later() {
        anim()->play_meld_assembly(2, "PENG", PUNG, {}, RIVER);
        QCOMPARE(int(anim()->flying_tiles().size()), 3);
        // Holds the scene object weakly, to tell real deletion from merely leaving the list.
        QPointer<QObject> t0 = anim()->flying_tiles()[0].object();
        _stage->advance(0.27);
        QCOMPARE(anim()->live_dust_puffs(), 0);
        _stage->advance(0.05);  // 0.32: the impact has come
        QCOMPARE(anim()->live_dust_puffs(), 1);
        _stage->advance(0.08);  // 0.40
        flush_deletes();
        QVERIFY(t0.isNull());
        QVERIFY(!anim()->is_animating());
        QCOMPARE(anim()->live_dust_puffs(), 1);
        _stage->advance(0.4);   // 0.80: the puff removed itself at 0.73
        flush_deletes();
        QCOMPARE(anim()->live_dust_puffs(), 0);
    }

    // First frame at which each tile sits at its end point; frames of 1/240 s.
    void tiles_land_at_their_times_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<double>>("lands");
        // With no claimed index given, tile 0 comes from the river and lands last of the three, at
        // 0.28.
        QTest::newRow("chow") << "CHI" << 3 << QList<double>{0.28, 0.22, 0.25};
        QTest::newRow("pung") << "PENG" << 3 << QList<double>{0.28, 0.22, 0.25};
        QTest::newRow("exposed kong") << "EXPOSED_KONG" << 4 << QList<double>{0.28, 0.22, 0.25, 0.33};
        // In a concealed or added kong the first tile lands at 0.19, before the others, and the
        // fourth at 0.33 as in the exposed one.
        QTest::newRow("concealed kong") << "CONCEALED_KONG" << 4 << QList<double>{0.19, 0.22, 0.25, 0.33};
        QTest::newRow("added kong") << "ADDED_KONG" << 4 << QList<double>{0.19, 0.22, 0.25, 0.33};
    }
    void tiles_land_at_their_times() {
        QFETCH(QString, type);
        QFETCH(int, n);
        QFETCH(QList<double>, lands);
        const int rel = 1;
        const QStringList kinds = n == 4 ? KONG : QStringList{"3m", "4m", "5m"};
        anim()->play_meld_assembly(rel, type, kinds, {}, RIVER);
        const QVector3D T = _stage->table->get_meld_target_world_pos(rel);
        const QQuaternion R = Table3DScene::seat_rotation(rel);
        std::vector<SceneModel> tiles = anim()->flying_tiles();
        // -1 means not landed. A tile that never arrives keeps it and fails the tolerance check
        // below.
        QList<double> landed(n, -1);
        const double dt = 1.0 / 240.0;
        for (int f = 1; f * dt < 0.375; ++f) {
            // A landing is noticed at most one frame late, about 0.0042 s, which fits within the
            // 0.006 allowed.
            _stage->clock.advance(dt, dt);
            for (int i = 0; i < n; ++i) {
                // Keeps the first landing only, and passes over a handle whose tile has gone.
                if (landed[i] >= 0 || !tiles[size_t(i)]) continue;
                // Slots are centred on the target: three tiles sit at -1, 0 and 1 steps, four at
                // -1.5, -0.5, 0.5 and 1.5, turned into the seat's direction.
                QVector3D E = T + R.rotatedVector(QVector3D((i - (n - 1) / 2.0f) * MeldAnimator::SLOT_STEP, 0.005f, 0));
                const bool down = type == "CONCEALED_KONG" && (i == 0 || i == n - 1);
                if (down) E.setY(E.y() + MeldAnimator::FACE_DOWN_LIFT);
                if ((tiles[size_t(i)].position() - E).length() < 1e-4f) landed[i] = f * dt;
            }
        }
        for (int i = 0; i < n; ++i) QVERIFY2(std::abs(landed[i] - lands[i]) < 0.006,
                                             qPrintable(QStringLiteral("tile %1 landed at %2").arg(i).arg(landed[i])));
        // the kong slams with a shake; a chow or pung does not
        QCOMPARE(_stage->table->shake_trauma() > 0, n == 4 && _stage->config->camera_shake_enabled);
    }

    void face_down_tiles_end_turned_over_and_level() {
        anim()->play_meld_assembly(0, "CONCEALED_KONG", KONG, {}, RIVER);
        std::vector<SceneModel> tiles = anim()->flying_tiles();
        // After the last landing at 0.33 but before the tiles are removed.
        _stage->advance(0.36);
        // A vanished tile gives a zero vector, whose y passes neither check, so a missing tile
        // cannot count as turned over or upright.
        auto up_of = [](const SceneModel& m) {
            return m.node() ? QQuaternion::fromEulerAngles(m.euler()).rotatedVector(QVector3D(0, 1, 0)) : QVector3D();
        };
        // the ends show their backs, the middle tiles their faces
        QVERIFY(up_of(tiles[0]).y() < -0.99f);
        QVERIFY(up_of(tiles[3]).y() < -0.99f);
        QVERIFY(up_of(tiles[1]).y() > 0.99f);
        // turned over about their bottom face, they lie as high as the others
        const float thick = MeldAnimator::FACE_DOWN_LIFT;
        QCOMPARE(tiles[0].position().y() - thick, tiles[1].position().y());
        QCOMPARE(tiles[3].position().y() - thick, tiles[2].position().y());
    }

    void a_chow_flies_its_claimed_tile_from_the_river() {
        const QStringList chow{"3m", "4m", "5m"};
        anim()->play_meld_assembly(3, "CHI", chow, {}, RIVER, {}, 2);  // the 5m was claimed
        std::vector<SceneModel> tiles = anim()->flying_tiles();
        QCOMPARE(tiles[2].position(), RIVER);
        QVERIFY((tiles[0].position() - RIVER).length() > 1.0f);
        // it rises unturned, then turns to the seat along its arc
        _stage->advance(0.05);
        QVERIFY(std::abs(tiles[2].euler().y()) < 0.5f);
        QVERIFY(tiles[2].position().y() > RIVER.y() + 0.1f);
        // 0.30 in all, just past the claimed tile's landing at 0.28.
        _stage->advance(0.25);
        QVERIFY(std::abs(std::abs(tiles[2].euler().y()) - 90.0f) < 0.5f);
        // and takes the rank slot: the right end of seat 3's row
        const QVector3D T = _stage->table->get_meld_target_world_pos(3);
        const QVector3D E = T + Table3DScene::seat_rotation(3).rotatedVector(QVector3D(MeldAnimator::SLOT_STEP, 0.005f, 0));
        QVERIFY((tiles[2].position() - E).length() < 1e-4f);
    }

    void the_end_tiles_sound_as_they_land_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("cues");
        // Only two cues sound though three or four tiles land; the list also fixes their order.
        QTest::newRow("pung") << "PENG" << QStringList{"meld_settle", "meld_settle"};
        QTest::newRow("kong") << "EXPOSED_KONG" << QStringList{"meld_settle", "kong_slam"};
    }
    void the_end_tiles_sound_as_they_land() {
        QFETCH(QString, type);
        QFETCH(QStringList, cues);
        QTemporaryDir sounds;
        for (const char* c : {"meld_settle", "kong_slam"})
            QVERIFY(write_wav(sounds.filePath(QStringLiteral("assets/audio/sfx/%1_1.wav").arg(c))));
        AudioManager::Options ao;
        ao.output = AudioMixer::Output::Capture;
        // The manager looks up its sounds under this root, so it finds the files just written.
        ao.resource_roots = {sounds.path()};
        ao.headless = false;
        ao.speech = false;
        ao.clock = &_stage->clock;
        ao.settings = [] { return AudioSettings{}; };
        AudioManager audio(ao);
        // A separate animator, because this one needs the audio manager. Declared after audio, it
        // is destroyed first and its pointer stays valid.
        MeldAnimator a(_stage->table->root().object(), {&_stage->clock, &audio});
        a.bind_table(_stage->table.get());
        // Without a table the assembly would end at once and no tile would land to make a sound.
        QSignalSpy spy(&audio, &AudioManager::sfx_started);
        a.play_meld_assembly(1, type, type == "PENG" ? PUNG : KONG, {}, RIVER);
        _stage->advance(0.5);
        QStringList got;
        for (const QList<QVariant>& c : spy) got << c[0].toString();
        QCOMPARE(got, cues);
    }

    // A pung called by the right-hand seat, 0.2 s in: the claimed tile far
    // along its arc from the river, the two from the hand nearly home.
    void pung_picture_at_020() {
        TableStage& s = *_stage;
        QVERIFY(s.show());
        // a round under way: the player has just discarded a 5p
        PlayerView v = TableViews::round_view(3, 0);
        // The discard is held twice, in the seat's row and as the last discard, and both must name
        // the claimed kind.
        v.seats[0].discards.back().kind = "5p";
        v.last_discard->tile.kind = "5p";
        v.gold_kind = "9s";
        s.table->sync_view(v);
        s.table->set_petals_ceremony_paused(true);
        // Taken before the call, so it shows bare felt where the tiles will be.
        const QImage before = s.picture();
        const QVector3D river = s.table->get_last_discard_world_pos();
        anim()->play_meld_assembly(1, "PENG", PUNG, "9s", river);
        s.advance(0.2);
        const std::vector<SceneModel> tiles = anim()->flying_tiles();
        QCOMPARE(int(tiles.size()), 3);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, QStringLiteral("meld_pung_0.2s"));
        QVERIFY((tiles[0].position() - river).length() > 1.0f);  // well away from the river
        for (const SceneModel& t : tiles) {
            // each tile's ivory where the felt was
            const QPoint p = s.pixel_of(t.scene_position());
            // Compares the same pixel in both pictures, so uneven light across the felt does not
            // matter.
            QVERIFY2(TablePixels::luminance(TablePixels::mean(img, p, 2)) >
                         TablePixels::luminance(TablePixels::mean(before, p, 2)) + 40,
                     qPrintable(TablePixels::mean(img, p, 2).name()));
        }
    }
};

QTEST_MAIN(TestMeldAnimator)
#include "test_meld_animator.moc"
