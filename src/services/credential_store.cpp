#include "credential_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

CredentialStore::Status status_of(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Status::NotFound;
    default:
        // NoBackendAvailable, AccessDenied(ByUser), CouldNotDeleteEntry,
        // NotImplemented, OtherError ("Cannot autolaunch D-Bus", ...).
        return CredentialStore::Status::Unavailable;
    }
}

// A job that runs once and deletes itself; the callback sees only the status,
// once: a service that has not answered by the deadline (a keyring waiting
// for an unlock prompt nobody answers) counts as Unavailable, and its late
// answer is dropped.
void run_job(QKeychain::Job* job, CredentialStore::Done done, bool delete_ok_if_missing,
             int timeout_ms) {
    struct Pending {
        CredentialStore::Done done;
        bool answered = false;
        void answer(CredentialStore::Status s) {
            if (answered) return;
            answered = true;
            if (done) done(s);
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [pending, delete_ok_if_missing](QKeychain::Job* j) {
                         auto status = status_of(j->error());
                         if (delete_ok_if_missing && status == CredentialStore::Status::NotFound)
                             status = CredentialStore::Status::Ok;
                         pending->answer(status);
                     });
    QTimer::singleShot(timeout_ms, QCoreApplication::instance(), [pending] {
        pending->answer(CredentialStore::Status::Unavailable);
    });
    job->start();
}

}  // namespace

CredentialStore::CredentialStore(QString service) : _service(std::move(service)) {}

CredentialStore::~CredentialStore() = default;

CredentialStore::ReadResult CredentialStore::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // Never let QtKeychain store anything in a plain settings file.
    job->setInsecureFallback(false);

    // The answer arrives through the event loop; wait for it in a local loop
    // with a deadline. If the deadline passes the job still finishes later
    // and deletes itself; the shared state keeps its late answer harmless.
    struct State {
        bool finished = false;
        ReadResult result;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    QPointer<QEventLoop> loop_ptr(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [state, loop_ptr](QKeychain::Job* j) {
        state->finished = true;
        state->result.status = status_of(j->error());
        if (state->result.status == Status::Ok)
            state->result.value = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
        if (loop_ptr) loop_ptr->quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!state->finished) {
        deadline.start(_timeout_ms);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!state->finished) return ReadResult{Status::Unavailable, {}};
    return state->result;
}

void CredentialStore::write(const QString& key, const QString& value, Done done) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(value);
    run_job(job, std::move(done), false, _write_timeout_ms);
}

void CredentialStore::remove(const QString& key, Done done) {
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    run_job(job, std::move(done), true, _write_timeout_ms);
}
