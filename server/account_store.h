#pragma once
#include <QJsonObject>
#include <QStringList>
#include <QList>
#include <QString>

#include <memory>

class QSqlQuery;
class WalCheckpointer;

// One account as the server keeps it.
struct UserAccount {
    QString id;
    QString short_id;
    QString display_name;
    QString username;
    bool is_guest = true;
    QJsonObject profile;
    QString password_hash;

    bool valid() const { return !id.isEmpty(); }
    // The UserRecord the client reads.
    QJsonObject to_user_record() const;
};

// Accounts, session tokens, friendships and room snapshots in a SQLite file in the data
// folder. Every statement binds its values; nothing from outside is ever
// spliced into SQL text. Tokens are kept only as their SHA-256.
class AccountStore {
public:
    explicit AccountStore(int pbkdf2_iterations);
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    bool open(const QString &data_folder, QString *error);

    UserAccount create_guest(const QString &display_name, const QJsonObject &local_profile);
    // Empty account plus error code "USERNAME_TAKEN" when the name is in use.
    UserAccount register_user(const QString &username, const QString &password,
                              const QString &display_name, const QJsonObject &local_profile,
                              QString *error_code);
    UserAccount login(const QString &username, const QString &password);
    // The same in steps, so the password hash can be worked out away from the
    // thread that owns the database: the registered account of a name (empty
    // when none), and the check itself, safe on any thread.
    UserAccount login_candidate(const QString &username);
    static bool password_matches(const QString &password, const QString &stored_hash, int iterations);
    UserAccount register_with_hash(const QString &username, const QString &password_hash,
                                   const QString &display_name, const QJsonObject &local_profile,
                                   QString *error_code);
    UserAccount bind_with_hash(const QString &user_id, const QString &username, const QString &password_hash,
                               const QString &display_name, QString *error_code);
    bool username_taken(const QString &username);
    int iterations() const { return _iterations; }
    // Turns a guest into a registered account. Error codes: "ALREADY_BOUND", "USERNAME_TAKEN".
    UserAccount bind(const QString &user_id, const QString &username, const QString &password,
                     const QString &display_name, QString *error_code);
    UserAccount find_user(const QString &user_id);
    // Short id (with or without "#") or user name.
    UserAccount find_by_query(const QString &query);
    // Empty account when the account is unknown or the write failed.
    UserAccount update_profile(const QString &user_id, const QJsonObject &client_profile,
                               const QString &display_name);

    // One finished round of a match: coins move by the delta (never below
    // 0), the round and win counts grow. Answers the new profile, empty when
    // it could not be written.
    QJsonObject record_round(const QString &user_id, int delta, bool won);

    QString issue_token(const QString &user_id);
    UserAccount user_for_token(const QString &token);
    void revoke_token(const QString &token);

    // Friendship is mutual: adding or removing touches both directions.
    bool add_friend(const QString &user_id, const QString &friend_id);
    bool remove_friend(const QString &user_id, const QString &friend_id);
    bool are_friends(const QString &user_id, const QString &friend_id);
    QList<UserAccount> friends_of(const QString &user_id);

    // Waiting rooms are kept in memory; a copy of each is written here so
    // that members find their room again after a server restart.
    // Writes answer false (and are logged) when they did not reach the file.
    bool save_room_snapshot(const QString &code, const QJsonObject &state);
    bool delete_room_snapshot(const QString &code);
    QList<QJsonObject> load_room_snapshots();

    // False while writes fail, and for a minute after the last failure.
    bool storage_healthy() const;
    // Caps the file at its current size plus a number of pages, as a full
    // disk would (tests use it).
    bool limit_growth(int extra_pages);

    // What a running match needs to resume after a restart: its seed and
    // its journal, one row per step, written as each step is applied.
    struct StoredMatch {
        QString code;
        QByteArray seed;
        QList<QJsonObject> steps; // {"kind": "round"|"action", "seat", "action"}
    };
    bool save_match(const QString &code, const QByteArray &seed);
    // Steps are gathered in one transaction until commit_match_steps (the
    // server commits once per turn of its event loop, before the frames of
    // that turn leave), so a busy server writes many moves at the price of
    // one. Any other write commits the gathered steps first.
    bool append_match_step(const QString &code, qint64 seq, const QJsonObject &step);
    // Commits the gathered steps; answers the rooms whose steps since the
    // last call may not have been kept (empty when all were).
    QStringList commit_match_steps();
    bool delete_match(const QString &code);
    QList<StoredMatch> load_matches();

    static QString clean_display_name(const QString &raw, const QString &fallback);
    static bool valid_username(const QString &username);
    static bool valid_password(const QString &password);
    // The server owns progress (coins, rank, counts); only preferences are taken
    // from the client.
    static QJsonObject default_profile();
    static QJsonObject seed_profile(const QJsonObject &client);
    static QJsonObject merge_client_profile(QJsonObject server_profile, const QJsonObject &client);

private:
    UserAccount read_user(const QString &column, const QString &value);
    QString unused_short_id();
    // A fresh id, short id and the profile seeded from the device's.
    UserAccount new_account(const QJsonObject &local_profile);
    bool insert_user(const UserAccount &account);
    bool exec(const QString &sql);
    // Runs a prepared write; a failure is logged and marks the storage faulty.
    bool write(QSqlQuery &q, const char *what);
    // Ends the transaction of gathered steps; rooms of a failed commit go
    // to _lost_step_rooms.
    void close_step_batch();

    QString _connection;
    int _iterations;
    std::unique_ptr<QSqlQuery> _append_step; // prepared once: one row per move
    bool _steps_open = false;                // a transaction of steps is open
    QStringList _step_rooms;                 // rooms with steps in it
    QStringList _lost_step_rooms;
    std::unique_ptr<WalCheckpointer> _checkpointer;
    bool _last_write_failed = false;
    qint64 _last_failure_ms = 0;
};
