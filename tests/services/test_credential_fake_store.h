#pragma once
// A credential store in memory for tests: it can play a working keystore, one
// that answers later (as the real one does), or none at all.
#include "credential_store.h"

#include <QMap>
#include <QStringList>
#include <QTimer>

class FakeCredentialStore : public CredentialStore {
public:
    struct Shared {
        QMap<QString, QString> entries;
        bool available = true;
        bool deferred = false;  // answer writes from the event loop, not at once
        QStringList calls;      // "read:key", "write:key", "remove:key"
    };

    explicit FakeCredentialStore(Shared* shared) : _s(shared) {}

    ReadResult read(const QString& key) override {
        _s->calls << QStringLiteral("read:") + key;
        if (!_s->available) return {Status::Unavailable, {}};
        if (!_s->entries.contains(key)) return {Status::NotFound, {}};
        return {Status::Ok, _s->entries.value(key)};
    }
    void write(const QString& key, const QString& value, Done done) override {
        _s->calls << QStringLiteral("write:") + key;
        Shared* s = _s;
        answer([s, key, value] {
            if (!s->available) return Status::Unavailable;
            s->entries.insert(key, value);
            return Status::Ok;
        }, std::move(done));
    }
    void remove(const QString& key, Done done) override {
        _s->calls << QStringLiteral("remove:") + key;
        Shared* s = _s;
        answer([s, key] {
            if (!s->available) return Status::Unavailable;
            s->entries.remove(key);
            return Status::Ok;
        }, std::move(done));
    }

private:
    template <typename Op>
    void answer(Op op, Done done) {
        if (!_s->deferred) {
            const Status st = op();
            if (done) done(st);
            return;
        }
        QTimer::singleShot(0, [op, done] {
            const Status st = op();
            if (done) done(st);
        });
    }
    Shared* _s;
};
