#include "app_config.h"

#include "credential_store.h"
#include "table_theme_config.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QtDebug>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

// ===================================================================== file
// The settings file is INI-style: "[section]" headers, then "key=value"
// lines, values in typed notation: text in double quotes (with \" \\ \n
// escapes), booleans true/false, integers and reals in decimal. Reading is
// tolerant: a line that is not understood is skipped, so a partly damaged
// file still gives every value it holds intact.
namespace {

struct RawValue {
    enum Kind { Text, Bare } kind = Bare;  // Bare: unquoted token
    QString text;
};

using RawSection = QMap<QString, RawValue>;
using RawFile = QMap<QString, RawSection>;

QString quote(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('"')) out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t')) out += QLatin1String("\\t");
        else out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// A quoted text starting at s[0] == '"'; nullopt when it never closes.
std::optional<QString> unquote(const QString& s) {
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"')) {
            // Only white space or a comment may follow the closing quote.
            const QString rest = s.mid(i + 1).trimmed();
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(';'))) return std::nullopt;
            return out;
        }
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar e = s.at(++i);
            if (e == QLatin1Char('n')) out += QLatin1Char('\n');
            else if (e == QLatin1Char('r')) out += QLatin1Char('\r');
            else if (e == QLatin1Char('t')) out += QLatin1Char('\t');
            else out += e;
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

// Parses the file; *parsed_any tells whether a single section/key line was
// understood (a file with none counts as unparsable).
RawFile parse_settings(const QByteArray& bytes, bool* parsed_any) {
    RawFile file;
    *parsed_any = false;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // a byte-order mark some editors add
    QString section;
    bool in_section = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = close > 1 ? line.mid(1, close - 1).trimmed() : QString();
            const bool ok = !name.isEmpty() && line.mid(close + 1).trimmed().isEmpty();
            // A broken header ends the previous section, so its keys are not
            // filed under the wrong one.
            in_section = ok;
            section = ok ? name : QString();
            if (ok) *parsed_any = true;
            continue;
        }
        if (!in_section) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.isEmpty()) continue;
        RawValue raw;
        if (value.startsWith(QLatin1Char('"'))) {
            const auto s = unquote(value);
            if (!s) continue;
            raw.kind = RawValue::Text;
            raw.text = *s;
        } else {
            raw.kind = RawValue::Bare;
            raw.text = value;
        }
        file[section][key] = raw;
        *parsed_any = true;
    }
    return file;
}

std::optional<double> number_of(const RawValue& v) {
    bool ok = false;
    const double d = v.text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString format_real(double v) {
    QString s = QString::number(v, 'g', 15);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) &&
        !s.contains(QLatin1String("inf")) && !s.contains(QLatin1String("nan")))
        s += QLatin1String(".0");
    return s;
}

// The typed fields, in file order. Each row knows how to read and write its
// field on an AppConfig.
struct Row {
    const char* section;
    const char* key;
    enum Type { Text, Int, Real, Bool } type;
    QString AppConfig::*text = nullptr;
    int AppConfig::*int32 = nullptr;
    qint64 AppConfig::*int64 = nullptr;
    double AppConfig::*real = nullptr;
    bool AppConfig::*boolean = nullptr;
};

Row text_row(const char* s, const char* k, QString AppConfig::*f) {
    Row r{s, k, Row::Text};
    r.text = f;
    return r;
}
Row int_row(const char* s, const char* k, int AppConfig::*f) {
    Row r{s, k, Row::Int};
    r.int32 = f;
    return r;
}
Row int64_row(const char* s, const char* k, qint64 AppConfig::*f) {
    Row r{s, k, Row::Int};
    r.int64 = f;
    return r;
}
Row real_row(const char* s, const char* k, double AppConfig::*f) {
    Row r{s, k, Row::Real};
    r.real = f;
    return r;
}
Row bool_row(const char* s, const char* k, bool AppConfig::*f) {
    Row r{s, k, Row::Bool};
    r.boolean = f;
    return r;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        text_row("network", "server_base_url", &AppConfig::server_base_url),
        int_row("graphics", "target_fps", &AppConfig::target_fps),
        text_row("graphics", "quality_preset", &AppConfig::quality_preset),
        real_row("graphics", "particle_density", &AppConfig::particle_density),
        bool_row("graphics", "camera_shake_enabled", &AppConfig::camera_shake_enabled),
        bool_row("graphics", "reduce_motion", &AppConfig::reduce_motion),
        real_row("audio", "bgm_volume", &AppConfig::bgm_volume),
        real_row("audio", "sfx_volume", &AppConfig::sfx_volume),
        real_row("audio", "voice_volume", &AppConfig::voice_volume),
        bool_row("audio", "muted", &AppConfig::audio_muted),
        bool_row("audio", "voice_tts_enabled", &AppConfig::voice_tts_enabled),
        bool_row("input", "haptics_enabled", &AppConfig::haptics_enabled),
        text_row("input", "tap_discard_mode", &AppConfig::tap_discard_mode),
        bool_row("gameplay", "hand_animation_enabled", &AppConfig::hand_animation_enabled),
        text_row("gameplay", "solo_timer_preset", &AppConfig::solo_timer_preset),
        bool_row("gameplay", "coach_default_enabled", &AppConfig::coach_default_enabled),
        text_row("ceremony", "ceremony_speed", &AppConfig::ceremony_speed),
        bool_row("ceremony", "auto_skip_seen_yakuman", &AppConfig::auto_skip_seen_yakuman),
        text_row("cosmetics", "player_character_id", &AppConfig::player_character_id),
        text_row("cosmetics", "lobby_character_id", &AppConfig::lobby_character_id),
        text_row("cosmetics", "tablecloth_id", &AppConfig::tablecloth_id),
        text_row("cosmetics", "tile_back_id", &AppConfig::tile_back_id),
        text_row("cosmetics", "hand_ring_id", &AppConfig::hand_ring_id),
        text_row("cosmetics", "avatar_frame_id", &AppConfig::avatar_frame_id),
        text_row("cosmetics", "title_id", &AppConfig::title_id),
        int64_row("profile", "copper_coins", &AppConfig::local_copper_coins),
        text_row("profile", "dan_label", &AppConfig::local_dan_label),
        int64_row("profile", "dan_pt", &AppConfig::local_dan_pt),
        int64_row("profile", "rounds_played", &AppConfig::local_rounds_played),
        int64_row("profile", "wins", &AppConfig::local_wins),
    };
    return table;
}

// Reads one value into its field; a value that does not convert to the
// row's type leaves the field at its default.
void read_row(AppConfig& cfg, const Row& row, const RawValue& v) {
    switch (row.type) {
    case Row::Text:
        cfg.*row.text = v.text;
        break;
    case Row::Int: {
        std::optional<qint64> n;
        if (v.kind == RawValue::Bare && (v.text == QLatin1String("true") || v.text == QLatin1String("false"))) {
            n = v.text == QLatin1String("true") ? 1 : 0;
        } else if (const auto d = number_of(v); d && std::fabs(*d) < 9.0e15) {
            n = static_cast<qint64>(std::trunc(*d));
        }
        if (!n) break;
        if (row.int32) cfg.*row.int32 = int(std::clamp<qint64>(*n, INT_MIN, INT_MAX));
        else cfg.*row.int64 = *n;
        break;
    }
    case Row::Real:
        if (const auto d = number_of(v)) cfg.*row.real = *d;
        break;
    case Row::Bool: {
        const QString t = v.text.trimmed().toLower();
        if (t == QLatin1String("true")) cfg.*row.boolean = true;
        else if (t == QLatin1String("false")) cfg.*row.boolean = false;
        else if (const auto d = number_of(v)) cfg.*row.boolean = *d != 0.0;
        break;
    }
    }
}

QString write_row(const AppConfig& cfg, const Row& row) {
    switch (row.type) {
    case Row::Text:
        return quote(cfg.*row.text);
    case Row::Int:
        return QString::number(row.int32 ? qint64(cfg.*row.int32) : cfg.*row.int64);
    case Row::Real:
        return format_real(cfg.*row.real);
    case Row::Bool:
        return cfg.*row.boolean ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

QString clean_base_url(const QString& url) {
    QString s = url.trimmed();
    if (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

QMap<QString, std::function<void()>>& cache_clearers() {
    static QMap<QString, std::function<void()>> m;
    return m;
}

AppConfig* g_instance = nullptr;

}  // namespace

// ================================================================ LocalProfile

QJsonObject LocalProfile::to_json() const {
    return QJsonObject{
        {QStringLiteral("copperCoins"), copper_coins},
        {QStringLiteral("danLabel"), dan_label},
        {QStringLiteral("danPt"), dan_pt},
        {QStringLiteral("roundsPlayed"), rounds_played},
        {QStringLiteral("wins"), wins},
        {QStringLiteral("preferences"),
         QJsonObject{
             {QStringLiteral("roster"),
              QJsonObject{{QStringLiteral("playerCharacterId"), player_character_id},
                          {QStringLiteral("lobbyCharacterId"), lobby_character_id}}},
             {QStringLiteral("cosmetics"),
              QJsonObject{{QStringLiteral("tableclothId"), tablecloth_id},
                          {QStringLiteral("tileBackId"), tile_back_id},
                          {QStringLiteral("avatarFrameId"), avatar_frame_id},
                          {QStringLiteral("titleId"), title_id}}},
         }},
    };
}

// =================================================================== AppConfig

const QStringList AppConfig::COSMETIC_KEYS = {
    QStringLiteral("player_character_id"), QStringLiteral("lobby_character_id"),
    QStringLiteral("tablecloth_id"),       QStringLiteral("tile_back_id"),
    QStringLiteral("hand_ring_id"),        QStringLiteral("avatar_frame_id"),
    QStringLiteral("title_id"),
};

AppConfig::AppConfig(QObject* parent)
    : AppConfig(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), nullptr,
                parent) {}

AppConfig::AppConfig(const QString& data_dir, std::unique_ptr<CredentialStore> store,
                     QObject* parent)
    : QObject(parent), _data_dir(data_dir), _store(std::move(store)) {
    if (!_store) _store = std::make_unique<CredentialStore>();
    init();
}

AppConfig::~AppConfig() {
    if (g_instance == this) {
        g_instance = nullptr;
        // Leaving at the end of the run: the static builders' caches go too.
        TableThemeConfig::clear_caches();
        for (const auto& clear : std::as_const(cache_clearers()))
            if (clear) clear();
    }
}

void AppConfig::init() {
    g_instance = this;
    load_config();
    if (!_stored_token_server.isEmpty()) drop_token_of_other_server(std::exchange(_stored_token_server, {}));
    apply_graphics_settings();
}

AppConfig* AppConfig::instance() { return g_instance; }

void AppConfig::register_cache_clearer(const QString& name, std::function<void()> clear) {
    cache_clearers().insert(name, std::move(clear));
}

QString AppConfig::config_path() const { return QDir(_data_dir).filePath(CONFIG_FILE_NAME); }

// ---------------------------------------------------------------- load/save

void AppConfig::load_config() {
    // 1. The token comes from the credential store, file or no file.
    const CredentialStore::ReadResult stored = _store->read(TOKEN_CREDENTIAL_KEY);
    if (stored.status == CredentialStore::Status::Ok) {
        jwt_token = stored.value.trimmed();
        // Which server it belongs to (nothing recorded: an older store, whose
        // token counts as the configured server's).
        const CredentialStore::ReadResult server = _store->read(TOKEN_SERVER_CREDENTIAL_KEY);
        if (server.status == CredentialStore::Status::Ok) _stored_token_server = server.value;
    } else if (stored.status == CredentialStore::Status::Unavailable) notice_store_unavailable();

    // 2. No file, or nothing in it that reads as settings: every default.
    QFile f(config_path());
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    f.close();
    bool parsed_any = false;
    const RawFile file = parse_settings(bytes, &parsed_any);
    if (!parsed_any) return;

    // 3. Every key with its default, converted to its row's type.
    for (const Row& row : rows()) {
        const auto sec = file.constFind(QLatin1String(row.section));
        if (sec == file.constEnd()) continue;
        const auto val = sec->constFind(QLatin1String(row.key));
        if (val == sec->constEnd()) continue;
        read_row(*this, row, val.value());
    }
    particle_density = std::clamp(particle_density, 0.25, 1.0);
    bgm_volume = std::clamp(bgm_volume, 0.0, 1.0);
    sfx_volume = std::clamp(sfx_volume, 0.0, 1.0);
    voice_volume = std::clamp(voice_volume, 0.0, 1.0);

    bool save_needed = false;
    // 4. The server address.
    server_base_url = clean_base_url(server_base_url);
    if (server_base_url.isEmpty() || server_base_url == LEGACY_SERVER_BASE) {
        server_base_url = DEFAULT_SERVER_BASE;
        save_needed = true;
    }
    // 5. The frame rate.
    if (target_fps != 60 && target_fps != 120) target_fps = 120;

    // 6. An older file's token moves into the credential store. The file
    // keeps it until the store has accepted it (store_token rewrites the file
    // then), so an unavailable store loses nothing.
    const auto auth = file.constFind(QStringLiteral("auth"));
    if (auth != file.constEnd()) {
        const auto tok = auth->constFind(QStringLiteral("jwt_token"));
        if (tok != auth->constEnd()) {
            const QString legacy = tok->text.trimmed();
            if (!legacy.isEmpty()) {
                jwt_token = legacy;
                _stored_token_server.clear();  // the file's token is the file's server's
                ++_token_generation;
                _pending_legacy_token = legacy;
                store_token(legacy);
            } else {
                // An empty entry holds no secret: drop the section.
                save_needed = true;
            }
        }
    }

    // 7. One rewrite for whatever loading changed.
    if (save_needed) save_config();
}

bool AppConfig::write_file() const {
    QString out;
    QString current;
    for (const Row& row : rows()) {
        const QString section = QLatin1String(row.section);
        if (section != current) {
            if (!current.isEmpty()) out += QLatin1Char('\n');
            out += QLatin1Char('[') + section + QLatin1String("]\n\n");
            current = section;
        }
        out += QLatin1String(row.key) + QLatin1Char('=') + write_row(*this, row) + QLatin1Char('\n');
    }
    // A token an older file held stays in it until the credential store has
    // taken it over (never a token that was not already there).
    if (!_pending_legacy_token.isEmpty() && _pending_legacy_token == jwt_token)
        out += QLatin1String("\n[auth]\n\njwt_token=") + quote(_pending_legacy_token) +
               QLatin1Char('\n');

    if (!QDir().mkpath(_data_dir)) return false;
    // Written beside the old file and renamed over it: a crash or a full
    // disk leaves the previous file whole.
    // Unbuffered, so a short write (disk full, file size limit) shows in
    // write()'s count: a buffered QSaveFile can commit a truncated file when
    // the system accepted only part of the last flush.
    QSaveFile file(config_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray bytes = out.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void AppConfig::save_config() {
    if (!write_file())
        qWarning().noquote() << "[AppConfig] Could not save the settings file" << config_path();
}

void AppConfig::apply_graphics_settings() {
    _frame_rate_cap = target_fps;
    if (is_headless()) {
        _vsync_mode = VsyncMode::Disabled;
        return;
    }
    _vsync_mode = target_fps >= 120 ? VsyncMode::Adaptive : VsyncMode::Enabled;
    // New windows sync to the display; the frame clock applies the cap.
    QSurfaceFormat fmt = QSurfaceFormat::defaultFormat();
    fmt.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(fmt);
}

bool AppConfig::is_headless() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// ------------------------------------------------------------------ setters

void AppConfig::set_target_fps(int fps) {
    target_fps = fps >= 120 ? 120 : 60;
    apply_graphics_settings();
    save_config();
    emit config_changed(QStringLiteral("target_fps"));
}

void AppConfig::set_reduce_motion(bool on) {
    reduce_motion = on;
    save_config();
    emit config_changed(QStringLiteral("reduce_motion"));
}

void AppConfig::set_server_base_url(const QString& url) {
    const QString s = clean_base_url(url);
    server_base_url = s.isEmpty() ? DEFAULT_SERVER_BASE : s;
    save_config();
    emit config_changed(QStringLiteral("server_base_url"));
}

void AppConfig::set_jwt_token(const QString& token) {
    const QString t = token.trimmed();
    jwt_token = t;
    ++_token_generation;
    // A newer token supersedes the one an older file held.
    if (_pending_legacy_token != t) _pending_legacy_token.clear();
    store_token(t);
    save_config();
    emit config_changed(QStringLiteral("jwt_token"));
}

void AppConfig::drop_token_of_other_server(const QString& stored_server) {
    QString issuer = clean_base_url(stored_server);
    if (issuer == LEGACY_SERVER_BASE) issuer = DEFAULT_SERVER_BASE;  // loading rewrote that address too
    if (issuer.isEmpty() || issuer == server_base_url) return;
    qInfo().noquote() << "[AppConfig] The stored session token was issued for another server"
                         " address; it is not used";
    jwt_token.clear();
    ++_token_generation;
    _pending_legacy_token.clear();
    store_token(QString());
}

void AppConfig::store_token(const QString& token) {
    // The address goes with the token (a new token always comes from the
    // configured server).
    if (token.isEmpty()) _store->remove(TOKEN_SERVER_CREDENTIAL_KEY);
    else _store->write(TOKEN_SERVER_CREDENTIAL_KEY, server_base_url);
    QPointer<AppConfig> self(this);
    const quint64 generation = _token_generation;
    auto done = [self, token, generation](CredentialStore::Status status) {
        if (self) self->on_store_answer(int(status), token, generation);
    };
    if (token.isEmpty()) _store->remove(TOKEN_CREDENTIAL_KEY, done);
    else _store->write(TOKEN_CREDENTIAL_KEY, token, done);
}

void AppConfig::on_store_answer(int status, const QString& token, quint64 generation) {
    const auto s = CredentialStore::Status(status);
    if (s == CredentialStore::Status::Unavailable) {
        notice_store_unavailable();
        return;
    }
    if (s != CredentialStore::Status::Ok) return;
    // The store holds the token an older file kept: the file can let it go.
    if (generation == _token_generation && !_pending_legacy_token.isEmpty() &&
        _pending_legacy_token == token) {
        _pending_legacy_token.clear();
        save_config();
    }
}

void AppConfig::notice_store_unavailable() {
    if (_warned_store_unavailable) return;
    _warned_store_unavailable = true;
    qWarning().noquote() << "[AppConfig] No credential service answered: the session token is"
                            " kept in memory for this run only and will not be kept after it.";
}

void AppConfig::set_cosmetic(const QString& key, const QString& value) {
    if (key == QLatin1String("player_character_id")) player_character_id = value;
    else if (key == QLatin1String("lobby_character_id")) lobby_character_id = value;
    else if (key == QLatin1String("tablecloth_id")) tablecloth_id = value;
    else if (key == QLatin1String("tile_back_id")) tile_back_id = value;
    else if (key == QLatin1String("hand_ring_id")) hand_ring_id = value;
    else if (key == QLatin1String("avatar_frame_id")) avatar_frame_id = value;
    else if (key == QLatin1String("title_id")) title_id = value;
    save_config();
    emit cosmetics_changed();
}

// ---------------------------------------------------------------- addresses

QString AppConfig::get_api_url(const QString& path) const {
    QString base = server_base_url;
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (!path.startsWith(QLatin1Char('/'))) return base + QLatin1Char('/') + path;
    return base + path;
}

QString AppConfig::get_ws_url(const QString& token) const {
    QString base = server_base_url;
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (base.startsWith(QLatin1String("https://")))
        base = QLatin1String("wss://") + base.mid(8);
    else if (base.startsWith(QLatin1String("http://")))
        base = QLatin1String("ws://") + base.mid(7);
    // Every byte but RFC 3986's unreserved characters, upper-case hex.
    const QByteArray encoded = token.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '%');
    return base + QLatin1String("/ws?token=") + QString::fromLatin1(encoded);
}

// ----------------------------------------------------------- boot stage

QStringList AppConfig::reload_dlc_catalogs() {
    const QStringList ids = TableThemeConfig::scan_dlc_themes();
    hotupdate_dlc_themes = ids;
    emit cosmetics_changed();
    return ids;
}

void AppConfig::record_hotupdate_result(const QString& server_url, const QStringList& mounted,
                                        const QStringList& dlc_ids, bool offline_fallback,
                                        const QString& err_msg) {
    hotupdate_last_url = server_url;
    hotupdate_offline_fallback = offline_fallback;
    hotupdate_last_error = err_msg;
    hotupdate_mounted_packs = mounted;
    hotupdate_dlc_themes = dlc_ids;
    if (!mounted.isEmpty())
        hotupdate_last_status = offline_fallback ? QStringLiteral("本地缓存已挂载")
                                                 : QStringLiteral("在线热更已就绪");
    else if (offline_fallback)
        hotupdate_last_status = QStringLiteral("离线兜底（未连上热更服）");
    else if (!err_msg.isEmpty())
        hotupdate_last_status = QStringLiteral("热更异常（已安全回退）");
    else
        hotupdate_last_status = QStringLiteral("当前已是最新版本");
}

// ------------------------------------------------------------ small services

QString AppConfig::read_saved_value(const QString& config_path, const QString& section,
                                    const QString& key, bool* loaded) {
    if (loaded) *loaded = false;
    QFile f(config_path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    if (loaded) *loaded = true;
    bool parsed_any = false;
    const RawFile file = parse_settings(f.readAll(), &parsed_any);
    return file.value(section).value(key).text;
}

QString AppConfig::normalize_short_id(const QString& raw) {
    QString s = raw.trimmed();
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char('#')) ++i;
    return s.mid(i);
}

QMarginsF AppConfig::compute_safe_margins(const QSizeF& canvas_size, const QSizeF& screen_size,
                                          const QRectF& safe_area, bool handheld) {
    if (!handheld) return {};
    if (screen_size.width() <= 0 || screen_size.height() <= 0) return {};
    if (safe_area.width() <= 0 || safe_area.height() <= 0) return {};
    const double sx = canvas_size.width() / screen_size.width();
    const double sy = canvas_size.height() / screen_size.height();
    const double left = std::max(0.0, safe_area.x() * sx);
    const double top = std::max(0.0, safe_area.y() * sy);
    const double right =
        std::max(0.0, (screen_size.width() - (safe_area.x() + safe_area.width())) * sx);
    const double bottom =
        std::max(0.0, (screen_size.height() - (safe_area.y() + safe_area.height())) * sy);
    return QMarginsF(left, top, right, bottom);
}

QMarginsF AppConfig::get_safe_margins(const QSizeF& canvas_size) const {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    constexpr bool handheld = true;
#else
    constexpr bool handheld = false;
#endif
    if (!handheld || is_headless()) return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // The area the system leaves to the application stands for the safe area.
    return compute_safe_margins(canvas_size, QSizeF(screen->geometry().size()),
                                QRectF(screen->availableGeometry()), handheld);
}

void AppConfig::vibrate(int duration_ms) {
    if (!haptics_enabled) return;
    // Only handhelds vibrate, and this client is built for desktops, which
    // have no vibration motor: the request is only announced.
    emit vibration_requested(duration_ms);
}

LocalProfile AppConfig::build_local_profile_payload() const {
    LocalProfile p;
    p.copper_coins = local_copper_coins;
    p.dan_label = local_dan_label;
    p.dan_pt = local_dan_pt;
    p.rounds_played = local_rounds_played;
    p.wins = local_wins;
    p.player_character_id = player_character_id;
    p.lobby_character_id = lobby_character_id;
    p.tablecloth_id = tablecloth_id;
    p.tile_back_id = tile_back_id;
    p.avatar_frame_id = avatar_frame_id;
    p.title_id = title_id;
    return p;
}

QString AppConfig::win_pattern_name(const QString& key) {
    return QString::fromStdString(win_pattern_zh(key.toStdString()));
}

// ================================================================= catalogs

namespace {

QColor c(const char* code) { return QColor(QLatin1String(code)); }
QString u(const char* s) { return QString::fromUtf8(s); }

TurnTimerPreset preset(const char* id, const char* label, const char* short_label,
                       const char* desc, int base_sec, int reserve_sec) {
    return TurnTimerPreset{u(id), u(label), u(short_label), u(desc), base_sec, reserve_sec};
}

CharacterRecord character(const char* id, const char* name, const char* title,
                          const char* lobby_title, const char* origin, const char* personality,
                          const char* favorite, const char* accent, const char* quote) {
    const QString i = u(id);
    return CharacterRecord{i,
                           u(name),
                           u(title),
                           u(lobby_title),
                           u(origin),
                           u(personality),
                           u(favorite),
                           c(accent),
                           QStringLiteral("assets/art/avatars/") + i + QStringLiteral(".webp"),
                           QStringLiteral("assets/art/lobby_bg/") + i + QStringLiteral(".png"),
                           u(quote)};
}

TableclothRecord cloth(const char* id, const char* name, const char* subtitle, const char* center,
                       const char* edge, const char* accent) {
    return TableclothRecord{u(id), u(name), u(subtitle), c(center), c(edge), c(accent), {}, false};
}

StickerRecord sticker(const char* id, const char* label, const char* text, const char* icon,
                      const char* mood) {
    const QString i = u(id);
    return StickerRecord{i, u(label), u(text), u(icon), u(mood),
                         QStringLiteral("assets/art/stickers/sticker_") + i +
                             QStringLiteral(".webp")};
}

HallGameRecord game(const char* id, const char* hall, const char* status, const char* title,
                    const char* short_name, const char* subtitle, const char* players,
                    int min_seats, int max_seats, int default_seats, QList<int> seat_choices,
                    QStringList tags, const char* accent, const char* emblem = "",
                    QJsonObject poker = {}) {
    return HallGameRecord{u(id),       u(hall),        u(status),
                          u(title),    u(short_name),  u(subtitle),
                          u(players),  min_seats,      max_seats,
                          default_seats, std::move(seat_choices), std::move(tags),
                          c(accent),   u(emblem),      std::move(poker)};
}

BigHandTheme big_hand(const char* id, const char* title, const char* subtitle, const char* art,
                      const char* color, const char* accent) {
    return BigHandTheme{u(id), u(title), u(subtitle),
                        QStringLiteral("assets/art/cutscene/") + u(art), c(color), c(accent)};
}

template <typename T>
QMap<QString, T> by_id(const QList<T>& list) {
    QMap<QString, T> m;
    for (const T& r : list) m.insert(r.id, r);
    return m;
}

}  // namespace

const QMap<QString, TurnTimerPreset> AppConfig::TURN_TIMER_PRESETS = by_id(QList<TurnTimerPreset>{
    preset("standard", "标准 10+20秒", "10+20s", "每手 10 秒 + 20 秒长考储备", 10, 20),
    preset("blitz", "极速 3+5秒", "3+5s", "每手 3 秒 + 5 秒快节奏", 3, 5),
    preset("casual", "休闲 10+30秒", "10+30s", "每手 10 秒 + 30 秒充裕思考", 10, 30),
    preset("unlimited", "不限时", "不限时", "自由思考，无出牌倒计时", 0, 0),
});

const QStringList AppConfig::TURN_TIMER_ORDER = {
    QStringLiteral("standard"), QStringLiteral("blitz"), QStringLiteral("casual"),
    QStringLiteral("unlimited")};

const QMap<QString, QString> AppConfig::MATCH_FORMAT_ZH = {
    {QStringLiteral("EAST_WIND"), QStringLiteral("东风战")},
    {QStringLiteral("SOUTH_WIND"), QStringLiteral("半庄战")},
    {QStringLiteral("QUICK_4"), QStringLiteral("四局速战")},
    {QStringLiteral("FREE_STREAK"), QStringLiteral("自由连庄")},
};

const QList<RoomTier> AppConfig::ROOM_TIERS = {
    {QStringLiteral("bronze"), QStringLiteral("铜之间"), QStringLiteral("入门练牌 · 开放军师"), 0, true, c("#cd7f32")},
    {QStringLiteral("silver"), QStringLiteral("银之间"), QStringLiteral("进阶切磋 · 开放军师"), 1, true, c("#cbd5e1")},
    {QStringLiteral("gold"), QStringLiteral("金之间"), QStringLiteral("高手对决 · 禁实时军师"), 3, false, c("#fbbf24")},
    {QStringLiteral("jade"), QStringLiteral("玉之间"), QStringLiteral("雀豪竞技 · 禁实时军师"), 6, false, c("#34d399")},
    {QStringLiteral("throne"), QStringLiteral("王座之间"), QStringLiteral("魂天巅峰 · 禁实时军师"), 9, false, c("#f43f5e")},
};

const QMap<QString, CharacterRecord> AppConfig::CHARACTERS = by_id(QList<CharacterRecord>{
    character("linqing", "林清", "汀岚之契", "三坊墨客 · 看板角色", "福州 · 三坊七巷",
              "沉静谋局 · 墨韵儒雅", "SAN_JIN_DAO", "#34d399",
              "十六张落定，开金即破局。请入座吧！"),
    character("shenwan", "沈婉", "樱花琴师", "茉莉樱庭 · 看板娘", "福州 · 乌山樱庭",
              "灵动温婉 · 听风辨牌", "JIN_QUE", "#f472b6",
              "夜樱正好，今天的第一张「金」会站在谁这边呢？"),
    character("chenbo", "陈伯", "茶馆掌柜", "上下杭茗翁 · 看板角色", "福州 · 上下杭茶社",
              "老练稳健 · 笑看风云", "ZIMO", "#f59e0b",
              "茶已温好，牌桌留位，先喝一口茉莉香片再开局！"),
    character("luming", "陆明", "万象算手", "闽江星算 · 看板角色", "福州 · 烟台山书院",
              "冷静精密 · 概率先知", "JIN_LONG", "#60a5fa",
              "余张分布与番数期望已建模完毕，随时可以开局。"),
});

const QStringList AppConfig::CHARACTER_ORDER = {QStringLiteral("linqing"), QStringLiteral("shenwan"),
                                                QStringLiteral("chenbo"), QStringLiteral("luming")};

const std::array<QString, 4> AppConfig::DEFAULT_SEAT_CHARACTERS = {
    QStringLiteral("linqing"), QStringLiteral("shenwan"), QStringLiteral("chenbo"),
    QStringLiteral("luming")};

const QMap<QString, TableclothRecord> AppConfig::TABLECLOTHS = by_id(QList<TableclothRecord>{
    cloth("classic_indigo", "黛蓝夜樱", "宋锦黑漆", "#123a6b", "#0a2244", "#d8b662"),
    cloth("jasmine_celadon", "茉莉青瓷", "汝窑天青", "#1c5b54", "#0a2525", "#e6d89e"),
    cloth("lacquer_vermilion", "朱漆描金", "福州脱胎", "#6b1e23", "#23070a", "#f7ca5a"),
    cloth("obsidian_dragon", "玄墨盘龙", "玄漆乌金", "#182132", "#070a12", "#f2c85c"),
    cloth("rosewood_tea", "紫檀茶席", "紫檀茗雾", "#2a4434", "#0e1c14", "#dfc074"),
});

const QList<TileBackRecord> AppConfig::TILE_BACKS = {
    {QStringLiteral("classic_indigo"), QStringLiteral("青花瓷蓝"), c("#173a78"), c("#6394eb")},
    {QStringLiteral("jade_emerald"), QStringLiteral("寿山翠玉"), c("#156b4d"), c("#6ee7b7")},
    {QStringLiteral("vermilion_gold"), QStringLiteral("大漆描金"), c("#871d1d"), c("#fde047")},
    {QStringLiteral("jasmine_ivory"), QStringLiteral("茉莉青瓷"), c("#4d6e62"), c("#fef9c3")},
    {QStringLiteral("obsidian_dragon"), QStringLiteral("玄墨金龙"), c("#1b2230"), c("#f5d061")},
};

const QList<StickerRecord> AppConfig::STICKERS = {
    sticker("hurry", "催促", "快点打呀～", "⏱", "playful"),
    sticker("smug", "得意", "这把拿捏了！", "😏", "triumph"),
    sticker("shock", "破防", "遭重了！！", "😱", "shock"),
    sticker("beg", "求放炮", "求喂一张嘛～", "🥺", "plead"),
    sticker("popcorn", "吃瓜", "喝茶看戏中", "🍵", "chill"),
    sticker("goodluck", "祈福", "开金保佑必自摸", "✨", "blessing"),
    sticker("gg", "承让", "承让承让～", "🙇", "polite"),
    sticker("fire", "燃起来", "别放炮啊！", "🔥", "intense"),
};

const QList<HallGameRecord> AppConfig::MAHJONG_HALL_GAMES = {
    game("fuzhou_mahjong", "mahjong", "active", "福州十六张麻将", "福州麻将",
         "开金 · 抢金 · 三金倒 · 金雀金龙", "4人", 4, 4, 4, {4},
         {QStringLiteral("地道汀岚"), QStringLiteral("16张开金"), QStringLiteral("旗舰3D牌桌")},
         "#f59e0b"),
    game("riichi_mahjong", "mahjong", "coming_soon", "日本立直麻将", "日本立直",
         "立直一发 · 宝牌役满 · 敬请期待", "4人", 4, 4, 4, {4}, {QStringLiteral("敬请期待")},
         "#6366f1"),
    game("sichuan_mahjong", "mahjong", "coming_soon", "四川血战到底", "四川血战",
         "定缺刮风下雨 · 一胡到底 · 敬请期待", "4人", 4, 4, 4, {4},
         {QStringLiteral("敬请期待")}, "#dc2626"),
};

const QList<HallGameRecord> AppConfig::POKER_HALL_GAMES = {
    game("shisanshui", "poker", "online_lobby_ready", "福建十三水", "十三水",
         "三道比牌 · 加色马牌 · 打枪全垒打", "2-6人", 2, 6, 4, {2, 3, 4, 5, 6},
         {QStringLiteral("三道摆牌"), QStringLiteral("加色/马牌"), QStringLiteral("支持联机建房")},
         "#eab308", "♠",
         QJsonObject{{QStringLiteral("horseCard"), false},
                     {QStringLiteral("horseCardCode"), QStringLiteral("spade_A")},
                     {QStringLiteral("extraSuits"), 0},
                     {QStringLiteral("specialHands"), true},
                     {QStringLiteral("gunBonus"), true}}),
    game("douniu", "poker", "online_lobby_ready", "欢乐斗牛", "斗牛",
         "明牌抢庄 · 炸弹五小牛 · 十秒一局", "2-6人", 2, 6, 4, {2, 3, 4, 5, 6},
         {QStringLiteral("明牌抢庄"), QStringLiteral("牛牛翻倍"), QStringLiteral("支持联机建房")},
         "#ef4444", "♦",
         QJsonObject{{QStringLiteral("bankerMode"), QStringLiteral("rob_banker")},
                     {QStringLiteral("maxMultiplier"), 4},
                     {QStringLiteral("specialNiu"), true}}),
    game("paodekuai", "poker", "online_lobby_ready", "经典跑得快", "跑得快",
         "有大必出 · 报单顶大 · 炸弹现结", "2-3人", 2, 3, 3, {2, 3},
         {QStringLiteral("16张/15张"), QStringLiteral("有大必出"), QStringLiteral("支持联机建房")},
         "#10b981", "♣",
         QJsonObject{{QStringLiteral("deckMode"), QStringLiteral("deck48")},
                     {QStringLiteral("mustPlay"), true},
                     {QStringLiteral("firstSpade3"), true},
                     {QStringLiteral("bombInstantScore"), true}}),
    game("doudizhu", "poker", "online_lobby_ready", "欢乐斗地主", "斗地主",
         "叫分抢地主 · 王炸春天 · 经典对抗", "3人", 3, 3, 3, {3},
         {QStringLiteral("54张带王"), QStringLiteral("叫分抢庄"), QStringLiteral("支持联机建房")},
         "#60a5fa", "♥",
         QJsonObject{{QStringLiteral("bidMode"), QStringLiteral("score")},
                     {QStringLiteral("allowDouble"), true},
                     {QStringLiteral("maxBombs"), 4}}),
};

const QMap<QString, BigHandTheme> AppConfig::BIG_HAND_THEMES = by_id(QList<BigHandTheme>{
    big_hand("sanjindao", "三金倒", "三金聚首 · 满堂皆胜", "bg_sanjindao.webp", "#fbbf24", "#f97316"),
    big_hand("jinlong", "金龙", "三金化龙 · 役满无双", "bg_jinlong.webp", "#fde047", "#dc2626"),
    big_hand("jinque", "金雀", "双金为将 · 凤鸣汀岚", "bg_jinque.webp", "#fb923c", "#ef4444"),
    big_hand("qingyise", "清一色", "一色澄明 · 沧澜贯日", "bg_qingyise.webp", "#34d399", "#38bdf8"),
    big_hand("baxian", "八仙过海", "八花齐聚 · 仙韵降世", "bg_baxian.webp", "#5eead4", "#f5d061"),
    big_hand("qiangjin", "抢金", "破槽截胡 · 瞬定乾坤", "bg_sanjindao.webp", "#f5d061", "#ef4444"),
});

// ---------------------------------------------------------------- lookups

const CharacterRecord& AppConfig::get_character(const QString& char_id) {
    const auto it = CHARACTERS.constFind(char_id);
    return it != CHARACTERS.constEnd() ? it.value()
                                       : CHARACTERS.constFind(QStringLiteral("linqing")).value();
}

TableclothRecord AppConfig::get_tablecloth(const QString& tc_id) {
    const QString id = TableThemeConfig::resolve_alias(tc_id);
    if (TableThemeConfig::is_dlc_theme(id)) {
        // Pack records already carry their defaults (name = id, subtitle
        // "神话动态", tier "mythic", the default felt colours).
        const TableThemeRecord t = TableThemeConfig::get_theme(id);
        TableclothRecord r;
        r.id = id;
        r.name = t.name;
        r.subtitle = t.subtitle;
        r.tier = t.tier;
        r.center = t.felt_center;
        r.edge = t.felt_edge;
        r.accent = t.felt_accent;
        r.is_dlc = true;
        return r;
    }
    const auto it = TABLECLOTHS.constFind(id);
    if (it != TABLECLOTHS.constEnd()) return it.value();
    return TABLECLOTHS.value(QStringLiteral("classic_indigo"));
}

const TileBackRecord& AppConfig::get_tile_back(const QString& tb_id) {
    for (const TileBackRecord& r : TILE_BACKS)
        if (r.id == tb_id) return r;
    return TILE_BACKS.front();
}

const HallGameRecord& AppConfig::get_game_meta(const QString& game_type) {
    for (const HallGameRecord& r : MAHJONG_HALL_GAMES)
        if (r.id == game_type) return r;
    for (const HallGameRecord& r : POKER_HALL_GAMES)
        if (r.id == game_type) return r;
    return MAHJONG_HALL_GAMES.front();
}

const TurnTimerPreset& AppConfig::get_timer_preset(const QString& preset_id) {
    const auto it = TURN_TIMER_PRESETS.constFind(preset_id);
    return it != TURN_TIMER_PRESETS.constEnd()
               ? it.value()
               : TURN_TIMER_PRESETS.constFind(QStringLiteral("standard")).value();
}
