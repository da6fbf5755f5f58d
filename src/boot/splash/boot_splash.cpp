#include "boot_splash.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "boot_updater.h"
#include "resource_locator.h"
#include "scene_factory.h"

namespace {

const QString CALLIGRAPHY_FONT = QStringLiteral("assets/fonts/MaShanZheng-Regular.ttf");
const QString SERIF_FONT = QStringLiteral("assets/fonts/NotoSerifSC-SemiBold.ttf");
const QString MIST_SHADER = QStringLiteral("boot/boot_bg_mist.qml");
const QString BAR_SHADER = QStringLiteral("boot/boot_ink_bar.qml");
const QString EMBER_TEXTURE = QStringLiteral("assets/vfx/ember_glow_soft.png");
const QString EMBER_SHADER = QStringLiteral("boot/boot_ember.qml");

constexpr double FRAME_INSET_X = 24, FRAME_INSET_Y = 20;
constexpr double RULES_SPACER = 62;
constexpr double BAR_H = 14;
constexpr double SEAL_GAP = 18;
constexpr double FOOT_GAP = 20;

QColor rgba(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

const QColor NIGHT = rgba(0.025, 0.036, 0.062);

double implicit_w(const SceneItem& it) { return it.item() ? it.item()->implicitWidth() : 0; }
double implicit_h(const SceneItem& it) { return it.item() ? it.item()->implicitHeight() : 0; }

}  // namespace

QString BootSplash::load_font(const QString& resource_path)
{
    static QHash<QString, QString> families;
    if (auto it = families.constFind(resource_path); it != families.constEnd()) return *it;
    QString family;
    const QString real = ResourceLocator::resolve(resource_path);
    if (!real.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(real);
        const QStringList f = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!f.isEmpty()) family = f.first();
    }
    families.insert(resource_path, family);
    return family;
}

BootSplash::BootSplash(QQuickItem* stage, QObject* parent)
    : QObject(parent), _stage(stage), _rng(QRandomGenerator::securelySeeded())
{
    for (Ember& e : _embers) {
        e.x = _rng.generateDouble();
        e.y = _rng.generateDouble();
        e.vy = 0.015 + _rng.generateDouble() * (0.042 - 0.015);
        e.sway = 0.4 + _rng.generateDouble() * (1.4 - 0.4);
        e.phase = _rng.generateDouble() * 2.0 * M_PI;
        e.size = 10 + _rng.generateDouble() * 16;
        e.opacity = 0.2 + _rng.generateDouble() * (0.62 - 0.2);
    }
    build_ground();
    // In a window, attach_window decides when the rest is built.
    QQuickWindow* w = _stage ? _stage->window() : nullptr;
    if (!w) build_content();
    if (_stage) {
        connect(_stage, &QQuickItem::widthChanged, this, &BootSplash::layout);
        connect(_stage, &QQuickItem::heightChanged, this, &BootSplash::layout);
        connect(_stage, &QQuickItem::windowChanged, this, &BootSplash::attach_window);
        attach_window(w);
    }
    layout();
    step(0.0);
}

BootSplash::~BootSplash()
{
    if (_ground_window) _ground_window->setColor(_window_color);
    disconnect(_frame_conn);
    disconnect(_next_frame_conn);
    for (SceneItem* it : {&_cover, &_column, &_frame, &_embers_layer, &_background, &_content, &_ground}) it->destroy();
}

void BootSplash::build_ground()
{
    // The night ground the window's first frame shows alone (see
    // attach_window), and the cover the hand-over fades in.
    _ground = Scene::rectangle(_stage, NIGHT, {{"z", -1}, {"visible", false}});
    _ground.fill_parent();
    _cover = Scene::rectangle(_stage, rgba(0.02, 0.03, 0.055), {{"z", 10}, {"opacity", 0.0}, {"enabled", false}});
    _cover.fill_parent();
}

void BootSplash::build_content()
{
    if (_built) return;
    _built = true;
    QQuickItem* stage = _stage;
    const QString calligraphy = load_font(CALLIGRAPHY_FONT);
    const QString serif = load_font(SERIF_FONT);
    auto font = [](const QString& family, int px) {
        QVariantMap m{{"font.pixelSize", px}};
        if (!family.isEmpty()) m.insert("font.family", family);
        return m;
    };
    auto with = [](QVariantMap a, const QVariantMap& b) {
        for (auto it = b.begin(); it != b.end(); ++it) a.insert(it.key(), it.value());
        return a;
    };

    // Everything else stands in one item over the ground, which is out of
    // the window while the ground shows alone (see attach_window).
    _content = Scene::item(stage, {{"z", 0}, {"enabled", false}});
    QQuickItem* content = _content.item();

    // Background: the mist shader, else the flat night colour.
    const QUrl mist = ResourceLocator::url(MIST_SHADER);
    if (!mist.isEmpty()) _background = Scene::item_from_file(mist, content, {{"z", 0}});
    _mist_shader = _background.item() != nullptr;
    if (!_mist_shader) _background = Scene::rectangle(content, NIGHT, {{"z", 0}});
    _background.fill_parent();

    // Embers: nothing to draw without their texture.
    _embers_layer = Scene::item(content, {{"z", 1}, {"enabled", false}});
    _embers_layer.fill_parent();
    const QUrl ember = ResourceLocator::url(EMBER_TEXTURE);
    _ember_texture = !ember.isEmpty();
    if (_ember_texture) {
        // Tinted and added onto the background when the glow shader is
        // there (one hidden image feeds every ember), else plain images.
        const QUrl glow = ResourceLocator::url(EMBER_SHADER);
        SceneItem source;
        if (!glow.isEmpty())
            source = Scene::image(_embers_layer.item(), ember, {{"visible", false}, {"width", 32}, {"height", 32}});
        for (int i = 0; i < EMBER_COUNT; ++i) {
            const Ember& e = _embers[i];
            if (source.item()) {
                _ember_items[i] = Scene::item_from_file(glow, _embers_layer.item(),
                                                        {{"width", e.size}, {"height", e.size}, {"strength", e.opacity}});
                if (_ember_items[i].item()) {
                    _ember_items[i].set(QStringLiteral("source"), QVariant::fromValue<QObject*>(source.item()));
                    continue;
                }
            }
            _ember_items[i] = Scene::image(_embers_layer.item(), ember,
                                           {{"fillMode", 1 /* PreserveAspectFit */},
                                            {"width", e.size},
                                            {"height", e.size},
                                            {"opacity", e.opacity},
                                            {"smooth", true}});
        }
    }

    _frame = Scene::rectangle(content, Qt::transparent,
                              {{"z", 2}, {"border.width", 1}, {"border.color", rgba(0.84, 0.68, 0.34, 0.28)}, {"radius", 4}});

    _column = Scene::item(content, {{"z", 3}});
    QQuickItem* col = _column.item();
    _title = Scene::text(col, QStringLiteral("汀岚雅弈"), with(font(calligraphy, 82), {{"color", QColor("#f6dca0")}, {"z", 1}}));
    // The shadow: the same title in near black, 5 px lower, behind it.
    SceneItem shadow = Scene::text(_title.item(), QStringLiteral("汀岚雅弈"),
                                   with(font(calligraphy, 82), {{"color", rgba(0, 0, 0, 0.55)}, {"y", 5}, {"z", -1}}));
    Q_UNUSED(shadow);
    _seal = Scene::rectangle(col, QColor("#9b231e"), {{"border.width", 1}, {"border.color", QColor("#e8b85c")}, {"radius", 3}});
    _seal_text = Scene::text(_seal.item(), QStringLiteral("研\n墨"),
                             with(font(calligraphy, 22), {{"color", QColor("#fde8c8")}, {"horizontalAlignment", 4 /* center */}}));
    _rules_line = Scene::text(col, QStringLiteral("福 州 十 六 张 开 金  ·  澄 怀 雅 集 馆"),
                              with(font(serif, 17), {{"color", rgba(0.93, 0.84, 0.62, 0.88)}}));
    // Texts the pipeline fills can carry the server's words (release notes):
    // they are shown as plain text, never as markup that could load anything.
    _status = Scene::text(col, _status_text,
                          with(font(serif, 18), {{"color", QColor("#f2e3c2")}, {"elide", 1 /* right */}, {"textFormat", 0 /* plain */}}));
    _percent = Scene::text(col, percent_text(), with(font(serif, 18), {{"color", QColor("#f5cf68")}, {"horizontalAlignment", 2 /* right */}}));

    const QUrl bar = ResourceLocator::url(BAR_SHADER);
    if (!bar.isEmpty()) _bar = Scene::item_from_file(bar, col);
    _bar_shader = _bar.item() != nullptr;
    if (!_bar_shader) _bar = Scene::rectangle(col, rgba(0.12, 0.14, 0.2));

    _detail = Scene::text(col, _detail_text,
                          with(font(serif, 14), {{"color", rgba(0.62, 0.69, 0.8, 0.85)}, {"elide", 1}, {"textFormat", 0}}));
    _version = Scene::text(col, _version_text,
                           with(font(serif, 13), {{"color", rgba(0.8, 0.68, 0.45, 0.78)}, {"horizontalAlignment", 2}, {"textFormat", 0}}));
}

void BootSplash::layout()
{
    if (!_stage || !_built) return;
    const double W = _stage->width(), H = _stage->height();
    _content.set_rect(QRectF(0, 0, W, H));
    _frame.set_rect(QRectF(FRAME_INSET_X, FRAME_INSET_Y, std::max(0.0, W - 2 * FRAME_INSET_X),
                           std::max(0.0, H - 2 * FRAME_INSET_Y)));

    const double cw = std::max(COLUMN_MIN_W, std::min(W - 2 * FRAME_INSET_X - 40, 900.0));
    // Title row: title and seal side by side, centred.
    const double seal_w = implicit_w(_seal_text) + 10, seal_h = implicit_h(_seal_text) + 8;
    _seal_text.set_rect(QRectF(5, 4, implicit_w(_seal_text), implicit_h(_seal_text)));
    const double title_w = implicit_w(_title), title_h = implicit_h(_title);
    const double row_w = title_w + SEAL_GAP + seal_w;
    double y = 0;
    _title.set_rect(QRectF((cw - row_w) / 2, y, title_w, title_h));
    _seal.set_rect(QRectF((cw - row_w) / 2 + title_w + SEAL_GAP, y + (title_h - seal_h) / 2, seal_w, seal_h));
    y += title_h + COLUMN_GAP;
    const double rules_w = implicit_w(_rules_line);
    _rules_line.set_rect(QRectF((cw - rules_w) / 2, y, rules_w, implicit_h(_rules_line)));
    y += implicit_h(_rules_line) + COLUMN_GAP + RULES_SPACER + COLUMN_GAP;
    const double pct_w = std::max(64.0, implicit_w(_percent));
    const double status_h = std::max(implicit_h(_status), implicit_h(_percent));
    _status.set_rect(QRectF(0, y, cw - pct_w - 12, status_h));
    _percent.set_rect(QRectF(cw - pct_w, y, pct_w, status_h));
    y += status_h + COLUMN_GAP;
    _bar.set_rect(QRectF(0, y, cw, BAR_H));
    y += BAR_H + COLUMN_GAP;
    const double ver_w = implicit_w(_version);
    const double foot_h = std::max(implicit_h(_detail), implicit_h(_version));
    _detail.set_rect(QRectF(0, y, std::max(0.0, cw - ver_w - FOOT_GAP), foot_h));
    _version.set_rect(QRectF(cw - ver_w, y, ver_w, foot_h));
    y += foot_h;
    _column.set_rect(QRectF((W - cw) / 2, (H - y) / 2, cw, y));
}

QRectF BootSplash::bar_rect() const
{
    const QRectF b = _bar.rect(), c = _column.rect();
    return b.translated(c.topLeft());
}

void BootSplash::attach_window(QQuickWindow* w)
{
    if (w == _window) return;
    disconnect(_frame_conn);
    disconnect(_next_frame_conn);
    if (_ground_window) _ground_window->setColor(_window_color);
    _ground_window = nullptr;
    _window = w;
    _last_frame_ns = -1;
    if (!_window) return;
    // A step each frame; the window's own next frame is asked for once this
    // one has been presented. Asked for from the step, before this frame's
    // synchronisation, it also forces a full render pass right behind every
    // frame: on an empty shader cache, where the splash's first frames build
    // every pipeline they draw with, the start then took measurably longer.
    // (The step's own changes still ask for the next frame as they are made.)
    _frame_conn = connect(_window, &QQuickWindow::afterAnimating, this, &BootSplash::on_frame);
    _next_frame_conn = connect(
        _window, &QQuickWindow::frameSwapped, this, [this] { if (_window) _window->update(); }, Qt::QueuedConnection);
    // A window not yet on screen shows the night ground alone in its first
    // frame, and the whole splash from the next. A window's first frame
    // holds the main thread until it is presented: drawn plain, it is short.
    // The rest of the splash is built only after it, so a boot stage's reply
    // that came during that frame is read first and the building (fonts,
    // texts, shaders) falls in the hand-over's wait; the splash's own first
    // frame is then drawn on the render thread. A splash already built is
    // taken out of the window meanwhile, not only hidden: a hidden item's
    // text and shaders would still be prepared in that first frame.
    if (_window->isExposed()) {
        if (!_built) reveal();
    } else if (_revealed || !_built) {
        set_revealed(false);
        after_next_frame([this] { reveal(); });
    }
}

void BootSplash::reveal()
{
    if (!_built) {
        build_content();
        layout();
        show_state();
    }
    set_revealed(true);
}

void BootSplash::set_revealed(bool on)
{
    _revealed = on && _built;
    // In a window the ground is the window's own clear colour (in the game's
    // window its 3D view clears to a near-identical dark over it): a first
    // frame with no item of ours to draw is as short as a bare window's.
    if (_window && !_revealed && !_ground_window) {
        _ground_window = _window;
        _window_color = _window->color();
        _window->setColor(NIGHT);
    } else if (_revealed && _ground_window) {
        _ground_window->setColor(_window_color);
        _ground_window = nullptr;
    }
    _ground.set_visible(!_revealed && !_ground_window);
    if (QQuickItem* content = _content.item()) content->setParentItem(_revealed ? _stage.data() : nullptr);
}

namespace {
// The frames' clock: one for every splash, so steps and fades share it.
qint64 frame_clock_ns()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.nsecsElapsed();
}
}  // namespace

void BootSplash::on_frame()
{
    const qint64 now = frame_clock_ns();
    const double delta = _last_frame_ns < 0 ? 0.0 : double(now - _last_frame_ns) / 1e9;
    _last_frame_ns = now;
    // The motion steps by at most half a second; the hand-over's wait and
    // fade keep real time, however long a frame took.
    step(std::min(delta, 0.5));
    if (delta > 0.5) step_fade(delta - 0.5);
}

double BootSplash::ease_toward(double displayed, double target, double delta)
{
    return displayed + (target - displayed) * std::min(1.0, delta * 10.0);
}

void BootSplash::step_ember(Ember& e, double delta, QRandomGenerator& rng)
{
    e.y -= e.vy * delta;
    if (e.y < -0.05) {
        e.y = 1.06;
        e.x = rng.generateDouble();
    }
}

QString BootSplash::percent_text() const
{
    return QStringLiteral("%1%").arg(int(std::lround(_displayed * 100.0)));
}

QString BootSplash::status_text() const { return _status_text; }

double BootSplash::cover_opacity() const { return _cover.get(QStringLiteral("opacity")).toDouble(); }

void BootSplash::step(double delta)
{
    _t += delta;
    _displayed = ease_toward(_displayed, _target, delta);
    for (Ember& e : _embers) step_ember(e, delta, _rng);
    if (_built) show_state();
    step_fade(delta);
}

void BootSplash::show_state()
{
    if (_mist_shader) {
        _background.set(QStringLiteral("time_sec"), _t);
        _background.set(QStringLiteral("progress_val"), _displayed);
    }
    if (_bar_shader) {
        _bar.set(QStringLiteral("time_sec"), _t);
        _bar.set(QStringLiteral("progress"), _displayed);
    }
    const QString pct = percent_text();
    if (_percent.get(QStringLiteral("text")).toString() != pct) _percent.set(QStringLiteral("text"), pct);

    const double W = _stage ? _stage->width() : 0, H = _stage ? _stage->height() : 0;
    for (int i = 0; i < EMBER_COUNT; ++i) {
        const Ember& e = _embers[i];
        if (!_ember_items[i].item()) continue;
        const double x = (e.x + std::sin(_t * e.sway + e.phase) * 0.008) * W;
        _ember_items[i].set_pos(x - e.size / 2, e.y * H - e.size / 2);
    }
}

void BootSplash::step_fade(double delta)
{
    if (_fading) {
        _fade_t += delta;
        if (_fade_t < 0) return;  // still waiting
        const double k = _fade_sec <= 0 ? 1.0 : std::min(1.0, _fade_t / _fade_sec);
        _cover.set_opacity(k * k * k);
        if (k >= 1.0) {
            _fading = false;
            auto done = std::move(_fade_done);
            _fade_done = nullptr;
            if (done) done();
        }
    }
}

void BootSplash::set_status(const QString& text)
{
    _status_text = text;
    if (_built) _status.set(QStringLiteral("text"), text);
}
void BootSplash::set_detail(const QString& text)
{
    _detail_text = text;
    if (_built) _detail.set(QStringLiteral("text"), text);
}
void BootSplash::set_version(const QString& text)
{
    _version_text = text;
    if (!_built) return;
    _version.set(QStringLiteral("text"), text);
    layout();  // the version's width decides the detail's
}

void BootSplash::fade_to_cover(double delay_sec, double fade_sec, std::function<void()> done)
{
    _fade_sec = fade_sec;
    _fade_t = -std::max(0.0, delay_sec);
    _fading = true;
    _fade_done = std::move(done);
    // The next frame's step covers the time since the last one: the part of
    // it before this call is not the fade's.
    if (_window && _last_frame_ns >= 0) _fade_t -= double(frame_clock_ns() - _last_frame_ns) / 1e9;
    // Without frames to drive it, the fade runs on a timer of its own.
    if (!_window) {
        auto* timer = new QTimer(this);
        auto last = std::make_shared<QElapsedTimer>();
        last->start();
        connect(timer, &QTimer::timeout, this, [this, timer, last]() {
            const double d = double(last->nsecsElapsed()) / 1e9;
            last->restart();
            step(d);
            if (!_fading) timer->deleteLater();
        });
        timer->start(16);
    }
}

void BootSplash::after_next_frame(std::function<void()> fn)
{
    if (!_window) {
        QTimer::singleShot(0, this, std::move(fn));
        return;
    }
    auto conn = std::make_shared<QMetaObject::Connection>();
    auto fired = std::make_shared<bool>(false);
    *conn = connect(
        _window, &QQuickWindow::frameSwapped, this,
        [conn, fired, fn = std::move(fn)]() {
            QObject::disconnect(*conn);
            if (*fired) return;  // a second frame may already be queued
            *fired = true;
            fn();
        },
        Qt::QueuedConnection);
    _window->update();
}

void BootSplash::bind(BootUpdater* updater)
{
    if (!updater) return;
    connect(updater, &BootUpdater::status_changed, this, &BootSplash::set_status);
    connect(updater, &BootUpdater::detail_changed, this, &BootSplash::set_detail);
    connect(updater, &BootUpdater::version_changed, this, &BootSplash::set_version);
    connect(updater, &BootUpdater::progress_target_changed, this, &BootSplash::set_target);
    QPointer<BootSplash> self(this);
    updater->after_next_frame = [self](std::function<void()> fn) {
        if (self)
            self->after_next_frame(std::move(fn));
        else
            fn();
    };
    updater->fade_to_cover = [self](double delay, double seconds, std::function<void()> done) {
        if (self)
            self->fade_to_cover(delay, seconds, std::move(done));
        else
            done();
    };
}
