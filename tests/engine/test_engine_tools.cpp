// The two command-line tools, run as a user runs them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds the tool's path from the environment. With the variable unset the path starts at "/bin/",
// the process normally does not start, and the test stops at its first wait check.
QString bin(const char* name) { return qEnvironmentVariable("VELMORA_BUILD_DIR") + "/bin/" + name; }

// Parses one JSON object per line. A single malformed line throws away the whole result, so
// callers notice bad output through their size or emptiness check instead of getting a shortened
// list.
QList<QJsonObject> lines_of(const QByteArray& out) {
    QList<QJsonObject> objs;
    for (const QByteArray& line : out.split('\n')) {
        // Splitting text that ends in a newline leaves an empty last piece, which is not an
        // answer.
        if (line.isEmpty()) continue;
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
        if (err.error != QJsonParseError::NoError) return {};
        objs << doc.object();
    }
    return objs;
}

}  // namespace

// Each slot starts its own processes and talks to them only through arguments, pipes and files, so
// the slots keep no shared state and can run in any order.
class TestEngineTools : public QObject {
    Q_OBJECT
private slots:
    void hand_eval_answers_line_by_line() {
        QProcess p;
        p.start(bin("hand_eval"));
        QVERIFY(p.waitForStarted());
        const QByteArray input =
            R"({"op":"evaluate","kinds":["1m","2m","3m","4p","5p","6p","7s","8s","9s","2m","2m","2m","9p"],"gold":"","opts":{"is_zimo":true}})" "\n"
            "not json\n"
            R"({"op":"score","winnerSeat":2,"winType":"RON","loserSeat":0,"winningTile":{"id":40,"kind":"2p"},"hand":[{"id":0,"kind":"1m"},{"id":4,"kind":"2m"},{"id":8,"kind":"3m"},{"id":40,"kind":"2p"},{"id":41,"kind":"2p"}],"flowers":[{"id":136,"kind":"1f"}],"goldKind":"5m","rules":{"discardPayerMode":"shooter_pays_single"}})" "\n"
            R"({"op":"evaluate","gold":"5m"})" "\n"
            R"({"op":"evaluate","kinds":["5m","5m","5m"],"gold":"5m"})" "\n";
        p.write(input);
        // Closing the pipe gives the tool its end of input; a tool that reads until then would
        // otherwise keep waiting and the wait below would time out.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        const QList<QJsonObject> out = lines_of(p.readAllStandardOutput());
        // Five requests give five answers, the unparsable one included. QCOMPARE leaves the slot
        // on a mismatch, so the fixed indexes below are reached only when all five exist.
        QCOMPARE(out.size(), 5);

        // The hand is four complete sets plus a lone 9p, so only a second 9p finishes it.
        const QJsonArray waits = out[0].value("waits").toArray();
        QCOMPARE(waits.size(), 1);
        QCOMPARE(waits[0].toObject().value("tileKind").toString(), QString("9p"));
        QCOMPARE(waits[0].toObject().value("remainingCount").toInt(), 4);
        QVERIFY(waits[0].toObject().value("ronAllowed").toBool());
        QCOMPARE(out[0].value("deficit").toInt(), 0);
        QCOMPARE(out[0].value("evaluation").toObject().value("is_win").toBool(), false);

        QVERIFY(out[1].contains("error"));

        // Plain win on a discard, one flower: unit 2, paid by the shooter alone.
        const QJsonObject r = out[2];
        QCOMPARE(r.value("pattern").toString(), QString("PING_HU"));
        QCOMPARE(r.value("unitPerOpponent").toInt(), 2);
        QCOMPARE(r.value("loserSeat").toInt(), 0);
        // Deltas are indexed by seat: the shooter in seat 0 loses 2, the winner in seat 2 gains 2,
        // and the other two pay nothing.
        QCOMPARE(r.value("deltas").toArray(), (QJsonArray{-2, 0, 2, 0}));
        QCOMPARE(r.value("lineItems").toArray().size(), 2);

        // A request without its kinds gets an error that names the absent field.
        QVERIFY(out[3].value("error").toString().contains("kinds"));
        QCOMPARE(out[4].value("evaluation").toObject().value("best_pattern").toString(), QString("SAN_JIN_DAO"));
    }

    // Points that do not fit the result's integers are refused, not wrapped
    // into deltas that no longer sum to 0; the next line is still answered.
    void hand_eval_refuses_points_that_overflow() {
        QProcess p;
        p.start(bin("hand_eval"));
        QVERIFY(p.waitForStarted());
        // A fragment of keys without outer braces, spliced into each request below. The winning
        // tile is also listed in the hand, and both tiles are the gold kind.
        const QByteArray hand =
            R"("winningTile":{"id":16,"kind":"5m"},"hand":[{"id":16,"kind":"5m"},{"id":17,"kind":"5m"}],"goldKind":"5m")";
        // By the formula checked below, a base of 1000000000 gives a unit of 2000000064, which
        // still fits 32 bits, but three such payments do not. The third request pushes the points
        // in the negative direction.
        const QByteArray input =
            R"({"op":"score","winnerSeat":0,"winType":"ZIMO",)" + hand + R"(,"rules":{"scoring":{"base":1000000000}}})" "\n"
            R"({"op":"score","winnerSeat":0,"winType":"ZIMO",)" + hand + R"(,"dealerStreak":900000000})" "\n"
            R"({"op":"score","winnerSeat":1,"winType":"RON","loserSeat":0,)" + hand +
            R"(,"flowers":[{"id":136,"kind":"1f"},{"id":137,"kind":"2f"}],"rules":{"scoring":{"flower":-400000000}}})" "\n"
            R"({"op":"score","winnerSeat":0,"winType":"ZIMO",)" + hand + R"(,"rules":{"scoring":{"base":100000}}})" "\n";
        p.write(input);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        const QList<QJsonObject> out = lines_of(p.readAllStandardOutput());
        QCOMPARE(out.size(), 4);
        // The index serves as the failure message, telling which request was accepted.
        for (int i = 0; i < 3; ++i) QVERIFY2(out[i].contains("error"), qPrintable(QString::number(i)));
        // Large but representable points are scored as usual.
        QCOMPARE(out[3].value("unitPerOpponent").toInt(), (100000 + 2) * 2 + 60);
        // The unit is 200064 here, and what the winner gains must equal what the others lose.
        int sum = 0;
        for (const QJsonValue d : out[3].value("deltas").toArray()) sum += d.toInt();
        QCOMPARE(sum, 0);
    }

    void match_sim_logs_and_summarises() {
        QTemporaryDir dir;
        const QString log = dir.filePath("match.jsonl");
        QProcess p;
        p.start(bin("match_sim"), {"--seed", "5", "--rounds", "12", "--log", log});
        // This also returns false when the process could not start, and once it succeeds the log
        // is ready to be read.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QList<QJsonObject> out = lines_of(p.readAllStandardOutput());
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].value("rounds").toInt(), 12);
        QCOMPARE(out[0].value("invariantFailures").toInt(), 0);
        // A round ends either in a draw or in a win counted under one key of "wins", so together
        // they must make 12.
        int ends = out[0].value("draws").toInt();
        for (const QJsonValue v : out[0].value("wins").toObject()) ends += v.toInt();
        QCOMPARE(ends, 12);

        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QJsonObject> lines = lines_of(f.readAll());
        QVERIFY(!lines.isEmpty());
        int end_lines = 0;
        for (const QJsonObject& l : lines) {
            // Rounds count from 1; toInt() yields 0 for an absent key, so that fails here too.
            QVERIFY(l.value("round").toInt() >= 1);
            // A log line holds either the final view of a round or a non-empty batch of events.
            if (l.contains("end")) {
                ++end_lines;
                const QJsonObject v = l.value("end").toObject();
                QCOMPARE(v.value("phase").toString(), QString("ROUND_END"));
                QCOMPARE(v.value("viewerSeat").toInt(), 0);
                QCOMPARE(v.value("allFinalHands").toArray().size(), 4);
                QCOMPARE(v.value("seats").toArray().size(), 4);
                QVERIFY(v.value("availableActions").toObject().contains("chiOptions"));
            } else {
                QVERIFY(!l.value("events").toArray().isEmpty());
            }
        }
        // One closing view per round, matching the 12 requested.
        QCOMPARE(end_lines, 12);
        QCOMPARE(lines.first().value("events").toArray().first().toObject().value("type").toString(), QString("DEAL"));

        QProcess cv;
        cv.start(bin("match_sim"), {"--seed", "5", "--rounds", "8", "--coach-vs-first"});
        QVERIFY(cv.waitForFinished(30000));
        const QList<QJsonObject> s = lines_of(cv.readAllStandardOutput());
        QCOMPARE(s.size(), 1);
        QVERIFY(s[0].contains("seat0WinRate") && s[0].contains("othersWinRate"));

        // A missing or unreadable number is a usage error, not a match of 0 rounds.
        const QList<QStringList> bad_args{{"--rounds"}, {"--rounds", "abc"}, {"--rounds", "12x"},
                                          {"--rounds", "-3"}, {"--seed", "seven", "--rounds", "2"}};
        for (const QStringList& args : bad_args) {
            QProcess bad;
            bad.start(bin("match_sim"), args);
            QVERIFY(bad.waitForFinished(10000));
            // A refused call exits with 2 and prints no summary. The seed case passes a valid
            // round count, so only the seed can be the cause.
            QVERIFY2(bad.exitCode() == 2, qPrintable(args.join(' ')));
            QVERIFY(bad.readAllStandardOutput().isEmpty());
        }
    }
};

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestEngineTools)
#include "test_engine_tools.moc"
