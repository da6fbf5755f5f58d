#pragma once
// TablePreviewStage: the gallery previews' stage on the real table screen.
// The requests go to the screen's ceremony layer with the heads-up
// display's anchors, avoid rectangles and portrait centres, the 3D table's
// compass gold point and the rack's rightmost tile; the reveals and the
// slow petals to the 3D table (nothing without one). The gallery is built
// by TableModals and shown in the display's modal layer, whose shows it
// counts.
#include <QPointer>

#include "gallery_previews.h"
#include "table_modals.h"

class MahjongTable;

class TablePreviewStage : public GalleryPreviews::Stage {
public:
    // on_play: where the gallery's card presses go (the previews).
    TablePreviewStage(MahjongTable* table, TableModals::Services services,
                      std::function<void(const QString&)> on_play);
    ~TablePreviewStage() override;

    std::optional<PlayerView> live_view() const override;
    int my_seat() const override;
    QString seat_name(int seat) const override;
    QString seat_char_id(int rel) const override;
    int modal_shows() const override { return *_shows; }
    void show_gallery() override;
    void close_modal() override;
    void kai_jin(const QString& gold) override;
    void qiangjin(const QString& gold, const QString& name, const QString& char_id) override;
    void flower_arc(const QString& kind) override;
    void seat_call(const QString& call_type, int rel, const QString& char_id, bool is_self) override;
    void win_cutin(const QString& title, const QString& name, const QString& char_id, int gain,
                   const QString& gold) override;
    void ron_lightning(int from_rel, int to_rel, const QString& name, const QString& char_id) override;
    void set_tenpai_force(bool on) override;
    void tenpai_pulse() override;
    void dealer_seal(bool is_streak, int streak) override;
    void round_draw() override;
    void final_reveal(const std::vector<FinalHand>& hands, int viewer_seat, const QString& gold,
                      bool drawn) override;
    void big_hand(const QString& theme, const QString& name, const TileList& hand, const QString& gold,
                  const QString& char_id) override;
    void sync_live_view(const PlayerView& view) override;
    void set_round_hud_suppressed(bool on) override;

private:
    QPointer<MahjongTable> _table;
    TableModals::Services _svc;
    std::function<void(const QString&)> _on_play;
    std::shared_ptr<int> _shows = std::make_shared<int>(0);
    QMetaObject::Connection _watch;
};
