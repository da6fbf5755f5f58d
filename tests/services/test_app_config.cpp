// The settings store: loading (clamps, rewrites, damaged and older files),
// saving (whole, ordered, atomic), the setters and their signals, the address
// helpers and the session token against a fake credential store.
#include "app_config.h"
#include "test_credential_fake_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Looks up one public field of an AppConfig by name, so the load table can list expected values as
// plain data. The names are those of the members, not always of the file: the file's "muted" is
// "audio_muted" here, and "copper_coins" is "local_copper_coins". A new setting that a row should
// check needs an entry in this map.
QVariant field(const AppConfig& c, const QString& name) {
    static const QMap<QString, std::function<QVariant(const AppConfig&)>> getters = {
        {"server_base_url", [](const AppConfig& a) { return QVariant(a.server_base_url); }},
        {"target_fps", [](const AppConfig& a) { return QVariant(a.target_fps); }},
        {"quality_preset", [](const AppConfig& a) { return QVariant(a.quality_preset); }},
        {"particle_density", [](const AppConfig& a) { return QVariant(a.particle_density); }},
        {"camera_shake_enabled", [](const AppConfig& a) { return QVariant(a.camera_shake_enabled); }},
        {"reduce_motion", [](const AppConfig& a) { return QVariant(a.reduce_motion); }},
        {"bgm_volume", [](const AppConfig& a) { return QVariant(a.bgm_volume); }},
        {"sfx_volume", [](const AppConfig& a) { return QVariant(a.sfx_volume); }},
        {"voice_volume", [](const AppConfig& a) { return QVariant(a.voice_volume); }},
        {"audio_muted", [](const AppConfig& a) { return QVariant(a.audio_muted); }},
        {"voice_tts_enabled", [](const AppConfig& a) { return QVariant(a.voice_tts_enabled); }},
        {"haptics_enabled", [](const AppConfig& a) { return QVariant(a.haptics_enabled); }},
        {"tap_discard_mode", [](const AppConfig& a) { return QVariant(a.tap_discard_mode); }},
        {"hand_animation_enabled", [](const AppConfig& a) { return QVariant(a.hand_animation_enabled); }},
        {"solo_timer_preset", [](const AppConfig& a) { return QVariant(a.solo_timer_preset); }},
        {"coach_default_enabled", [](const AppConfig& a) { return QVariant(a.coach_default_enabled); }},
        {"ceremony_speed", [](const AppConfig& a) { return QVariant(a.ceremony_speed); }},
        {"auto_skip_seen_yakuman", [](const AppConfig& a) { return QVariant(a.auto_skip_seen_yakuman); }},
        {"player_character_id", [](const AppConfig& a) { return QVariant(a.player_character_id); }},
        {"lobby_character_id", [](const AppConfig& a) { return QVariant(a.lobby_character_id); }},
        {"tablecloth_id", [](const AppConfig& a) { return QVariant(a.tablecloth_id); }},
        {"tile_back_id", [](const AppConfig& a) { return QVariant(a.tile_back_id); }},
        {"hand_ring_id", [](const AppConfig& a) { return QVariant(a.hand_ring_id); }},
        {"avatar_frame_id", [](const AppConfig& a) { return QVariant(a.avatar_frame_id); }},
        {"title_id", [](const AppConfig& a) { return QVariant(a.title_id); }},
        {"local_copper_coins", [](const AppConfig& a) { return QVariant(a.local_copper_coins); }},
        {"local_dan_label", [](const AppConfig& a) { return QVariant(a.local_dan_label); }},
        {"local_dan_pt", [](const AppConfig& a) { return QVariant(a.local_dan_pt); }},
        {"local_rounds_played", [](const AppConfig& a) { return QVariant(a.local_rounds_played); }},
        {"local_wins", [](const AppConfig& a) { return QVariant(a.local_wins); }},
        {"jwt_token", [](const AppConfig& a) { return QVariant(a.jwt_token); }},
    };
    const auto it = getters.constFind(name);
    // A misspelt name in a data row aborts the whole run here instead of comparing an empty value.
    if (it == getters.constEnd()) qFatal("no field %s", qPrintable(name));
    return it.value()(c);
}

// Compares by the type of the expected value, not of the field, so a row may write a plain 7 for a
// field held in a wider integer. Any type not handled above the last line is compared as text.
bool same_value(const QVariant& got, const QVariant& want) {
    // qFuzzyCompare works relative to the size of its operands and is unfit for comparing with
    // zero. Adding 1.0 to both sides makes a wanted 0.0, as for the clamped sfx_volume, compare as
    // 1.0 with 1.0.
    if (want.typeId() == QMetaType::Double)
        return qFuzzyCompare(got.toDouble() + 1.0, want.toDouble() + 1.0);
    // Both sides are widened to 64 bits because the coin row holds 123456789012, which does not
    // fit a 32-bit int.
    if (want.typeId() == QMetaType::Int || want.typeId() == QMetaType::LongLong)
        return got.toLongLong() == want.toLongLong();
    if (want.typeId() == QMetaType::Bool) return got.toBool() == want.toBool();
    return got.toString() == want.toString();
}

// A missing file and an empty one both come back as empty bytes, so a test that needs the file to
// be there has to check that separately.
QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Writes the bytes unchanged, without text mode, so that CRLF, a byte-order mark and control bytes
// reach the loader as the row gives them. The file is closed when the function returns, so an
// AppConfig made next reads the full content.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Captures every console line while alive.
struct LogCapture {
    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda can
    // capture nothing and must reach the list through this pointer. It also means that one capture
    // at a time may be alive: a second would take over both statics.
    static inline QStringList* lines = nullptr;
    static inline QtMessageHandler previous = nullptr;
    QStringList captured;
    LogCapture() {
        lines = &captured;
        previous = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& ctx,
                                             const QString& msg) {
            if (lines) lines->append(msg);
            // Passing the line on keeps the normal output, so messages still show in the test log
            // while they are being captured.
            if (previous) previous(t, ctx, msg);
        });
    }
    ~LogCapture() {
        // The old handler goes back first. After that no new message enters the lambda, and the
        // pointer to the dying list can be cleared.
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
    // Counts lines that contain the text, not occurrences: a line with the text twice counts once.
    int count_containing(const QString& s) const {
        int n = 0;
        for (const QString& l : captured) n += l.contains(s) ? 1 : 0;
        return n;
    }
};

// Part of the console line expected when the credential store is unavailable. It has to match the
// wording AppConfig logs, or the count in the unavailable-store test drops to zero.
const QString kNotice = QStringLiteral("No credential service answered");

}  // namespace

// Runs AppConfig against a fresh temporary directory and a fake credential store. A client restart
// is played by calling make() again: the new object sees only what the earlier one left in the
// directory and in _keys. Several such objects may be alive at once within a test.
class TestAppConfig : public QObject {
    Q_OBJECT

    QTemporaryDir* _dir = nullptr;
    // The contents and switches of the fake store, kept outside the store object because each
    // AppConfig owns its own FakeCredentialStore. All of them point here, so a token saved by one
    // instance is found by the next.
    FakeCredentialStore::Shared _keys;

    QString path() const { return _dir->filePath(QStringLiteral("velmora_config.cfg")); }
    // Stands for one start of the client. Everything a test wants found at start, in the file or
    // in _keys, must be set before this call.
    std::unique_ptr<AppConfig> make() {
        return std::make_unique<AppConfig>(_dir->path(),
                                           std::make_unique<FakeCredentialStore>(&_keys));
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows share
    // neither files nor tokens. Assigning a new Shared resets the entries and the switches such as
    // deferred and available together.
    void init() {
        _dir = new QTemporaryDir;
        QVERIFY(_dir->isValid());
        _keys = FakeCredentialStore::Shared{};
    }
    // Runs after failed tests too. Deleting the QTemporaryDir also removes the directory with its
    // files.
    void cleanup() {
        delete _dir;
        _dir = nullptr;
    }

    // A first start must leave the disk alone: the defaults live in memory until something is
    // saved.
    void no_file_gives_defaults_and_writes_nothing() {
        auto cfg = make();
        QCOMPARE(cfg->server_base_url, AppConfig::DEFAULT_SERVER_BASE);
        QCOMPARE(cfg->target_fps, 120);
        QCOMPARE(cfg->solo_timer_preset, QStringLiteral("unlimited"));
        QCOMPARE(cfg->title_id, QStringLiteral("velmora_guest"));
        QCOMPARE(cfg->local_dan_label, QStringLiteral("初心一星"));
        QCOMPARE(cfg->hotupdate_last_status, QStringLiteral("未检测"));
        QVERIFY(cfg->jwt_token.isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    // Each row gives the file's bytes, the fields to check and whether loading must change the
    // file. In these rows only a replaced server address causes a rewrite; clamped, unreadable or
    // unknown entries are put right in memory and the file stays byte for byte as it was.
    void load_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QVariantMap>("want");
        QTest::addColumn<bool>("rewritten");

        QTest::newRow("address trimmed, not rewritten")
            << QByteArray("[network]\nserver_base_url=\"  http://10.0.0.2:9000/base/  \"\n")
            << QVariantMap{{"server_base_url", "http://10.0.0.2:9000/base"}} << false;
        // The trailing slash is there on purpose: the old address must be recognised after
        // trimming, not only when it matches exactly.
        QTest::newRow("legacy address becomes default, rewritten")
            << ("[network]\nserver_base_url=\"" + AppConfig::LEGACY_SERVER_BASE.toUtf8() + "/\"\n")
            << QVariantMap{{"server_base_url", AppConfig::DEFAULT_SERVER_BASE}} << true;
        // The address holds nothing but spaces, which counts as empty after trimming. The 60 is
        // checked as well because the rewrite must carry over the other settings.
        QTest::newRow("empty address becomes default, rewritten")
            << QByteArray("[network]\nserver_base_url=\"  \"\n[graphics]\ntarget_fps=60\n")
            << QVariantMap{{"server_base_url", AppConfig::DEFAULT_SERVER_BASE}, {"target_fps", 60}}
            << true;
        // On loading, 90 becomes 120, while set_target_fps(90) gives 60 in the setter test; the
        // two paths round differently. The volumes are held to 0 to 1, so 1.5 becomes 1.0 and -3
        // becomes 0.0, and a density of 0.1 is raised to 0.25.
        QTest::newRow("clamps")
            << QByteArray("[graphics]\ntarget_fps=90\nparticle_density=0.1\n"
                          "[audio]\nbgm_volume=1.5\nsfx_volume=-3\nvoice_volume=0.5\n")
            << QVariantMap{{"target_fps", 120}, {"particle_density", 0.25}, {"bgm_volume", 1.0},
                           {"sfx_volume", 0.0}, {"voice_volume", 0.5}}
            << false;
        // Covers escaped quotes and backslashes, non-ASCII text and a number beyond 32 bits. The
        // unknown tablecloth id is kept as it is: loading does not check ids against a list.
        QTest::newRow("every type")
            << QByteArray("[graphics]\nquality_preset=\"ultra\"\nreduce_motion=true\n"
                          "camera_shake_enabled=false\n[audio]\nmuted=true\n"
                          "[cosmetics]\ntitle_id=\"a \\\"quoted\\\" \\\\ id\"\n"
                          "tablecloth_id=\"no_such_cloth\"\n"
                          "[profile]\ncopper_coins=123456789012\ndan_label=\"雀圣三星\"\nwins=7\n")
            << QVariantMap{{"quality_preset", "ultra"},
                           {"reduce_motion", true},
                           {"camera_shake_enabled", false},
                           {"audio_muted", true},
                           {"title_id", "a \"quoted\" \\ id"},
                           {"tablecloth_id", "no_such_cloth"},
                           {"local_copper_coins", qint64(123456789012)},
                           {"local_dan_label", "雀圣三星"},
                           {"local_wins", 7}}
            << false;
        // The length is given because the data starts with a zero byte; without it the literal
        // would end there and the row would test an empty file.
        QTest::newRow("garbage file")
            << QByteArray("\x00\x01\xff\xfe garbage \x7f\n\x02=\x03", 18)
            << QVariantMap{{"target_fps", 120}, {"bgm_volume", 0.45}} << false;
        // A bad line costs only its own value. Unparsable or unclosed values fall back to the
        // defaults, so "loud" gives 0.85 and the unclosed "0.3 gives 0.9, while bgm_volume between
        // them is still read as 0.2. wins=9 follows a broken header outside [profile], so
        // local_wins stays 0. dan_pt=12.9 is cut to 12, not replaced by its default of 240.
        QTest::newRow("partly garbage")
            << QByteArray("[audio]\nsfx_volume=loud\nbgm_volume=0.2\n\x01\x02\x03\n"
                          "voice_volume=\"0.3\nmuted=maybe\n[broken\nwins=9\n"
                          "[profile]\ndan_pt=12.9\nrounds_played=\n")
            << QVariantMap{{"sfx_volume", 0.85}, {"bgm_volume", 0.2}, {"voice_volume", 0.9},
                           {"audio_muted", false}, {"local_wins", 0}, {"local_dan_pt", 12},
                           {"local_rounds_played", 0}}
            << false;
        // The mark stands right before the first section header and every value ends in a carriage
        // return, so the loader has to drop both to find [graphics] and to read "true".
        QTest::newRow("byte-order mark and CRLF")
            << QByteArray("\xEF\xBB\xBF[graphics]\r\ntarget_fps=60\r\n[audio]\r\nmuted=true\r\n")
            << QVariantMap{{"target_fps", 60}, {"audio_muted", true}} << false;
        QTest::newRow("older version: unknown keys kept out, not rewritten")
            << QByteArray("[graphics]\nmsaa=4\ntarget_fps=60\n[legacy]\nfoo=\"bar\"\n")
            << QVariantMap{{"target_fps", 60}} << false;
    }
    // Checks just the fields the row names, then compares the file with its bytes from before the
    // start.
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(QVariantMap, want);
        QFETCH(bool, rewritten);
        write_all(path(), file);
        auto cfg = make();
        for (auto it = want.cbegin(); it != want.cend(); ++it) {
            const QVariant got = field(*cfg, it.key());
            QVERIFY2(same_value(got, it.value()),
                     qPrintable(it.key() + ": " + got.toString() + " != " + it.value().toString()));
        }
        const QByteArray after = read_all(path());
        // Compares in both directions: an unexpected rewrite fails the row just as a missing one
        // does.
        QCOMPARE(after != file, rewritten);
        if (rewritten) {
            // The rewrite holds the corrected values, and a second start reads them.
            auto again = make();
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                QVERIFY(same_value(field(*again, it.key()), it.value()));
        }
    }

    // Saving writes the complete known set instead of patching the old file, so sections and keys
    // AppConfig does not know disappear. The changed fields are assigned directly, which saves
    // nothing by itself; save_config() does the writing.
    void save_writes_every_key_in_order_and_round_trips() {
        write_all(path(), "[zzz]\nold=1\n[graphics]\nmsaa=8\n");
        auto cfg = make();
        cfg->bgm_volume = 0.3;
        cfg->voice_tts_enabled = false;
        // Quotes, an equals sign and a line break are the characters that could split or cut short
        // a key=value line, so this value comes back intact only if writer and reader agree on the
        // escaping.
        cfg->local_dan_label = QStringLiteral("名=\"x\"\n下一行");
        cfg->hand_ring_id = QStringLiteral("jade_ring");
        cfg->save_config();

        const QString text = QString::fromUtf8(read_all(path()));
        QVERIFY(!text.contains("zzz"));
        QVERIFY(!text.contains("msaa"));
        QStringList sections;
        int keys = 0;
        for (const QString& line : text.split('\n')) {
            if (line.startsWith('[')) sections << line;
            else if (line.contains('=')) ++keys;
        }
        // QStringList comparison depends on order, so this fixes the order of the sections too.
        // There is no [auth] section.
        QCOMPARE(sections, (QStringList{"[network]", "[graphics]", "[audio]", "[input]",
                                        "[gameplay]", "[ceremony]", "[cosmetics]", "[profile]"}));
        // One less than the entries in field(): the token is the one that is not written to the
        // file. Adding a saved setting means raising this number.
        QCOMPARE(keys, 30);
        QVERIFY(text.contains("bgm_volume=0.3\n"));
        // A whole number is still written with a decimal point, as 1.0.
        QVERIFY(text.contains("particle_density=1.0\n"));
        QVERIFY(text.contains("voice_tts_enabled=false\n"));
        QVERIFY(text.contains("target_fps=120\n"));

        auto again = make();
        QCOMPARE(again->bgm_volume, 0.3);
        QCOMPARE(again->voice_tts_enabled, false);
        QCOMPARE(again->local_dan_label, cfg->local_dan_label);
        QCOMPARE(again->hand_ring_id, QStringLiteral("jade_ring"));
        // No temporary file is left beside the settings file.
        QCOMPARE(QDir(_dir->path()).entryList(QDir::Files), QStringList{"velmora_config.cfg"});
    }

    // A save that fails part way must leave the previous file whole and no temporary file behind.
    // The process's file size limit is used to make the write fail.
    void failed_write_leaves_the_old_file() {
        auto cfg = make();
        cfg->bgm_volume = 0.2;
        cfg->save_config();
        const QByteArray before = read_all(path());
        QVERIFY(!before.isEmpty());

        // A full disk: no file may grow past a few bytes while the limit holds.
        struct rlimit old_limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored the write returns an error instead, which is the case save_config() has to
        // handle.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = old_limit;
        // Only the soft limit is lowered. A process without special rights may raise it again up
        // to the hard limit, but could not undo a lowered hard limit.
        tiny.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        cfg->bgm_volume = 0.9;
        cfg->save_config();
        // Limit and handler are restored before the next QCOMPARE, because a failing one returns
        // from the function at once and would leave the limit in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);

        QCOMPARE(read_all(path()), before);
        QCOMPARE(QDir(_dir->path()).entryList(QDir::Files), QStringList{"velmora_config.cfg"});
        // The next good save writes everything again.
        cfg->save_config();
        // The failed save did not undo the value in memory, so repeating save_config() is enough
        // to bring 0.9 to the disk. A fresh instance reads it back.
        QCOMPARE(make()->bgm_volume, 0.9);
    }

    // A listener may read the file as soon as it is told of a change, so each setter must have
    // finished saving by then.
    void setters_save_before_they_signal() {
        auto cfg = make();
        QStringList seen;  // key and what the file held at that moment
        // Sender and receiver share a thread, so the lambda runs inside the emit and records the
        // file exactly as it stands at that moment.
        connect(cfg.get(), &AppConfig::config_changed, this, [&](const QString& key) {
            seen << key + "|" + QString::fromUtf8(read_all(path()));
        });
        QSignalSpy cosmetics(cfg.get(), &AppConfig::cosmetics_changed);

        // The setter settles on 60 or 120: 90 goes down to 60 and 144 down to 120.
        cfg->set_target_fps(90);
        QCOMPARE(cfg->target_fps, 60);
        cfg->set_target_fps(144);
        QCOMPARE(cfg->target_fps, 120);
        cfg->set_server_base_url("  https://example.org/mj/  ");
        QCOMPARE(cfg->server_base_url, QStringLiteral("https://example.org/mj"));
        cfg->set_server_base_url(AppConfig::LEGACY_SERVER_BASE);
        QCOMPARE(cfg->server_base_url, AppConfig::LEGACY_SERVER_BASE);  // only loading rewrites it
        // Once spaces and slash are trimmed nothing is left, and an empty address means the
        // default.
        cfg->set_server_base_url(" / ");
        QCOMPARE(cfg->server_base_url, AppConfig::DEFAULT_SERVER_BASE);
        cfg->set_reduce_motion(true);
        QVERIFY(cfg->reduce_motion);

        // Six setter calls above, one signal each, in call order: two for the frame rate, three
        // for the address and one for reduce_motion.
        QCOMPARE(seen.size(), 6);
        QVERIFY(seen[5].startsWith("reduce_motion|") && seen[5].contains("reduce_motion=true\n"));
        QVERIFY(seen[0].startsWith("target_fps|") && seen[0].contains("target_fps=60\n"));
        QVERIFY(seen[1].contains("target_fps=120\n"));
        QVERIFY(seen[2].startsWith("server_base_url|") &&
                seen[2].contains("server_base_url=\"https://example.org/mj\"\n"));
        QCOMPARE(cosmetics.count(), 0);

        seen.clear();
        // Cosmetics announce themselves through cosmetics_changed alone; seen stays empty to the
        // end of the test, which shows that config_changed is not sent as well.
        cfg->set_cosmetic("tile_back_id", "jade_emerald");
        QCOMPARE(cfg->tile_back_id, QStringLiteral("jade_emerald"));
        QCOMPARE(cosmetics.count(), 1);
        QVERIFY(read_all(path()).contains("tile_back_id=\"jade_emerald\""));
        // A key outside the seven changes nothing but still saves and signals.
        QFile::remove(path());
        // The file was removed just before, so its existence afterwards proves that this call
        // saved.
        cfg->set_cosmetic("quality_preset", "ultra");
        QCOMPARE(cfg->quality_preset, QStringLiteral("high"));
        QCOMPARE(cosmetics.count(), 2);
        QVERIFY(QFile::exists(path()));
        QVERIFY(seen.isEmpty());
    }

    void api_url_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("want");
        QTest::newRow("leading slash") << "http://h:1" << "/api/health" << "http://h:1/api/health";
        QTest::newRow("no leading slash") << "http://h:1" << "api/health" << "http://h:1/api/health";
        QTest::newRow("base with slash") << "https://h/x/" << "api/me" << "https://h/x/api/me";
        QTest::newRow("base path") << "https://h/x" << "/api/me" << "https://h/x/api/me";
    }
    // Base and path are joined with exactly one slash, whichever side brings it, and a path within
    // the base is kept.
    void api_url() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, want);
        auto cfg = make();
        cfg->server_base_url = base;  // assigned directly, as screens may
        QCOMPARE(cfg->get_api_url(path), want);
    }

    void ws_url_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("want");
        QTest::newRow("https with path and slash")
            << "https://game.example.org/mj/" << "a b" << "wss://game.example.org/mj/ws?token=a%20b";
        QTest::newRow("http without path") << "http://127.0.0.1:8787" << "t0k" << "ws://127.0.0.1:8787/ws?token=t0k";
        QTest::newRow("other scheme kept") << "ws://h:1" << "x" << "ws://h:1/ws?token=x";
        // The token is percent-encoded as UTF-8, so é becomes the two bytes %C3%A9, while ~ . _ -
        // stay as they are. The plus sign has to be encoded because many servers read a bare + in
        // a query as a space.
        QTest::newRow("reserved and unicode bytes")
            << "http://h" << "a+b/c=d&e?~._-é" << "ws://h/ws?token=a%2Bb%2Fc%3Dd%26e%3F~._-%C3%A9";
        QTest::newRow("empty token") << "http://h" << "" << "ws://h/ws?token=";
    }
    // https turns into wss and http into ws, other schemes pass unchanged, and /ws is added after
    // the base path. An empty token still leaves the token parameter in place.
    void ws_url() {
        QFETCH(QString, base);
        QFETCH(QString, token);
        QFETCH(QString, want);
        auto cfg = make();
        cfg->server_base_url = base;
        QCOMPARE(cfg->get_ws_url(token), want);
    }

    void normalize_short_id_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("want");
        QTest::newRow("spaces and two hashes") << "  ##12345" << "12345";
        // Outer spaces are trimmed first and leading hashes removed after that, with no second
        // trim, so the space behind the hash survives.
        QTest::newRow("hash then space") << "# 12345" << " 12345";
        QTest::newRow("plain") << "777" << "777";
        QTest::newRow("inner hash kept") << "#12#3 " << "12#3";
        QTest::newRow("empty") << "" << "";
    }
    void normalize_short_id() {
        QFETCH(QString, raw);
        QFETCH(QString, want);
        QCOMPARE(AppConfig::normalize_short_id(raw), want);
    }

    // The rows fix an order of precedence. Mounted packs win even when an error is given, with the
    // offline flag choosing between cache and online; without packs the offline flag comes next,
    // then the error, and last the up-to-date text.
    void hotupdate_status_data() {
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("want");
        QTest::newRow("cache mounted") << QStringList{"a"} << true << "x" << "本地缓存已挂载";
        QTest::newRow("online mounted") << QStringList{"a"} << false << "x" << "在线热更已就绪";
        QTest::newRow("offline none") << QStringList{} << true << "x" << "离线兜底（未连上热更服）";
        QTest::newRow("error none") << QStringList{} << false << "x" << "热更异常（已安全回退）";
        QTest::newRow("up to date") << QStringList{} << false << "" << "当前已是最新版本";
    }
    void hotupdate_status() {
        QFETCH(QStringList, mounted);
        QFETCH(bool, offline);
        QFETCH(QString, err);
        QFETCH(QString, want);
        auto cfg = make();
        cfg->record_hotupdate_result("http://s", mounted, {"t1"}, offline, err);
        QCOMPARE(cfg->hotupdate_last_status, want);
        QCOMPARE(cfg->hotupdate_last_url, QStringLiteral("http://s"));
        QCOMPARE(cfg->hotupdate_mounted_packs, mounted);
        QCOMPARE(cfg->hotupdate_dlc_themes, QStringList{"t1"});
        QCOMPARE(cfg->hotupdate_last_error, err);
        QCOMPARE(cfg->hotupdate_offline_fallback, offline);
    }

    // Checks the profile as JSON. The hand ring is a local setting that must not appear anywhere
    // in it, hence the search through the whole text rather than through one key.
    void local_profile_payload() {
        auto cfg = make();
        cfg->local_copper_coins = 42;
        cfg->hand_ring_id = "jade_ring";
        const QJsonObject j = cfg->build_local_profile_payload().to_json();
        QCOMPARE(j.value("copperCoins").toInt(), 42);
        QCOMPARE(j.value("danLabel").toString(), QStringLiteral("初心一星"));
        QCOMPARE(j.value("danPt").toInt(), 240);
        const QJsonObject prefs = j.value("preferences").toObject();
        QCOMPARE(prefs.value("roster").toObject().value("lobbyCharacterId").toString(), QStringLiteral("shenwan"));
        QCOMPARE(prefs.value("cosmetics").toObject().value("titleId").toString(), QStringLiteral("velmora_guest"));
        QVERIFY(!QJsonDocument(j).toJson().contains("jade_ring"));
    }

    void safe_margins() {
        auto cfg = make();
        QCOMPARE(cfg->get_safe_margins(QSizeF(1280, 720)), QMarginsF());
        // Phone: 1080x2400 screen, a notch of 96 px on top, 48 px at the bottom,
        // shown on a 540x1200 canvas.
        const QMarginsF m = AppConfig::compute_safe_margins(
            QSizeF(540, 1200), QSizeF(1080, 2400), QRectF(0, 96, 1080, 2256), true);
        // The canvas is half the screen's size, 540 / 1080 = 0.5. The top inset of 96 becomes 48;
        // the bottom one is 2400 - (96 + 2256) = 48 and becomes 24.
        QCOMPARE(m, QMarginsF(0, 48, 0, 24));
        QCOMPARE(AppConfig::compute_safe_margins(QSizeF(540, 1200), QSizeF(1080, 2400),
                                                 QRectF(0, 96, 1080, 2256), false),
                 QMarginsF());
        // A screen without width gives no scale to divide by, so the answer is no margins.
        QCOMPARE(AppConfig::compute_safe_margins(QSizeF(540, 1200), QSizeF(0, 2400),
                                                 QRectF(0, 96, 1080, 2256), true),
                 QMarginsF());
        QCOMPARE(AppConfig::compute_safe_margins(QSizeF(540, 1200), QSizeF(1080, 2400),
                                                 QRectF(0, 0, 0, 10), true),
                 QMarginsF());
    }

    // The cache clearer is registered before an AppConfig exists and runs when the object is
    // destroyed, not when a graphics setting changes: cleared is still 0 after set_target_fps()
    // and 1 after the inner block.
    void graphics_and_leaving() {
        write_all(path(), "[graphics]\ntarget_fps=60\n");
        int cleared = 0;
        AppConfig::register_cache_clearer("test_builder", [&cleared] { ++cleared; });
        {
            auto cfg = make();
            QCOMPARE(AppConfig::instance(), cfg.get());
            QCOMPARE(cfg->frame_rate_cap(), 60);
            QCOMPARE(cfg->vsync_mode(), AppConfig::VsyncMode::Disabled);  // no display here
            cfg->set_target_fps(120);
            QCOMPARE(cfg->frame_rate_cap(), 120);
            QCOMPARE(cleared, 0);
        }
        QCOMPARE(cleared, 1);
        QVERIFY(AppConfig::instance() == nullptr);
        // The first lambda refers to the local variable cleared, so the name is registered again
        // with an empty function before that variable goes away.
        AppConfig::register_cache_clearer("test_builder", {});
    }

    // ------------------------------------------------------------ token

    void token_lives_in_the_store_not_the_file() {
        // Placed in the store before make(), with no settings file at all, to show that the token
        // is read from the store alone.
        _keys.entries.insert(AppConfig::TOKEN_CREDENTIAL_KEY, "stored-token");
        LogCapture log;
        auto cfg = make();
        QCOMPARE(cfg->jwt_token, QStringLiteral("stored-token"));  // read without a file
        QSignalSpy changed(cfg.get(), &AppConfig::config_changed);

        cfg->set_jwt_token("  fresh-secret-123  ");
        QCOMPARE(cfg->jwt_token, QStringLiteral("fresh-secret-123"));
        QCOMPARE(_keys.entries.value(AppConfig::TOKEN_CREDENTIAL_KEY), QStringLiteral("fresh-secret-123"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("jwt_token"));
        QVERIFY(QFile::exists(path()));
        QVERIFY(!read_all(path()).contains("fresh-secret"));
        QVERIFY(!read_all(path()).contains("auth"));

        // Setting an empty token is the way to sign out: the entry is removed from the store
        // rather than kept as an empty string, and the next start finds none.
        cfg->set_jwt_token("");
        QVERIFY(!_keys.entries.contains(AppConfig::TOKEN_CREDENTIAL_KEY));
        QVERIFY(make()->jwt_token.isEmpty());
        QCOMPARE(log.count_containing("secret"), 0);
        QCOMPARE(log.count_containing("stored-token"), 0);
    }

    // The stored token belongs to the address it was issued for: when the
    // settings file names another server by the next start (edited while
    // the client was closed), the token is not taken up, nor kept.
    void stored_token_tied_to_its_server() {
        {
            auto cfg = make();
            cfg->set_server_base_url("http://10.0.0.7:9000/");
            cfg->set_jwt_token("tok-of-a");
        }
        QCOMPARE(make()->jwt_token, QStringLiteral("tok-of-a"));  // same server: kept

        QByteArray text = read_all(path());
        text.replace("http://10.0.0.7:9000", "http://10.0.0.8:9000");
        write_all(path(), text);
        LogCapture log;
        auto cfg = make();
        QVERIFY(cfg->jwt_token.isEmpty());
        // The removal may come after the constructor has returned, so this runs the event loop
        // until the entry is gone.
        QTRY_VERIFY(!_keys.entries.contains(AppConfig::TOKEN_CREDENTIAL_KEY));
        QCOMPARE(log.count_containing("tok-of-a"), 0);
        // A token without a recorded server (an older store) stays with the
        // address the file names.
        _keys.entries.clear();
        // The store was emptied completely and only the token put back, so no server is recorded
        // with it.
        _keys.entries.insert(AppConfig::TOKEN_CREDENTIAL_KEY, "older-token");
        QCOMPARE(make()->jwt_token, QStringLiteral("older-token"));
    }

    void migrates_an_older_files_token_data() {
        QTest::addColumn<bool>("deferred");
        QTest::newRow("store answers at once") << false;
        QTest::newRow("store answers later") << true;
    }
    // Moves a token from the file's [auth] section into the store. The file's token wins over the
    // one already stored, and it may leave the file only after the store has taken it, or a crash
    // in between would lose it.
    void migrates_an_older_files_token() {
        QFETCH(bool, deferred);
        _keys.deferred = deferred;
        _keys.entries.insert(AppConfig::TOKEN_CREDENTIAL_KEY, "older-in-store");
        // The old server address is there because it forces a rewrite of its own. With a store
        // that answers later, that rewrite must not drop the token from the file too early.
        write_all(path(), "[network]\nserver_base_url=\"" + AppConfig::LEGACY_SERVER_BASE.toUtf8() +
                              "\"\n[audio]\nbgm_volume=0.3\n[auth]\njwt_token=\" legacy-secret \"\n");
        LogCapture log;
        auto cfg = make();
        QCOMPARE(cfg->jwt_token, QStringLiteral("legacy-secret"));
        // Until the store has answered the file keeps the token.
        if (deferred) QVERIFY(read_all(path()).contains("legacy-secret"));
        // Waits for the section to vanish, which also covers the row where the store answers
        // through the event loop. The checks below then see the final file.
        QTRY_VERIFY(!read_all(path()).contains("[auth]"));
        QCOMPARE(_keys.entries.value(AppConfig::TOKEN_CREDENTIAL_KEY), QStringLiteral("legacy-secret"));
        const QByteArray after = read_all(path());
        QVERIFY(!after.contains("legacy-secret"));
        QVERIFY(after.contains("bgm_volume=0.3\n"));
        QVERIFY(after.contains(AppConfig::DEFAULT_SERVER_BASE.toUtf8()));
        QCOMPARE(log.count_containing("legacy-secret"), 0);

        auto again = make();
        QCOMPARE(again->jwt_token, QStringLiteral("legacy-secret"));
    }

    void unavailable_store_keeps_the_file_and_says_so_once() {
        _keys.available = false;
        const QByteArray old = "[audio]\nbgm_volume=0.3\n[auth]\njwt_token=\"legacy-secret\"\n";
        write_all(path(), old);
        LogCapture log;
        auto cfg = make();
        QCOMPARE(cfg->jwt_token, QStringLiteral("legacy-secret"));
        QCOMPARE(read_all(path()), old);  // nothing lost, nothing rewritten

        // A later save keeps the older file's token, and only that one.
        cfg->sfx_volume = 0.5;
        // The store holds no copy, so dropping [auth] in this save would lose the only lasting
        // one.
        cfg->save_config();
        auto again = make();
        QCOMPARE(again->jwt_token, QStringLiteral("legacy-secret"));
        QCOMPARE(again->sfx_volume, 0.5);

        // A new token is kept in memory only: never written in the clear.
        cfg->set_jwt_token("brand-new-secret");
        QCOMPARE(cfg->jwt_token, QStringLiteral("brand-new-secret"));
        QVERIFY(!read_all(path()).contains("brand-new-secret"));
        QVERIFY(!read_all(path()).contains("legacy-secret"));
        QCOMPARE(log.count_containing(kNotice), 2);  // once per instance: cfg and again
        QCOMPARE(log.count_containing("secret"), 0);
    }
};

// Runs with a QCoreApplication and no GUI, so no display is needed. The event loop that
// QTRY_VERIFY depends on is still available.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
