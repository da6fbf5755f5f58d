#pragma once
// JSON form of the engine's records: the keys the screens, the room channel
// and the local game server exchange (camelCase: viewerSeat, goldKind, ...).
//
// Encoding writes exactly the keys of each record; an empty optional is null
// where the record always carries the key (goldTile, lastDiscard, loserSeat,
// ...) and absent where the key only exists for some values (an event's
// type-specific keys, a meld's fromSeat, a view's allFinalHands, viewSeq).
//
// Decoding is for input from outside (a server's view, a client's action):
// it reads key by key and takes the default for a missing key or a value of
// the wrong type. What it hands back is always safe for the screens and the
// evaluator:
//   - seats are 0-3 (a view always has four SeatView entries, entry i is seat i),
//     tile ids 0-143 (else -1), kinds one of the 42 codes (else empty), the
//     gold kind a suited kind (else none);
//   - counts are clamped to what a round can hold and every list to 144 entries;
//   - an unknown phase reads as "IDLE"; an event of an unknown type, or one
//     that lacks a key its type needs, is dropped from the list.
// The server-only keys viewSeq and fairnessHash (PlayerView) and connected and
// isTenpai (SeatView) are kept on those records when present.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <vector>

#include "game_types.h"

// The "game_state" message of the room channel: the viewer's new view, the
// events that led to it and the turn timer (kept as sent; GameState reads it).
struct GameStateMessage {
    std::optional<PlayerView> view;  // empty when the payload has no view object
    EventList events;
    QJsonObject turn_timer;          // empty when absent
};

class WireCodec {
public:
    // Largest list a decoded record keeps: there are 144 tiles in a round.
    static constexpr int MAX_LIST = 144;

    // ---- encoding
    static QJsonObject to_json(const Tile& tile);
    static QJsonObject to_json(const Meld& meld);
    static QJsonObject to_json(const GameAction& action);
    static QJsonObject to_json(const GameEvent& event);
    static QJsonObject to_json(const ChiOption& option);
    static QJsonObject to_json(const AvailableActions& actions);
    static QJsonObject to_json(const SeatView& seat);
    static QJsonObject to_json(const FinalHand& hand);
    static QJsonObject to_json(const PlayerView& view);
    static QJsonObject to_json(const ScoringTable& scoring);
    static QJsonObject to_json(const RulesConfig& rules);
    static QJsonObject to_json(const TenpaiWait& wait);
    static QJsonObject to_json(const ScoreLineItem& item);
    static QJsonObject to_json(const WinResult& result);
    static QJsonArray tiles_to_json(const TileList& tiles);
    static QJsonArray melds_to_json(const std::vector<Meld>& melds);
    static QJsonArray events_to_json(const EventList& events);
    static QJsonArray final_hands_to_json(const std::vector<FinalHand>& hands);
    static QJsonArray waits_to_json(const std::vector<TenpaiWait>& waits);

    // ---- decoding (never fails; see above)
    static Tile decode_tile(const QJsonValue& value);
    static TileList decode_tiles(const QJsonValue& value);
    static Meld decode_meld(const QJsonValue& value);
    static std::vector<Meld> decode_melds(const QJsonValue& value);
    static GameAction decode_action(const QJsonValue& value);
    // Empty for an event of an unknown type or without the keys of its type.
    static std::optional<GameEvent> decode_event(const QJsonValue& value);
    static EventList decode_events(const QJsonValue& value);
    static ChiOption decode_chi_option(const QJsonValue& value);
    static AvailableActions decode_available_actions(const QJsonValue& value);
    static SeatView decode_seat_view(const QJsonValue& value, int seat);
    // index: the entry's place in its list, the seat when "seat" is missing.
    static FinalHand decode_final_hand(const QJsonValue& value, int index = 0);
    // At most four hands; entries that are not objects are skipped (they
    // still count for the places of the entries after them).
    static std::vector<FinalHand> decode_final_hands(const QJsonValue& value);
    static PlayerView decode_player_view(const QJsonValue& value);
    static ScoringTable decode_scoring(const QJsonValue& value);
    static RulesConfig decode_rules(const QJsonValue& value);
    static TenpaiWait decode_tenpai_wait(const QJsonValue& value);
    static std::vector<TenpaiWait> decode_waits(const QJsonValue& value);
    static ScoreLineItem decode_score_line_item(const QJsonValue& value);
    static WinResult decode_win_result(const QJsonValue& value);

    // ---- room channel messages
    // Payload of an outbound "game_action": {"action": <GameAction>}.
    static QJsonObject game_action_payload(const GameAction& action);
    // Reads an inbound "game_state" payload.
    static GameStateMessage decode_game_state_payload(const QJsonObject& payload);

    // One-line JSON text of an object (logs, frames).
    static QByteArray to_compact_text(const QJsonObject& object);
};
