// Accounts, tokens, friends and profiles over the real REST interface, and
// what survives a restart of the server.
#include "password_hasher.h"
#include "server_harness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

// Checks the account rules from the client's side: requests go through ServerHarness to a live
// server, and the tests compare the status, the error code and the JSON that come back. Two tests
// call PasswordHasher directly and need no server. The others each build their own harness, with
// its own temporary data folder, so no account, friend or token passes from one test to the next.
// Within a test the order counts: an account is created first, its token is taken from the answer,
// and later calls pass that token to act as that account.
class TestServerAccounts : public QObject {
    Q_OBJECT
private slots:
    void pbkdf2_matches_known_vectors();
    void password_hashes_are_salted_and_verified();
    void guest_register_login_and_me();
    // QTest ties this table to refused_account_requests by the _data suffix. If only one of the
    // two is renamed, the test loses its rows and QFETCH finds no data.
    void refused_account_requests_data();
    void refused_account_requests();
    void oversized_bodies_are_refused();
    void bind_upgrades_the_guest_once();
    void profile_upload_keeps_progress_on_the_server();
    void friends_add_list_remove();
    void accounts_friends_and_tokens_survive_restart();
    void database_holds_no_password_or_token_in_clear();
};

// Asking for 64 bytes makes PBKDF2 join two 32-byte SHA-256 blocks, so the block counter is tested
// as well as the first block.
void TestServerAccounts::pbkdf2_matches_known_vectors()
{
    // RFC 7914, section 11.
    QCOMPARE(PasswordHasher::pbkdf2_sha256("passwd", "salt", 1, 64).toHex(),
             QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                        "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // With a single iteration the repeated HMAC and XOR loop never runs. This second vector, with
    // 80000 iterations, covers it.
    QCOMPARE(PasswordHasher::pbkdf2_sha256("Password", "NaCl", 80000, 64).toHex(),
             QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                        "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

void TestServerAccounts::password_hashes_are_salted_and_verified()
{
    const QString a = PasswordHasher::hash_password(QStringLiteral("secret1"), 1000);
    const QString b = PasswordHasher::hash_password(QStringLiteral("secret1"), 1000);
    QVERIFY(a != b); // a new salt each time
    QVERIFY(!a.contains(QStringLiteral("secret1")));
    // verify_password gets only the candidate and the stored string, so the salt and the iteration
    // count must be read back out of that string.
    QVERIFY(PasswordHasher::verify_password(QStringLiteral("secret1"), a));
    QVERIFY(!PasswordHasher::verify_password(QStringLiteral("secret2"), a));
    // A stored value that cannot be parsed must count as a mismatch, not as a crash or a success.
    QVERIFY(!PasswordHasher::verify_password(QStringLiteral("secret1"), QStringLiteral("garbage")));
    // This one has the right scheme name and four fields but an iteration count of 0, so splitting
    // the string is not enough: the values in it must be checked too.
    QVERIFY(!PasswordHasher::verify_password(QStringLiteral("secret1"),
                                             QStringLiteral("pbkdf2_sha256$0$AAAA$AAAA")));
    const QString t1 = PasswordHasher::new_token();
    // A token is URL-safe base64 text that decodes to 32 bytes. Changing its length or its
    // alphabet breaks this line.
    QCOMPARE(QByteArray::fromBase64(t1.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    QVERIFY(t1 != PasswordHasher::new_token());
}

void TestServerAccounts::guest_register_login_and_me()
{
    ServerHarness h;
    QVERIFY(h.started);
    QCOMPARE(h.call("GET", "/api/health").status, 200);

    QJsonObject local;
    // A new guest may bring coins from a local profile: the 1500 sent here is expected back in the
    // answer. A later profile upload is treated differently, see
    // profile_upload_keeps_progress_on_the_server.
    local.insert("copperCoins", 1500);
    QJsonObject body{{"displayName", "阿明"}, {"localProfile", local}};
    HttpResult g = h.call("POST", "/api/auth/guest", body);
    QCOMPARE(g.status, 200);
    const QString token = g.body["token"].toString();
    QVERIFY(!token.isEmpty());
    QJsonObject user = g.body["user"].toObject();
    QCOMPARE(user["displayName"].toString(), QStringLiteral("阿明"));
    QCOMPARE(user["isGuest"].toBool(), true);
    QVERIFY(!user["shortId"].toString().isEmpty());
    QCOMPARE(g.body["profile"].toObject()["copperCoins"].toInt(), 1500);

    HttpResult me = h.call("GET", "/api/auth/me", {}, token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.body["user"].toObject()["id"], user["id"]);
    QVERIFY(me.body["activeRoomCode"].isNull());

    // No token is sent, so this makes a second account beside the guest and leaves the guest as it
    // was. bind is the call that turns a guest into a registered user.
    HttpResult reg = h.call("POST", "/api/auth/register",
                            {{"username", "Lin_Qing"}, {"password", "secret1"}, {"displayName", "林清"}});
    QCOMPARE(reg.status, 200);
    QCOMPARE(reg.body["user"].toObject()["isGuest"].toBool(), false);
    QCOMPARE(reg.body["user"].toObject()["username"].toString(), QStringLiteral("Lin_Qing"));

    // User names compare without case.
    HttpResult login = h.call("POST", "/api/auth/login", {{"username", "lin_qing"}, {"password", "secret1"}});
    QCOMPARE(login.status, 200);
    QCOMPARE(login.body["user"].toObject()["id"], reg.body["user"].toObject()["id"]);
    // Each login hands out a token of its own instead of repeating the one from registration.
    QVERIFY(login.body["token"].toString() != reg.body["token"].toString());

    HttpResult replays = h.call("GET", "/api/replays", {}, token);
    QCOMPARE(replays.status, 200);
    QVERIFY(replays.body["replays"].isArray());
}

// Each row is one request and the refusal it must get. Rows with with_token set are sent as the
// account taken_name, which the test registers before every row.
void TestServerAccounts::refused_account_requests_data()
{
    // The method and body cells need an explicit QByteArray: QTest stores a bare string literal as
    // a QString, and a cell whose type differs from its column's is an error.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("with_token");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("wrong password") << QByteArray("POST") << "/api/auth/login"
                                    << QByteArray(R"({"username":"taken_name","password":"wrong12"})") << false
                                    << 401 << "BAD_CREDENTIALS";
    // Same status and code as for a wrong password, so the answer does not tell whether a user
    // name exists.
    QTest::newRow("unknown user") << QByteArray("POST") << "/api/auth/login"
                                  << QByteArray(R"({"username":"nobody_here","password":"secret1"})") << false
                                  << 401 << "BAD_CREDENTIALS";
    QTest::newRow("short name") << QByteArray("POST") << "/api/auth/register"
                                << QByteArray(R"({"username":"ab","password":"secret1"})") << false << 400
                                << "BAD_USERNAME";
    // The quote, spaces and signs must be turned down by the name rule with a 400, not surface as
    // a server error.
    QTest::newRow("name with quote") << QByteArray("POST") << "/api/auth/register"
                                     << QByteArray(R"({"username":"a' OR 1=1--","password":"secret1"})") << false
                                     << 400 << "BAD_USERNAME";
    QTest::newRow("short password") << QByteArray("POST") << "/api/auth/register"
                                    << QByteArray(R"({"username":"new_name","password":"12345"})") << false
                                    << 400 << "BAD_PASSWORD";
    // The capitals are deliberate: the account is registered as taken_name, so this row passes
    // only if names are compared without case.
    QTest::newRow("name taken") << QByteArray("POST") << "/api/auth/register"
                                << QByteArray(R"({"username":"TAKEN_NAME","password":"secret1"})") << false
                                << 409 << "USERNAME_TAKEN";
    QTest::newRow("not json") << QByteArray("POST") << "/api/auth/guest" << QByteArray("<html>") << false << 400
                              << "BAD_REQUEST";
    QTest::newRow("array body") << QByteArray("POST") << "/api/auth/login" << QByteArray("[1,2]") << false << 400
                                << "BAD_REQUEST";
    QTest::newRow("me without token") << QByteArray("GET") << "/api/auth/me" << QByteArray() << false << 401
                                      << "UNAUTHORIZED";
    QTest::newRow("friends without token") << QByteArray("GET") << "/api/friends" << QByteArray() << false << 401
                                           << "UNAUTHORIZED";
    QTest::newRow("rooms without token") << QByteArray("POST") << "/api/rooms" << QByteArray("{}") << false << 401
                                         << "UNAUTHORIZED";
    // Sent with a token, so that the 404 comes from the path and cannot be confused with a 401.
    QTest::newRow("unknown path") << QByteArray("GET") << "/api/nothing" << QByteArray() << true << 404
                                  << "NOT_FOUND";
    // The path exists for GET, so the answer is 405 and not the 404 of an unknown path.
    QTest::newRow("wrong method") << QByteArray("DELETE") << "/api/auth/me" << QByteArray() << true << 405
                                  << "METHOD_NOT_ALLOWED";
    QTest::newRow("missing room") << QByteArray("GET") << "/api/rooms/000000" << QByteArray() << true << 404
                                  << "ROOM_NOT_FOUND";
    QTest::newRow("bad game") << QByteArray("POST") << "/api/rooms" << QByteArray(R"({"gameType":"chess"})")
                              << true << 400 << "BAD_GAME_TYPE";
    // The game type is a valid one here, which leaves the seat count as the only thing to refuse.
    QTest::newRow("bad seats") << QByteArray("POST") << "/api/rooms"
                               << QByteArray(R"({"gameType":"fuzhou_mahjong","maxSeats":6})") << true << 400
                               << "BAD_SEATS";
    QTest::newRow("bad timer") << QByteArray("POST") << "/api/rooms"
                               << QByteArray(R"({"turnTimerPreset":"forever"})") << true << 400 << "BAD_SETTINGS";
    // The query is the caller's own user name, so this row depends on the name registered in
    // refused_account_requests.
    QTest::newRow("add self") << QByteArray("POST") << "/api/friends/add" << QByteArray(R"({"query":"taken_name"})")
                              << true << 400 << "SELF";
    QTest::newRow("add unknown") << QByteArray("POST") << "/api/friends/add" << QByteArray(R"({"query":"#000"})")
                                 << true << 404 << "USER_NOT_FOUND";
    QTest::newRow("remove stranger") << QByteArray("DELETE") << "/api/friends/u_0000" << QByteArray() << true
                                     << 404 << "NOT_FRIENDS";
    // The fresh account has neither a room nor a friend; the missing room is what must be
    // reported.
    QTest::newRow("invite outside a room")
        << QByteArray("POST") << "/api/friends/invite" << QByteArray(R"({"friendUserId":"u_1","roomCode":""})")
        << true << 400 << "NO_ROOM";
}

void TestServerAccounts::refused_account_requests()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, with_token);
    QFETCH(int, status);
    QFETCH(QString, code);

    ServerHarness h;
    // Runs again for every row on a new server. It supplies the name that the login, name-taken
    // and add-self rows rely on, and the token for rows that need one.
    HttpResult reg = h.call("POST", "/api/auth/register", {{"username", "taken_name"}, {"password", "secret1"}});
    QCOMPARE(reg.status, 200);
    const QString token = with_token ? reg.body["token"].toString() : QString();
    // The row's body goes in as raw bytes with the JSON argument left empty, because some rows are
    // not valid JSON or not an object.
    HttpResult r = h.call(method, path, {}, token, body);
    QCOMPARE(r.status, status);
    QCOMPARE(r.body["code"].toString(), code);
    QVERIFY(!r.body["message"].toString().isEmpty());
    // The account is untouched by every refusal.
    QCOMPARE(h.call("POST", "/api/auth/login", {{"username", "taken_name"}, {"password", "secret1"}}).status, 200);
}

void TestServerAccounts::bind_upgrades_the_guest_once()
{
    ServerHarness h;
    const QJsonObject g = h.guest("游客甲");
    const QString token = g["token"].toString();
    const QJsonObject guest_user = g["user"].toObject();

    HttpResult bind = h.call("POST", "/api/auth/bind",
                             {{"username", "jia_01"}, {"password", "secret1"}, {"displayName", "甲"}}, token);
    QCOMPARE(bind.status, 200);
    const QJsonObject user = bind.body["user"].toObject();
    // Binding keeps the id and the short id, so whatever refers to the guest still points to the
    // same account.
    QCOMPARE(user["id"], guest_user["id"]);
    QCOMPARE(user["shortId"], guest_user["shortId"]);
    QCOMPARE(user["isGuest"].toBool(), false);
    QCOMPARE(user["username"].toString(), QStringLiteral("jia_01"));
    QVERIFY(!bind.body["token"].toString().isEmpty());

    // Both the old and the new token now stand for the bound account.
    QCOMPARE(h.call("GET", "/api/auth/me", {}, token).body["user"].toObject()["isGuest"].toBool(), false);
    // A free name is used, so the 409 can only come from the account being bound already, not from
    // a name clash.
    HttpResult again = h.call("POST", "/api/auth/bind", {{"username", "jia_02"}, {"password", "secret1"}}, token);
    QCOMPARE(again.status, 409);
    QCOMPARE(again.body["code"].toString(), QStringLiteral("ALREADY_BOUND"));
    QCOMPARE(h.call("POST", "/api/auth/login", {{"username", "jia_01"}, {"password", "secret1"}}).status, 200);

    // A second guest cannot take the bound name.
    const QString other = h.guest("游客乙")["token"].toString();
    QCOMPARE(h.call("POST", "/api/auth/bind", {{"username", "JIA_01"}, {"password", "secret1"}}, other).status, 409);
    // A refused bind must change nothing: the second guest is still a guest.
    QCOMPARE(h.call("GET", "/api/auth/me", {}, other).body["user"].toObject()["isGuest"].toBool(), true);
}

void TestServerAccounts::profile_upload_keeps_progress_on_the_server()
{
    ServerHarness h;
    const QString token = h.guest("阿明")["token"].toString();
    QJsonObject cosmetics{{"tableclothId", "jasmine_celadon"}, {"tileBackId", "jade_emerald"}};
    QJsonObject prefs{{"cosmetics", cosmetics}, {"roster", QJsonObject{{"playerCharacterId", "shenwan"}}}};
    // The upload mixes a value the server owns, the coins, with preferences the client may set.
    QJsonObject profile{{"copperCoins", 999999}, {"preferences", prefs}};
    HttpResult put = h.call("PUT", "/api/profile", {{"profile", profile}, {"displayName", "新名字"}}, token);
    QCOMPARE(put.status, 200);
    HttpResult me = h.call("GET", "/api/auth/me", {}, token);
    const QJsonObject p = me.body["profile"].toObject();
    // The 999999 is ignored without an error. This guest sent no local profile, so it still has
    // the starting 1000.
    QCOMPARE(p["copperCoins"].toInt(), 1000);
    QCOMPARE(p["preferences"].toObject()["cosmetics"].toObject()["tileBackId"].toString(),
             QStringLiteral("jade_emerald"));
    QCOMPARE(p["preferences"].toObject()["roster"].toObject()["playerCharacterId"].toString(),
             QStringLiteral("shenwan"));
    QCOMPARE(me.body["user"].toObject()["displayName"].toString(), QStringLiteral("新名字"));
}

void TestServerAccounts::friends_add_list_remove()
{
    ServerHarness h;
    const QJsonObject a = h.guest("甲");
    const QJsonObject b = h.guest("乙");
    HttpResult reg = h.call("POST", "/api/auth/register", {{"username", "bing_3"}, {"password", "secret1"}});
    const QString ta = a["token"].toString();
    const QString b_short = b["user"].toObject()["shortId"].toString();

    // By short id with "#" and by user name.
    HttpResult add = h.call("POST", "/api/friends/add", {{"query", " #" + b_short + " "}}, ta);
    QCOMPARE(add.status, 200);
    QCOMPARE(add.body["friends"].toArray().size(), 1);
    QCOMPARE(add.body["friends"].toArray()[0].toObject()["shortId"].toString(), b_short);
    // The other guest has only made REST calls and never opened a room channel, so it shows as
    // offline.
    QCOMPARE(add.body["friends"].toArray()[0].toObject()["status"].toString(), QStringLiteral("offline"));
    QCOMPARE(h.call("POST", "/api/friends/add", {{"query", "BING_3"}}, ta).status, 200);
    // The short id without "#" must find the same user as before; otherwise the code would not be
    // ALREADY_FRIENDS.
    QCOMPARE(h.call("POST", "/api/friends/add", {{"query", b_short}}, ta).body["code"].toString(),
             QStringLiteral("ALREADY_FRIENDS"));

    // Friendship is mutual.
    const QJsonArray of_b = h.call("GET", "/api/friends", {}, b["token"].toString()).body["friends"].toArray();
    QCOMPARE(of_b.size(), 1);
    QCOMPARE(of_b[0].toObject()["userId"], a["user"].toObject()["id"]);

    const QString b_id = b["user"].toObject()["id"].toString();
    // The id becomes part of the path, so it is percent-encoded in case it holds characters with a
    // meaning in a URL.
    QCOMPARE(h.call("DELETE", "/api/friends/" + QString::fromLatin1(QUrl::toPercentEncoding(b_id)), {}, ta).status, 200);
    const QJsonArray left = h.call("GET", "/api/friends", {}, ta).body["friends"].toArray();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].toObject()["userId"], reg.body["user"].toObject()["id"]);
    // Removal works both ways, like adding: b's list is empty although only a asked for it.
    QCOMPARE(h.call("GET", "/api/friends", {}, b["token"].toString()).body["friends"].toArray().size(), 0);
}

void TestServerAccounts::accounts_friends_and_tokens_survive_restart()
{
    ServerHarness h;
    HttpResult reg = h.call("POST", "/api/auth/register", {{"username", "keeper"}, {"password", "secret1"}});
    const QString token = reg.body["token"].toString();
    const QJsonObject g = h.guest("游客");
    QCOMPARE(h.call("POST", "/api/friends/add", {{"query", g["user"].toObject()["shortId"].toString()}}, token)
                 .status,
             200);

    h.restart();
    // The restart asks for the old port again, so this also fails if that port could not be taken
    // back.
    QVERIFY(h.started);
    HttpResult me = h.call("GET", "/api/auth/me", {}, token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.body["user"].toObject()["id"], reg.body["user"].toObject()["id"]);
    QCOMPARE(h.call("GET", "/api/auth/me", {}, g["token"].toString()).status, 200);
    QCOMPARE(h.call("POST", "/api/auth/login", {{"username", "keeper"}, {"password", "secret1"}}).status, 200);
    // A wrong password must still fail, which shows that the stored hash is really compared after
    // the restart.
    QCOMPARE(h.call("POST", "/api/auth/login", {{"username", "keeper"}, {"password", "secret2"}}).status, 401);
    const QJsonArray friends = h.call("GET", "/api/friends", {}, token).body["friends"].toArray();
    QCOMPARE(friends.size(), 1);
    QCOMPARE(friends[0].toObject()["userId"], g["user"].toObject()["id"]);
}

void TestServerAccounts::database_holds_no_password_or_token_in_clear()
{
    ServerHarness h;
    const QByteArray password = "Very$ecretPassw0rd";
    HttpResult reg = h.call("POST", "/api/auth/register",
                            {{"username", "careful"}, {"password", QString::fromLatin1(password)}});
    const QByteArray token = reg.body["token"].toString().toLatin1();
    QVERIFY(!token.isEmpty());
    h.server.reset(); // closes the database, folding its journal in

    QByteArray all;
    // Reads every file below the data folder, not just the main database, so a copy left in a side
    // file would be found too.
    QDirIterator it(h.data.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        all += f.readAll();
    }
    // Proves that the scan reached the account data. Without it the two checks below would also
    // pass on an empty read.
    QVERIFY(all.contains("careful"));
    QVERIFY(!all.contains(password));
    QVERIFY(!all.contains(token));
}

void TestServerAccounts::oversized_bodies_are_refused()
{
    ServerHarness h;
    const QString token = h.guest("甲")["token"].toString();
    // A body over the limit is answered with 413 ...
    const QByteArray big = "{\"pad\":\"" + QByteArray(100 * 1024, 'x') + "\"}";
    HttpResult r = h.call("POST", "/api/rooms", {}, token, big);
    QCOMPARE(r.status, 413);
    QCOMPARE(r.body["code"].toString(), QStringLiteral("BODY_TOO_LARGE"));
    // ... and so is one far over it, as soon as its announced length is in,
    // so the server never holds it whole.
    const QByteArray huge = "{\"pad\":\"" + QByteArray(8 * 1024 * 1024, 'x') + "\"}";
    r = h.call("POST", "/api/rooms", {}, token, huge);
    QCOMPARE(r.status, 413);
    // An accepted request to this path would open a room, so a count of 0 shows that neither body
    // was acted on.
    QCOMPARE(h.server->rooms().room_count(), 0);
    // The server still answers, also on a connection that was kept open.
    QCOMPARE(h.call("GET", "/api/health").status, 200);
    QCOMPARE(h.call("GET", "/api/auth/me", {}, token).status, 200);
}

// Supplies main with the application object that the network classes and event loops need. The
// .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestServerAccounts)
#include "test_server_accounts.moc"
