// Login, register and bind: the routes that work out a password hash. The
// hash runs on a small worker pool so the server's thread never waits for
// it; the database is read before and written after, on the server's thread.
#include "game_server.h"
#include "password_hasher.h"
#include "server_util.h"

#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtDebug>

#include <memory>

using namespace server_util;

// Shared by the server's thread and one worker, which take turns: it is filled before the worker
// starts, and read again in the queued call after the worker has finished with it.
struct GameServer::PasswordJob {
    PasswordWork work;
    QString username;
    QString password;
    QString display_name;
    QJsonObject local_profile;
    UserAccount account; // the binding guest, or the account a login names
    int iterations = 0;
    // Filled by the worker.
    QString new_hash;
    bool matches = false;
};

// Refusals are answered at once. Otherwise the hash is queued, the responder is taken over and a
// deferred reply goes back; finish_password_request works out the real one later.
GameServer::Reply GameServer::begin_password_request(PasswordWork work, const QJsonObject &body,
                                                     const UserAccount &user, const QString &address,
                                                     QTcpSocket *socket, QHttpServerResponder &responder)
{
    auto job = std::make_shared<PasswordJob>();
    job->work = work;
    job->username = body.value(QStringLiteral("username")).toString().trimmed();
    job->password = body.value(QStringLiteral("password")).toString();
    job->display_name = body.value(QStringLiteral("displayName")).toString();
    job->local_profile = body.value(QStringLiteral("localProfile")).toObject();
    // Read here, so the worker does not have to touch _accounts.
    job->iterations = _accounts->iterations();
    if (work == PasswordWork::Bind && !user.is_guest)
        return error_reply(409, QStringLiteral("ALREADY_BOUND"), QStringLiteral("该账号已是正式账号"));

    // Attempts count per address and per user name, good or bad alike.
    const qint64 now = now_ms();
    int retry = 0;
    if (!_auth_by_address.take(address, now, &retry))
        return too_many_requests(retry);
    // A malformed name gets no bucket, and lower case makes Player1 and player1 share one. The
    // address token is already spent when the name is refused.
    if (AccountStore::valid_username(job->username) && !_auth_by_name.take(job->username.toLower(), now, &retry))
        return too_many_requests(retry);

    if (work == PasswordWork::Login) {
        if (!AccountStore::valid_username(job->username) || job->password.isEmpty() || job->password.size() > 64)
            return error_reply(401, QStringLiteral("BAD_CREDENTIALS"), QStringLiteral("用户名或密码错误"));
        // The account is not checked yet: an invalid one still goes through the worker and ends in
        // the same 401 as a wrong password.
        job->account = _accounts->login_candidate(job->username);
    } else {
        if (auto bad = credentials_problem(job->username, job->password))
            return *bad;
        // Saves a hash that would be wasted. Another request can still claim the name while this
        // one is hashed, so the store's result decides in finish_password_request.
        if (_accounts->username_taken(job->username))
            return error_reply(409, QStringLiteral("USERNAME_TAKEN"), QStringLiteral("该用户名已被注册"));
        job->account = user;
    }
    // Counts jobs waiting in the pool as well as running ones. The responder has not been moved
    // yet, so the caller can still write this reply.
    if (_hashes_in_flight >= _max_hashes_in_flight) {
        Reply busy = error_reply(503, QStringLiteral("SERVER_BUSY"), QStringLiteral("服务器繁忙，请稍后再试"));
        busy.retry_after_s = 1;
        return busy;
    }

    // Raised here and lowered in the queued call, both on the server's thread, so the two cannot
    // race.
    ++_hashes_in_flight;
    // From here on the caller's responder is moved from and must not be written to. The shared
    // pointer lets both lambdas hold the move-only object.
    auto answer = std::make_shared<QHttpServerResponder>(std::move(responder));
    // Turns null if the socket is deleted while the hash runs; the request is still carried out,
    // but no reply is written.
    QPointer<QTcpSocket> alive(socket);
    const QString what = work == PasswordWork::Login      ? QStringLiteral("POST /api/auth/login")
                         : work == PasswordWork::Register ? QStringLiteral("POST /api/auth/register")
                                                          : QStringLiteral("POST /api/auth/bind");
    _hash_pool->start([this, job, answer, alive, what] {
        if (job->work == PasswordWork::Login)
            job->matches = AccountStore::password_matches(job->password, job->account.password_hash, job->iterations);
        else
            job->new_hash = PasswordHasher::hash_password(job->password, job->iterations);
        job->password.clear();
        // Back on the server's thread; the pool is drained before the server
        // goes, so `this` is alive here.
        QMetaObject::invokeMethod(
            this,
            [this, job, answer, alive, what] {
                // Lowered whether or not the client is still there, or the slot would stay taken.
                --_hashes_in_flight;
                const Reply reply = finish_password_request(*job);
                if (alive)
                    write_reply(*answer, alive, reply, what);
            },
            Qt::QueuedConnection);
    });
    Reply deferred;
    deferred.deferred = true;
    return deferred;
}

GameServer::Reply GameServer::finish_password_request(const PasswordJob &j)
{
    QString code;
    UserAccount account;
    switch (j.work) {
    case PasswordWork::Login:
        if (!j.matches || !j.account.valid())
            return error_reply(401, QStringLiteral("BAD_CREDENTIALS"), QStringLiteral("用户名或密码错误"));
        // Read afresh, since the account may have changed or gone while the hash ran.
        account = _accounts->find_user(j.account.id);
        if (!account.valid())
            return error_reply(401, QStringLiteral("BAD_CREDENTIALS"), QStringLiteral("用户名或密码错误"));
        return auth_reply(account);
    case PasswordWork::Register:
        account = _accounts->register_with_hash(j.username, j.new_hash, j.display_name, j.local_profile, &code);
        break;
    case PasswordWork::Bind:
        account = _accounts->bind_with_hash(j.account.id, j.username, j.new_hash, j.display_name, &code);
        break;
    }
    if (account.valid())
        return auth_reply(account);
    if (code == QLatin1String("STORAGE_FAILED"))
        return storage_failed_reply();
    if (code == QLatin1String("ALREADY_BOUND"))
        return error_reply(409, code, QStringLiteral("该账号已是正式账号"));
    // A failure with a code other than the two above is also reported as a taken name.
    return error_reply(409, QStringLiteral("USERNAME_TAKEN"), QStringLiteral("该用户名已被注册"));
}
