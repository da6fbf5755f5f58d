#pragma once
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// Who asks: taken from the connection or the bearer token, never from a message.
struct RoomMember {
    QString user_id;
    QString display_name;
    QString short_id;
    QString character_id;
    QString frame_id;
    QString title_id;
};

// One seat of a room: who sits there (a person's fields are empty for an
// empty or computer seat, but for the computer's name) and its state.
struct RoomSeatState : RoomMember {
    QString kind = QStringLiteral("empty"); // "empty", "human" or "ai"
    QString personality;
    bool ready = false;
    bool connected = true;
};

// A friend room. Seat n is seats[n]; the list's length is the table size.
struct RoomState {
    QString code;
    QString status = QStringLiteral("waiting"); // "waiting" or "playing"
    QJsonObject settings;
    QList<RoomSeatState> seats;
    QString host_user_id;

    int seat_of(const QString &user_id) const;
    int human_count() const;
};

// Outcome of a room operation: an empty code means it was done.
struct RoomResult {
    QString code;
    QString message;
    QString room_code;           // room that changed
    QString kicked_user_id;      // set by kick
    QString left_room_code;      // a room the member left on the way (join/create)
    int left_seat = -1;          // seat given up in the room that was left
    bool match_started = false;  // start_match: a match is to run (Fuzhou rooms only)
    bool ok() const { return code.isEmpty(); }
    static RoomResult fail(const QString &code, const QString &message);
};

// Rooms in memory, with every seat rule the server enforces. Host-only
// operations check the host here.
class RoomRegistry {
public:
    // Random draws for room codes (taken modulo the code space); empty = the
    // system's generator. Tests fill the code space with it.
    using CodeSource = std::function<quint32()>;
    void set_code_source(CodeSource source) { _code_source = std::move(source); }
    // Draws before room creation gives up on a crowded code space.
    static constexpr int MAX_CODE_ATTEMPTS = 64;

    RoomResult create_room(const RoomMember &member, const QJsonObject &params);
    RoomResult join(const RoomMember &member, const QString &code);
    RoomResult leave(const QString &user_id);
    RoomResult add_ai(const QString &user_id, int seat, const QString &personality);
    RoomResult remove_ai(const QString &user_id, int seat);
    RoomResult swap_seat(const QString &user_id, int target_seat);
    RoomResult kick(const QString &user_id, int seat);
    RoomResult transfer_host(const QString &user_id, int target_seat);
    RoomResult set_ready(const QString &user_id, bool ready);
    RoomResult update_settings(const QString &user_id, const QJsonObject &changes);
    // Checks the host and the ready flags, fills empty seats with computer
    // players and marks the room "playing".
    RoomResult start_match(const QString &user_id);
    // Back to "waiting" after a match; everyone presses ready again.
    void finish_match(const QString &code);
    // A restored room whose match resumes is "playing" again.
    void resume_match(const QString &code);
    // Removes a room; its members are in no room afterwards.
    void remove_room(const QString &code);
    QStringList room_codes() const { return _rooms.keys(); }
    // Marks a member's connection; answers the room code or empty.
    QString set_connected(const QString &user_id, bool connected);

    // What survives a restart: membership, seats and settings. A restored
    // room is "waiting" and its people count as disconnected until they
    // come back.
    static QJsonObject snapshot(const RoomState &room);
    bool restore(const QJsonObject &snapshot);

    const RoomState *room(const QString &code) const;
    const RoomState *room_of(const QString &user_id) const;
    QString room_code_of(const QString &user_id) const { return _member_room.value(user_id); }
    QStringList human_user_ids(const QString &code) const;
    int room_count() const { return int(_rooms.size()); }

    // The RoomRecord as the given user sees it (with mySeat when seated).
    static QJsonObject room_record(const RoomState &room, const QString &viewer_user_id);
    // Validated settings of a room to create; error code on a bad request.
    static QJsonObject settings_from_params(const QJsonObject &params, int *max_seats, QString *error);
    static bool valid_character(const QString &id);

private:
    RoomState *mutable_room_of(const QString &user_id, int *seat);
    RoomResult host_room(const QString &user_id, RoomState **room, int *seat);
    // The host's room and a seat number within it.
    RoomResult host_room_seat(const QString &user_id, int seat, RoomState **room, int *own);
    // The host's room and a seat held by another person.
    RoomResult host_and_other_person(const QString &user_id, int seat, RoomState **room);
    QString unused_code() const;
    void seat_member(RoomState &room, int seat, const RoomMember &member);

    CodeSource _code_source;
    QHash<QString, RoomState> _rooms;
    QHash<QString, QString> _member_room; // user id -> room code
};
