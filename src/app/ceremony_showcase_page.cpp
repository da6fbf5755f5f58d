/*
 * Plays a fixed program of ceremonies over a 3D table, one entry at a time and round again. The
 * constructor builds the table, two texts and the ceremony layer, then starts the first entry.
 * From there the layer's ceremony_finished signal keeps the chain going: it moves the index on and
 * schedules the next start on the clock. Each start writes the entry's speed and skip flag into
 * the settings object that the director also holds, then queues the job. Clock ticks refresh the
 * status line in between.
 */
#include "ceremony_showcase_page.h"

#include <QQuickItem>
#include <QTemporaryDir>

#include "app_config.h"
#include "ceremony_director.h"
#include "credential_store.h"
#include "dozidez_avezo.h"
#include "scene_handles.h"
#include "hand_3d_rack.h"
#include "game_types.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "vfx_ceremony_layer.h"

using DA = DozidezAvezo;

namespace {

// The page never signs in: its own settings keep no secrets anywhere.
class NoSecrets : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    // Drops the value but reports Ok, inside the call itself, so a caller that goes on from its
    // callback is not left waiting. An empty callback is accepted.
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};

// Any value other than the two tested, "standard" included, gets the standard label.
QString speed_label(const QString& speed) {
    if (speed == QLatin1String("fast")) return QStringLiteral("快速");
    if (speed == QLatin1String("key_only")) return QStringLiteral("仅关键");
    return QStringLiteral("标准");
}

// A hand in the rack, so the table under the ceremonies looks played.
PlayerView sample_view() {
    static const char* const KINDS[16] = {"5p", "5p", "1m", "2m", "3m", "4m", "4s", "5s",
                                          "6s", "7p", "8p", "9p", "2s", "2s", "7m", "8m"};
    PlayerView v;
    v.phase = "PLAYER_TURN";
    v.gold_kind = "5p";
    // Ids run from 100 to 115, so the two 5p tiles (100 and 101) stay distinct although they share
    // a kind, which is also the gold kind set above.
    for (int i = 0; i < 16; ++i) v.hand.push_back({100 + i, KINDS[i]});
    // The seats must exist before the loop indexes them; each one then carries its own index, 0 to
    // 3.
    v.seats.resize(4);
    for (int s = 0; s < 4; ++s) v.seats[size_t(s)].seat = s;
    return v;
}

// Works on a copy, so the shared base font keeps its size.
QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

}  // namespace

QList<CeremonyShowcasePage::Entry> CeremonyShowcasePage::program() {
    // Holds no speeds: the loop below pairs the whole list with each of them.
    const QList<QPair<QString, CeremonyJob>> jobs{
        {QStringLiteral("碰"), CeremonyJob::seat_call(QStringLiteral("PENG"), {640, 420})},
        {QStringLiteral("开金"), CeremonyJob::kai_jin(QStringLiteral("5p"))},
        {QStringLiteral("补花"), CeremonyJob::flower_arc(QStringLiteral("3f"), {640, 320}, 1)},
        {QStringLiteral("听牌"), CeremonyJob::tenpai_pulse()},
        {QStringLiteral("连庄 ×2"), CeremonyJob::dealer_seal(true, 2)},
        {QStringLiteral("庄家轮换"), CeremonyJob::dealer_seal(false, 0)},
        {QStringLiteral("荒庄流局"), CeremonyJob::round_draw()},
        {QStringLiteral("自摸"), CeremonyJob::win_cutin(QStringLiteral("自摸"), QStringLiteral("林清"))},
        {QStringLiteral("荣和"), CeremonyJob::win_cutin(QStringLiteral("荣和"), QStringLiteral("沈婉"))},
        {QStringLiteral("抢金"), CeremonyJob::qiangjin(QStringLiteral("5p"), QStringLiteral("陈伯"))},
        {QStringLiteral("天胡"), CeremonyJob::win_cutin(QStringLiteral("天胡"), QStringLiteral("陆明"))},
        {QStringLiteral("金龙"),
         CeremonyJob::big_hand(QStringLiteral("jinlong"), QStringLiteral("林清"), {}, QStringLiteral("5p"))},
    };
    QList<Entry> out;
    // Speed is the outer loop, so a full set plays before the speed changes: 12 jobs at 3 speeds
    // fill indices 0 to 35, with 碰 at 0, 12 and 24.
    for (const QString& speed : {QStringLiteral("standard"), QStringLiteral("fast"), QStringLiteral("key_only")}) {
        for (const auto& [title, job] : jobs) out.append({speed, title, job});
    }
    const QList<QPair<QString, QString>> big{{QStringLiteral("三金倒"), QStringLiteral("sanjindao")},
                                             {QStringLiteral("金龙"), QStringLiteral("jinlong")},
                                             {QStringLiteral("金雀"), QStringLiteral("jinque")},
                                             {QStringLiteral("清一色"), QStringLiteral("qingyise")},
                                             {QStringLiteral("八仙过海"), QStringLiteral("baxian")}};
    // Full forms come first, at indices 36 to 40, and the reduced ones follow at 41 to 45, which
    // makes 46 entries. A reduced entry differs only in its title suffix and its flag; the job is
    // built the same way.
    for (bool reduced : {false, true}) {
        for (const auto& [title, key] : big) {
            out.append({QStringLiteral("standard"), reduced ? title + QStringLiteral("（简）") : title,
                        CeremonyJob::big_hand(key, QStringLiteral("林清"), {}, QStringLiteral("5p")), reduced});
        }
    }
    return out;
}

// Settings are looked up in order: the caller's, the running instance, then the page's own made
// below. The program is fixed here once and only indexed afterwards.
CeremonyShowcasePage::CeremonyShowcasePage(SceneWindow* window, Options options, QObject* parent)
    : QObject(parent), _window(window), _clock(options.clock ? options.clock : window->clock()),
      _settings(options.settings ? options.settings : AppConfig::instance()), _program(program()) {
    // The folder member is declared before the settings member, so on destruction the settings go
    // first and the temporary folder they were given is removed after them.
    if (!_settings) {
        _own_dir = std::make_unique<QTemporaryDir>();
        _own_settings = std::make_unique<AppConfig>(_own_dir->path(), std::make_unique<NoSecrets>());
        _settings = _own_settings.get();
    }
    QQuickItem* root = window->layer(QStringLiteral("ceremony_page"));
    // The real table under the ceremonies, which they light and stage on.
    _table = std::make_unique<Table3DScene>(window, Table3DScene::Services{_clock, _settings});
    if (Hand3DRack* rack = _table->hand_rack()) rack->sync_view(sample_view());
    SceneItem title = Scene::text(root, QStringLiteral("仪式演示"),
                                  {{"font", font_px(DA::get_font(), DA::FONT_MODAL_TITLE)},
                                   {"color", DA::GOLD_300},
                                   {"textFormat", 0},
                                   {"renderType", 1},
                                   {"x", 32},
                                   {"y", 24}});
    SceneItem status = Scene::text(root, QString(),
                                   {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                    {"color", DA::COLOR_TEXT_MUTED},
                                    {"textFormat", 0},
                                    {"renderType", 1},
                                    {"x", 32},
                                    {"y", 64}});
    status.object()->setObjectName(QStringLiteral("CeremonyStatus"));
    _status = status.item();

    CeremonyDirector::Options o;
    o.clock = _clock;
    o.settings = _settings;
    _layer = new VfxCeremonyLayer(o, root);
    _layer->bind_table(_table.get());
    // Connected before the first entry starts, because this signal is the only thing that moves
    // the page on to the next one.
    connect(_layer, &VfxCeremonyLayer::ceremony_finished, this, &CeremonyShowcasePage::on_finished);
    if (_clock) connect(_clock, &GameClock::ticked, this, &CeremonyShowcasePage::update_status);
    start_entry();
}

CeremonyShowcasePage::~CeremonyShowcasePage() {
    // The layer goes first: it reads the settings this page may own and
    // calls the table.
    delete _layer;
    _table.reset();
}

// Runs once from the constructor and then from each scheduled gap. The first entry_started is
// therefore emitted during construction; code that connects later can read current() instead.
void CeremonyShowcasePage::start_entry() {
    const Entry& e = _program[_index];
    // Both settings are assigned for every entry, not just when they change, so nothing carries
    // over from the entry before, also when the program wraps from the last entry to the first.
    _settings->ceremony_speed = e.speed;
    // A reduced big hand: its theme has been seen and seen ones play short.
    _settings->auto_skip_seen_yakuman = e.reduced;
    // The theme stays in the set afterwards. Full entries rely on the flag above being false, not
    // on the set being empty.
    if (e.reduced) _settings->seen_yakuman.insert(e.job.theme_key);
    CeremonyDirector* d = _layer->director();
    d->enqueue(e.job);
    update_status();
    emit entry_started(_index);
}

void CeremonyShowcasePage::on_finished() {
    ++_finished;
    // Advances before the gap, so during the pause current() and the status line already name the
    // coming entry. With 46 entries, index 45 wraps to 0.
    _index = (_index + 1) % int(_program.size());
    // The clock is a guarded pointer and may be null or gone by now; the program then stops after
    // the entry that has just finished.
    if (!_clock) return;
    _clock->schedule(GAP_SEC, [this] { start_entry(); }, GameClock::Channel::Real, this);
}

void CeremonyShowcasePage::update_status() {
    const CeremonyDirector* d = _layer->director();
    const Entry& e = _program[_index];
    // While a job plays the line shows a position counted from 1, so index 0 reads "1 / 46", with
    // elapsed and total seconds to two decimals. The strings go to one arg call, which fills all
    // places in a single pass, so a percent sign in a title could not be taken for a placeholder.
    const QString line =
        d->is_playing()
            ? QStringLiteral("%1 / %2 · %3 · %4 · 第%5级 · %6 / %7 秒")
                  .arg(QString::number(_index + 1), QString::number(_program.size()), e.title, speed_label(e.speed),
                       QString::number(e.job.tier), QString::number(d->elapsed(), 'f', 2),
                       QString::number(d->duration(), 'f', 2))
            : QStringLiteral("下一项：%1 · %2").arg(e.title, speed_label(e.speed));
    SceneFactory::set(_status, QStringLiteral("text"), line);
}
