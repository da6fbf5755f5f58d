#include <QtTest>

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTemporaryDir>
#include <QThreadPool>

#include "prefetched_pictures.h"

// Pictures decoded ahead are what the images get: the file is changed after
// each prefetch, so a picture that still shows the old colour came from the
// prefetch and one in the new colour from the file.
class TestPrefetchedPictures : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QQmlEngine _engine;

    QString write(const QColor& c) {
        const QString f = _dir.filePath(QStringLiteral("pic.png"));
        QImage img(200, 100, QImage::Format_ARGB32);
        img.fill(c);
        if (!img.save(f)) qFatal("cannot write %s", qPrintable(f));
        return f;
    }
    QImage request(const QString& real, const QSize& requested, QSize* natural = nullptr) {
        auto* p = static_cast<QQuickImageProvider*>(_engine.imageProvider(QString::fromLatin1(PrefetchedPictures::ID)));
        // the id an Image hands over for the URL
        const QString id = PrefetchedPictures::url(real).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        QSize size;
        QImage img = p->requestImage(id, &size, requested);
        if (natural) *natural = size;
        return img;
    }

private slots:
    void initTestCase() { PrefetchedPictures::install(&_engine); }

    void served_from_the_prefetch_until_dropped_data() {
        QTest::addColumn<QSize>("prefetched");  // invalid: the file's own size
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<bool>("from_prefetch");
        QTest::newRow("own size, asked as is") << QSize() << QSize() << true;
        QTest::newRow("own size, asked smaller: scaled from it") << QSize() << QSize(50, 25) << true;
        QTest::newRow("at the asked size") << QSize(80, 40) << QSize(80, 40) << true;
        QTest::newRow("at another size: from the file") << QSize(80, 40) << QSize(50, 25) << false;
    }
    void served_from_the_prefetch_until_dropped() {
        QFETCH(QSize, prefetched);
        QFETCH(QSize, requested);
        QFETCH(bool, from_prefetch);
        const QString f = write(Qt::red);
        PrefetchedPictures::prefetch(f, prefetched);
        QThreadPool::globalInstance()->waitForDone();
        write(Qt::blue);
        for (int take = 0; take < 2; ++take) {  // kept for a second image
            QSize natural;
            const QImage img = request(f, requested, &natural);
            QCOMPARE(natural, QSize(200, 100));
            QCOMPARE(img.size(), requested.isValid() ? requested : QSize(200, 100));
            QCOMPARE(QColor(img.pixel(img.width() / 2, img.height() / 2)), from_prefetch ? QColor(Qt::red) : QColor(Qt::blue));
        }
        PrefetchedPictures::drop(f);
        QCOMPARE(QColor(request(f, requested).pixel(1, 1)), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestPrefetchedPictures)
#include "test_prefetched_pictures.moc"
