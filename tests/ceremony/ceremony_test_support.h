#pragma once
// What the ceremony tests share: a recording stand-in for the 3D table, a
// director whose stagers report each staging, and a settings store that
// never reaches the real keystore.
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <functional>
#include <optional>

#include "ceremony_director.h"
#include "ceremony_table.h"
#include "credential_store.h"

namespace CeremonyTestSupport {

class EmptyCredentialStore : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};

// What the table was asked, and where its light, petals and camera are.
struct TableRecord {
    QStringList calls;
    QString light = QStringLiteral("normal");
    bool petals_paused = false;
    bool slow_petals = false;
    bool cinematic = false;
    // The last cinematic camera asked for.
    QVector3D cam_position, cam_look;
    double cam_fov = 0, cam_blend = 0;
    // The landing callback of the last gold flight, for the test to fire.
    std::function<void()> landed;

    void clear_calls() { calls.clear(); }
};

inline QString num(double v) { return QString::number(v, 'g', 6); }

// Owned by the director once bound; writes into a record the test keeps.
class RecordingTable : public CeremonyTable {
public:
    explicit RecordingTable(TableRecord* rec) : _r(rec) {}

    void set_ceremony_light(const QString& preset, double duration, int focus_rel) override {
        _r->calls << QStringLiteral("light %1 %2%3")
                         .arg(preset, num(duration), focus_rel >= 0 ? QStringLiteral(" @%1").arg(focus_rel) : QString());
        _r->light = preset;
    }
    void exit_cinematic_camera(double blend_sec) override {
        _r->calls << QStringLiteral("exit_camera %1").arg(num(blend_sec));
        _r->cinematic = false;
    }
    void set_petals_ceremony_paused(bool paused) override {
        _r->calls << QStringLiteral("petals_paused %1").arg(int(paused));
        _r->petals_paused = paused;
    }
    void set_slow_petals(bool slow) override {
        _r->calls << QStringLiteral("slow_petals %1").arg(int(slow));
        _r->slow_petals = slow;
    }
    void enter_cinematic_camera(const QVector3D& position, const QVector3D& look, double fov,
                                double blend) override {
        _r->calls << QStringLiteral("enter_camera");
        _r->cinematic = true;
        _r->cam_position = position;
        _r->cam_look = look;
        _r->cam_fov = fov;
        _r->cam_blend = blend;
    }
    void move_cinematic_camera(const QVector3D&, const QVector3D&, double, double, double) override {
        _r->calls << QStringLiteral("move_camera");
    }
    QObject* cinematic_stage_root() override { return nullptr; }
    void clear_cinematic_stage() override { _r->calls << QStringLiteral("clear_stage"); }
    QObject* create_animated_flat_tile(const QString&, bool, bool) override { return nullptr; }
    void trigger_camera_shake(double) override { _r->calls << QStringLiteral("camera_shake"); }
    void play_kaijin_3d_flight(const QString& kind, std::function<void()> on_landed, int dealer_rel) override {
        _r->calls << QStringLiteral("kaijin_flight %1 @%2%3").arg(kind).arg(dealer_rel).arg(on_landed ? " landing" : "");
        _r->landed = std::move(on_landed);
    }
    void play_flower_3d_arc(int rel, const QString& kind) override {
        _r->calls << QStringLiteral("flower_arc %1 %2").arg(rel).arg(kind);
    }
    void play_dealer_compass_stamp(bool streak) override {
        _r->calls << QStringLiteral("compass_stamp %1").arg(int(streak));
    }
    void play_ron_arrow_3d(int from, int to) override { _r->calls << QStringLiteral("ron_arrow %1 %2").arg(from).arg(to); }
    void play_zimo_slam_3d(int rel, const QString& kind, bool gold) override {
        _r->calls << QStringLiteral("zimo_slam %1 %2 %3").arg(rel).arg(kind).arg(int(gold));
    }

private:
    TableRecord* _r;
};

// A director whose stagers count their stagings (and notice one that comes
// while an earlier job has not finished), can force a length and run extra
// staging for a test.
class ProbeDirector : public CeremonyDirector {
public:
    ProbeDirector(Options o, QQuickItem* parent) : CeremonyDirector(o, parent) {
        QObject::connect(this, &CeremonyDirector::ceremony_finished, this, [this](const QString&) { ++finished; });
    }

    int started = 0;
    int finished = 0;
    bool overlapped = false;
    QStringList staged;
    std::optional<double> forced_length;
    std::function<void(ProbeDirector*, const CeremonyJob&)> on_stage;

    // The director's own stagers, reachable from a test.
    double base_big_hand(const CeremonyJob& job, double m) { return CeremonyDirector::_play_t4_big_hand(job, m); }

protected:
    void note(const CeremonyJob& job) {
        if (started != finished) overlapped = true;
        ++started;
        staged << job.key;
        if (on_stage) on_stage(this, job);
    }
    void _play_t1_call(const CeremonyJob& job, double seconds) override {
        note(job);
        CeremonyDirector::_play_t1_call(job, seconds);
    }
    double _play_t2_key(const CeremonyJob& job, double m) override {
        note(job);
        return forced_length.value_or(CeremonyDirector::_play_t2_key(job, m));
    }
    double _play_t3_win(const CeremonyJob& job, double m) override {
        note(job);
        return forced_length.value_or(CeremonyDirector::_play_t3_win(job, m));
    }
    double _play_t4_big_hand(const CeremonyJob& job, double m) override {
        note(job);
        return forced_length.value_or(CeremonyDirector::_play_t4_big_hand(job, m));
    }
};

}  // namespace CeremonyTestSupport
