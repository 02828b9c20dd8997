// "vek-enob sweep ...": the noise table without a window.
#include "app/tools/SweepCommand.h"

#include "analysis/NoiseTable.h"
#include "app/base/ProgramDir.h"
#include "app/base/CommandLine.h"
#include "app/base/SafeFile.h"
#include "app/base/StopSignal.h"
#include "app/tools/BoardSession.h"
#include "app/tools/HistoryCommand.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vek {

namespace {

constexpr const char *kProgram = "vek-enob sweep";

} // namespace

int SweepCommand(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "vek-enob sweep: the noise table. Captures the input-referred noise, ENOB and noise-free bits at every\n"
        "chosen OSR code and gain (and chopper setting) with the input shorted, prints the table of one\n"
        "figure and writes every point to --csv / --json. Every register it changes is put back.\n"
        "Exit status: 0 every point measured, 1 the sweep could not run or a file could not be written,\n"
        "2 a bad argument, 3 some points failed, 130/143 stopped by SIGINT/SIGTERM (the points so far kept)."));
    p.addHelpOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"), QStringLiteral("Use the simulated board."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Noise seed of the simulated ADC (with --simulate)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption realTime(QStringLiteral("real-time"),
                                      QStringLiteral("Simulated board on the wall clock (with --simulate)."));
    const QCommandLineOption chip(QStringLiteral("chip"), QStringLiteral("Chip model name or list index."),
                                  QStringLiteral("NAME"), QStringLiteral("0"));
    const QCommandLineOption link(QStringLiteral("interface"), QStringLiteral("SPI, Special or UART."),
                                  QStringLiteral("KIND"), QStringLiteral("SPI"));
    const QCommandLineOption osr(QStringLiteral("osr"), QStringLiteral("OSR codes: all, 0-7, 0,2,5."),
                                 QStringLiteral("CODES"), QStringLiteral("all"));
    const QCommandLineOption gain(QStringLiteral("gain"),
                                  QStringLiteral("Gains: all, or 0.25,0.5,1,2,4,8,16,32,64,128 (or 1/4)."),
                                  QStringLiteral("GAINS"), QStringLiteral("all"));
    const QCommandLineOption chopper(QStringLiteral("chopper"),
                                     QStringLiteral("Chopper settings to sweep: on, off or on,off (default: as it is)."),
                                     QStringLiteral("LIST"));
    const QCommandLineOption presentInput(QStringLiteral("present-input"),
                                          QStringLiteral("Measure the present input instead of shorting it (IN0IS)."));
    const QCommandLineOption samples(QStringLiteral("samples"), QStringLiteral("Samples per point, 16..65536."),
                                     QStringLiteral("N"), QStringLiteral("4096"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Result width 8..24."), QStringLiteral("BITS"),
                                   QStringLiteral("24"));
    const QCommandLineOption ref(QStringLiteral("ref"), QStringLiteral("Reference voltage (V), above 0."),
                                 QStringLiteral("V"), QStringLiteral("1.2"));
    const QCommandLineOption figure(QStringLiteral("figure"),
                                    QStringLiteral("Figure of the printed table: rms, vpp, enob, nfree or sigma."),
                                    QStringLiteral("NAME"), QStringLiteral("rms"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("Write every point to FILE (CSV)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print one JSON object instead of the table."));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("The results history to add every point to: a file, a server "
                                                    "postgresql://USER:PASSWORD@HOST:PORT/DATABASE, or none to keep no "
                                                    "record (default the server in VekHistory.cfg, else VekHistory.db, "
                                                    "in the program directory)."),
                                     QStringLiteral("FILE|URL|none"));
    for (const auto *o : {&simulate, &seed, &realTime, &chip, &link, &osr, &gain, &chopper, &presentInput, &samples,
                          &width, &ref, &figure, &csv, &json, &history})
        p.addOption(*o);
    if (!p.parse(arguments))
        return RefuseArguments(kProgram, p.errorText());
    if (const QString why = HistoryOptionError(p.value(history)); !why.isEmpty())
        return RefuseArguments(kProgram, QStringLiteral("--history: ") + why);
    if (p.isSet(QStringLiteral("help"))) {
        // The usage line names the subcommand too.
        std::printf("%s", qPrintable(p.helpText().replace(QRegularExpression(QStringLiteral("^Usage: (\\S+)")),
                                                            QStringLiteral("Usage: \\1 sweep"))));
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return RefuseArguments(kProgram, QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    // Every argument is checked before anything runs.
    SweepOptions options;
    if (!ParseOsrCodes(p.value(osr), options.osrCodes))
        return RefuseArguments(kProgram, QStringLiteral("--osr takes all, codes 0..7 or ranges such as 0-7 or 0,2,5, not %1").arg(p.value(osr)));
    if (!ParseSweepGains(p.value(gain), options.gains))
        return RefuseArguments(kProgram, QStringLiteral("--gain takes all or gains out of 0.25,0.5,1,2,4,8,16,32,64,128, not %1")
                          .arg(p.value(gain)));
    if (p.isSet(chopper)) {
        for (const QString &c : p.value(chopper).split(QLatin1Char(','))) {
            const QString t = c.trimmed().toLower();
            const int code = t == QLatin1String("on") ? 0 : t == QLatin1String("off") ? 1 : -1;
            if (code < 0 || std::find(options.chopper.begin(), options.chopper.end(), code) != options.chopper.end())
                return RefuseArguments(kProgram, QStringLiteral("--chopper takes on, off or on,off, not %1").arg(p.value(chopper)));
            options.chopper.push_back(code);
        }
    }
    options.shortInput = !p.isSet(presentInput);
    bool ok = false;
    options.samples = p.value(samples).toInt(&ok);
    if (!ok || options.samples < 16 || options.samples > 65536)
        return RefuseArguments(kProgram, QStringLiteral("--samples takes a whole number from 16 to 65536, not %1").arg(p.value(samples)));
    options.width = p.value(width).toInt(&ok);
    if (!ok || options.width < 8 || options.width > 24)
        return RefuseArguments(kProgram, QStringLiteral("--width takes a whole number from 8 to 24, not %1").arg(p.value(width)));
    const double refVolts = p.value(ref).toDouble(&ok);
    if (!ok || !(refVolts > 0) || !std::isfinite(refVolts))
        return RefuseArguments(kProgram, QStringLiteral("--ref takes a voltage above 0 such as 1.2, not %1").arg(p.value(ref)));
    options.refVoltText = p.value(ref);
    TableFigure shown = TableFigure::RmsNv;
    if (!TableFigureFromText(p.value(figure), shown))
        return RefuseArguments(kProgram, QStringLiteral("--figure takes rms, vpp, enob, nfree or sigma, not %1").arg(p.value(figure)));
    BoardSessionOptions board;
    board.simulate = p.isSet(simulate);
    board.realTime = p.isSet(realTime);
    board.seed = p.value(seed).toULongLong(&ok);
    if (!ok)
        return RefuseArguments(kProgram, QStringLiteral("--seed takes a whole number from 0, not %1").arg(p.value(seed)));
    for (const QCommandLineOption *o : {&seed, &realTime})
        if (p.isSet(*o) && !board.simulate)
            return RefuseArguments(kProgram, QStringLiteral("--%1 needs --simulate").arg(o->names().first()));
    const QString kindText = p.value(link).toUpper();
    if (kindText == QLatin1String("SPI"))
        board.kind = InterfaceKind::SPI;
    else if (kindText == QLatin1String("SPECIAL"))
        board.kind = InterfaceKind::Special;
    else if (kindText == QLatin1String("UART"))
        board.kind = InterfaceKind::UART;
    else
        return RefuseArguments(kProgram, QStringLiteral("--interface takes SPI, Special or UART, not %1").arg(p.value(link)));
    board.kindGiven = p.isSet(link);
    board.chip = p.value(chip);
    board.programDir = ProgramDirectory();

    WatchStopSignals();

    BoardSession session;
    QString error;
    if (!session.Open(board, error))
        return ReportFailure(kProgram, error);
    SampleStore store;
    SweepIo io{session.port(), session.kind(), session.model().bindings.adc, session.model().chip, session.clock(), store,
               [] { return StopSignalSeen() != 0; }, {}, {}};
    const bool terminal = isatty(fileno(stderr));
    io.pointDone = [&](const SweepPoint &pt, int index, int total) {
        if (terminal)
            std::fprintf(stderr, "\rpoint %d of %d", index + 1, total);
        if (!pt.ok)
            std::fprintf(stderr, "%sOSR %d gain %s: %s\n", terminal ? "\n" : "", pt.osr, qPrintable(pt.gain.Label()),
                         qPrintable(pt.error));
    };
    const SweepRun run = RunNoiseSweep(io, options);
    if (terminal)
        std::fprintf(stderr, "\n");
    if (!run.error.isEmpty() && run.points.empty())
        return ReportFailure(kProgram, run.error);

    if (p.isSet(json)) {
        const QByteArray text = NoiseTableJson(options, run, session.model().chip.productName);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } else {
        std::printf("%s", qPrintable(NoiseTableText(options, run.points, shown)));
    }
    std::fflush(stdout);
    int status = 0;
    if (p.isSet(csv)) {
        QString why;
        if (!WriteFileAtomically(p.value(csv), NoiseTableCsv(run.points), &why))
            status = ReportFailure(kProgram, QStringLiteral("cannot write %1: %2").arg(p.value(csv), why));
    }
    if (!run.restored)
        status = ReportFailure(kProgram, QStringLiteral("the registers could not all be put back: %1").arg(run.error));
    if (p.value(history) != QLatin1String("none")) {
        // One record a point, failed ones with their reason.
        for (const SweepPoint &pt : run.points) {
            MeasurementRecord r = SweepPointRecord(pt, options);
            r.chip = session.model().chip.productName;
            r.board = board.simulate ? QStringLiteral("simulated") : BoardIdentity(session.port().chips[0].link);
            r.interfaceName = kindText;
            if (!RecordToHistory(r, p.value(history)))
                break; // said once
        }
    }
    if (StopSignalSeen())
        return 128 + StopSignalSeen();
    if (status == 0 && !run.ok)
        status = 3;
    return status;
}

} // namespace vek
