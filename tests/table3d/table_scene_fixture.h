#pragma once
// A Table3DScene in a 1280 x 720 client window over its own manual game
// clock and a settings store in a temporary folder; the pixel helpers the
// table's render tests share.
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../ui/ui_test_support.h"
#include "app_config.h"
#include "game_clock.h"
#include "scene_window.h"
#include "table_3d_scene.h"

struct TableStage {
    QTemporaryDir dir;
    std::unique_ptr<AppConfig> config;
    // The table runs on a manual clock; the window's frames drive a clock
    // of their own.
    GameClock clock;
    GameClock window_clock;
    std::unique_ptr<SceneWindow> window;
    std::unique_ptr<Table3DScene> table;

    explicit TableStage(QSize size = {1280, 720}) {
        config = std::make_unique<AppConfig>(dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        window = std::make_unique<SceneWindow>(&window_clock);
        window->resize(size);
        make_table();
    }
    void make_table() {
        table = std::make_unique<Table3DScene>(window.get(), Table3DScene::Services{&clock, config.get()});
    }
    // Manual time in frames of 1/60 s.
    void advance(double seconds) { clock.advance(seconds, 1.0 / 60.0); }
    QVector3D camera_pos() const { return table->camera().position(); }
    ~TableStage() {
        table.reset();
        window.reset();
    }
    bool show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) && window->wait_frames(3) >= 3;
    }
    // A fresh picture of the current state (a few frames let the probe and
    // the shadow maps settle).
    QImage picture() {
        window->wait_frames(2);
        return window->grab();
    }
    // The window pixel (device pixels) of a world point.
    QPoint pixel_of(const QVector3D& world) const {
        const QVector3D s = window->project(world);
        const qreal dpr = window->devicePixelRatio();
        return QPoint(int(s.x() * dpr), int(s.y() * dpr));
    }
};

namespace TableViews {
// A round under way: each seat's river holds `discards` tiles of its own kind
// (seats 0-3: 1m, 4s, 7p, 9m; ids seat x 30 + i), the player holds sixteen
// 2s (ids 120 on), the gold is 5p and seat 2 is in turn. The last discard of
// last_seat carries the arrow; a negative last_seat leaves it hidden.
inline PlayerView round_view(int discards = 4, int last_seat = 1) {
    PlayerView v;
    v.phase = std::string(Phase::PLAYER_TURN);
    v.round_number = 1;
    v.remaining_live_tiles = 50;
    v.gold_kind = "5p";
    const char* kinds[4] = {"1m", "4s", "7p", "9m"};
    for (int a = 0; a < 4; ++a) {
        SeatView s;
        s.seat = a;
        s.hand_count = 16;
        for (int i = 0; i < discards; ++i) s.discards.push_back({a * 30 + i, kinds[a]});
        v.seats.push_back(s);
    }
    for (int i = 0; i < 16; ++i) v.hand.push_back({120 + i, "2s"});
    if (last_seat >= 0 && last_seat < 4 && discards > 0)
        v.last_discard = LastDiscard{last_seat, v.seats[size_t(last_seat)].discards.back()};
    v.current_turn_seat = 2;
    return v;
}
}  // namespace TableViews

namespace TablePixels {
// Mean colour of a square of (2r + 1)^2 pixels round p.
inline QColor mean(const QImage& img, QPoint p, int r = 6) {
    double R = 0, G = 0, B = 0;
    int n = 0;
    for (int y = p.y() - r; y <= p.y() + r; ++y)
        for (int x = p.x() - r; x <= p.x() + r; ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QRgb c = img.pixel(x, y);
            R += qRed(c), G += qGreen(c), B += qBlue(c);
            ++n;
        }
    if (!n) return {};
    return QColor(int(R / n + 0.5), int(G / n + 0.5), int(B / n + 0.5));
}
inline double luminance(const QColor& c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }
}  // namespace TablePixels
