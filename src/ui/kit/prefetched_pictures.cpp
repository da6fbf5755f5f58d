/*
 * Decodes picture files on the global thread pool and serves them through an image provider that
 * blocks until the decoding has ended. prefetch() enters a job in a shared table and queues its
 * work; requestImage() looks the job up and waits for it. One mutex guards the table and each job
 * has its own for the result, so waiting for one picture does not hold up lookups of others. An
 * engine can resolve what url() returns once install() has run on it.
 */
#include "prefetched_pictures.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QThreadPool>
#include <QWaitCondition>

#include <memory>

namespace {

// Held through shared_ptr by the table, the worker and any waiting reader, so drop() may remove
// the entry while the job still runs. m guards the other fields.
struct Job {
    QMutex m;
    QWaitCondition cv;
    bool done = false;
    QImage img;
    QSize natural;
};

struct Key {
    QString real;
    QSize load;  // invalid: the file's own size
    bool operator==(const Key& o) const { return real == o.real && load == o.load; }
};
size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.real, k.load.width(), k.load.height()); }

QMutex& mutex() {
    static QMutex m;
    return m;
}
QHash<Key, std::shared_ptr<Job>>& pending() {
    static QHash<Key, std::shared_ptr<Job>> h;
    return h;
}

std::shared_ptr<Job> find(const QString& real, const QSize& load) {
    QMutexLocker lock(&mutex());
    return pending().value(Key{real, load});
}

// The job's picture once decoded (a shared copy), with the file's own size.
QImage wait_for(Job& job, QSize* natural) {
    // Testing done in a loop covers a job that ended before this call as well as a spurious
    // wake-up; wait() releases the mutex while it sleeps.
    QMutexLocker l(&job.m);
    while (!job.done) job.cv.wait(&job.m);
    if (natural) *natural = job.natural;
    return job.img;
}

class Provider : public QQuickImageProvider {
public:
    Provider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        QImage img;
        QSize natural;
        // The exact size is tried first, then the file's own size, which is scaled below.
        if (auto job = find(id, requested.isValid() ? requested : QSize())) {
            img = wait_for(*job, &natural);
        } else if (auto own = find(id, QSize())) {
            img = wait_for(*own, &natural);
        }
        // Reached when nothing was prefetched or the decoding failed; the file is then read on the
        // calling thread.
        if (img.isNull()) {
            img = QImage(id);
            natural = img.size();
        }
        if (size) *size = natural;  // the picture's own size, as callers expect
        if (requested.isValid() && !img.isNull() && requested != img.size())
            img = img.scaled(requested, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return img;
    }
};

}  // namespace

void PrefetchedPictures::prefetch(const QString& real, const QSize& load) {
    if (real.isEmpty()) return;
    // Every invalid size becomes QSize(), so a load of (-1, 200) shares the key of the file's own
    // size.
    const Key key{real, load.isValid() ? load : QSize()};
    QMutexLocker lock(&mutex());
    if (pending().contains(key)) return;
    auto job = std::make_shared<Job>();
    // Inserted under the same lock as the check, so two callers cannot both queue the same key.
    pending().insert(key, job);
    QThreadPool::globalInstance()->start([job, real, load = key.load] {
        QImage img(real);
        const QSize natural = img.size();
        if (load.isValid() && !img.isNull() && load != img.size())
            img = img.scaled(load, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Locked only after the slow work. A failed decoding also sets done, with a null image, or
        // its readers would wait forever.
        QMutexLocker l(&job->m);
        job->natural = natural;
        job->img = std::move(img);
        job->done = true;
        job->cv.wakeAll();
    });
}

void PrefetchedPictures::drop(const QString& real) {
    QMutexLocker lock(&mutex());
    // One path can have several entries, one per load size.
    pending().removeIf([&](const auto& it) { return it.key().real == real; });
}

QUrl PrefetchedPictures::url(const QString& real) {
    if (real.isEmpty()) return {};
    QUrl u;
    u.setScheme(QStringLiteral("image"));
    u.setHost(QString::fromLatin1(ID));
    u.setPath(QLatin1Char('/') + real);
    return u;
}

void PrefetchedPictures::install(QQmlEngine* engine) {
    // The engine takes ownership of the provider.
    if (engine && !engine->imageProvider(QString::fromLatin1(ID)))
        engine->addImageProvider(QString::fromLatin1(ID), new Provider);
}
