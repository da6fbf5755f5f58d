// TableModals: the ceremony gallery's catalogue and panel.
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QHash>
#include <QPainter>
#include <QQuickItem>
#include <QQuickPaintedItem>

#include <algorithm>
#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "image_tint.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "table_modals.h"
#include "tile_card_item.h"
#include "ui_panel.h"
#include "ui_tab_bar.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

namespace {

// The height follows from the card's layout: 8 above, the 72 frame, two gaps of 6 and 8 below make
// 100, which leaves 42 for the name row and the sub line. Four cards of the minimum width with
// three gaps need 4 * 210 + 36 = 876.
constexpr double CARD_MIN_W = 210, CARD_MIN_H = 142;
constexpr double GRID_GAP = 12;
constexpr int GRID_COLUMNS = 4;
constexpr double THUMB_H = 72;

QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

// Moves each colour channel the share k of its way to 1 and leaves alpha alone: with k = 0.25 a
// channel of 0.4 becomes 0.4 + 0.6 * 0.25 = 0.55, and one already at 1 stays there.
QColor lightened(const QColor& c, double k) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

// A thumbnail picture: decoded once per file, size and tint, scaled and
// tinted on the CPU, and painted as one texture. The gallery is rebuilt
// every time it reopens after a preview, so its two dozen pictures must not
// be decoded again each time (and Qt Quick's threaded image loading blocks
// the engine's shutdown while a load is pending).
class GalleryPicture : public QQuickPaintedItem {
public:
    // The QImage shares its pixels with the cache entry but holds its own reference, so clearing
    // the cache leaves pictures on screen intact. Presses are left to the card underneath.
    GalleryPicture(const QImage& img, QQuickItem* parent) : QQuickPaintedItem(parent), _img(img) {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void paint(QPainter* p) override {
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(QRectF(0, 0, width(), height()), _img);
    }

private:
    QImage _img;
};

// The map is made on first use, and registering its clearer is part of that step, so it happens
// once. The clearer reaches the map through picture_cache(), because the map does not exist yet
// when the lambda is created.
QHash<QString, QImage>& picture_cache() {
    static QHash<QString, QImage> cache = [] {
        AppConfig::register_cache_clearer(QStringLiteral("GalleryPictures"), [] { picture_cache().clear(); });
        return QHash<QString, QImage>();
    }();
    return cache;
}

QImage scaled_tinted(const QString& path, const QSize& size, const QColor& tint) {
    // The key holds the path, size and tint that shape the result. The tint enters with eight bits
    // per channel, so tints equal at that precision share an entry.
    const QString key = QStringLiteral("%1|%2x%3|%4").arg(path).arg(size.width()).arg(size.height()).arg(tint.name(QColor::HexArgb));
    auto& cache = picture_cache();
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QImageReader reader(ResourceLocator::resolve(path));
    // A reader that can scale while decoding is told the target size beforehand; otherwise, or
    // when the size comes out different, the scaling below does the work.
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(size);
    QImage img = reader.read();
    // A failed read is not cached, so the next call tries the file again.
    if (img.isNull()) return {};
    if (img.size() != size) img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (tint != QColor(Qt::white)) {
        const float r = tint.redF(), g = tint.greenF(), b = tint.blueF(), a = tint.alphaF();
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = line[x];
                // With premultiplied alpha the colour channels must shrink with the tint's alpha
                // too, or they could exceed the pixel's alpha. The backdrop tint (0.68, 0.65,
                // 0.72, 1) turns an opaque white pixel into 173, 165, 183 with alpha 255.
                line[x] = qRgba(int(qRed(c) * r * a), int(qGreen(c) * g * a), int(qBlue(c) * b * a), int(qAlpha(c) * a));
            }
        }
    }
    cache.insert(key, img);
    return img;
}

// A picture covering the frame (cropped by the frame's clip) or whole and
// centred in it, tinted.
QQuickItem* tinted_picture(const QString& path, const QColor& tint, bool cover, const QSizeF& frame,
                           QQuickItem* parent) {
    const QSizeF pic = ImageTint::image_size(path);
    // A frame not yet laid out has no width, and a picture without a size would mean dividing by
    // zero below. Both give null, which callers must check for.
    if (pic.isEmpty() || frame.isEmpty()) return nullptr;
    // The larger ratio covers, the smaller one fits. For a 1600 x 900 picture in a 194 x 72 frame
    // the ratios are 0.12125 and 0.08: covering gives 194 x 109.125 at about y = -18.6, fitting
    // gives 128 x 72 at x = 33.
    const double k = cover ? std::max(frame.width() / pic.width(), frame.height() / pic.height())
                           : std::min(frame.width() / pic.width(), frame.height() / pic.height());
    const QSizeF s = pic * k;
    // Rounding can bring a very thin picture down to 0 pixels, so each side is held at 1 or more.
    const QImage img = scaled_tinted(path, s.toSize().expandedTo(QSize(1, 1)), tint);
    if (img.isNull()) return nullptr;
    auto* item = new GalleryPicture(img, parent);
    item->setSize(s);
    item->setPosition(QPointF((frame.width() - s.width()) / 2, (frame.height() - s.height()) / 2));
    return item;
}

// Picks the three calligraphy pictures that take on a lightened form of their entry's colour;
// other thumbnails get a white tint, which leaves them unchanged.
bool ends_tinted(const QString& path) {
    return path.endsWith(QLatin1String("lianzhuang.png")) || path.endsWith(QLatin1String("huanzhuang.png")) ||
           path.endsWith(QLatin1String("liuju.png"));
}

}  // namespace

// Judges the format by the file's suffix, lowered because Qt lists its format names in lower case.
// The content is not read, so decoding can still fail later, and tinted_picture() then returns
// null.
bool TableModals::picture_present(const QString& path) {
    if (path.isEmpty() || !ResourceLocator::exists(path)) return false;
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return QImageReader::supportedImageFormats().contains(suffix);
}

// Built on the first call and kept, so the returned reference stays valid. Each tier must equal a
// tab id from gallery_tabs(), or its entry shows under "all" alone. The badge is mere text and
// plays no part in filtering: the two reveal entries have tier "t1" but a badge unlike the other
// t1 entries.
const std::vector<TableModals::GalleryEntry>& TableModals::gallery_catalogue() {
    static const std::vector<GalleryEntry> entries = [] {
        const QColor orange(0xfb, 0x92, 0x3c), teal(0x5e, 0xea, 0xd4);
        const QString cut = QStringLiteral("assets/art/cutscene/");
        const QString cal = QStringLiteral("assets/vfx/calligraphy/");
        const QString gal = QStringLiteral("assets/vfx/gallery/");
        const QString ui = QStringLiteral("assets/ui/");
        auto e = [](const char* key, const char* name, const char* tier, const char* badge, const char* sub,
                    const QColor& col, const QString& bg, const QString& thumb) {
            return GalleryEntry{QString::fromUtf8(key), QString::fromUtf8(name), QString::fromUtf8(tier),
                                QString::fromUtf8(badge), QString::fromUtf8(sub), col, bg, thumb};
        };
        return std::vector<GalleryEntry>{
            e("big_sanjindao", "三金倒", "t4", "T4 役满", "三屏墨裂 · 三金齐落", DA::GOLD_300, {}, cut + "bg_sanjindao.webp"),
            e("big_jinlong", "金龙", "t4", "T4 役满", "墨金神龙盘绕牌桌", DA::GOLD_300, {}, cut + "bg_jinlong.webp"),
            e("big_jinque", "金雀", "t4", "T4 役满", "双金化雀 · 凤羽漫天", orange, {}, cut + "bg_jinque.webp"),
            e("big_qingyise", "清一色", "t4", "T4 役满", "水墨长卷 · 一色成川", DA::JADE_500, {}, cut + "bg_qingyise.webp"),
            e("big_baxian", "八仙过海", "t4", "T4 役满", "青瓷沧海 · 八花巡天", teal, {}, cut + "bg_baxian.webp"),
            e("zimo", "自摸", "t3", "T3 胜出", "手牌落金 · 墨波震荡", DA::GOLD_300, gal + "bg_zimo.webp", cal + "zimo.png"),
            e("ronghe", "荣和", "t3", "T3 胜出", "飞矢穿心 · 破竹成和", DA::CINNABAR_500, gal + "bg_ronghe.webp",
              cal + "ronghe.png"),
            e("ron_lightning", "一箭穿心", "t3", "T3 胜出", "墨金羽箭直贯放炮家", DA::CINNABAR_500,
              gal + "bg_ronghe.webp", cal + "hu.png"),
            e("qiangjin", "抢金", "t3", "T3 胜出", "破槽截金 · 瞬定乾坤", DA::GOLD_300, cut + "bg_sanjindao.webp",
              cal + "qiangjin.png"),
            e("tianhu", "天胡", "t3", "T3 胜出", "起手天成 · 紫金垂降", DA::GOLD_300, ui + "lobby_portal_modes.png",
              cal + "tianhu.png"),
            e("kai_jin", "开金", "t2", "T2 关键", "金张翻跃入罗盘底座", DA::GOLD_500, gal + "bg_zimo.webp",
              QStringLiteral("assets/textures/gold_tile_seal.png")),
            e("flower", "补花", "t2", "T2 关键", "花牌凌空入位伴花雨", DA::JADE_500, ui + "lobby_portal_friend.png",
              QStringLiteral("tile:1f")),
            e("tenpai_aura", "听牌光环", "t2", "T2 关键", "翡翠清辉脉动听牌提示", teal, cut + "bg_qingyise.webp", {}),
            e("dealer_streak", "连庄印", "t2", "T2 关键", "朱砂连庄印落罗盘", DA::CINNABAR_500,
              ui + "lobby_portal_ranked.png", cal + "lianzhuang.png"),
            e("dealer_swap", "换庄流转", "t2", "T2 关键", "罗盘九十度流转定风", DA::GOLD_500,
              ui + "lobby_portal_modes.png", cal + "huanzhuang.png"),
            e("round_draw", "荒牌流局", "t2", "T2 关键", "水墨晕染全场 · 查叫定庄", DA::IVORY_400,
              cut + "bg_qingyise.webp", cal + "liuju.png"),
            e("chi", "吃牌书法", "t1", "T1 鸣牌", "翠玉笔锋 · 方位浮现", DA::JADE_500, ui + "lobby_portal_friend.png",
              cal + "chi.png"),
            e("peng", "碰牌书法", "t1", "T1 鸣牌", "青瓷笔锋 · 方位浮现", DA::AZURE_500, ui + "lobby_portal_modes.png",
              cal + "peng.png"),
            e("kong", "杠牌书法", "t1", "T1 鸣牌", "紫金笔锋 · 震屏落牌", DA::VIOLET_500, ui + "lobby_portal_poker.png",
              cal + "kong.png"),
            e("reveal_win", "四家亮牌（胡）", "t1", "牌局展示", "终局四家手牌依次翻开", DA::GOLD_500,
              ui + "lobby_portal_ranked.png", {}),
            e("reveal_draw", "四家亮牌（流局）", "t1", "牌局展示", "流局查叫四家摊牌展示", DA::IVORY_400,
              cut + "bg_baxian.webp", {}),
        };
    }();
    return entries;
}

// The "all" tab must stay first: index 0 is also what the panel falls back to for an unknown
// filter.
const std::vector<std::pair<QString, QString>>& TableModals::gallery_tabs() {
    static const std::vector<std::pair<QString, QString>> tabs = {
        {QStringLiteral("all"), QStringLiteral("全部演出")},
        {QStringLiteral("t4"), QStringLiteral("T4 役满大牌")},
        {QStringLiteral("t3"), QStringLiteral("T3 胜出演出")},
        {QStringLiteral("t2"), QStringLiteral("T2 关键时刻")},
        {QStringLiteral("t1"), QStringLiteral("T1 鸣牌与亮牌")},
    };
    return tabs;
}

// Returns copies in catalogue order. "t2" gives six entries, and a filter that matches no tier
// gives an empty list.
std::vector<TableModals::GalleryEntry> TableModals::gallery_entries(const QString& filter) {
    std::vector<GalleryEntry> out;
    for (const GalleryEntry& e : gallery_catalogue())
        if (filter == QLatin1String("all") || e.tier == filter) out.push_back(e);
    return out;
}

// The tile prefix is tested first, since "tile:1f" names a tile and not a picture file. An entry
// without a thumbnail and one whose picture is missing both fall back to the name.
QString TableModals::gallery_thumb_kind(const GalleryEntry& entry, bool picture_present) {
    if (entry.thumb.startsWith(QLatin1String("tile:"))) return QStringLiteral("tile");
    if (!entry.thumb.isEmpty() && picture_present) return QStringLiteral("picture");
    return QStringLiteral("name");
}

namespace {

// One card: a flat button on the small imperial frame; its content ignores
// the pointer.
StyledButton* make_card(const TableModals::GalleryEntry& e, const std::function<void(const QString&)>& on_play,
                        AudioManager* audio, QQuickItem* parent) {
    auto* card = new StyledButton(QString(), parent);
    card->setObjectName(QStringLiteral("GalleryCard"));
    card->setProperty("key", e.key);
    card->set_takes_focus(false);
    card->set_minimum_size(QSizeF(CARD_MIN_W, CARD_MIN_H));
    using S = StyledButton::State;
    // Looked up at the first card and kept for the run, so all cards get the same kind of frame.
    static const bool framed = !DA::get_ui_tex(QStringLiteral("ui_haitang_panel_sm")).isNull();
    if (framed) {
        card->set_box(S::Normal, DA::make_imperial_panel_box(false, 8, 8));
        card->set_box(S::Hover, DA::make_imperial_panel_box(false, 8, 8, {1.16f, 1.1f, 0.96f, 1}));
        card->set_box(S::Pressed, DA::make_imperial_panel_box(false, 8, 8, {0.88f, 0.86f, 0.82f, 1}));
    } else {
        // The flat fallback frame ignores modulate: the same factors on its colours.
        const auto scaled = [](const QColor& c, double r, double g, double b) {
            // Factors above 1 can push a channel out of range, so each is capped: a red of 0.7 *
            // 1.16 * 1.4 is about 1.14 and becomes 1, while 0.5 gives 0.812.
            return QColor::fromRgbF(float(std::min(1.0, c.redF() * r)), float(std::min(1.0, c.greenF() * g)),
                                    float(std::min(1.0, c.blueF() * b)), c.alphaF());
        };
        const QColor bg = DA::COLOR_PANEL_SOLID, rim = DA::GOLD_500;
        card->set_box(S::Normal, DA::make_panel_box(bg, rim, 6, 1, 8, 8));
        card->set_box(S::Hover, DA::make_panel_box(scaled(bg, 1.16 * 1.4, 1.1 * 1.4, 0.96 * 1.4),
                                                   scaled(rim, 1.16, 1.1, 0.96), 6, 1, 8, 8));
        card->set_box(S::Pressed, DA::make_panel_box(scaled(bg, 0.88, 0.86, 0.82), scaled(rim, 0.88, 0.86, 0.82), 6, 1,
                                                     8, 8));
    }
    // The entry belongs to a temporary list that ends with the caller's loop, while the card lives
    // on. So the handler takes its own copy of the key, and the layout below a copy of the whole
    // entry.
    const QString key = e.key;
    QPointer<AudioManager> au = audio;
    QObject::connect(card, &StyledButton::clicked, card, [key, on_play, au] {
        // A null or destroyed audio manager falls back to the run's instance; with neither, the
        // press goes on without a sound.
        AudioManager* a = au ? au.data() : AudioManager::instance();
        if (a) a->play_sfx(QStringLiteral("ui_click"));
        if (on_play) on_play(key);
    });

    SceneItem inner = Scene::item(card);
    inner.object()->setObjectName(QStringLiteral("GalleryCardContent"));
    inner.item()->setAcceptedMouseButtons(Qt::NoButton);
    // the thumbnail frame
    SceneItem frame = Scene::item(inner.item(), {{"clip", true}});
    frame.object()->setObjectName(QStringLiteral("GalleryThumbFrame"));
    frame.item()->setHeight(THUMB_H);
    QColor border = DA::GOLD_500;
    border.setAlphaF(0.55f);
    // Gets no object name here, so refilling the frame leaves this backing in place. As the first
    // child it is painted below the rest.
    new StyleBoxItem(DA::make_panel_box(DA::INK_900, border, 8, 1, 0, 0), frame.item());
    SceneItem row = Scene::item(inner.item());
    SceneItem name = Scene::text(row.item(), e.name, {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                                      {"color", DA::IVORY_100}, {"textFormat", 0},
                                                      {"elide", 1}, {"renderType", 1}});
    name.object()->setObjectName(QStringLiteral("GalleryCardName"));
    SceneItem badge = Scene::text(row.item(), e.badge, {{"font", font_px(DA::get_sans_font(), DA::FONT_META)},
                                                        {"color", e.col}, {"textFormat", 0}, {"renderType", 1}});
    badge.object()->setObjectName(QStringLiteral("GalleryCardBadge"));
    SceneItem sub = Scene::text(inner.item(), e.sub, {{"font", font_px(DA::get_sans_font(), DA::FONT_META)},
                                                      {"color", DA::IVORY_400}, {"textFormat", 0},
                                                      {"elide", 1}, {"renderType", 1}});
    sub.object()->setObjectName(QStringLiteral("GalleryCardSub"));

    // The frame's content depends on its width: placed on every resize.
    QPointer<QQuickItem> c = card, in = inner.item(), fr = frame.item(), rw = row.item(), nm = name.item(),
                         bd = badge.item(), sb = sub.item();
    const TableModals::GalleryEntry entry = e;
    auto fill_frame = [fr, entry] {
        if (!fr) return;
        // Removes what an earlier fill made, found by name prefix, so each item added below needs
        // a "GalleryThumb" name or it would pile up. Unparenting takes it out of view at once,
        // while the deletion waits for the event loop.
        for (QQuickItem* child : fr->childItems())
            if (child->objectName().startsWith(QLatin1String("GalleryThumb"))) {
                child->setParentItem(nullptr);
                child->deleteLater();
            }
        const QSizeF fs = fr->size();
        // Made before the thumbnail, so it is painted beneath it. The t4 entries have no bg and
        // skip this step.
        if (TableModals::picture_present(entry.bg)) {
            if (QQuickItem* bg = tinted_picture(entry.bg, QColor::fromRgbF(0.68f, 0.65f, 0.72f, 1.0f), true, fs, fr))
                bg->setObjectName(QStringLiteral("GalleryThumbBackdrop"));
        }
        const QString kind = TableModals::gallery_thumb_kind(entry, TableModals::picture_present(entry.thumb));
        if (kind == QLatin1String("tile")) {
            // mid(5) drops the "tile:" prefix, so "tile:1f" gives "1f". The tile is 56 high in a
            // frame of 72, so it sits at y = 8.
            auto* t = new TileCardItem(entry.thumb.mid(5), false, QSizeF(40, 56), fr);
            t->setObjectName(QStringLiteral("GalleryThumbTile"));
            t->setPosition(QPointF((fs.width() - 40) / 2, (fs.height() - 56) / 2));
        } else if (kind == QLatin1String("picture")) {
            const QColor tint = ends_tinted(entry.thumb) ? lightened(entry.col, 0.25) : QColor(Qt::white);
            // The .webp thumbnails fill the frame and are cropped; the .png ones are shown whole.
            if (QQuickItem* p = tinted_picture(entry.thumb, tint, entry.thumb.endsWith(QLatin1String(".webp")), fs, fr)) {
                p->setObjectName(QStringLiteral("GalleryThumbPicture"));
                p->setProperty("tint", tint);
            }
        } else {
            SceneItem n = Scene::text(fr, entry.name, {{"font", font_px(DA::get_font(), 18)},
                                                       {"color", DA::GOLD_300}, {"textFormat", 0},
                                                       {"style", 1 /* Outline */},
                                                       {"styleColor", QColor(0x12, 0x05, 0x0a)},
                                                       {"horizontalAlignment", 4}, {"verticalAlignment", 128},
                                                       {"renderType", 1}});
            n.object()->setObjectName(QStringLiteral("GalleryThumbName"));
            n.item()->setSize(fs);
        }
    };
    auto layout = [c, in, fr, rw, nm, bd, sb, fill_frame] {
        if (!c || !in || !fr || !rw || !nm || !bd || !sb) return;
        const double w = std::max(0.0, c->width() - 16);
        in->setPosition(QPointF(8, 8));
        in->setSize(QSizeF(w, std::max(0.0, c->height() - 16)));
        // Only the width counts, as the frame's height is fixed. Refilling makes new picture
        // items, so a change of half a pixel or less skips it.
        const bool resized = std::abs(fr->width() - w) > 0.5;
        fr->setWidth(w);
        if (resized) fill_frame();
        const double rh = std::max(nm->implicitHeight(), bd->implicitHeight());
        rw->setPosition(QPointF(0, THUMB_H + 6));
        rw->setSize(QSizeF(w, rh));
        bd->setPosition(QPointF(w - bd->implicitWidth(), (rh - bd->implicitHeight()) / 2));
        // The badge keeps its full width and the name gets the rest, less a gap of 8: with w = 194
        // and a badge of 60, the name has 126 and is shortened beyond that.
        nm->setWidth(std::max(0.0, w - bd->implicitWidth() - 8));
        nm->setPosition(QPointF(0, (rh - nm->implicitHeight()) / 2));
        sb->setWidth(w);
        sb->setPosition(QPointF(0, rw->y() + rh + 6));
    };
    QObject::connect(card, &QQuickItem::widthChanged, card, layout);
    QObject::connect(card, &QQuickItem::heightChanged, card, layout);
    layout();
    return card;
}

}  // namespace

// Two functions share the grid: fill() makes the cards of a filter and ends with place(), which
// sizes and positions them. Picking a tab runs fill(), while a new width runs place() alone and
// keeps the cards. A separate layout function stacks the header, the tabs and the scroll area.
QQuickItem* TableModals::build_ceremony_gallery_modal(std::function<void()> on_close,
                                                      std::function<void(const QString&)> on_play,
                                                      const QString& initial_filter, const Services& services) {
    auto* panel = new UiPanel(18, 22, 16, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("CeremonyGalleryModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.86, 0.88);
    hints.max_w = 1120;
    hints.attach_to(panel);
    QQuickItem* content = Scene::item(panel).item();

    QQuickItem* header = DAS::make_modal_header(QStringLiteral("演出鉴赏 · 全谱实景演播"), std::move(on_close),
                                                nullptr, content);
    header->setObjectName(QStringLiteral("GalleryHeader"));
    QVariantList tabs;
    int initial = 0;
    const auto& tab_list = gallery_tabs();
    for (std::size_t i = 0; i < tab_list.size(); ++i) {
        tabs << QVariantMap{{"id", tab_list[i].first}, {"label", tab_list[i].second}};
        // "t3" gives index 2; "all" and unknown filters leave 0, the first tab.
        if (tab_list[i].first == initial_filter && initial == 0 && i > 0) initial = int(i);
    }
    auto* bar = new UiTabBar(tabs, initial, content);
    bar->setObjectName(QStringLiteral("GalleryTabs"));
    // Made without a parent, so it takes no fill anchors: laid out below the tabs.
    const ModalScroll scroll = DAS::make_modal_scroll(12, nullptr);
    // Both parents are needed: the QObject parent owns the scroll area and frees it, the parent
    // item makes it part of the scene.
    scroll.scroll->setParent(content);
    scroll.scroll->setParentItem(content);
    scroll.scroll->setObjectName(QStringLiteral("GalleryScroll"));
    SceneItem grid = Scene::item(scroll.content);
    grid.object()->setObjectName(QStringLiteral("GalleryGrid"));

    QPointer<QQuickItem> gp = grid.item(), col = scroll.content;
    AudioManager* audio = services.audio;
    auto place = [gp, col] {
        if (!gp || !col) return;
        const double w = col->width();
        // Shares out the width left after three gaps: 1000 gives (1000 - 36) / 4 = 241. Below 876
        // the minimum of 210 takes over.
        const double cw = std::max(CARD_MIN_W, (w - GRID_GAP * (GRID_COLUMNS - 1)) / GRID_COLUMNS);
        int i = 0;
        double h = 0;
        for (QQuickItem* card : gp->childItems()) {
            if (!card->parentItem() || card->objectName() != QLatin1String("GalleryCard")) continue;
            // Fills row by row: the card with i = 4 starts the second row at x = 0, y = 154. All
            // 21 entries take six rows, so h ends at 5 * 154 + 142 = 912.
            const int r = i / GRID_COLUMNS, c = i % GRID_COLUMNS;
            card->setSize(QSizeF(cw, CARD_MIN_H));
            card->setPosition(QPointF(c * (cw + GRID_GAP), r * (CARD_MIN_H + GRID_GAP)));
            h = card->y() + CARD_MIN_H;
            ++i;
        }
        gp->setSize(QSizeF(w, h));
    };
    auto fill = [gp, on_play, audio, place](const QString& filter) {
        if (!gp) return;
        for (QQuickItem* old : gp->childItems()) {
            // Unparented first, because deleteLater() leaves the card alive for now and place()
            // would still count it among the grid's children.
            old->setParentItem(nullptr);
            old->deleteLater();
        }
        for (const GalleryEntry& e : gallery_entries(filter)) make_card(e, on_play, audio, gp);
        place();
    };
    // The first fill is done by hand, as tab_selected is not connected yet. It uses the tab's own
    // id and not initial_filter, so the cards match the chosen tab even when the filter is
    // unknown.
    fill(tab_list[std::size_t(initial)].first);
    QObject::connect(bar, &UiTabBar::tab_selected, panel, [fill](int, const QString& id) { fill(id); });
    QObject::connect(scroll.content, &QQuickItem::widthChanged, panel, place);

    QPointer<QQuickItem> c = content, hd = header, sc = scroll.scroll;
    QPointer<UiTabBar> tb = bar;
    auto layout = [c, hd, tb, sc] {
        if (!c || !hd || !tb || !sc) return;
        const double w = c->width(), h = c->height();
        hd->setWidth(w);
        hd->setPosition(QPointF(0, 0));
        // The header's rows may be taller than the column reports yet.
        const double hh = std::max(hd->height(), hd->childrenRect().bottom());
        tb->setPosition(QPointF(0, hh + 12));
        const double top = tb->y() + tb->height() + 12;
        sc->setPosition(QPointF(0, top));
        sc->setSize(QSizeF(w, std::max(0.0, h - top)));
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    QObject::connect(header, &QQuickItem::heightChanged, panel, layout);
    // The layout also reads the extent of the header's children, which can change while its height
    // does not, so both are watched.
    QObject::connect(header, &QQuickItem::childrenRectChanged, panel, layout);
    QObject::connect(bar, &QQuickItem::heightChanged, panel, layout);
    layout();
    return panel;
}
