// "vek-enob history": the records of the results history; and the one way the command-line
// tools add a record to it.
#include "app/tools/HistoryCommand.h"

#include "app/base/CommandLine.h"
#include "app/base/ProgramDir.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QUuid>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace vek {

namespace {

constexpr const char *kProgram = "vek-enob history";

// Sends the records the local file kept while the server could not be reached; says how many, or
// why not (they stay kept).
void SendKeptRecords(ResultsStore &server, const QString &local)
{
    if (!QFile::exists(local))
        return;
    QString error;
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(local, error);
    if (!store || store->UnsentCount() == 0)
        return;
    if (const std::optional<int> sent = store->SendUnsent(server, error))
        std::fprintf(stderr, "vek-enob: %d kept results history records sent to the server\n", *sent);
    else
        std::fprintf(stderr, "vek-enob: the records kept in %s could not all be sent: %s\n", qPrintable(local),
                     qPrintable(error));
}

} // namespace

QString HistoryPath(const QString &dbOption)
{
    return dbOption.isEmpty() || ResultsStore::IsServerUrl(dbOption) ? ResultsStore::DefaultPath(ProgramDirectory())
                                                                     : dbOption;
}

QString HistoryServer(const QString &dbOption, QString &error)
{
    QString url = dbOption;
    if (url.isEmpty()) {
        QFile setting(ResultsStore::ServerSettingPath(ProgramDirectory()));
        if (!setting.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString();
        url = QString::fromUtf8(setting.readLine(4096)).trimmed();
        if (url.isEmpty())
            return QString();
        if (!ResultsStore::IsServerUrl(url)) {
            error = QStringLiteral("%1: a server URL such as postgresql://USER:PASSWORD@HOST:5432/DATABASE")
                        .arg(setting.fileName());
            return QString();
        }
    }
    if (!ResultsStore::IsServerUrl(url))
        return QString();
    if (!ResultsStore::ServerUrl(url, error))
        return QString();
    return url;
}

QString HistoryOptionError(const QString &value)
{
    QString error;
    if (ResultsStore::IsServerUrl(value))
        ResultsStore::ServerUrl(value, error);
    return error;
}

std::optional<qint64> RecordToHistory(MeasurementRecord record, const QString &dbOption)
{
    record.programVersion = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(VEK_VERSION)
                                                                              : QCoreApplication::applicationVersion();
    // The measurement stands whatever happens here: said once, never an exit status.
    QString error;
    const QString local = HistoryPath(dbOption);
    const QString server = HistoryServer(dbOption, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vek-enob: %s; the record goes to %s\n", qPrintable(error), qPrintable(local));
        error.clear();
    }
    // The key is given here: a record the server took without saying so before the connection
    // broke is the same record when it is sent again from the local file.
    if (record.key.isEmpty())
        record.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString serverError;
    // A server that could not be reached is not tried again for a minute (a sweep records many
    // points, and each try may wait for its connection to time out): those records are kept too.
    static QMutex unreachableLock;
    static QString unreachable;
    static qint64 unreachableSince = 0;
    auto failedBefore = [&](bool set, bool failed) {
        const QMutexLocker lock(&unreachableLock);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (set) {
            unreachable = failed ? server : QString();
            unreachableSince = now;
        }
        return unreachable == server && now - unreachableSince < 60000;
    };
    if (!server.isEmpty() && failedBefore(false, false)) {
        serverError = QStringLiteral("not reached a moment ago");
    } else if (!server.isEmpty()) {
        const std::unique_ptr<ResultsStore> remote = ResultsStore::Open(server, serverError);
        failedBefore(true, !remote);
        if (remote) {
            SendKeptRecords(*remote, local);
            if (const std::optional<qint64> id = remote->Record(record, serverError)) {
                std::fprintf(stderr, "vek-enob: results history record %lld on %s\n", static_cast<long long>(*id),
                             qPrintable(ResultsStore::Shown(server)));
                return id;
            }
        }
    }
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(local, error);
    const bool unsent = !server.isEmpty();
    std::optional<qint64> id = store ? store->Record(record, error, unsent) : std::nullopt;
    if (id && unsent)
        std::fprintf(stderr, "vek-enob: results history record %lld kept in %s until the server takes it (%s)\n",
                     static_cast<long long>(*id), qPrintable(local), qPrintable(serverError));
    else if (id)
        std::fprintf(stderr, "vek-enob: results history record %lld\n", static_cast<long long>(*id));
    else
        std::fprintf(stderr, "vek-enob: the measurement was not added to the results history: %s%s%s\n",
                     qPrintable(serverError), serverError.isEmpty() ? "" : "; ", qPrintable(error));
    return id;
}

int HistoryCommand(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "vek-enob history: the measurements kept in the results history (VekHistory.db in the program\n"
        "directory), oldest first: one line each, or --json / --csv.\n") + ExitStatusHelp(false));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption chip(QStringLiteral("chip"), QStringLiteral("Only this chip model."), QStringLiteral("NAME"));
    const QCommandLineOption board(QStringLiteral("board"), QStringLiteral("Only this board."), QStringLiteral("BOARD"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("Only this kind: enob, noise-table or long-run."), QStringLiteral("KIND"));
    const QCommandLineOption since(QStringLiteral("since"), QStringLiteral("Only from this day or time on (2026-12-01 or "
                                                                           "2026-12-01T08:00)."),
                                   QStringLiteral("WHEN"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print one JSON array."));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("Print CSV with a header line."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("The database file, or a server's URL postgresql://USER:PASSWORD@HOST:PORT/"
                                               "DATABASE (default: the server in VekHistory.cfg in the program directory, "
                                               "else VekHistory.db there)."),
                                QStringLiteral("FILE|URL"));
    for (const auto *o : {&help, &chip, &board, &kind, &since, &json, &csv, &db})
        p.addOption(*o);
    const QString parseError = ParseCommandLine(p, arguments);
    if (!parseError.isEmpty())
        return RefuseArguments(kProgram, parseError);
    if (p.isSet(help)) {
        std::printf("%s", qPrintable(p.helpText().replace(QRegularExpression(QStringLiteral("^Usage: (\\S+)")),
                                                          QStringLiteral("Usage: \\1 history"))));
        return kExitOk;
    }
    HistoryFilter filter;
    filter.chip = p.value(chip);
    filter.board = p.value(board);
    filter.kind = p.value(kind);
    if (p.isSet(kind) && !QStringList{QStringLiteral("enob"), QStringLiteral("noise-table"), QStringLiteral("long-run")}
                              .contains(filter.kind))
        return RefuseArguments(kProgram, QStringLiteral("--kind \"%1\": enob, noise-table or long-run").arg(filter.kind));
    if (p.isSet(since)) {
        filter.since = QDateTime::fromString(p.value(since), Qt::ISODate);
        if (!filter.since.isValid())
            filter.since = QDateTime(QDate::fromString(p.value(since), Qt::ISODate), QTime(0, 0));
        if (!filter.since.isValid())
            return RefuseArguments(kProgram,
                                   QStringLiteral("--since \"%1\": a date such as 2026-12-01 or 2026-12-01T08:00")
                                       .arg(p.value(since)));
    }
    if (p.isSet(json) && p.isSet(csv))
        return RefuseArguments(kProgram, QStringLiteral("--json and --csv: one of them"));
    if (p.isSet(db) && p.value(db).isEmpty())
        return RefuseArguments(kProgram, QStringLiteral("--db: a file name or a server's URL"));
    if (const QString why = HistoryOptionError(p.value(db)); !why.isEmpty())
        return RefuseArguments(kProgram, QStringLiteral("--db: ") + why);

    QString error;
    const QString server = HistoryServer(p.value(db), error);
    if (!error.isEmpty())
        return ReportFailure(kProgram, error);
    const std::unique_ptr<ResultsStore> store = ResultsStore::Open(server.isEmpty() ? HistoryPath(p.value(db)) : server,
                                                                   error);
    if (!store)
        return ReportFailure(kProgram, error);
    // The records kept while the server could not be reached belong in the listing.
    if (!server.isEmpty())
        SendKeptRecords(*store, HistoryPath(p.value(db)));
    const std::vector<MeasurementRecord> records = store->List(filter, error);
    if (!error.isEmpty())
        return ReportFailure(kProgram, error);
    QByteArray out;
    if (p.isSet(json)) {
        out = HistoryJson(records);
    } else if (p.isSet(csv)) {
        out = HistoryCsv(records);
    } else {
        for (const MeasurementRecord &r : records) {
            const QJsonValue enob = r.figures.value(QStringLiteral("enob"));
            out += QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                       .arg(r.id)
                       .arg(r.time.toString(Qt::ISODate), r.kind, r.chip, r.board,
                            r.ok ? (enob.isDouble() ? QStringLiteral("ENOB %1").arg(enob.toDouble(), 0, 'f', 3)
                                                    : QStringLiteral("measured"))
                                 : QStringLiteral("failed: ") + r.failure)
                       .toUtf8();
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return kExitOk;
}

} // namespace vek
