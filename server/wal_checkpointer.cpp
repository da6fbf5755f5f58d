/*
 * Runs a passive SQLite checkpoint once per interval on a background thread, which opens its own
 * connection and sleeps on a condition variable between turns, until the destructor wakes and
 * joins it.
 */
#include "wal_checkpointer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <chrono>

WalCheckpointer::WalCheckpointer(const QString &database_path, int interval_ms)
    : _thread([this, database_path, interval_ms] { run(database_path, interval_ms); })
{
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void WalCheckpointer::run(const QString &path, int interval_ms)
{
    const QString name = QStringLiteral("wal-checkpoint-%1").arg(quintptr(this), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            std::unique_lock lock(_mutex);
            while (!_wake.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return _stop; })) {
                lock.unlock();
                // Passive: never waits for the server's connection.
                if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                    qWarning().noquote() << "[AccountStore] Checkpoint failed:" << q.lastError().text();
                q.finish();
                lock.lock();
            }
        } else {
            qWarning().noquote() << "[AccountStore] Checkpoint connection failed:" << db.lastError().text();
        }
        db.close();
    }
    // Qt wants the connection's queries and handles gone first, hence the inner scope above.
    QSqlDatabase::removeDatabase(name);
}
