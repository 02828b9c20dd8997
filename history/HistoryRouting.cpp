#include "history/HistoryRouting.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QUuid>

namespace vek {

namespace {

// Sends the records the local file kept while the server could not be reached; says how many, or
// why not (they stay kept).
void SendKeptRecords(ResultsStore &server, const QString &local, const std::function<void(const QString &)> &say)
{
    if (!QFile::exists(local))
        return;
    QString error;
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(local, error);
    if (!store || store->UnsentCount() == 0)
        return;
    if (const std::optional<int> sent = store->SendUnsent(server, error))
        say(QStringLiteral("%1 kept results history records sent to the server").arg(*sent));
    else
        say(QStringLiteral("the records kept in %1 could not all be sent: %2").arg(local, error));
}

} // namespace

QString HistoryLocalPath(const QString &programDir, const QString &dbOption)
{
    return dbOption.isEmpty() || ResultsStore::IsServerUrl(dbOption) ? ResultsStore::DefaultPath(programDir) : dbOption;
}

QString HistoryServerUrl(const QString &programDir, const QString &dbOption, QString &error)
{
    QString url = dbOption;
    if (url.isEmpty()) {
        QFile setting(ResultsStore::ServerSettingPath(programDir));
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

std::optional<qint64> RecordRouted(MeasurementRecord record, const QString &programDir, const QString &dbOption,
                                   const std::function<void(const QString &)> &say)
{
    // The measurement stands whatever happens here: said once, never an exit status.
    QString error;
    const QString local = HistoryLocalPath(programDir, dbOption);
    const QString server = HistoryServerUrl(programDir, dbOption, error);
    if (!error.isEmpty()) {
        say(QStringLiteral("%1; the record goes to %2").arg(error, local));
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
            SendKeptRecords(*remote, local, say);
            if (const std::optional<qint64> id = remote->Record(record, serverError)) {
                say(QStringLiteral("results history record %1 on %2").arg(*id).arg(ResultsStore::Shown(server)));
                return id;
            }
        }
    }
    const std::unique_ptr<ResultsStore> store = ResultsStore::OpenSqlite(local, error);
    const bool unsent = !server.isEmpty();
    std::optional<qint64> id = store ? store->Record(record, error, unsent) : std::nullopt;
    if (id && unsent)
        say(QStringLiteral("results history record %1 kept in %2 until the server takes it (%3)")
                .arg(*id)
                .arg(local, serverError));
    else if (id)
        say(QStringLiteral("results history record %1").arg(*id));
    else
        say(QStringLiteral("the measurement was not added to the results history: %1%2%3")
                .arg(serverError, serverError.isEmpty() ? QString() : QStringLiteral("; "), error));
    return id;
}

std::unique_ptr<ResultsStore> OpenHistoryForReading(const QString &programDir, const QString &dbOption, QString &error,
                                                    const std::function<void(const QString &)> &say)
{
    const QString local = HistoryLocalPath(programDir, dbOption);
    const QString server = HistoryServerUrl(programDir, dbOption, error);
    if (server.isEmpty())
        return error.isEmpty() ? ResultsStore::OpenSqlite(local, error) : nullptr;
    std::unique_ptr<ResultsStore> remote = ResultsStore::Open(server, error);
    if (remote)
        SendKeptRecords(*remote, local, say);
    return remote;
}

} // namespace vek
