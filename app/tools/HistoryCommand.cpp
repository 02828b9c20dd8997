// "vek-enob history": the records of the results history; and the one way the command-line
// tools add a record to it.
#include "app/tools/HistoryCommand.h"

#include "history/HistoryRouting.h"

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

} // namespace

QString HistoryPath(const QString &dbOption) { return HistoryLocalPath(ProgramDirectory(), dbOption); }

QString HistoryServer(const QString &dbOption, QString &error)
{
    return HistoryServerUrl(ProgramDirectory(), dbOption, error);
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
    // The measurement stands whatever happens here: said, never an exit status.
    return RecordRouted(std::move(record), ProgramDirectory(), dbOption,
                        [](const QString &text) { std::fprintf(stderr, "vek-enob: %s\n", qPrintable(text)); });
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
    // With a server, the records kept while it could not be reached are sent first: they belong
    // in the listing.
    const std::unique_ptr<ResultsStore> store = OpenHistoryForReading(
        ProgramDirectory(), p.value(db), error, [](const QString &text) { std::fprintf(stderr, "vek-enob: %s\n", qPrintable(text)); });
    if (!store)
        return ReportFailure(kProgram, error);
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
