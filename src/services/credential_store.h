#pragma once
// Protected storage for secrets (the session token): the platform keystore
// through QtKeychain (Secret Service on Linux, Keychain on macOS/iOS,
// Credential Manager on Windows, Keystore on Android).
//
// Nothing here ever falls back to a plain file: when no credential service
// answers, operations report Unavailable and the caller keeps the secret in
// memory only. Values are never logged.
//
// Tests subclass this and override the three virtual operations.
#include <QString>

#include <functional>

class CredentialStore {
public:
    enum class Status {
        Ok,           // done; for a read, the value is in ReadResult::value
        NotFound,     // the service answered but holds no entry for the key
        Unavailable,  // no credential service answered, or it refused access
    };
    struct ReadResult {
        Status status = Status::Unavailable;
        QString value;
    };
    using Done = std::function<void(Status)>;

    // `service` names this application's entries in the keystore.
    explicit CredentialStore(QString service = QStringLiteral("velmora_mahjong"));
    virtual ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // Reads one entry and waits for the answer, at most timeout_ms: it runs
    // once at start-up, before anything needs the token. A service that does
    // not answer in time counts as Unavailable.
    virtual ReadResult read(const QString& key);
    // Stores or replaces an entry; `done` (optional) is called once on the
    // calling thread when the service answered, or with Unavailable when it
    // has not answered within write_timeout_ms. Jobs run one after another.
    virtual void write(const QString& key, const QString& value, Done done = {});
    // Removes an entry; removing an entry that does not exist is Ok.
    virtual void remove(const QString& key, Done done = {});

    const QString& service() const { return _service; }
    void set_timeout_ms(int ms) { _timeout_ms = ms; }
    int timeout_ms() const { return _timeout_ms; }
    void set_write_timeout_ms(int ms) { _write_timeout_ms = ms; }
    int write_timeout_ms() const { return _write_timeout_ms; }

private:
    QString _service;
    int _timeout_ms = 4000;
    int _write_timeout_ms = 10000;
};
