#include <QtTest>

class TestTileRender : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(TestTileRender)
#include "test_tile_render.moc"
