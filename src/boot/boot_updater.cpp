/*
 * Runs the boot-time content update as a chain of callbacks on one thread, with each step starting
 * the next. The manifest reply picks the online or the offline path; both fill a queue of
 * hash-checked local files, which is then mounted in one go before the outcome is reported and the
 * main scene requested. Packs are fetched strictly one after another, because the temp file, the
 * current index and the reply pointer are shared by all steps. A failed pack falls back to its
 * cached copy and the chain moves on, so each run ends in the same report and hand-over.
 */
#include "boot_updater.h"

#include "pack_mounter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app_config.h"

namespace {

// Marks on a 0 to 1 bar. The downloads share the band from 0.12 to 0.12 + 0.72 = 0.84, which ends
// just below the verify mark of 0.86.
constexpr double PROGRESS_START = 0.06;
constexpr double PROGRESS_OFFLINE = 0.65;
constexpr double PROGRESS_BAND_START = 0.12;
constexpr double PROGRESS_BAND_SPAN = 0.72;
constexpr double PROGRESS_VERIFY = 0.86;
constexpr double PROGRESS_MOUNT = 0.92;

// Both names live in the patch folder beside the packs. HotUpdateManifest::is_plain_pack_name
// refuses them as pack names, so a change here has to be repeated in its list.
const QString DOWNLOAD_TMP = QStringLiteral("downloading.tmp");
const QString LOCAL_MANIFEST = QStringLiteral("local_manifest.json");

}  // namespace

// One HTTP GET: either collected in memory or streamed into a file.
struct BootUpdater::Transfer {
    // False means that no request went out; then only init_error has a meaning, and the status and
    // result below keep their zeros. Zero in result alone is therefore no proof of success.
    bool started = false;
    int init_error = 0;    // why it could not start
    int http_status = 0;   // 0 when no status was received
    int result = 0;        // QNetworkReply::NetworkError; 0 on success
    QByteArray body;       // in-memory transfers only
    qint64 received = 0;
};

// With a settings service its data folder replaces the platform default and both report hooks are
// filled in. The hooks hold the service through a QPointer, so a call after it is gone yields an
// empty list or does nothing.
BootUpdater::BootUpdater(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this))
{
    data_dir_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (auto* config = AppConfig::instance()) {
        data_dir_ = config->data_dir();
        QPointer<AppConfig> c(config);
        reload_dlc_catalogs = [c]() { return c ? c->reload_dlc_catalogs() : QStringList(); };
        record_hotupdate_result = [c](const QString& url, const QStringList& mounted, const QStringList& dlc,
                                      bool offline, const QString& err) {
            if (c) c->record_hotupdate_result(url, mounted, dlc, offline, err);
        };
    }
}

// abort() emits finished at once, which would run the completion handlers on an object being
// destroyed. Cutting the connections first prevents that.
BootUpdater::~BootUpdater()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void BootUpdater::set_user_data_dir(const QString& dir) { data_dir_ = dir; }

QString BootUpdater::patch_dir() const { return QDir(data_dir_).filePath(PATCH_DIR); }

QString BootUpdater::local_manifest_path() const { return QDir(patch_dir()).filePath(LOCAL_MANIFEST); }

void BootUpdater::enter_stage()
{
    QDir().mkpath(patch_dir());
    if (auto_start) QTimer::singleShot(0, this, &BootUpdater::run_hotupdate_pipeline);
}

// ------------------------------------------------------------------ helpers

QString BootUpdater::clean_base(const QString& url)
{
    QString s = url.trimmed();
    if (s.endsWith(u'/')) s.chop(1);
    return s;
}

QString BootUpdater::read_settings_server_base(const QString& config_path, bool* loaded)
{
    // The settings store's own reader, so both always agree on the address.
    return AppConfig::read_saved_value(config_path, QStringLiteral("network"), QStringLiteral("server_base_url"),
                                       loaded);
}

// The first non-empty source wins: the override, the environment variable, the saved setting, then
// the built-in default. A saved value equal to the legacy address counts as not set, so such
// installs move to the default; both sides are cleaned first, so a trailing slash does not defeat
// the comparison.
QString BootUpdater::resolve_server_base() const
{
    const QString over = clean_base(override_server_url);
    if (!over.isEmpty()) return over;
    const QString env = clean_base(qEnvironmentVariable("HOTUPDATE_SERVER_URL"));
    if (!env.isEmpty()) return env;
    bool loaded = false;
    const QString saved = clean_base(read_settings_server_base(QDir(data_dir_).filePath(CONFIG_FILE), &loaded));
    if (loaded) {
        if (saved.isEmpty() || saved == clean_base(AppConfig::LEGACY_SERVER_BASE)) return AppConfig::DEFAULT_SERVER_BASE;
        return saved;
    }
    return AppConfig::DEFAULT_SERVER_BASE;
}

// Hashes in chunks of 64 KiB, so memory use does not grow with the pack. An empty result means
// only that the file could not be opened or read: a file of zero bytes still gives a digest of 64
// hex digits. The digits are lower case, which the comparisons elsewhere rely on.
QString BootUpdater::compute_file_sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(HASH_CHUNK_BYTES);
        // An empty read before the end is either an error, which voids the hash, or simply no more
        // data, which ends the loop instead of spinning.
        if (chunk.isEmpty()) {
            if (f.error() != QFileDevice::NoError) return {};
            break;
        }
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString BootUpdater::format_mb(qint64 bytes)
{
    return QString::asprintf("%.2f MB", double(bytes) / 1048576.0);
}

void BootUpdater::set_status(const QString& s)
{
    status_ = s;
    emit status_changed(s);
}

void BootUpdater::set_detail(const QString& s)
{
    detail_ = s;
    emit detail_changed(s);
}

void BootUpdater::set_version(const QString& s)
{
    version_ = s;
    emit version_changed(s);
}

void BootUpdater::set_progress(double p)
{
    progress_ = p;
    emit progress_target_changed(p);
}

void BootUpdater::set_error(const QString& e) { last_error_ = e; }

// ------------------------------------------------------------------ transfers

void BootUpdater::start_get(const QString& url, double timeout_sec, QFile* sink, DoneFn done)
{
    const QUrl qurl(url);
    const QString scheme = qurl.scheme().toLower();
    if (!qurl.isValid() || qurl.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Transfer t;
        t.init_error = QNetworkReply::ProtocolUnknownError;
        QTimer::singleShot(0, this, [done = std::move(done), t]() { done(t); });
        return;
    }
    QNetworkRequest req(qurl);
    req.setRawHeader("Accept", sink ? "*/*" : "application/json");
    QNetworkReply* reply = nam_->get(req);
    reply_ = reply;
    if (sink) reply->setReadBufferSize(DOWNLOAD_CHUNK_BYTES);

    auto state = std::make_shared<Transfer>();
    state->started = true;
    auto timed_out = std::make_shared<bool>(false);

    // The limit is on the whole transfer: a server that trickles bytes is cut
    // off just like a silent one.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, reply, [reply, timed_out]() {
        *timed_out = true;
        reply->abort();
    });
    timer->start(int(timeout_sec * 1000));

    auto drain = [reply, sink, state]() {
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(DOWNLOAD_CHUNK_BYTES);
            if (chunk.isEmpty()) break;
            state->received += chunk.size();
            if (sink) {
                if (sink->write(chunk) != chunk.size()) {
                    reply->abort();
                    return;
                }
            } else {
                state->body.append(chunk);
            }
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, drain);
    if (sink) {
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
            const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
            on_download_progress(received, std::max<qint64>(total, len.isValid() ? len.toLongLong() : 0));
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, timed_out, drain, done = std::move(done)]() {
        drain();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        state->http_status = status.isValid() ? status.toInt() : 0;
        state->result = *timed_out ? int(QNetworkReply::TimeoutError) : int(reply->error());
        reply->deleteLater();
        if (reply_ == reply) reply_ = nullptr;
        done(*state);
    });
}

// ------------------------------------------------------------------ pipeline

void BootUpdater::run_hotupdate_pipeline()
{
    if (running_) return;
    running_ = true;
    mounted_packs_.clear();
    used_offline_fallback_ = false;
    last_error_.clear();
    downloads_.clear();
    mount_queue_.clear();
    download_index_ = 0;
    remote_ = HotUpdateManifest();

    set_progress(PROGRESS_START);
    base_ = resolve_server_base();
    manifest_url_ = base_ + QStringLiteral("/api/hotupdate/manifest.json");
    qInfo().noquote() << QStringLiteral("[BootUpdater] Checking manifest: ") + manifest_url_;
    set_status(QStringLiteral("正在研墨迎客 · 查验热更清单…"));
    set_detail(QStringLiteral("清单节点：%1").arg(manifest_url_));

    local_ = LocalPackManifest::load(local_manifest_path());
    start_get(manifest_url_, MANIFEST_TIMEOUT_SEC, nullptr, [this](const Transfer& t) { on_manifest_done(t); });
}

void BootUpdater::on_manifest_done(const Transfer& t)
{
    QJsonObject remote;
    if (!t.started) {
        set_error(QStringLiteral("manifest request init failed (%1)").arg(t.init_error));
        qWarning().noquote() << QStringLiteral("[BootUpdater] %1").arg(last_error_);
    } else if (t.result == 0 && t.http_status == 200) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(t.body, &err);
        if (err.error == QJsonParseError::NoError && doc.isObject()) {
            remote = doc.object();
            remote_ = HotUpdateManifest::from_json(remote);
            qInfo().noquote() << QStringLiteral("[BootUpdater] Manifest OK version=%1 packs=%2")
                                     .arg(remote_.version)
                                     .arg(remote_.raw_pack_count);
        } else {
            set_error(QStringLiteral("manifest JSON invalid"));
            qWarning().noquote() << QStringLiteral("[BootUpdater] Manifest JSON invalid");
        }
    } else {
        if (t.http_status > 0)
            set_error(QStringLiteral("HTTP %1 (result=%2)").arg(t.http_status).arg(t.result));
        else
            set_error(QStringLiteral("network error (result=%1)").arg(t.result));
        qWarning().noquote()
            << QStringLiteral("[BootUpdater] Manifest fetch failed: %1 (%2)").arg(last_error_, manifest_url_);
    }
    if (remote.isEmpty())
        run_offline_path();
    else
        run_online_path(remote_);
}

bool BootUpdater::local_copy_verified(const QString& name, QString* version, QString* sha) const
{
    const LocalPackRecord* rec = local_.record(name);
    if (!rec || rec->sha256.isEmpty()) return false;
    const QString path = QDir(patch_dir()).filePath(name);
    if (!QFileInfo(path).isFile()) return false;
    if (compute_file_sha256(path) != rec->sha256.toLower()) return false;
    if (version) *version = rec->version.isEmpty() ? QStringLiteral("0.0.0") : rec->version;
    if (sha) *sha = rec->sha256.toLower();
    return true;
}

void BootUpdater::run_offline_path()
{
    used_offline_fallback_ = true;
    set_status(QStringLiteral("离线雅叙模式 · 载入本地已验奇珍…"));
    set_detail(QStringLiteral("未连上热更服（%1），已启用本地缓存无感秒进")
                   .arg(last_error_.isEmpty() ? QStringLiteral("离线") : last_error_));
    set_progress(PROGRESS_OFFLINE);
    for (const QString& name : local_.names()) {
        QString version, sha;
        if (local_copy_verified(name, &version, &sha))
            mount_queue_.append({name, version, QDir(patch_dir()).filePath(name), sha});
    }
    mount_queue();
}

void BootUpdater::run_online_path(const HotUpdateManifest& manifest)
{
    set_version(QStringLiteral("最新版本 v%1 · 玄印 SHA-256 校验").arg(manifest.version));
    for (const HotUpdatePackEntry& e : manifest.packs) {
        const QString path = QDir(patch_dir()).filePath(e.pck_name);
        const LocalPackRecord* rec = local_.record(e.pck_name);
        const bool kept = rec && QFileInfo(path).isFile() && rec->version == e.version && rec->sha256 == e.sha256 &&
                          compute_file_sha256(path) == e.sha256;
        if (kept)
            mount_queue_.append({e.pck_name, e.version, path, e.sha256});
        else
            downloads_.append(e);
    }
    download_index_ = 0;
    download_next();
}

double BootUpdater::progress_for(qint64 received, qint64 total) const
{
    const int n = std::max<int>(1, downloads_.size());
    const double i = download_index_;
    return PROGRESS_BAND_START + (i / n) * PROGRESS_BAND_SPAN +
           std::min(0.99, double(received) / double(total)) * PROGRESS_BAND_SPAN / n;
}

void BootUpdater::on_download_progress(qint64 received, qint64 announced)
{
    if (download_index_ >= downloads_.size()) return;
    const HotUpdatePackEntry& e = downloads_.at(download_index_);
    const qint64 total = std::max(announced, e.size_bytes);
    if (total <= 0) return;
    set_progress(progress_for(received, total));
    set_status(QStringLiteral("正在研墨添香 · 载入奇珍 [%1 / %2]…").arg(format_mb(received), format_mb(total)));
    emit download_progress(received, total, e.pck_name);
}

void BootUpdater::download_next()
{
    if (download_index_ >= downloads_.size()) {
        mount_queue();
        return;
    }
    const HotUpdatePackEntry& e = downloads_.at(download_index_);
    set_status(QStringLiteral("正在研墨添香 · 载入奇珍 [0.00 MB / %1]…").arg(format_mb(e.size_bytes)));
    set_detail(QStringLiteral("%1 (%2)").arg(e.release_notes, e.pck_name));
    const QString tmp_path = QDir(patch_dir()).filePath(DOWNLOAD_TMP);
    QDir().mkpath(patch_dir());
    QFile::remove(tmp_path);
    tmp_ = std::make_unique<QFile>(tmp_path);
    if (!tmp_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Nowhere to write: the same as a request that cannot start.
        tmp_.reset();
        Transfer t;
        t.init_error = QNetworkReply::UnknownNetworkError;
        QTimer::singleShot(0, this, [this, t]() { finish_download(t); });
        return;
    }
    const QString url = e.url.startsWith(QLatin1String("http")) ? e.url : base_ + e.url;
    start_get(url, PACK_TIMEOUT_SEC, tmp_.get(), [this](const Transfer& t) { finish_download(t); });
}

void BootUpdater::finish_download(const Transfer& t)
{
    const HotUpdatePackEntry e = downloads_.at(download_index_);
    const QString tmp_path = QDir(patch_dir()).filePath(DOWNLOAD_TMP);
    bool flushed = true;
    if (tmp_) {
        flushed = tmp_->flush();
        tmp_->close();
        tmp_.reset();
    }
    bool failed = false;
    if (!t.started) {
        set_error(QStringLiteral("pack download init error=%1").arg(t.init_error));
        failed = true;
    } else if (t.result != 0 || t.http_status != 200 || !flushed) {
        set_error(QStringLiteral("pack download failed http=%1 result=%2").arg(t.http_status).arg(t.result));
        failed = true;
    }
    if (failed) {
        qWarning().noquote() << QStringLiteral("[BootUpdater] %1 (%2)").arg(last_error_, e.pck_name);
        QFile::remove(tmp_path);
        set_status(QStringLiteral("下载中断 · 已安全回退至本地版本"));
        fall_back_to_local_copy(e);
        ++download_index_;
        download_next();
        return;
    }
    set_status(QStringLiteral("正在校验玄印 SHA-256 · 防篡改验真…"));
    set_progress(PROGRESS_VERIFY);
    // The hooks belong to the splash, which may outlive this stage.
    auto next = [self = QPointer<BootUpdater>(this)]() {
        if (self) self->verify_and_install();
    };
    if (after_next_frame)
        after_next_frame(next);
    else
        QTimer::singleShot(0, this, next);
}

void BootUpdater::verify_and_install()
{
    const HotUpdatePackEntry e = downloads_.at(download_index_);
    const QString tmp_path = QDir(patch_dir()).filePath(DOWNLOAD_TMP);
    const QString dest = QDir(patch_dir()).filePath(e.pck_name);
    const QString got = compute_file_sha256(tmp_path);
    if (got != e.sha256) {
        qWarning().noquote() << QStringLiteral("BootUpdater: SHA-256 mismatch for %1! expected=%2 got=%3 — rolling back!")
                                    .arg(e.pck_name, e.sha256, got);
        set_error(QStringLiteral("sha256_mismatch"));
        QFile::remove(tmp_path);
        set_status(QStringLiteral("玄印校验异常 · 已清理残包并安全回退"));
        set_detail(QStringLiteral("预期 %1…，实测 %2…").arg(e.sha256.left(10), got.left(10)));
        fall_back_to_local_copy(e);
        ++download_index_;
        download_next();
        return;
    }
    // One rename replaces the old copy, so a failure leaves the old file and
    // its record exactly as they were.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tmp_path.toStdU16String()),
                            std::filesystem::path(dest.toStdU16String()), ec);
    if (ec) {
        set_error(QStringLiteral("rename failed (%1)").arg(ec.value()));
        qWarning().noquote() << QStringLiteral("[BootUpdater] %1 (%2)").arg(last_error_, e.pck_name);
        QFile::remove(tmp_path);
        fall_back_to_local_copy(e);
        ++download_index_;
        download_next();
        return;
    }
    local_.set_record(e.pck_name, LocalPackRecord{e.version, got, e.size_bytes, e.release_notes});
    local_.version = remote_.version;
    QDir().mkpath(patch_dir());
    local_.save(local_manifest_path());
    mount_queue_.append({e.pck_name, e.version, dest, got});
    ++download_index_;
    download_next();
}

void BootUpdater::fall_back_to_local_copy(const HotUpdatePackEntry& e)
{
    QString version, sha;
    if (local_copy_verified(e.pck_name, &version, &sha))
        mount_queue_.append({e.pck_name, version, QDir(patch_dir()).filePath(e.pck_name), sha});
}

void BootUpdater::mount_queue()
{
    set_progress(PROGRESS_MOUNT);
    set_status(QStringLiteral("正在启封挂载奇珍资源包…"));
    for (const MountItem& item : std::as_const(mount_queue_)) {
        const QString abs = QFileInfo(item.path).absoluteFilePath();
        bool ok = PackMounter::mount(item.name, abs, item.sha256);
        if (!ok && abs != item.path) ok = PackMounter::mount(item.name, item.path, item.sha256);
        qInfo().noquote() << QStringLiteral("[BootUpdater] Mount pack %1 (v%2) => %3 path=%4")
                                 .arg(item.name, item.version, ok ? QStringLiteral("true") : QStringLiteral("false"),
                                      abs);
        if (ok) {
            mounted_packs_.append(item.name);
            emit patch_mounted(item.name, item.version);
        } else {
            qWarning().noquote() << QStringLiteral("BootUpdater: cannot mount %1 — corrupt pack skipped!").arg(abs);
            set_error(MOUNT_FAILED_ERROR);
        }
    }
    report_and_hand_over();
}

void BootUpdater::report_and_hand_over()
{
    QStringList dlc_ids;
    if (reload_dlc_catalogs) {
        dlc_ids = reload_dlc_catalogs();
        qInfo().noquote() << QStringLiteral("[BootUpdater] Discovered DLC themes: ") + dlc_ids.join(QStringLiteral(", "));
        if (!dlc_ids.isEmpty())
            set_detail(QStringLiteral("✦ 已热更解锁奇珍：%1").arg(dlc_ids.join(QStringLiteral(", "))));
    }
    if (record_hotupdate_result)
        record_hotupdate_result(base_, mounted_packs_, dlc_ids, used_offline_fallback_, last_error_);
    set_progress(1.0);
    set_status(mounted_packs_.isEmpty() ? QStringLiteral("墨韵已备 · 启幕入馆") : QStringLiteral("奇珍已入席 · 启幕入馆"));
    running_ = false;
    emit boot_completed(mounted_packs_, used_offline_fallback_);
    if (!auto_transition_to_main) return;
    auto go = [self = QPointer<BootUpdater>(this)]() {
        if (self) emit self->main_scene_requested();
    };
    // The wait and the fade are one timeline, timed by the splash's frames
    // from now: a timer for the wait would fire only when the main thread is
    // free, which with a window drawing continuously may be a frame late.
    if (fade_to_cover) {
        fade_to_cover(HAND_OVER_DELAY_MS / 1000.0, COVER_FADE_SEC, go);
        return;
    }
    // A precise timer: a coarse one may fire up to 5 % late, and the wait is
    // part of every start.
    QTimer::singleShot(HAND_OVER_DELAY_MS + int(COVER_FADE_SEC * 1000), Qt::PreciseTimer, this, go);
}
