// "vek-enob --long N | --duration T": a long capture without a window.
#include "app/tools/LongCommand.h"

#include "analysis/AnalysisSettings.h"
#include "analysis/ConverterRate.h"
#include "analysis/EnobMeasurement.h"
#include "analysis/LongCapture.h"
#include "app/base/CommandLine.h"
#include "app/base/NumberText.h"
#include "app/base/StopSignal.h"
#include "app/base/ProgramDir.h"
#include "app/tools/BoardSession.h"
#include "app/tools/HistoryCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vek {

namespace {

constexpr const char *kProgram = "vek-enob";

QJsonValue Number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

} // namespace

bool IsLongCapture(const QStringList &arguments)
{
    for (const QString &a : arguments)
        if (a == QLatin1String("--long") || a.startsWith(QLatin1String("--long=")) || a == QLatin1String("--duration") ||
            a.startsWith(QLatin1String("--duration=")))
            return true;
    return false;
}

std::optional<double> ParseDurationSeconds(const QString &text)
{
    static const QRegularExpression kForm(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*(s|m|min|h|d)?\\s*$"));
    const QRegularExpressionMatch m = kForm.match(text.toLower());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    const QString unit = m.captured(2);
    const double scale = unit == QLatin1String("h") ? 3600 : unit == QLatin1String("d") ? 86400
                         : (unit == QLatin1String("m") || unit == QLatin1String("min")) ? 60 : 1;
    if (!ok || !(value > 0) || value * scale > 366 * 86400.0)
        return std::nullopt;
    return value * scale;
}

int LongCommand(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "vek-enob --long N | --duration T: a long capture (up to 10^9 samples) in constant memory, with the\n"
        "figures of the ENOB test from running sums and, with --allan, the overlapping Allan deviation.\n"
        "Exit status: 0 done, 1 the capture or a file failed, 2 a bad argument, 130/143 on SIGINT/SIGTERM\n"
        "(the figures so far printed, the codes file kept whole)."));
    p.addHelpOption();
    const QCommandLineOption longCount(QStringLiteral("long"), QStringLiteral("Samples to capture, 1..1000000000."),
                                       QStringLiteral("N"));
    const QCommandLineOption duration(QStringLiteral("duration"),
                                      QStringLiteral("Capture for this long: 90s, 30m, 1h, 1.5h, 2d."), QStringLiteral("T"));
    const QCommandLineOption allan(QStringLiteral("allan"), QStringLiteral("Print the Allan deviation table."));
    const QCommandLineOption streamCodes(QStringLiteral("stream-codes"),
                                         QStringLiteral("Write every code to FILE as it arrives."), QStringLiteral("FILE"));
    const QCommandLineOption streamFormat(QStringLiteral("stream-format"),
                                          QStringLiteral("bin (little-endian int32, default) or text (as --replay reads)."),
                                          QStringLiteral("FORMAT"), QStringLiteral("bin"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print one JSON object."));
    const QCommandLineOption simulate(QStringLiteral("simulate"), QStringLiteral("Use the simulated board."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Noise seed (with --simulate)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption realTime(QStringLiteral("real-time"),
                                      QStringLiteral("Simulated board on the wall clock (with --simulate)."));
    const QCommandLineOption flicker(QStringLiteral("flicker"),
                                     QStringLiteral("1/f noise on the simulated converter with its corner at HZ (with --simulate)."),
                                     QStringLiteral("HZ"));
    const QCommandLineOption chip(QStringLiteral("chip"), QStringLiteral("Chip model name or list index."),
                                  QStringLiteral("NAME"), QStringLiteral("0"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Result width 8..24."), QStringLiteral("BITS"),
                                   QStringLiteral("24"));
    const QCommandLineOption ref(QStringLiteral("ref"), QStringLiteral("Reference voltage (V), above 0."),
                                 QStringLiteral("V"), QStringLiteral("1.2"));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("The results history to add this capture to: a file, a server "
                                                    "postgresql://USER:PASSWORD@HOST:PORT/DATABASE, or none to keep no "
                                                    "record (default the server in VekHistory.cfg, else VekHistory.db, "
                                                    "in the program directory)."),
                                     QStringLiteral("FILE|URL|none"));
    for (const auto *o : {&longCount, &duration, &allan, &streamCodes, &streamFormat, &json, &simulate, &seed, &realTime,
                          &flicker, &chip, &width, &ref, &history})
        p.addOption(*o);
    if (!p.parse(arguments))
        return RefuseArguments(kProgram, p.errorText());
    if (const QString why = HistoryOptionError(p.value(history)); !why.isEmpty())
        return RefuseArguments(kProgram, QStringLiteral("--history: ") + why);
    if (p.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(p.helpText()));
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return RefuseArguments(kProgram, QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    LongCaptureOptions options;
    bool ok = false;
    if (p.isSet(longCount)) {
        options.samples = p.value(longCount).toLongLong(&ok);
        if (!ok || options.samples < 1 || options.samples > kLongCaptureMaxSamples)
            return RefuseArguments(kProgram, QStringLiteral("--long takes a whole number from 1 to 1000000000, not %1").arg(p.value(longCount)));
    }
    if (p.isSet(duration)) {
        const std::optional<double> s = ParseDurationSeconds(p.value(duration));
        if (!s)
            return RefuseArguments(kProgram, QStringLiteral("--duration takes a time such as 90s, 30m, 1h or 2d, not %1").arg(p.value(duration)));
        options.durationSeconds = *s;
    }
    const QString format = p.value(streamFormat).toLower();
    if (format != QLatin1String("bin") && format != QLatin1String("text"))
        return RefuseArguments(kProgram, QStringLiteral("--stream-format takes bin or text, not %1").arg(p.value(streamFormat)));
    options.streamFormat = format == QLatin1String("text") ? CodeStreamFormat::Text : CodeStreamFormat::BinaryInt32;
    options.streamPath = p.value(streamCodes);
    const int bits = p.value(width).toInt(&ok);
    if (!ok || bits < 8 || bits > 24)
        return RefuseArguments(kProgram, QStringLiteral("--width takes a whole number from 8 to 24, not %1").arg(p.value(width)));
    const double refVolts = p.value(ref).toDouble(&ok);
    if (!ok || !(refVolts > 0) || !std::isfinite(refVolts))
        return RefuseArguments(kProgram, QStringLiteral("--ref takes a voltage above 0 such as 1.2, not %1").arg(p.value(ref)));
    BoardSessionOptions board;
    board.simulate = p.isSet(simulate);
    board.realTime = p.isSet(realTime);
    board.chip = p.value(chip);
    board.programDir = ProgramDirectory();
    board.seed = p.value(seed).toULongLong(&ok);
    if (!ok)
        return RefuseArguments(kProgram, QStringLiteral("--seed takes a whole number from 0, not %1").arg(p.value(seed)));
    double flickerHz = 0;
    if (p.isSet(flicker)) {
        flickerHz = p.value(flicker).toDouble(&ok);
        if (!ok || !(flickerHz > 0) || !std::isfinite(flickerHz))
            return RefuseArguments(kProgram, QStringLiteral("--flicker takes a corner frequency in Hz above 0, not %1").arg(p.value(flicker)));
    }
    for (const QCommandLineOption *o : {&seed, &realTime, &flicker})
        if (p.isSet(*o) && !board.simulate)
            return RefuseArguments(kProgram, QStringLiteral("--%1 needs --simulate").arg(o->names().first()));

    WatchStopSignals();

    BoardSession session;
    QString error;
    if (!session.Open(board, error))
        return ReportFailure(kProgram, error);
    if (sim::SimulatedBoard *simBoard = session.simulatedBoard())
        simBoard->adc.flickerCornerHz = flickerHz;
    const bool terminal = isatty(fileno(stderr));
    options.stopRequested = [] { return StopSignalSeen() != 0; };
    double lastShown = 0;
    options.progress = [&](const StreamingStats &s) {
        const double now = session.clock().NowDays();
        if (!terminal || now - lastShown < 1.0 / 86400.0)
            return;
        lastShown = now;
        const double share = options.samples > 0 ? double(s.Count()) / double(options.samples) : 0;
        std::fprintf(stderr, "\r%lld samples%s  sigma %s", static_cast<long long>(s.Count()),
                     share > 0 ? qPrintable(QStringLiteral(" (%1 %)").arg(FixedQText(100 * share, 1))) : "",
                     FixedText(s.Sigma(), 3).c_str());
    };
    StreamingStats stats(bits);
    const LongCaptureRun run = RunLongCapture(session.port(), session.kind(), stats, options);
    if (terminal)
        std::fprintf(stderr, "\n");
    if (!run.ok && !run.stopped && stats.Count() == 0)
        return ReportFailure(kProgram, run.error);

    MeasureSettings settings;
    settings.refVoltText = p.value(ref);
    settings.gain = ReadGainFromChip(session.port(), 0);
    const Figures figures = stats.CurrentFigures(settings);
    const ConverterRate rate =
        ReadConverterRateFromChip(session.port(), session.model().bindings.adc, session.model().chip, 0);
    const double rateHz = rate.fromSettings ? rate.hz : (run.elapsedMs > 0 ? stats.Count() / (run.elapsedMs / 1000) : 0);
    // Volts at the input per raw 24-bit code, for the Allan deviation in nV.
    const double nvPerCode = ReferenceVolts(settings.refVoltText) * 1e9 / (settings.gain * std::ldexp(1.0, 22));
    const std::vector<AllanPoint> points = stats.Allan();
    if (p.isSet(json)) {
        QJsonArray table;
        for (const AllanPoint &a : points)
            table.append(QJsonObject{{QStringLiteral("tauSamples"), qint64(a.tauSamples)},
                                     {QStringLiteral("tauSeconds"), Number(rateHz > 0 ? a.tauSamples / rateHz : NAN)},
                                     {QStringLiteral("adevCodes"), Number(a.adevCodes)},
                                     {QStringLiteral("adevNv"), Number(a.adevCodes * nvPerCode)},
                                     {QStringLiteral("terms"), qint64(a.terms)}});
        const AnalysisResults r = ToResults(figures);
        const QJsonObject root{
            {QStringLiteral("samples"), qint64(stats.Count())},
            {QStringLiteral("finished"), run.ok},
            {QStringLiteral("elapsedMs"), Number(run.elapsedMs)},
            {QStringLiteral("dataRateHz"), Number(rateHz)},
            {QStringLiteral("dataRateSource"), rate.fromSettings ? QStringLiteral("settings") : QStringLiteral("measured")},
            {QStringLiteral("gain"), Number(settings.gain)},
            {QStringLiteral("figures"), QJsonObject{{QStringLiteral("average"), Number(r.mean)},
                                                    {QStringLiteral("vppNoiseNv"), Number(r.vppNv)},
                                                    {QStringLiteral("rmsNoiseNv"), Number(r.rmsNv)},
                                                    {QStringLiteral("enob"), Number(r.enob)},
                                                    {QStringLiteral("vppCount"), Number(r.vppCount)},
                                                    {QStringLiteral("sigma"), Number(r.sigma)},
                                                    {QStringLiteral("noiseFree"), Number(r.noiseFree)}}},
            {QStringLiteral("allan"), table},
        };
        const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } else {
        std::printf("Samples: %lld\nElapsed ms: %s\nGain: %s\n%s", static_cast<long long>(stats.Count()),
                    FixedText(run.elapsedMs).c_str(), FixedText(settings.gain).c_str(),
                    qPrintable(FiguresReport(ToResults(figures))));
        if (p.isSet(allan)) {
            std::printf("%12s  %14s  %14s  %14s\n", "tau samples", "tau s", "ADEV codes", "ADEV nV");
            for (const AllanPoint &a : points)
                std::printf("%12lld  %14s  %14s  %14s\n", static_cast<long long>(a.tauSamples),
                            rateHz > 0 ? FixedText(a.tauSamples / rateHz, 6).c_str() : "-",
                            FixedText(a.adevCodes, 4).c_str(), FixedText(a.adevCodes * nvPerCode, 3).c_str());
        }
    }
    std::fflush(stdout);
    if (p.value(history) != QLatin1String("none")) {
        MeasurementRecord r;
        r.kind = QStringLiteral("long-run");
        r.chip = session.model().chip.productName;
        r.board = board.simulate ? QStringLiteral("simulated") : BoardIdentity(session.port().chips[0].link);
        r.interfaceName = QStringLiteral("SPI");
        r.registers = ReadCaptureSettings(session.port(), session.model().bindings.adc);
        r.samples = stats.Count();
        r.dataRateHz = rateHz;
        r.ok = run.ok || run.stopped;
        r.failure = run.error;
        r.figures = FiguresJson(ToResults(figures));
        QJsonArray adev;
        for (const AllanPoint &a : points)
            adev.append(QJsonArray{qint64(a.tauSamples), a.adevCodes});
        r.figures.insert(QStringLiteral("allanCodes"), adev);
        r.figures.insert(QStringLiteral("finished"), run.ok);
        if (!options.streamPath.isEmpty() && (run.ok || run.stopped))
            r.file = options.streamPath;
        RecordToHistory(r, p.value(history));
    }
    if (!run.ok && !run.stopped)
        return ReportFailure(kProgram, run.error);
    if (StopSignalSeen())
        return 128 + StopSignalSeen();
    return 0;
}

} // namespace vek
