// The results history: records of vek-enob and its sweep with the figures they printed, the
// listing and its filters, a damaged database that never stops a measurement, an older file
// brought up to date, and the records kept while the lab's server could not be reached.
#include "app/tools/HistoryCommand.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vek;

namespace {

int Enob(const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(VEK_ENOB_EXE), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitCode();
}

} // namespace

TEST(History, EveryMeasurementIsARecordWithThePrintedFiguresAndTheListFilters)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("h.db"));
    QByteArray first, second, err;
    ASSERT_EQ(Enob({"--simulate", "--seed", "3", "--samples", "1024", "--json", "--history", db}, &first, &err), 0);
    EXPECT_TRUE(err.contains("results history record 1")) << err.toStdString();
    ASSERT_EQ(Enob({"--simulate", "--chip", "ZR300", "--samples", "512", "--json", "--history", db}, &second), 0);
    ASSERT_EQ(Enob({"sweep", "--simulate", "--osr", "0", "--gain", "1,16", "--samples", "256", "--history", db}), 0);
    // A capture that measured nothing is a failed record with its reason, never figures.
    EXPECT_EQ(Enob({"--simulate", "--fault", "stall-stream-after=100", "--samples", "4096", "--history", db}), 1);

    QByteArray listed;
    ASSERT_EQ(Enob({"history", "--db", db, "--json"}, &listed), 0);
    const QJsonArray records = QJsonDocument::fromJson(listed).array();
    ASSERT_EQ(records.size(), 5);
    const QJsonObject printed = QJsonDocument::fromJson(first).object();
    EXPECT_EQ(records[0][QStringLiteral("figures")][QStringLiteral("enob")],
              printed[QStringLiteral("figures")][QStringLiteral("enob")]);
    EXPECT_EQ(records[0][QStringLiteral("figures")][QStringLiteral("sineFit")].toObject(),
              printed[QStringLiteral("sineFit")].toObject());
    EXPECT_EQ(records[0][QStringLiteral("registers")][QStringLiteral("OSR0")].toInt(), 0);
    EXPECT_EQ(records[1][QStringLiteral("chip")].toString(), QStringLiteral("ZR300"));
    EXPECT_EQ(records[1][QStringLiteral("figures")][QStringLiteral("sigma")],
              QJsonDocument::fromJson(second).object()[QStringLiteral("figures")][QStringLiteral("sigma")]);
    EXPECT_EQ(records[3][QStringLiteral("registers")][QStringLiteral("AD0GN")].toInt(), 6); // x16
    EXPECT_FALSE(records[4][QStringLiteral("ok")].toBool());
    EXPECT_FALSE(records[4][QStringLiteral("failure")].toString().isEmpty());
    EXPECT_TRUE(records[4][QStringLiteral("figures")].toObject().isEmpty());

    QString error;
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(db, error);
    ASSERT_TRUE(store) << error.toStdString();
    HistoryFilter filter;
    filter.chip = QStringLiteral("ZR300");
    EXPECT_EQ(store->List(filter, error).size(), 1u);
    filter = {};
    filter.kind = QStringLiteral("noise-table");
    EXPECT_EQ(store->List(filter, error).size(), 2u);
    filter = {};
    filter.since = QDateTime::currentDateTimeUtc().addSecs(60);
    EXPECT_TRUE(store->List(filter, error).empty());
    QByteArray csv;
    ASSERT_EQ(Enob({"history", "--db", db, "--csv", "--kind", "enob"}, &csv), 0);
    EXPECT_EQ(csv.count("\r\n"), 4); // header and three ENOB records
}

TEST(History, ADamagedDatabaseIsSaidAndTheMeasurementStands)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bad.db"));
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    QString error;
    EXPECT_FALSE(ResultsStore::OpenSqlite(db, error));
    EXPECT_TRUE(error.contains(db));
    QByteArray out, err;
    EXPECT_EQ(Enob({"--simulate", "--samples", "256", "--history", db}, &out, &err), 0);
    EXPECT_TRUE(out.contains("ENOB:"));
    EXPECT_EQ(err.count("not added to the results history"), 1);
    EXPECT_EQ(Enob({"history", "--db", db}), 1);
    EXPECT_EQ(Enob({"history", "--since", "yesterday"}), 2);
}

TEST(History, TwoCapturesAndAThreeStepTemperatureRunLeaveFiveRecordsOfTheirFigures)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("h.db")), steps = dir.filePath(QStringLiteral("run"));
    std::vector<double> printed;
    auto enobs = [&printed](const QByteArray &out) {
        for (const QByteArray &line : out.split('\n')) {
            const int at = line.indexOf("ENOB");
            if (at >= 0)
                printed.push_back(line.mid(at).split(' ').value(1).replace(',', "").toDouble());
        }
    };
    QByteArray out;
    for (const char *seed : {"1", "2"}) {
        ASSERT_EQ(Enob({"--simulate", "--seed", seed, "--history", db}, &out), 0);
        enobs(out);
    }
    ASSERT_EQ(Enob({"temperature", "--example", steps}), 0);
    ASSERT_EQ(Enob({"temperature", "--simulate", "--steps", "3", "--dir", steps, "--history", db}, &out), 0);
    enobs(out);
    ASSERT_EQ(printed.size(), 5u);
    QByteArray listed;
    ASSERT_EQ(Enob({"history", "--db", db, "--json"}, &listed), 0);
    const QJsonArray records = QJsonDocument::fromJson(listed).array();
    ASSERT_EQ(records.size(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(records[k][QStringLiteral("figures")][QStringLiteral("enob")].toDouble(), printed[size_t(k)], 5e-7) << k;
    EXPECT_EQ(records[4][QStringLiteral("kind")].toString(), QStringLiteral("temperature-step"));
    EXPECT_EQ(records[4][QStringLiteral("registers")][QStringLiteral("step")].toInt(), 3);
}

namespace {

// Runs SQL on a database file outside the store, as another program (or an older one) would.
void ExecOn(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

} // namespace

TEST(History, AVersionOneFileIsBroughtUpAndKeepsItsRecords)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("old.db"));
    ExecOn(db, {QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
                QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, "
                               "version TEXT, kind TEXT NOT NULL, chip TEXT, board TEXT, interface TEXT, route TEXT, "
                               "registers TEXT, samples INTEGER, data_rate REAL, ok INTEGER NOT NULL, failure TEXT, "
                               "figures TEXT, file TEXT)"),
                QStringLiteral("INSERT INTO meta VALUES ('schema_version', '1')"),
                QStringLiteral("INSERT INTO records (time, kind, chip, ok, figures) VALUES "
                               "('2026-11-02T08:00:00.000Z', 'enob', 'ZS300', 1, '{\"enob\":17.5}')"),
                QStringLiteral("INSERT INTO records (time, kind, chip, ok, figures) VALUES "
                               "('2026-11-03T08:00:00.000Z', 'enob', 'ZS300', 1, '{\"enob\":17.6}')")});
    QString error;
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(db, error);
    ASSERT_TRUE(store) << error.toStdString();
    MeasurementRecord r;
    r.kind = QStringLiteral("enob");
    ASSERT_TRUE(store->Record(r, error)) << error.toStdString();
    const std::vector<MeasurementRecord> records = store->List({}, error);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_DOUBLE_EQ(records[1].figures.value(QStringLiteral("enob")).toDouble(), 17.6);
    EXPECT_FALSE(records[0].key.isEmpty());
    EXPECT_NE(records[0].key, records[1].key);
    EXPECT_EQ(store->UnsentCount(), 0);
}

TEST(History, KeptRecordsReachTheServerOnceEvenWhenSentAgain)
{
    QTemporaryDir dir;
    const QString localPath = dir.filePath(QStringLiteral("local.db"));
    QString error;
    std::unique_ptr<ResultsStore> local = ResultsStore::OpenSqlite(localPath, error);
    // Any store takes what is sent; a second file stands in for the server.
    const std::unique_ptr<ResultsStore> server = ResultsStore::OpenSqlite(dir.filePath(QStringLiteral("s.db")), error);
    ASSERT_TRUE(local && server) << error.toStdString();
    MeasurementRecord r;
    r.kind = QStringLiteral("enob");
    for (double enob : {17.1, 17.2}) {
        r.figures = {{QStringLiteral("enob"), enob}};
        ASSERT_TRUE(local->Record(r, error, true));
    }
    ASSERT_TRUE(local->Record(r, error)); // a local record that was never meant for the server
    EXPECT_EQ(local->UnsentCount(), 2);
    EXPECT_EQ(local->SendUnsent(*server, error), std::optional<int>(2));
    EXPECT_EQ(local->UnsentCount(), 0);
    // A stop between the server taking a record and its mark here: sent again, kept once.
    local.reset();
    ExecOn(localPath, {QStringLiteral("UPDATE records SET unsent = 1 WHERE id = 1")});
    local = ResultsStore::OpenSqlite(localPath, error);
    EXPECT_EQ(local->SendUnsent(*server, error), std::optional<int>(1));
    const std::vector<MeasurementRecord> sent = server->List({}, error);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_DOUBLE_EQ(sent[1].figures.value(QStringLiteral("enob")).toDouble(), 17.2);
    EXPECT_EQ(sent[0].key, local->List({}, error)[0].key);
}

TEST(History, AnUnreachableServerLeavesTheRecordKeptLocallyAndABadUrlIsRefused)
{
    QTemporaryDir dir;
    const QString programDir = dir.filePath(QStringLiteral("prog"));
    QByteArray out, err;
    // Nothing listens on port 1 of this machine.
    const QString url = QStringLiteral("postgresql://vek:secret@127.0.0.1:1/bench");
    EXPECT_EQ(Enob({"--simulate", "--samples", "256", "--program-dir", programDir, "--history", url}, &out, &err), 0);
    EXPECT_TRUE(out.contains("ENOB:"));
    EXPECT_TRUE(err.contains("kept in")) << err.toStdString();
    EXPECT_FALSE(err.contains("secret"));
    QString error;
    const std::unique_ptr<ResultsStore> kept =
        ResultsStore::OpenSqlite(dir.filePath(QStringLiteral("prog/VekHistory.db")), error);
    ASSERT_TRUE(kept) << error.toStdString();
    EXPECT_EQ(kept->UnsentCount(), 1);

    EXPECT_EQ(Enob({"--simulate", "--history", "postgresql://vek:secret@host/a/b"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("--history")) << err.toStdString();
    EXPECT_FALSE(err.contains("secret"));
    EXPECT_EQ(Enob({"history", "--db", "sqlite://x.db"}), 2);
}

TEST(History, AProgramKilledWhileWritingLeavesEveryEarlierRecordReadable)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("k.db"));
    QProcess sweep;
    sweep.start(QStringLiteral(VEK_ENOB_EXE), {"sweep", "--simulate", "--osr", "all", "--gain", "all", "--samples", "64",
                                               "--history", db});
    ASSERT_TRUE(sweep.waitForStarted());
    // Kill it once some records are in, while it goes on writing more.
    size_t seen = 0;
    QString error;
    for (int i = 0; i < 2000 && seen < 5 && sweep.state() == QProcess::Running; ++i) {
        QThread::msleep(2);
        if (const std::unique_ptr<ResultsStore> reader = ResultsStore::OpenSqlite(db, error))
            seen = reader->List(HistoryFilter{}, error).size();
    }
    sweep.kill();
    sweep.waitForFinished();
    ASSERT_GE(seen, 5u);
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(db, error);
    ASSERT_TRUE(store) << error.toStdString();
    const std::vector<MeasurementRecord> records = store->List(HistoryFilter{}, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_GE(records.size(), seen);
    std::printf("killed after %zu of 80 records\n", records.size());
    for (const MeasurementRecord &r : records)
        EXPECT_TRUE(r.ok && r.figures.contains(QStringLiteral("enob"))) << r.id; // whole records only
    // And the file takes new records again.
    MeasurementRecord next;
    next.kind = QStringLiteral("enob");
    EXPECT_TRUE(store->Record(next, error).has_value()) << error.toStdString();
}
