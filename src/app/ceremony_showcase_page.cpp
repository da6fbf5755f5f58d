#include "ceremony_showcase_page.h"

#include <QQuickItem>
#include <QTemporaryDir>

#include "app_config.h"
#include "ceremony_director.h"
#include "credential_store.h"
#include "dozidez_avezo.h"
#include "scene_handles.h"
#include "scene_window.h"
#include "vfx_ceremony_layer.h"

using DA = DozidezAvezo;

namespace {

// The page never signs in: its own settings keep no secrets anywhere.
class NoSecrets : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};

QString speed_label(const QString& speed) {
    if (speed == QLatin1String("fast")) return QStringLiteral("快速");
    if (speed == QLatin1String("key_only")) return QStringLiteral("仅关键");
    return QStringLiteral("标准");
}

QColor tint_of(int tier) {
    switch (tier) {
    case 1: return DA::AZURE_500.lighter(150);
    case 2: return DA::GOLD_300;
    case 3: return DA::CINNABAR_500.lighter(160);
    default: return DA::GOLD_300;
    }
}

QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

}  // namespace

QList<CeremonyShowcasePage::Entry> CeremonyShowcasePage::program() {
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
    for (const QString& speed : {QStringLiteral("standard"), QStringLiteral("fast"), QStringLiteral("key_only")}) {
        for (const auto& [title, job] : jobs) out.append({speed, title, job});
    }
    return out;
}

CeremonyShowcasePage::CeremonyShowcasePage(SceneWindow* window, Options options, QObject* parent)
    : QObject(parent), _window(window), _clock(options.clock ? options.clock : window->clock()),
      _settings(options.settings ? options.settings : AppConfig::instance()), _program(program()) {
    if (!_settings) {
        _own_dir = std::make_unique<QTemporaryDir>();
        _own_settings = std::make_unique<AppConfig>(_own_dir->path(), std::make_unique<NoSecrets>());
        _settings = _own_settings.get();
    }
    QQuickItem* root = window->layer(QStringLiteral("ceremony_page"));
    SceneItem bg = Scene::rectangle(root, DA::LACQUER_800);
    bg.fill_parent();
    if (QQuickItem* v = DA::make_gradient_fade_material(2, QColor::fromRgbF(0.01f, 0.012f, 0.02f, 0.85f), 0.25, 1.1,
                                                        bg.item())) {
        SceneItem(v).fill_parent();
    }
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
    connect(_layer, &VfxCeremonyLayer::ceremony_finished, this, &CeremonyShowcasePage::on_finished);
    if (_clock) connect(_clock, &GameClock::ticked, this, &CeremonyShowcasePage::update_status);
    start_entry();
}

CeremonyShowcasePage::~CeremonyShowcasePage() {
    // The layer goes first: it reads the settings this page may own.
    delete _layer;
}

void CeremonyShowcasePage::start_entry() {
    const Entry& e = _program[_index];
    _settings->ceremony_speed = e.speed;
    CeremonyDirector* d = _layer->director();
    d->enqueue(e.job);
    // A hidden call card ("key_only") shows nothing; everything else shows
    // its name for its length.
    if (!(e.job.tier == 1 && e.speed == QLatin1String("key_only"))) {
        d->_spawn_center_brush_banner(QString(), e.title, tint_of(e.job.tier), d->duration() - 0.1, false,
                                      e.job.tier >= 3);
    }
    update_status();
    emit entry_started(_index);
}

void CeremonyShowcasePage::on_finished() {
    ++_finished;
    _index = (_index + 1) % int(_program.size());
    if (!_clock) return;
    _clock->schedule(GAP_SEC, [this] { start_entry(); }, GameClock::Channel::Real, this);
}

void CeremonyShowcasePage::update_status() {
    const CeremonyDirector* d = _layer->director();
    const Entry& e = _program[_index];
    const QString line =
        d->is_playing()
            ? QStringLiteral("%1 / %2 · %3 · %4 · 第%5级 · %6 / %7 秒")
                  .arg(QString::number(_index + 1), QString::number(_program.size()), e.title, speed_label(e.speed),
                       QString::number(e.job.tier), QString::number(d->elapsed(), 'f', 2),
                       QString::number(d->duration(), 'f', 2))
            : QStringLiteral("下一项：%1 · %2").arg(e.title, speed_label(e.speed));
    SceneFactory::set(_status, QStringLiteral("text"), line);
}
