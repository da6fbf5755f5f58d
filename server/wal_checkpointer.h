#pragma once
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Folds a database's write-ahead log back into the file now and then, on a
// thread and a connection of its own, so the syncs this takes never hold up
// the server's event loop (the server's own connection leaves it to this).
// A checkpoint that finds the log in use does what it can and waits for the
// next turn.
class WalCheckpointer {
public:
    WalCheckpointer(const QString &database_path, int interval_ms);
    // Stops after the checkpoint in progress, if any.
    ~WalCheckpointer();

    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    void run(const QString &path, int interval_ms);

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};
