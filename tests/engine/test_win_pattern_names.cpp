/*
 * Checks that win_pattern_zh turns pattern keys into Chinese names, with lookups run once per row
 * of lookups_data.
 */
#include <QtTest>
#include "win_pattern_names.h"

class TestWinPatternNames : public QObject {
    Q_OBJECT
private slots:
    void lookups_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("jin que") << "JIN_QUE" << "金雀";
        QTest::newRow("ping hu") << "PING_HU" << "平胡";
        // A key without a Chinese name comes back unchanged, and BA_XIAN is expected to behave
        // just like an unknown key.
        QTest::newRow("ba xian is the key") << "BA_XIAN" << "BA_XIAN";
        QTest::newRow("unknown is the key") << "NOT_A_PATTERN" << "NOT_A_PATTERN";
    }
    void lookups() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(win_pattern_zh(key.toStdString())), name);
    }
};

QTEST_APPLESS_MAIN(TestWinPatternNames)
#include "test_win_pattern_names.moc"
