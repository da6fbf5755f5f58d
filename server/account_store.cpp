/*
 * Keeps accounts, login tokens, friendships, room snapshots and match logs in one SQLite file,
 * reached through a Qt connection that methods look up by the name in _connection, so open has to
 * succeed before the rest is used. Prepared changes run through write, which records failures for
 * storage_healthy. Match steps are the exception to one commit per change: append_match_step
 * gathers them in a transaction that stays open until commit_match_steps, or the next write or
 * exec of another kind, closes it. Account lookups and changes signal failure by returning a
 * default-constructed UserAccount, which callers test with valid().
 */
#include "account_store.h"
#include "password_hasher.h"
#include "wal_checkpointer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace {
qint64 now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

QString profile_text(const QJsonObject &profile)
{
    return QString::fromUtf8(QJsonDocument(profile).toJson(QJsonDocument::Compact));
}

// Text that does not parse, or parses to something other than an object, gives the default
// profile, so a bad profile column does not stop an account from being read. An empty object
// counts as valid and is returned as it is, without defaults filled in.
QJsonObject profile_from_text(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? doc.object() : AccountStore::default_profile();
}

// An empty result means the id was refused. A value that is not a JSON string becomes an empty
// string first, and the pattern's minimum of one character turns that away too. "jade_01" passes,
// "Jade" does not.
QString clean_id(const QJsonValue &value)
{
    static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{1,40}$"));
    const QString text = value.toString();
    return re.match(text).hasMatch() ? text : QString();
}
} // namespace

// Leaves out the password hash and the profile. For a guest the user name is an empty string,
// since the NULL column reads back that way.
QJsonObject UserAccount::to_user_record() const
{
    QJsonObject out;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("shortId"), short_id);
    out.insert(QStringLiteral("displayName"), display_name);
    out.insert(QStringLiteral("isGuest"), is_guest);
    out.insert(QStringLiteral("username"), username);
    return out;
}

AccountStore::AccountStore(int pbkdf2_iterations)
    : _connection(QStringLiteral("accounts-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _iterations(pbkdf2_iterations)
{
}

// The order matters: the open step batch is committed while the connection still works, and the
// prepared append statement is destroyed before its connection goes.
AccountStore::~AccountStore()
{
    close_step_batch();
    _checkpointer.reset();
    _append_step.reset();
    {
        // The handle lives in a block of its own because removeDatabase expects no QSqlDatabase
        // copy or query to be using the connection any more. Passing false keeps the lookup from
        // opening a closed database again.
        QSqlDatabase db = QSqlDatabase::database(_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(_connection);
}

// On failure the reason is put into error, if the caller gave one, and false is returned. Calling
// it on an existing file keeps its tables and rows.
bool AccountStore::open(const QString &data_folder, QString *error)
{
    QDir dir(data_folder);
    if (!dir.exists() && !QDir().mkpath(data_folder)) {
        if (error)
            *error = QStringLiteral("cannot create data folder");
        return false;
    }
    const QString path = dir.absoluteFilePath(QStringLiteral("accounts.sqlite"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // Password hashes and token digests live here: owner access only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // A damaged file is refused before anything is read from or written to it.
    QString damage;
    {
        // A sound file yields the single row "ok"; otherwise each row describes a problem, and the
        // first three go into the message. The block ends the query before the journal mode is
        // changed below, which SQLite refuses while a transaction is in progress.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            damage = check.lastError().text();
        } else {
            QStringList problems;
            while (check.next())
                problems << check.value(0).toString();
            if (problems != QStringList{QStringLiteral("ok")})
                damage = problems.mid(0, 3).join(QStringLiteral("; "));
        }
    }
    if (!damage.isEmpty()) {
        if (error)
            *error = QStringLiteral("database file %1 is damaged (%2); restore it from a backup or move it away")
                         .arg(path, damage);
        return false;
    }
    // In WAL mode a commit without a sync still survives the process being
    // killed; only a power loss may take the last moments back.
    const bool ok =
        exec(QStringLiteral("PRAGMA journal_mode=WAL"))
        && exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
        // Checkpoints (and the syncs they take) run on a thread of their own.
        && exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS users ("
            " id TEXT PRIMARY KEY, short_id TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL,"
            " is_guest INTEGER NOT NULL, username TEXT UNIQUE COLLATE NOCASE,"
            " password_hash TEXT, profile_json TEXT NOT NULL, created_ms INTEGER NOT NULL)"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tokens ("
            " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_ms INTEGER NOT NULL)"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS rooms ("
            " code TEXT PRIMARY KEY, state_json TEXT NOT NULL)"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS matches ("
            " code TEXT PRIMARY KEY, seed TEXT NOT NULL, created_ms INTEGER NOT NULL)"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS match_steps ("
            " code TEXT NOT NULL, seq INTEGER NOT NULL, step_json TEXT NOT NULL, PRIMARY KEY (code, seq))"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS friends ("
            " user_id TEXT NOT NULL, friend_id TEXT NOT NULL, created_ms INTEGER NOT NULL,"
            " PRIMARY KEY (user_id, friend_id))"));
    // The chain above stops at its first failing statement. The log has that statement's own
    // error, while the caller gets this general one.
    if (!ok && error)
        *error = QStringLiteral("cannot create tables");
    // Automatic checkpoints were switched off above, so from here on this object is what moves the
    // log back into the database file. It is made last, when the tables are known to exist.
    if (ok)
        _checkpointer = std::make_unique<WalCheckpointer>(path, 500);
    return ok;
}

// Runs a statement that is already prepared and bound; what only names it in the log. An open step
// batch is committed first, so an ordinary change is not caught in the steps' transaction and lost
// if that rolls back. The append statement is recognised by its address and left inside the batch.
// In add_friend the batch is already closed, so this does not commit that method's own transaction
// halfway.
bool AccountStore::write(QSqlQuery &q, const char *what)
{
    if (&q != _append_step.get())
        close_step_batch();
    // A success clears the flag but leaves the time of the last failure, which storage_healthy
    // still weighs.
    if (q.exec()) {
        _last_write_failed = false;
        return true;
    }
    _last_write_failed = true;
    _last_failure_ms = now_ms();
    qWarning().noquote() << "[AccountStore]" << what << "failed:" << q.lastError().text();
    return false;
}

// Healthy means that the latest write worked and that no failure lies within the last 60 seconds.
// If a write fails at 1,000,000 ms and the next one succeeds at 1,005,000, the answer stays false
// up to and including 1,060,000. While the latest write is a failed one, waiting does not help.
bool AccountStore::storage_healthy() const
{
    return !_last_write_failed && (_last_failure_ms == 0 || now_ms() - _last_failure_ms > 60000);
}

// Caps the database at its present page count plus extra_pages, a negative number counting as 0.
// With 200 pages and 10 extra the cap is 210; a later write that needs page 211 fails, and write
// reports it like any other failure.
bool AccountStore::limit_growth(int extra_pages)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (!q.exec(QStringLiteral("PRAGMA page_count")) || !q.next())
        return false;
    const qint64 pages = q.value(0).toLongLong() + std::max(0, extra_pages);
    return exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}

// For complete SQL text without bound values. The step batch is committed first, so the statement
// runs outside its transaction. A failure is logged and returned, but does not count in
// storage_healthy.
bool AccountStore::exec(const QString &sql)
{
    close_step_batch();
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (!q.exec(sql)) {
        qWarning().noquote() << "[AccountStore] Statement failed:" << q.lastError().text();
        return false;
    }
    return true;
}

// The starting state of a new account, and also what profile_from_text falls back on. record_round
// assumes the same 1000 coins when the entry is missing, so the two numbers belong together.
QJsonObject AccountStore::default_profile()
{
    QJsonObject p;
    p.insert(QStringLiteral("copperCoins"), 1000);
    p.insert(QStringLiteral("danLabel"), QStringLiteral("初心一星"));
    p.insert(QStringLiteral("danPt"), 0);
    p.insert(QStringLiteral("roundsPlayed"), 0);
    p.insert(QStringLiteral("wins"), 0);
    p.insert(QStringLiteral("preferences"), QJsonObject());
    return p;
}

QJsonObject AccountStore::seed_profile(const QJsonObject &client)
{
    // A new account starts from the progress the device already has, each
    // number clamped to a sane range; later uploads change preferences only.
    QJsonObject p = default_profile();
    // Only JSON numbers are taken; anything else keeps the default. A danPt of 2000000 becomes
    // 1000000, copperCoins of -5 become 0, and copperCoins sent as the string "500" stay at 1000.
    const auto take_int = [&](const char *key, int lo, int hi) {
        const QJsonValue v = client.value(QLatin1String(key));
        if (v.isDouble())
            p.insert(QLatin1String(key), qBound(lo, v.toInt(), hi));
    };
    take_int("copperCoins", 0, 100000000);
    take_int("danPt", 0, 1000000);
    take_int("roundsPlayed", 0, 10000000);
    take_int("wins", 0, 10000000);
    // A label over 16 characters is dropped, not cut, and the default label stays.
    const QString dan = client.value(QStringLiteral("danLabel")).toString().trimmed();
    if (!dan.isEmpty() && dan.size() <= 16)
        p.insert(QStringLiteral("danLabel"), dan);
    return merge_client_profile(p, client);
}

// Copies only the named preference ids, each checked by clean_id, so coins, wins and rank in an
// upload have no effect. With no valid id at all the stored preferences stay as they were.
// Otherwise the new object replaces the old one whole: an upload holding just a valid tileBackId
// leaves an empty roster, so a client has to send every choice it wants kept.
QJsonObject AccountStore::merge_client_profile(QJsonObject server_profile, const QJsonObject &client)
{
    const QJsonObject prefs = client.value(QStringLiteral("preferences")).toObject();
    QJsonObject roster;
    const QJsonObject in_roster = prefs.value(QStringLiteral("roster")).toObject();
    for (const char *key : {"playerCharacterId", "lobbyCharacterId"}) {
        const QString id = clean_id(in_roster.value(QLatin1String(key)));
        if (!id.isEmpty())
            roster.insert(QLatin1String(key), id);
    }
    QJsonObject cosmetics;
    const QJsonObject in_cosmetics = prefs.value(QStringLiteral("cosmetics")).toObject();
    for (const char *key : {"tableclothId", "tileBackId", "avatarFrameId", "titleId"}) {
        const QString id = clean_id(in_cosmetics.value(QLatin1String(key)));
        if (!id.isEmpty())
            cosmetics.insert(QLatin1String(key), id);
    }
    if (!roster.isEmpty() || !cosmetics.isEmpty()) {
        QJsonObject merged;
        merged.insert(QStringLiteral("roster"), roster);
        merged.insert(QStringLiteral("cosmetics"), cosmetics);
        server_profile.insert(QStringLiteral("preferences"), merged);
    }
    return server_profile;
}

// Drops unprintable characters and keeps at most 16 of the rest. The second trim is needed because
// removing a control character can bare a space: a bell followed by " Ann" first becomes " Ann",
// then "Ann". The fallback is returned as given, neither filtered nor shortened.
QString AccountStore::clean_display_name(const QString &raw, const QString &fallback)
{
    QString out;
    for (const QChar c : raw.trimmed()) {
        if (c.isPrint())
            out.append(c);
    }
    out = out.trimmed().left(16);
    return out.isEmpty() ? fallback : out;
}

// Here only find_by_query uses this; registering and binding take the name as given, so checking
// it beforehand is up to their caller.
bool AccountStore::valid_username(const QString &username)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{3,24}$"));
    return re.match(username).hasMatch();
}

// The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
bool AccountStore::valid_password(const QString &password)
{
    return password.size() >= 6 && password.size() <= 64;
}

// The first 100 attempts draw six digits: 100000 plus a number from 0 to 899999, so never a
// leading zero. The next 100 draw eight digits in the same way, from 10000000 to 99999999. A
// failed query uses up an attempt like a taken number does. The last resort is returned without a
// lookup; the UNIQUE column then decides at the insert.
QString AccountStore::unused_short_id()
{
    QRandomGenerator *gen = QRandomGenerator::system();
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int digits = attempt < 100 ? 6 : 8;
        const quint32 low = digits == 6 ? 100000u : 10000000u;
        const QString candidate = QString::number(low + gen->bounded(9 * low));
        QSqlQuery q(QSqlDatabase::database(_connection));
        q.prepare(QStringLiteral("SELECT 1 FROM users WHERE short_id = ?"));
        q.addBindValue(candidate);
        if (q.exec() && !q.next())
            return candidate;
    }
    return QString::number(gen->generate64() % 1000000000000ull);
}

// Case is ignored for ASCII letters, so "Ann" blocks "ann". A failed query reads as not taken; the
// UNIQUE column still refuses a duplicate when the row is written.
bool AccountStore::username_taken(const QString &username)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("SELECT 1 FROM users WHERE username = ? COLLATE NOCASE"));
    q.addBindValue(username);
    return q.exec() && q.next();
}

// The shared row reader behind find_user and find_by_query. No match and a failed query look the
// same to the caller: an account that is not valid. The NULL name and hash of a guest become empty
// strings.
UserAccount AccountStore::read_user(const QString &column, const QString &value)
{
    // column is one of our own fixed names, never outside input.
    QSqlQuery q(QSqlDatabase::database(_connection));
    // SQL cannot bind a column name, so it is put into the text, while the value is bound.
    q.prepare(QStringLiteral("SELECT id, short_id, display_name, is_guest, username, password_hash,"
                             " profile_json FROM users WHERE %1 = ?").arg(column));
    q.addBindValue(value);
    UserAccount u;
    if (q.exec() && q.next()) {
        u.id = q.value(0).toString();
        u.short_id = q.value(1).toString();
        u.display_name = q.value(2).toString();
        u.is_guest = q.value(3).toInt() != 0;
        u.username = q.value(4).toString();
        u.password_hash = q.value(5).toString();
        u.profile = profile_from_text(q.value(6).toString());
    }
    return u;
}

UserAccount AccountStore::find_user(const QString &user_id)
{
    if (user_id.isEmpty())
        return {};
    return read_user(QStringLiteral("id"), user_id);
}

// Accepts what a person might type or paste: " # 482913 " is looked up as "482913". The short id
// is tried first because a user name may consist of digits alone, and such a name must not hide
// the account that owns the number.
UserAccount AccountStore::find_by_query(const QString &query)
{
    QString q = query.trimmed();
    while (q.startsWith(QLatin1Char('#')))
        q.remove(0, 1);
    q = q.trimmed();
    if (q.isEmpty())
        return {};
    UserAccount u = read_user(QStringLiteral("short_id"), q);
    if (!u.valid() && valid_username(q)) {
        QSqlQuery s(QSqlDatabase::database(_connection));
        s.prepare(QStringLiteral("SELECT id FROM users WHERE username = ? COLLATE NOCASE"));
        s.addBindValue(q);
        if (s.exec() && s.next())
            u = find_user(s.value(0).toString());
    }
    return u;
}

// Builds the account in memory only. The id is "u_" and 16 hex digits from 8 random bytes; the
// callers add the name and guest state and then store it.
UserAccount AccountStore::new_account(const QJsonObject &local_profile)
{
    UserAccount u;
    u.id = QStringLiteral("u_") + QString::fromLatin1(PasswordHasher::random_bytes(8).toHex());
    u.short_id = unused_short_id();
    u.profile = seed_profile(local_profile);
    return u;
}

bool AccountStore::insert_user(const UserAccount &u)
{
    // A guest has neither a user name nor a password.
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("INSERT INTO users (id, short_id, display_name, is_guest, username,"
                             " password_hash, profile_json, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(u.id);
    q.addBindValue(u.short_id);
    q.addBindValue(u.display_name);
    q.addBindValue(u.is_guest ? 1 : 0);
    // An empty QVariant is stored as NULL. The user name column is UNIQUE, and SQLite lets any
    // number of NULLs stand in such a column, whereas a second guest with an empty string would be
    // refused.
    q.addBindValue(u.is_guest ? QVariant() : QVariant(u.username));
    q.addBindValue(u.is_guest ? QVariant() : QVariant(u.password_hash));
    q.addBindValue(profile_text(u.profile));
    q.addBindValue(now_ms());
    return write(q, "Account insert");
}

// Without a usable name the guest is called after the last four digits of the short id: 482913
// gives 游客2913.
UserAccount AccountStore::create_guest(const QString &display_name, const QJsonObject &local_profile)
{
    UserAccount u = new_account(local_profile);
    u.display_name = clean_display_name(display_name, QStringLiteral("游客") + u.short_id.right(4));
    u.is_guest = true;
    if (!insert_user(u))
        return {};
    return u;
}

// Looks for the name before hashing, so a taken one does not cost the PBKDF2 work.
// register_with_hash looks again just before it inserts.
UserAccount AccountStore::register_user(const QString &username, const QString &password,
                                        const QString &display_name, const QJsonObject &local_profile,
                                        QString *error_code)
{
    if (username_taken(username)) {
        if (error_code)
            *error_code = QStringLiteral("USERNAME_TAKEN");
        return {};
    }
    return register_with_hash(username, PasswordHasher::hash_password(password, _iterations), display_name,
                              local_profile, error_code);
}

UserAccount AccountStore::register_with_hash(const QString &username, const QString &password_hash,
                                             const QString &display_name, const QJsonObject &local_profile,
                                             QString *error_code)
{
    if (username_taken(username)) {
        if (error_code)
            *error_code = QStringLiteral("USERNAME_TAKEN");
        return {};
    }
    UserAccount u = new_account(local_profile);
    u.display_name = clean_display_name(display_name, username);
    u.username = username;
    u.is_guest = false;
    u.password_hash = password_hash;
    // The insert can fail on the UNIQUE name as well as on the storage. Asking for the name once
    // more tells the two apart for the error code.
    if (!insert_user(u)) {
        if (error_code)
            *error_code = username_taken(username) ? QStringLiteral("USERNAME_TAKEN") : QStringLiteral("STORAGE_FAILED");
        return {};
    }
    return u;
}

// The first half of a login, needing the database but no hashing. Guests are left out, and an
// unknown name gives an account whose empty hash password_matches knows how to handle.
UserAccount AccountStore::login_candidate(const QString &username)
{
    QSqlQuery s(QSqlDatabase::database(_connection));
    s.prepare(QStringLiteral("SELECT id FROM users WHERE username = ? COLLATE NOCASE AND is_guest = 0"));
    s.addBindValue(username);
    if (s.exec() && s.next())
        return find_user(s.value(0).toString());
    return {};
}

// Works from its arguments alone and touches neither the connection nor any field. iterations
// matters only for an empty stored hash; it should equal the count used for real hashes, or the
// two paths take different times.
bool AccountStore::password_matches(const QString &password, const QString &stored, int iterations)
{
    if (stored.isEmpty()) {
        // Spend the same work as a real check so a missing name is not told
        // apart by timing.
        PasswordHasher::pbkdf2_sha256(password.toUtf8(), QByteArray(16, 'x'), iterations, 32);
        return false;
    }
    return PasswordHasher::verify_password(password, stored);
}

// password_matches has to stand first in the condition. With valid() in front, a missing name
// would skip the hashing and answer sooner.
UserAccount AccountStore::login(const QString &username, const QString &password)
{
    const UserAccount u = login_candidate(username);
    return password_matches(password, u.password_hash, _iterations) && u.valid() ? u : UserAccount();
}

UserAccount AccountStore::bind(const QString &user_id, const QString &username, const QString &password,
                               const QString &display_name, QString *error_code)
{
    return bind_with_hash(user_id, username, PasswordHasher::hash_password(password, _iterations), display_name,
                          error_code);
}

// Turns a guest into a registered account in place: the id, short id and profile stay, and so do
// the tokens and friendships that refer to the id. For an unknown id error_code is left untouched;
// the other failures set it.
UserAccount AccountStore::bind_with_hash(const QString &user_id, const QString &username,
                                         const QString &password_hash, const QString &display_name,
                                         QString *error_code)
{
    UserAccount u = find_user(user_id);
    if (!u.valid())
        return {};
    if (!u.is_guest) {
        if (error_code)
            *error_code = QStringLiteral("ALREADY_BOUND");
        return {};
    }
    if (username_taken(username)) {
        if (error_code)
            *error_code = QStringLiteral("USERNAME_TAKEN");
        return {};
    }
    u.username = username;
    u.is_guest = false;
    u.password_hash = password_hash;
    // A blank or unprintable new name keeps the one the guest already had.
    u.display_name = clean_display_name(display_name, u.display_name);
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("UPDATE users SET username = ?, password_hash = ?, is_guest = 0,"
                             " display_name = ? WHERE id = ?"));
    q.addBindValue(u.username);
    q.addBindValue(u.password_hash);
    q.addBindValue(u.display_name);
    q.addBindValue(u.id);
    if (!write(q, "Account bind")) {
        if (error_code)
            *error_code = username_taken(username) ? QStringLiteral("USERNAME_TAKEN") : QStringLiteral("STORAGE_FAILED");
        return {};
    }
    return u;
}

// Merges the upload into the stored profile, so only preferences and the display name can change
// here. An empty display name means no change.
UserAccount AccountStore::update_profile(const QString &user_id, const QJsonObject &client_profile,
                                         const QString &display_name)
{
    UserAccount u = find_user(user_id);
    if (!u.valid())
        return {};
    u.profile = merge_client_profile(u.profile, client_profile);
    if (!display_name.trimmed().isEmpty())
        u.display_name = clean_display_name(display_name, u.display_name);
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("UPDATE users SET profile_json = ?, display_name = ? WHERE id = ?"));
    q.addBindValue(profile_text(u.profile));
    q.addBindValue(u.display_name);
    q.addBindValue(u.id);
    if (!write(q, "Profile update"))
        return {};
    return u;
}

// Returns the updated profile, or an empty object if the account is unknown or the write failed.
// Rounds go up by one each time, wins only when won is true.
QJsonObject AccountStore::record_round(const QString &user_id, int delta, bool won)
{
    UserAccount u = find_user(user_id);
    if (!u.valid())
        return {};
    QJsonObject p = u.profile;
    // The sum is made in 64 bits so that a large delta cannot overflow before the clamp. 500 coins
    // and a delta of -800 give -300, stored as 0; the upper limit is the one seed_profile uses.
    const qint64 coins = qint64(p.value(QStringLiteral("copperCoins")).toInt(1000)) + delta;
    p.insert(QStringLiteral("copperCoins"), int(qBound(qint64(0), coins, qint64(100000000))));
    p.insert(QStringLiteral("roundsPlayed"), p.value(QStringLiteral("roundsPlayed")).toInt() + 1);
    if (won)
        p.insert(QStringLiteral("wins"), p.value(QStringLiteral("wins")).toInt() + 1);
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("UPDATE users SET profile_json = ? WHERE id = ?"));
    q.addBindValue(profile_text(p));
    q.addBindValue(user_id);
    if (!write(q, "Round result"))
        return {};
    return p;
}

// Only the digest is stored, so the returned token cannot be read back later. An empty string
// means it was not stored. Earlier tokens of the user stay in place.
QString AccountStore::issue_token(const QString &user_id)
{
    const QString token = PasswordHasher::new_token();
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("INSERT INTO tokens (token_hash, user_id, created_ms) VALUES (?, ?, ?)"));
    q.addBindValue(PasswordHasher::token_digest(token));
    q.addBindValue(user_id);
    q.addBindValue(now_ms());
    return write(q, "Token issue") ? token : QString();
}

// Hashes the token and looks for the digest. A token whose account no longer exists gives an
// account that is not valid, as an unknown token does.
UserAccount AccountStore::user_for_token(const QString &token)
{
    // The length limit comes before the digest, so an oversized string costs neither hashing nor a
    // query.
    if (token.isEmpty() || token.size() > 256)
        return {};
    QSqlQuery q(QSqlDatabase::database(_connection));
    const QString digest = PasswordHasher::token_digest(token);
    q.prepare(QStringLiteral("SELECT token_hash, user_id FROM tokens WHERE token_hash = ?"));
    q.addBindValue(digest);
    if (!q.exec() || !q.next())
        return {};
    if (!PasswordHasher::constant_time_equal(q.value(0).toString().toLatin1(), digest.toLatin1()))
        return {};
    return find_user(q.value(1).toString());
}

// A token that is not in the table deletes nothing and counts as success. Failures reach the
// caller only through storage_healthy.
void AccountStore::revoke_token(const QString &token)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"));
    q.addBindValue(PasswordHasher::token_digest(token));
    write(q, "Token revoke");
}

// A friendship is two rows, one in each direction, which lets are_friends and friends_of search by
// user_id alone. The transaction stores both or neither. Adding an existing friend succeeds and
// keeps the old rows with their first date.
bool AccountStore::add_friend(const QString &user_id, const QString &friend_id)
{
    // SQLite does not nest transactions, so the steps' one must end before this one begins.
    close_step_batch();
    QSqlDatabase db = QSqlDatabase::database(_connection);
    db.transaction();
    bool ok = true;
    for (const auto &[a, b] : {std::pair(user_id, friend_id), std::pair(friend_id, user_id)}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms)"
                                 " VALUES (?, ?, ?)"));
        q.addBindValue(a);
        q.addBindValue(b);
        q.addBindValue(now_ms());
        // Once the first insert has failed the second is not tried.
        ok = ok && write(q, "Friend insert");
    }
    if (ok && db.commit())
        return true;
    if (ok)
        qWarning().noquote() << "[AccountStore] Friend commit failed:" << db.lastError().text();
    // Needed for a failed commit, which does not pass through write; after a failed insert it
    // repeats what write has already noted.
    _last_write_failed = true;
    _last_failure_ms = now_ms();
    db.rollback();
    return false;
}

// One statement removes both directions, so no transaction is needed and the order of the two ids
// does not matter.
bool AccountStore::remove_friend(const QString &user_id, const QString &friend_id)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?)"
                             " OR (user_id = ? AND friend_id = ?)"));
    q.addBindValue(user_id);
    q.addBindValue(friend_id);
    q.addBindValue(friend_id);
    q.addBindValue(user_id);
    return write(q, "Friend removal");
}

// One direction is enough, since add_friend stores both. A failed query reads as not friends.
bool AccountStore::are_friends(const QString &user_id, const QString &friend_id)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("SELECT 1 FROM friends WHERE user_id = ? AND friend_id = ?"));
    q.addBindValue(user_id);
    q.addBindValue(friend_id);
    return q.exec() && q.next();
}

// Oldest friendship first, with the friend's id settling equal times. The ids are collected before
// the accounts are read, and an id without an account is left out.
QList<UserAccount> AccountStore::friends_of(const QString &user_id)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("SELECT friend_id FROM friends WHERE user_id = ? ORDER BY created_ms, friend_id"));
    q.addBindValue(user_id);
    QStringList ids;
    if (q.exec()) {
        while (q.next())
            ids << q.value(0).toString();
    }
    QList<UserAccount> out;
    for (const QString &id : ids) {
        UserAccount u = find_user(id);
        if (u.valid())
            out << u;
    }
    return out;
}

// The room code is the primary key, so a newer snapshot replaces the older one.
bool AccountStore::save_room_snapshot(const QString &code, const QJsonObject &state)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO rooms (code, state_json) VALUES (?, ?)"));
    q.addBindValue(code);
    q.addBindValue(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
    return write(q, "Room snapshot");
}

bool AccountStore::delete_room_snapshot(const QString &code)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("DELETE FROM rooms WHERE code = ?"));
    q.addBindValue(code);
    return write(q, "Room removal");
}

// Rows that do not hold a JSON object are passed over. A failed query gives an empty list, the
// same as having no rooms.
QList<QJsonObject> AccountStore::load_room_snapshots()
{
    QList<QJsonObject> out;
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (q.exec(QStringLiteral("SELECT state_json FROM rooms ORDER BY code"))) {
        while (q.next()) {
            const QJsonDocument doc = QJsonDocument::fromJson(q.value(0).toString().toUtf8());
            if (doc.isObject())
                out << doc.object();
        }
    }
    return out;
}

// Clears whatever the code held before, because old steps would clash with the new match's numbers
// on the key (code, seq). The seed is kept as hex text, which load_matches turns back into bytes.
bool AccountStore::save_match(const QString &code, const QByteArray &seed)
{
    if (!delete_match(code))
        return false;
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("INSERT INTO matches (code, seed, created_ms) VALUES (?, ?, ?)"));
    q.addBindValue(code);
    q.addBindValue(QString::fromLatin1(seed.toHex()));
    q.addBindValue(now_ms());
    return write(q, "Match start");
}

// True means the step is in the open transaction, not yet that it is committed; commit_match_steps
// tells which rooms lost theirs. The statement is prepared once and bound anew for each step. A
// seq already used for the code is refused by the primary key.
bool AccountStore::append_match_step(const QString &code, qint64 seq, const QJsonObject &step)
{
    if (!_append_step) {
        _append_step = std::make_unique<QSqlQuery>(QSqlDatabase::database(_connection));
        _append_step->prepare(QStringLiteral("INSERT INTO match_steps (code, seq, step_json) VALUES (?, ?, ?)"));
    }
    // The first step of a batch opens the transaction. If that fails, the insert commits by
    // itself, and the room is not listed since there is no batch to lose.
    if (!_steps_open)
        _steps_open = QSqlDatabase::database(_connection).transaction();
    if (_steps_open && !_step_rooms.contains(code))
        _step_rooms << code;
    _append_step->bindValue(0, code);
    _append_step->bindValue(1, seq);
    _append_step->bindValue(2, QString::fromUtf8(QJsonDocument(step).toJson(QJsonDocument::Compact)));
    return write(*_append_step, "Match step");
}

// Called from write and exec as well as from commit_match_steps, so a batch may end at any other
// change. With no batch open it does nothing.
void AccountStore::close_step_batch()
{
    if (!_steps_open)
        return;
    // Cleared whatever the commit does, so the next step starts a fresh transaction.
    _steps_open = false;
    QSqlDatabase db = QSqlDatabase::database(_connection);
    if (!db.commit()) {
        // A failed step may have taken the whole transaction with it.
        qWarning().noquote() << "[AccountStore] Match steps commit failed:" << db.lastError().text();
        _last_write_failed = true;
        _last_failure_ms = now_ms();
        // One transaction holds the steps of several rooms, so a failed commit loses them for all:
        // with steps of rooms A and B in it, both are noted. The list is kept until
        // commit_match_steps hands it over.
        db.rollback();
        for (const QString &code : std::as_const(_step_rooms)) {
            if (!_lost_step_rooms.contains(code))
                _lost_step_rooms << code;
        }
    }
    _step_rooms.clear();
}

// Returns the rooms that lost steps since the last call, including those from batches that another
// write closed in between. The exchange empties the list, so a loss is reported once.
QStringList AccountStore::commit_match_steps()
{
    close_step_batch();
    return std::exchange(_lost_step_rooms, {});
}

// The steps go first. If the work stops after them, the match row is still there to be found and
// deleted again, while leftover steps without a match would not be seen by load_matches. Steps
// still waiting in the batch are committed by the first write and then deleted with the rest.
bool AccountStore::delete_match(const QString &code)
{
    QSqlQuery a(QSqlDatabase::database(_connection));
    a.prepare(QStringLiteral("DELETE FROM match_steps WHERE code = ?"));
    a.addBindValue(code);
    QSqlQuery b(QSqlDatabase::database(_connection));
    b.prepare(QStringLiteral("DELETE FROM matches WHERE code = ?"));
    b.addBindValue(code);
    return write(a, "Match removal") && write(b, "Match removal");
}

// The matches are read in full before their steps are queried one by one. Steps come back in seq
// order, which is the order they have to be replayed in, and not the order of insertion.
QList<AccountStore::StoredMatch> AccountStore::load_matches()
{
    QList<StoredMatch> out;
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (!q.exec(QStringLiteral("SELECT code, seed FROM matches ORDER BY code")))
        return out;
    while (q.next()) {
        StoredMatch m;
        m.code = q.value(0).toString();
        m.seed = QByteArray::fromHex(q.value(1).toString().toLatin1());
        out << m;
    }
    for (StoredMatch &m : out) {
        QSqlQuery s(QSqlDatabase::database(_connection));
        s.prepare(QStringLiteral("SELECT step_json FROM match_steps WHERE code = ? ORDER BY seq"));
        s.addBindValue(m.code);
        if (s.exec()) {
            while (s.next())
                m.steps << QJsonDocument::fromJson(s.value(0).toString().toUtf8()).object();
        }
    }
    return out;
}
