#pragma once
// The boot stage's hot-update pipeline: resolve the server, fetch the content
// manifest, bring patches/ in the per-user data folder up to date with SHA-256
// verification, mount the verified packs, have the settings rescan theme
// packs, record the outcome, then hand over to the main scene. When the
// manifest cannot be had it mounts the verified local cache instead. No
// failure stops the run: the client always starts, with the packaged content
// at least.

#include "hot_update_manifest.h"
#include "local_pack_manifest.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

class BootUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr double MANIFEST_TIMEOUT_SEC = 4.0;  // whole request, not inactivity
    static constexpr double PACK_TIMEOUT_SEC = 120.0;    // whole download of one pack
    static constexpr qint64 DOWNLOAD_CHUNK_BYTES = 262144;
    static constexpr qint64 HASH_CHUNK_BYTES = 65536;
    // the hand-over after the report: a wait, then the splash fades to its cover
    static constexpr int HAND_OVER_DELAY_MS = 280;
    static constexpr double COVER_FADE_SEC = 0.26;
    static inline const QString MAIN_SCENE_PATH = QStringLiteral("scenes/main");
    static inline const QString PATCH_DIR = QStringLiteral("patches");
    static inline const QString CONFIG_FILE = QStringLiteral("velmora_config.cfg");
    static inline const QString MOUNT_FAILED_ERROR = QStringLiteral("pack_mount_failed");

    explicit BootUpdater(QObject* parent = nullptr);
    ~BootUpdater() override;

    // Settings of the stage.
    bool auto_start = true;
    bool auto_transition_to_main = true;
    QString override_server_url;

    // The per-user data folder (settings file and pack cache). Defaults to
    // the application's data location.
    void set_user_data_dir(const QString& dir);
    QString user_data_dir() const { return data_dir_; }
    QString patch_dir() const;
    QString local_manifest_path() const;

    // Called when the stage is shown: makes patches/ and, with auto_start,
    // starts the pipeline once the current event has been handled.
    void enter_stage();
    void run_hotupdate_pipeline();
    bool is_running() const { return running_; }

    QString resolve_server_base() const;
    // Trims blanks and one trailing "/".
    static QString clean_base(const QString& url);
    static QString compute_file_sha256(const QString& path);
    static QString format_mb(qint64 bytes);
    // network/server_base_url of a settings file; empty when the file does
    // not load or has no such key.
    static QString read_settings_server_base(const QString& config_path, bool* loaded = nullptr);

    // Run state.
    QStringList mounted_packs() const { return mounted_packs_; }
    bool used_offline_fallback() const { return used_offline_fallback_; }
    QString last_error() const { return last_error_; }

    // What the splash shows.
    QString status_text() const { return status_; }
    QString detail_text() const { return detail_; }
    QString version_text() const { return version_; }
    double progress_target() const { return progress_; }

    // Calls out to the settings service; either may be unset (no service),
    // then that step is skipped.
    std::function<QStringList()> reload_dlc_catalogs;
    std::function<void(const QString& server_url, const QStringList& mounted,
                       const QStringList& dlc_ids, bool offline_fallback,
                       const QString& err_msg)>
        record_hotupdate_result;

    // Presentation hooks supplied by the splash: run a callback after the next
    // drawn frame, and, after a wait, fade to the dark cover. Without a splash
    // a frame is one event-loop turn and the wait and fade are a plain wait of
    // the same length.
    std::function<void(std::function<void()>)> after_next_frame;
    std::function<void(double delay_sec, double fade_sec, std::function<void()>)> fade_to_cover;

signals:
    void download_progress(qint64 bytes_received, qint64 total_bytes, const QString& pck_name);
    void patch_mounted(const QString& pck_name, const QString& version);
    void boot_completed(const QStringList& mounted_packs, bool offline_fallback);
    // Replace the boot stage by MAIN_SCENE_PATH.
    void main_scene_requested();

    void status_changed(const QString& text);
    void detail_changed(const QString& text);
    void version_changed(const QString& text);
    void progress_target_changed(double target);

private:
    struct MountItem {
        QString name;
        QString version;
        QString path;
        QString sha256;  // checked again on the bytes that are mounted
    };
    struct Transfer;

    void set_status(const QString& s);
    void set_detail(const QString& s);
    void set_version(const QString& s);
    void set_progress(double p);
    void set_error(const QString& e);

    void on_manifest_done(const Transfer& t);
    void run_offline_path();
    void run_online_path(const HotUpdateManifest& manifest);
    void download_next();
    void finish_download(const Transfer& t);
    void verify_and_install();
    void fall_back_to_local_copy(const HotUpdatePackEntry& e);
    bool local_copy_verified(const QString& name, QString* version, QString* sha = nullptr) const;
    void mount_queue();
    void report_and_hand_over();

    using DoneFn = std::function<void(const Transfer&)>;
    void start_get(const QString& url, double timeout_sec, QFile* sink, DoneFn done);

    QString data_dir_;
    QNetworkAccessManager* nam_ = nullptr;
    QPointer<QNetworkReply> reply_;

    bool running_ = false;
    QString base_;
    QString manifest_url_;
    LocalPackManifest local_;
    HotUpdateManifest remote_;
    QList<HotUpdatePackEntry> downloads_;
    int download_index_ = 0;
    std::unique_ptr<QFile> tmp_;
    QList<MountItem> mount_queue_;

    QStringList mounted_packs_;
    bool used_offline_fallback_ = false;
    QString last_error_;

    double progress_for(qint64 received, qint64 total) const;
    void on_download_progress(qint64 received, qint64 announced);

    QString status_;
    QString detail_;
    QString version_;
    double progress_ = 0.0;
};
