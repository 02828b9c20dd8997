#include "history/ResultsStore.h"

#include <QAtomicInt>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

namespace vek {

namespace {

QString Compact(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QJsonObject ObjectFrom(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString Why(const QSqlQuery &q) { return q.lastError().text(); }

QString NextConnectionName()
{
    static QAtomicInt serial;
    return QStringLiteral("vek-history-%1").arg(serial.fetchAndAddRelaxed(1));
}

// Every column a record is read back with, in ReadRecord's order.
const char *const kColumns = "id, time, version, kind, chip, board, interface, route, registers, samples, data_rate, "
                             "ok, failure, figures, file, record_key";

MeasurementRecord ReadRecord(const QSqlQuery &q)
{
    MeasurementRecord r;
    r.id = q.value(0).toLongLong();
    r.time = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    r.programVersion = q.value(2).toString();
    r.kind = q.value(3).toString();
    r.chip = q.value(4).toString();
    r.board = q.value(5).toString();
    r.interfaceName = q.value(6).toString();
    r.route = q.value(7).toString();
    r.registers = ObjectFrom(q.value(8).toString());
    r.samples = q.value(9).toLongLong();
    r.dataRateHz = q.value(10).toDouble();
    r.ok = q.value(11).toInt() != 0;
    r.failure = q.value(12).toString();
    r.figures = ObjectFrom(q.value(13).toString());
    r.file = q.value(14).toString();
    r.key = q.value(15).toString();
    return r;
}

// The steps from schema version `from` to the next one, for either database.
QStringList MigrationSteps(int from, bool sqlite)
{
    const QString setVersion = QStringLiteral("INSERT INTO meta (key, value) VALUES ('schema_version', '%1') "
                                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                                   .arg(from + 1);
    if (from == 0)
        return {sqlite ? QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, "
                                        "version TEXT, kind TEXT NOT NULL, chip TEXT, board TEXT, interface TEXT, route "
                                        "TEXT, registers TEXT, samples INTEGER, data_rate REAL, ok INTEGER NOT NULL, "
                                        "failure TEXT, figures TEXT, file TEXT)")
                       : QStringLiteral("CREATE TABLE records (id BIGSERIAL PRIMARY KEY, time TEXT NOT NULL, version "
                                        "TEXT, kind TEXT NOT NULL, chip TEXT, board TEXT, interface TEXT, route TEXT, "
                                        "registers TEXT, samples BIGINT, data_rate DOUBLE PRECISION, ok INTEGER NOT NULL, "
                                        "failure TEXT, figures TEXT, file TEXT)"),
                QStringLiteral("CREATE INDEX records_chip ON records (chip, time)"),
                QStringLiteral("CREATE INDEX records_board ON records (board, time)"), setVersion};
    // Version 2: a key that is the record's wherever it is kept, so that a record sent to the
    // server again after a failure is recognised; and the mark of a record not yet sent.
    return {QStringLiteral("ALTER TABLE records ADD COLUMN record_key TEXT"),
            QStringLiteral("ALTER TABLE records ADD COLUMN unsent INTEGER NOT NULL DEFAULT 0"),
            sqlite ? QStringLiteral("UPDATE records SET record_key = lower(hex(randomblob(16)))")
                   : QStringLiteral("UPDATE records SET record_key = md5(random()::text || clock_timestamp()::text || "
                                    "id::text)"),
            QStringLiteral("CREATE UNIQUE INDEX records_key ON records (record_key)"), setVersion};
}

QString CsvField(QString text)
{
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

QString ResultsStore::DefaultPath(const QString &programDir) { return programDir + QStringLiteral("VekHistory.db"); }

QString ResultsStore::ServerSettingPath(const QString &programDir)
{
    return programDir + QStringLiteral("VekHistory.cfg");
}

bool ResultsStore::IsServerUrl(const QString &text) { return text.contains(QStringLiteral("://")); }

std::optional<QUrl> ResultsStore::ServerUrl(const QString &text, QString &error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString path = url.path();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")) ||
        path.mid(1).contains(QLatin1Char('/')) || url.hasFragment() ||
        (url.host().isEmpty() && !QUrlQuery(url).hasQueryItem(QStringLiteral("host")))) {
        error = QStringLiteral("\"%1\" is not a server this program can use: "
                               "postgresql://USER:PASSWORD@HOST:PORT/DATABASE")
                    .arg(Shown(text));
        return std::nullopt;
    }
    return url;
}

QString ResultsStore::Shown(const QString &urlOrPath)
{
    if (!IsServerUrl(urlOrPath))
        return urlOrPath;
    QUrl url(urlOrPath.trimmed());
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        url.setQuery(query);
    }
    return url.isValid() ? url.toDisplayString(QUrl::RemovePassword) : QStringLiteral("(a URL that cannot be read)");
}

ResultsStore::ResultsStore(QString connection, bool sqlite) : m_connection(std::move(connection)), m_sqlite(sqlite) {}

ResultsStore::~ResultsStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

std::unique_ptr<ResultsStore> ResultsStore::OpenSqlite(const QString &path, QString &error)
{
    const QString name = NextConnectionName();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        error = QStringLiteral("the SQLite driver of Qt SQL is not installed (libqt6sql6-sqlite)");
        return nullptr;
    }
    std::unique_ptr<ResultsStore> store(new ResultsStore(name, true));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // Another program on the bench may be writing: wait for it rather than fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        error = QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text());
        return nullptr;
    }
    QSqlQuery q(db);
    // Write-ahead logging: readers and a writer at once, and a torn write never reaches the file.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
        error = QStringLiteral("%1 is not a database this program can use: %2").arg(path, Why(q));
        return nullptr;
    }
    if (!store->Migrate(error)) {
        error = QStringLiteral("%1: %2").arg(path, error);
        return nullptr;
    }
    return store;
}

std::unique_ptr<ResultsStore> ResultsStore::OpenPostgres(const QUrl &url, QString &error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        error = QStringLiteral("the PostgreSQL driver of Qt SQL is not installed (libqt6sql6-psql)");
        return nullptr;
    }
    const QString name = NextConnectionName();
    std::unique_ptr<ResultsStore> store(new ResultsStore(name, false));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    // A socket folder in the query (?host=/run/postgresql) stands instead of the URL's host.
    if (!url.host().isEmpty() && !QUrlQuery(url).hasQueryItem(QStringLiteral("host")))
        db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setPassword(url.password(QUrl::FullyDecoded));
    db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
    // The rest of the URL's query are the client's own settings (host=/socket/folder, sslmode=..).
    QStringList options;
    bool timeout = false;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        options << key + QLatin1Char('=') + value;
        timeout = timeout || key == QLatin1String("connect_timeout");
    }
    if (!timeout)
        options << QStringLiteral("connect_timeout=5");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    const QString shown = Shown(url.toString());
    if (!db.open()) {
        error = QStringLiteral("cannot reach %1: %2").arg(shown, db.lastError().text().simplified());
        return nullptr;
    }
    // The server's notices ("already exists, skipping") are no news to the user.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
    // Two programs creating the tables of a new database at the same moment: one of them fails
    // ("already exists") and finds them made when it looks again.
    if (!store->Migrate(error) && !store->Migrate(error)) {
        error = QStringLiteral("%1: %2").arg(shown, error);
        return nullptr;
    }
    return store;
}

std::unique_ptr<ResultsStore> ResultsStore::Open(const QString &urlOrPath, QString &error)
{
    if (!IsServerUrl(urlOrPath))
        return OpenSqlite(urlOrPath, error);
    const std::optional<QUrl> url = ServerUrl(urlOrPath, error);
    return url ? OpenPostgres(*url, error) : nullptr;
}

bool ResultsStore::Migrate(QString &error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"))) {
        error = Why(q);
        return false;
    }
    int version = 0;
    if (q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")) && q.next())
        version = q.value(0).toInt();
    if (version > kSchemaVersion) {
        error = QStringLiteral("written by a newer program (schema %1)").arg(version);
        return false;
    }
    if (version == kSchemaVersion)
        return true;
    // Another program may be bringing it up at the same time: one of them does it, under a lock
    // taken before the version is read again.
    const bool begun = m_sqlite ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                                : db.transaction() && q.exec(QStringLiteral("LOCK TABLE meta IN EXCLUSIVE MODE"));
    if (!begun) {
        error = Why(q).isEmpty() ? db.lastError().text() : Why(q);
        return false;
    }
    auto fail = [&](const QString &why) {
        error = why;
        if (m_sqlite)
            q.exec(QStringLiteral("ROLLBACK"));
        else
            db.rollback();
        return false;
    };
    version = 0;
    if (q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")) && q.next())
        version = q.value(0).toInt();
    for (; version < kSchemaVersion; ++version)
        for (const QString &step : MigrationSteps(version, m_sqlite))
            if (!q.exec(step))
                return fail(Why(q));
    if (m_sqlite ? !q.exec(QStringLiteral("COMMIT")) : !db.commit())
        return fail(m_sqlite ? Why(q) : db.lastError().text());
    return true;
}

std::optional<qint64> ResultsStore::Record(const MeasurementRecord &r, QString &error, bool unsent)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO records (time, version, kind, chip, board, interface, route, registers, "
                             "samples, data_rate, ok, failure, figures, file, record_key, unsent) VALUES (?, ?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (record_key) DO NOTHING%1")
                  // The server gives the new id back this way. SQLite would too, but its statement
                  // then stays open past the row and the write-ahead log is never folded back
                  // into the file (it grew to gigabytes over 100,000 records).
                  .arg(m_sqlite ? QString() : QStringLiteral(" RETURNING id")));
    const QDateTime time = r.time.isValid() ? r.time.toUTC() : QDateTime::currentDateTimeUtc();
    const QString key = r.key.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : r.key;
    for (const QVariant &v :
         {QVariant(time.toString(Qt::ISODateWithMs)), QVariant(r.programVersion), QVariant(r.kind), QVariant(r.chip),
          QVariant(r.board), QVariant(r.interfaceName), QVariant(r.route), QVariant(Compact(r.registers)),
          QVariant(r.samples), QVariant(r.dataRateHz), QVariant(r.ok ? 1 : 0), QVariant(r.failure),
          QVariant(Compact(r.figures)), QVariant(r.file), QVariant(key), QVariant(unsent ? 1 : 0)})
        q.addBindValue(v);
    // One statement is one transaction: the record is there whole or not at all.
    if (!q.exec()) {
        error = Why(q);
        return std::nullopt;
    }
    if (m_sqlite ? q.numRowsAffected() == 1 : q.next())
        return m_sqlite ? q.lastInsertId().toLongLong() : q.value(0).toLongLong();
    // The key is there already: the record was sent before.
    q.finish();
    q.prepare(QStringLiteral("SELECT id FROM records WHERE record_key = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next()) {
        error = Why(q);
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

std::optional<int> ResultsStore::SendUnsent(ResultsStore &server, QString &error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    std::vector<MeasurementRecord> waiting;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT %1 FROM records WHERE unsent = 1 ORDER BY id").arg(QLatin1String(kColumns)))) {
            error = Why(q);
            return std::nullopt;
        }
        while (q.next())
            waiting.push_back(ReadRecord(q));
    }
    int sent = 0;
    for (const MeasurementRecord &r : waiting) {
        if (!server.Record(r, error))
            return std::nullopt;
        // Sent: a crash before this mark means sending it again, which the key makes harmless.
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral("UPDATE records SET unsent = 0 WHERE id = ?"));
        mark.addBindValue(r.id);
        if (!mark.exec()) {
            error = Why(mark);
            return std::nullopt;
        }
        ++sent;
    }
    return sent;
}

int ResultsStore::UnsentCount() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    return q.exec(QStringLiteral("SELECT count(*) FROM records WHERE unsent = 1")) && q.next() ? q.value(0).toInt() : 0;
}

std::vector<MeasurementRecord> ResultsStore::List(const HistoryFilter &filter, QString &error) const
{
    QStringList where;
    QVariantList values;
    auto match = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        where << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        values << value;
    };
    match("chip", filter.chip);
    match("board", filter.board);
    match("kind", filter.kind);
    if (filter.since.isValid()) {
        where << QStringLiteral("time >= ?");
        values << filter.since.toUTC().toString(Qt::ISODateWithMs);
    }
    QString sql = QStringLiteral("SELECT %1 FROM records").arg(QLatin1String(kColumns));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY id");
    if (filter.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(filter.limit);
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    std::vector<MeasurementRecord> out;
    if (!q.exec()) {
        error = Why(q);
        return out;
    }
    while (q.next())
        out.push_back(ReadRecord(q));
    return out;
}

QByteArray HistoryJson(const std::vector<MeasurementRecord> &records)
{
    QJsonArray all;
    for (const MeasurementRecord &r : records) {
        QJsonObject o{{QStringLiteral("id"), r.id},
                      {QStringLiteral("time"), r.time.toString(Qt::ISODateWithMs)},
                      {QStringLiteral("version"), r.programVersion},
                      {QStringLiteral("kind"), r.kind},
                      {QStringLiteral("chip"), r.chip},
                      {QStringLiteral("board"), r.board},
                      {QStringLiteral("interface"), r.interfaceName},
                      {QStringLiteral("route"), r.route},
                      {QStringLiteral("registers"), r.registers},
                      {QStringLiteral("samples"), r.samples},
                      {QStringLiteral("dataRateHz"), r.dataRateHz},
                      {QStringLiteral("ok"), r.ok},
                      {QStringLiteral("figures"), r.figures},
                      {QStringLiteral("file"), r.file},
                      {QStringLiteral("key"), r.key}};
        if (!r.ok)
            o.insert(QStringLiteral("failure"), r.failure);
        all.append(o);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

QByteArray HistoryCsv(const std::vector<MeasurementRecord> &records)
{
    QByteArray csv = "id,time,version,kind,chip,board,interface,route,samples,data_rate_hz,ok,failure,registers,"
                     "figures,file\r\n";
    for (const MeasurementRecord &r : records) {
        const QStringList f{QString::number(r.id), r.time.toString(Qt::ISODateWithMs), CsvField(r.programVersion),
                            CsvField(r.kind), CsvField(r.chip), CsvField(r.board), CsvField(r.interfaceName),
                            CsvField(r.route), QString::number(r.samples), QString::number(r.dataRateHz, 'g', 12),
                            r.ok ? QStringLiteral("1") : QStringLiteral("0"), CsvField(r.failure),
                            CsvField(Compact(r.registers)), CsvField(Compact(r.figures)), CsvField(r.file)};
        csv += f.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return csv;
}

} // namespace vek
