// vek-enob: the ENOB test from the command line. Connects to the evaluation board (or the
// simulated one), selects the chip model, captures, prints the seven figures (or, with --json, one
// JSON object of the settings, the figures and the windowed spectrum's figures) and writes the
// result file. "vek-enob temperature ..." runs the temperature test instead.
//
// Every argument is checked before the board is looked for: a bad one is named, with what is
// allowed, and the status is 2. A file that cannot be written is named with the system's reason
// after the figures are printed, status 1.
#include "analysis/AnalysisSettings.h"
#include "analysis/ConverterRate.h"
#include "analysis/Capture.h"
#include "analysis/EnobMeasurement.h"
#include "analysis/ResultFile.h"
#include "analysis/ResultJson.h"
#include "analysis/WindowedSpectrum.h"
#include "app/tools/HistoryCommand.h"
#include "app/tools/LongCommand.h"
#include "app/tools/SweepCommand.h"
#include "app/tools/TemperatureCommand.h"
#include "app/base/Clock.h"
#include "app/base/CommandLine.h"
#include "app/base/NumberText.h"
#include "app/base/ProgramDir.h"
#include "app/base/SafeFile.h"
#include "chipdesc/ChipList.h"
#include "chipdesc/ChipSelection.h"
#include "link/LinuxParallelPort.h"
#include "link/ParallelLink.h"
#include "link/RealUsbBackends.h"
#include "link/UsbTransport.h"
#include "sim/SimulatedBoard.h"
#include "sim/SimParallelChip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>

using namespace vek;

namespace {

constexpr const char *kProgram = "vek-enob";

// SIGINT and SIGTERM end the capture at its next block; the board is given back and the status
// is 128 + the signal's number.
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int sig) { g_stopSignal = sig; }

void CatchStopSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

int Fail(const QString &text) { return ReportFailure(kProgram, text); }
int Refuse(const QString &text) { return RefuseArguments(kProgram, text); }


// The codes as the board sent them (the dropped first ones included, before any averaging), one
// decimal integer a line: what --replay needs to give the same capture again.
QByteArray CodesText(const SampleStore &store)
{
    QByteArray text;
    const int n = std::clamp(store.SampleCount, 0, kSampleCapacity);
    text.reserve((n + kDroppedSamples) * 9);
    const int64_t dropped = std::min<int64_t>(store.receivedCount, kDroppedSamples);
    for (int64_t k = 0; k < dropped; ++k) {
        text += QByteArray::number(store.droppedCodes[size_t(k)]);
        text += '\n';
    }
    for (int k = 0; k < n; ++k) {
        text += QByteArray::number(qlonglong(std::llround(store.SampleItems[size_t(k)])));
        text += '\n';
    }
    return text;
}

// Writes `bytes` to `path` whole or not at all; false with the path and the system's reason said.
bool WriteOutput(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (WriteFileAtomically(path, bytes, &reason))
        return true;
    Fail(QStringLiteral("cannot write %1: %2").arg(path, reason));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const QString error = TakeProgramDirOption(argc, argv); !error.isEmpty())
        return Refuse(error);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vek-enob"));
    UsePointForNumbers();
    // "vek-enob temperature ...": the temperature test.
    if (QCoreApplication::arguments().value(1) == QLatin1String("temperature")) {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return TemperatureCommand(arguments);
    }
    // "vek-enob --long N" or "--duration T": a long capture in constant memory.
    if (IsLongCapture(QCoreApplication::arguments()))
        return LongCommand(QCoreApplication::arguments());
    // "vek-enob history ...": the results history.
    if (QCoreApplication::arguments().value(1) == QLatin1String("history")) {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return HistoryCommand(arguments);
    }
    // "vek-enob sweep ...": the noise table.
    if (QCoreApplication::arguments().value(1) == QLatin1String("sweep")) {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return SweepCommand(arguments);
    }
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "ENOB test of the chip's ADC, without a window. \"vek-enob temperature --help\" shows the "
        "temperature test's options."));
    const QCommandLineOption help = p.addHelpOption();
    p.addOption(ProgramDirOption()); // read by TakeProgramDirOption; listed by --help
    auto option = [&p](const char *name, const QString &text, const char *value = nullptr,
                       const char *def = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), text);
        if (value)
            o.setValueName(QString::fromLatin1(value));
        if (def)
            o.setDefaultValue(QString::fromLatin1(def));
        p.addOption(o);
        return o;
    };
    const auto simulate = option("simulate", QStringLiteral("Use the simulated board."));
    const auto seed = option("seed", QStringLiteral("With --simulate: noise seed of the simulated ADC."), "N", "1");
    const auto replay = option("replay", QStringLiteral("The simulated ADC streams the codes of FILE (one a line); "
                                                        "implies --simulate."), "FILE");
    const auto realTime = option("real-time", QStringLiteral("With --simulate: the converter at its data rate on "
                                                             "the wall clock (default: on simulated time)."));
    const auto input = option("input", QStringLiteral("With --simulate: the converter's input, -5 to 5 V."), "V");
    const auto sine = option("sine", sim::SimulatedBoard::SineHelp(), "AMP,FREQ[,THD]");
    const auto fault = option("fault", QStringLiteral("With --simulate: make the simulated board misbehave "
                                                      "(repeatable; the faults are listed below)."), "FAULT");
    const auto chip = option("chip", QStringLiteral("Chip model name or list index."), "NAME", "0");
    const auto link = option("interface", QStringLiteral("SPI, Special, UART or Parallel."), "KIND", "SPI");
    const auto optocoupler = option("optocoupler", QStringLiteral("The board's route on SPI and Special: on "
                                                                  "(through the optocoupler, as the window's "
                                                                  "default) or off (direct)."), "on|off", "on");
    const auto lpt = option("lpt", QStringLiteral("With --interface Parallel: base address of the port "
                                                  "(hexadecimal)."), "BASE", "378");
    const auto samples = option("samples", QStringLiteral("Samples to keep, 1 to 65536 (the capture keeps the "
                                                          "whole last block the board sends)."), "N", "256");
    const auto width = option("width", QStringLiteral("Result width, 8 to 24 bits."), "BITS", "24");
    const auto ref = option("ref", QStringLiteral("Reference voltage, above 0 and up to 5 V."), "V", "1.2");
    const auto avg = option("average", QStringLiteral("Averaging factor 1, 2, 4, 8, 16 or 32."), "N", "1");
    const auto reg = option("reg", QStringLiteral("Write chip register ADDR (hex, below 400) with VALUE (hex, "
                                                  "up to FF) first (repeatable)."), "ADDR=VALUE");
    const auto retry = option("retry", QStringLiteral("After a failed capture, look for the board again and "
                                                      "capture once more, up to N times (0 to 1000), 1 s apart."),
                              "N", "0");
    const auto out = option("out", QStringLiteral("Write the result file (CSV) to FILE."), "FILE");
    const auto codes = option("codes", QStringLiteral("Write the captured codes, one a line, to FILE (as "
                                                      "--replay reads them)."), "FILE");
    const auto json = option("json", QStringLiteral("Print the settings, the figures and the windowed spectrum's "
                                                    "figures as one JSON object."));
    const auto window = option("window", QStringLiteral("With --json: the spectrum's window, rect, hann or bh4."),
                               "NAME", "bh4");
    const auto blocks = option("blocks", QStringLiteral("With --json: consecutive blocks whose spectra are "
                                                        "averaged, 1 to 16."), "N", "1");
    const auto history = option("history", QStringLiteral("The results history to add this measurement to: a "
                                                          "file, a server postgresql://USER:PASSWORD@HOST:PORT/"
                                                          "DATABASE, or none to keep no record (default the server "
                                                          "in VekHistory.cfg, else VekHistory.db, in the program "
                                                          "directory)."), "FILE|URL|none");

    const QString parseError = ParseCommandLine(p, QCoreApplication::arguments());
    if (!parseError.isEmpty())
        return Refuse(parseError);
    if (p.isSet(help) || p.isSet(QStringLiteral("help-all"))) {
        std::printf("%s\n%s\n%s", qPrintable(p.helpText()), qPrintable(sim::SimulatedBoard::FaultHelp(false)),
                    qPrintable(ExitStatusHelp()));
        return kExitOk;
    }

    // Every value before anything runs; the first that cannot be used is named.
    OptionCheck check(p);
    const bool sim = p.isSet(simulate) || p.isSet(replay);
    for (const auto *o : {&seed, &realTime, &input, &sine, &fault})
        check.Needs(*o, sim, QStringLiteral("--simulate"));
    const auto sampleCount = check.Whole(samples, 1, kSampleCapacity);
    const auto resultWidth = check.Whole(width, 8, 24);
    const auto refVolts = check.Real(ref, 0, 5, true, QStringLiteral("V"));
    const QString averageRule = QStringLiteral("1, 2, 4, 8, 16 or 32");
    const auto averageFactor = check.Whole(avg, 1, 32, averageRule);
    if (averageFactor && AveragingIndexFor(int(*averageFactor)) < 0)
        check.Refuse(avg, averageRule, p.value(avg));
    const auto seedValue = check.Whole(seed, 0, std::numeric_limits<qlonglong>::max(),
                                       QStringLiteral("a whole number from 0 up"));
    const auto retries = check.Whole(retry, 0, 1000);
    const auto blockCount = check.Whole(blocks, 1, 16);
    const int windowIndex = check.Choice(window, {QStringLiteral("rect"), QStringLiteral("hann"), QStringLiteral("bh4")});
    const InterfaceKind kinds[] = {InterfaceKind::SPI, InterfaceKind::Special, InterfaceKind::UART,
                                   InterfaceKind::Parallel};
    const int kindIndex = check.Choice(link, {QStringLiteral("SPI"), QStringLiteral("Special"), QStringLiteral("UART"),
                                              QStringLiteral("Parallel")});
    InterfaceKind kind = kindIndex >= 0 ? kinds[kindIndex] : InterfaceKind::SPI;
    const auto lptBase = check.Hex(lpt, 1, 0xFFFF, QStringLiteral("a port address in hexadecimal, such as 378"));
    const bool photo = check.Choice(optocoupler, {QStringLiteral("on"), QStringLiteral("off")}) == 0;
    std::optional<double> inputVolts;
    if (p.isSet(input))
        inputVolts = check.Real(input, -5, 5, false, QStringLiteral("V"));
    check.Text(out);
    check.Text(codes);
    check.Text(history);
    if (const QString why = HistoryOptionError(p.value(history)); !why.isEmpty())
        check.Refuse(history, why);
    check.Text(replay);
    check.Needs(window, p.isSet(json), QStringLiteral("--json"));
    check.Needs(blocks, p.isSet(json), QStringLiteral("--json"));
    check.Needs(lpt, kind == InterfaceKind::Parallel, QStringLiteral("--interface Parallel"));
    if (p.isSet(optocoupler) && (kind == InterfaceKind::UART || kind == InterfaceKind::Parallel))
        check.Refuse(optocoupler, QStringLiteral("chooses the board's route of SPI and Special only"));
    if (p.isSet(retry) && kind == InterfaceKind::Parallel)
        check.Refuse(retry, QStringLiteral("looks for the USB board again; the parallel port has none"));
    std::vector<std::pair<uint16_t, uint8_t>> registerWrites;
    for (const QString &assignment : p.values(reg)) {
        const QStringList parts = assignment.split(QLatin1Char('='));
        const auto addr = ParseHexNumber(parts.value(0), 0, kChipMemorySize - 1);
        const auto value = ParseHexNumber(parts.value(1), 0, 0xFF);
        if (parts.size() != 2 || !addr || !value)
            check.Refuse(reg, QStringLiteral("ADDR=VALUE in hexadecimal, ADDR below 400, VALUE up to FF"), assignment);
        else
            registerWrites.emplace_back(uint16_t(*addr), uint8_t(*value));
    }
    for (const QString &faultText : p.values(fault))
        if (faultText.startsWith(QLatin1String("serial")))
            check.Refuse(fault, QStringLiteral("the chip's serial monitor is not used here (vek-enobtest takes it)"),
                         faultText);
    if (!check.Ok())
        return Refuse(check.Error());

    // The chip model and the simulated board's set-up are arguments too: checked before the board
    // is looked for.
    const QString programDir = ProgramDirectory();
    const int chipIndex = ChipIndexFromChoice(programDir, p.value(chip));
    if (chipIndex < 0)
        return Refuse(QStringLiteral("--chip \"%1\": no such model in %2INCLUDE/VekSel.INC")
                          .arg(p.value(chip), programDir));
    if (p.isSet(replay)) {
        std::vector<int32_t> replayCodes;
        QString error;
        if (!sim::LoadReplayCodes(p.value(replay), replayCodes, &error))
            return Refuse(QStringLiteral("--replay: %1").arg(error));
        if (int64_t(replayCodes.size()) < *sampleCount + kDroppedSamples)
            return Refuse(QStringLiteral("--replay \"%1\" holds %2 codes; --samples %3 needs at least %4 (the first "
                                         "%5 are dropped)")
                              .arg(p.value(replay))
                              .arg(replayCodes.size())
                              .arg(*sampleCount)
                              .arg(*sampleCount + kDroppedSamples)
                              .arg(kDroppedSamples));
    }

    EnobOptions options;
    options.samples = int32_t(*sampleCount);
    options.width = int(*resultWidth);
    options.averaging = int(*averageFactor);
    options.refVoltText = p.value(ref).trimmed();
    const SpectrumWindow windows[] = {SpectrumWindow::Rectangular, SpectrumWindow::Hann,
                                      SpectrumWindow::BlackmanHarris4};
    const SpectrumWindow spectrumWindow = windows[windowIndex];

    // From here on a signal ends the run cleanly, the board given back.
    CatchStopSignals();

    // Simulated time unless a real board or --real-time asks for the wall clock.
    SystemClock systemClock;
    FakeClock fakeClock;
    Clock &clock = sim && !p.isSet(realTime) ? static_cast<Clock &>(fakeClock) : systemClock;

    UsbBus bus;
    TransferBuffer buffer{};
    uint8_t hidMode = 0;
    std::unique_ptr<sim::SimulatedBoard> simBoard;
    std::unique_ptr<HidapiBackend> realHid;
    std::unique_ptr<LibusbBackend> realDriver;
    if (sim) {
        simBoard = std::make_unique<sim::SimulatedBoard>(clock);
        bus.hid = &simBoard->usb.hid;
        bus.driver = &simBoard->usb.driver;
        // The converter keeps its data rate on either clock: on simulated time that costs no
        // wall time and still gives the capture real milliseconds and hertz.
        simBoard->adc.asFastAsPossible = false;
        // The noise starts afresh from the seed with the stream, as in "vek-enob sweep", so a
        // capture here gives the codes of the sweep's point at the same settings.
        simBoard->adc.restartNoiseEachStream = true;
        if (inputVolts)
            simBoard->adc.inputVolts = *inputVolts;
        QString error;
        if (!simBoard->SetUpConverter(uint64_t(*seedValue), p.isSet(replay) ? p.value(replay) : QString(), &error))
            return Refuse(QStringLiteral("--replay: %1").arg(error));
        for (const QString &faultText : p.values(fault))
            if (!simBoard->ApplyFault(faultText, &error))
                return Refuse(QStringLiteral("--fault: %1").arg(error));
        if (p.isSet(sine) && !simBoard->ApplySine(p.value(sine), &error))
            return Refuse(error);
    } else {
        realHid = std::make_unique<HidapiBackend>();
        realDriver = std::make_unique<LibusbBackend>();
        bus.hid = realHid.get();
        bus.driver = realDriver.get();
    }

    // The chip description of the model.
    ChipModelState model;
    ChipSelectionScope scope = model.Scope(programDir, chipIndex);
    if (!GetSELUP(scope))
        return Fail(QStringLiteral("cannot read the description of chip model %1").arg(p.value(chip)));
    if (model.interfaceIndex == int(InterfaceKind::Special) && !p.isSet(link))
        kind = InterfaceKind::Special;
    if (simBoard)
        simBoard->SetUpForChip(model.chip.productName, chipIndex, model.bindings);

    ChipSlots chips{};
    chips[0].chipModel = uint16_t(chipIndex);
    chips[0].interfaceKind = kind;
    ScaleDmmMemory scaleDmm;
    const std::function<void()> noRefresh;
    LinkIo io{bus, buffer, hidMode, clock};
    // The parallel port: the simulated chip on the board's memory and converter, or ppdev.
    std::unique_ptr<sim::SimParallelChip> simParallelChip;
    std::unique_ptr<ParallelPlatform> parallelPlatform;
    if (simBoard) {
        simParallelChip = std::make_unique<sim::SimParallelChip>(simBoard->usb.board.memory, &simBoard->adc);
        parallelPlatform = std::make_unique<sim::SimParallelPlatform>(*simParallelChip);
    } else {
        parallelPlatform = std::make_unique<LinuxParallelPlatform>();
    }
    ParallelLink parallel;
    parallel.platform = parallelPlatform.get();
    ChipPort port{io, chips, photo, model.chip.productName, scaleDmm, noRefresh, nullptr, &parallel};
    uint8_t status = 0xFF;
    auto notFound = [&bus] {
        return bus.boardHeldElsewhere ? QStringLiteral("another program holds the board")
                                      : QStringLiteral("no evaluation board found");
    };
    if (kind == InterfaceKind::Parallel) {
        if (!parallel.InitParallel(uint16_t(*lptBase)))
            return Fail(parallel.StatusText());
    } else {
        if (!ConnectLink(io, chips[0].link, status))
            return Fail(notFound());
        // As the link supervisor does: a board that does not name itself is not measured (and
        // the claim made on it is given back).
        if (!IdentifyBoard(io, chips[0].link)) {
            ReleaseBoard(io, chips[0].link);
            return Fail(QStringLiteral("the board did not answer with its identity"));
        }
    }

    for (const auto &[addr, value] : registerWrites) {
        buffer[5] = value;
        if (!WriteChip(port, addr, 1, 0)) {
            if (kind != InterfaceKind::Parallel)
                ReleaseBoard(io, chips[0].link);
            parallel.Close();
            return Fail(QStringLiteral("writing register %1 failed").arg(FormatHex(addr, 2)));
        }
    }

    SampleStore store;
    AnalysisResults results;
    options.pumpMessages = [&store] {
        if (g_stopSignal)
            store.CaptureIdle = true;
    };
    EnobRun run = MeasureEnob(port, kind, store, options, results);
    // A board that went away may come back: look for it again, a second apart, and start over.
    for (int attempt = 1; !run.ok && !g_stopSignal && attempt <= *retries && kind != InterfaceKind::Parallel;
         ++attempt) {
        std::fprintf(stderr, "vek-enob: %s; retry %d of %lld\n", qPrintable(run.error), attempt, *retries);
        ReleaseBoard(io, chips[0].link);
        WaitMs(clock, 1000);
        if (!ConnectLink(io, chips[0].link, status)) {
            run.error = notFound();
            continue;
        }
        run = MeasureEnob(port, kind, store, options, results);
    }
    // The rate the converter's settings give (read while the link is up); the capture's own
    // timing where they do not give one.
    const ConverterRate rate =
        run.ok ? ReadConverterRateFromChip(port, model.bindings.adc, model.chip, 0) : ConverterRate{};
    // The record of the results history: what the capture depended on, read while the link is up.
    MeasurementRecord record;
    record.kind = QStringLiteral("enob");
    record.chip = model.chip.productName;
    record.board = sim ? QStringLiteral("simulated")
                   : kind == InterfaceKind::Parallel ? QStringLiteral("LPT %1").arg(FormatHex(int(*lptBase), 3))
                                                     : BoardIdentity(chips[0].link);
    record.interfaceName = InterfaceDisplayName(int(kind));
    if (kind == InterfaceKind::SPI || kind == InterfaceKind::Special)
        record.route = photo ? QStringLiteral("optocoupler") : QStringLiteral("direct");
    if (run.ok)
        record.registers = ReadCaptureSettings(port, model.bindings.adc);
    record.samples = run.sampleCount;
    record.dataRateHz = rate.fromSettings ? rate.hz : CaptureDataRateHz(store);
    record.ok = run.ok;
    record.failure = run.error;
    const bool keepRecord = p.value(history) != QLatin1String("none");
    if (kind != InterfaceKind::Parallel)
        ReleaseBoard(io, chips[0].link);
    parallel.Close();
    if (g_stopSignal) {
        std::fprintf(stderr, "vek-enob: stopped by %s; nothing written\n", g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
        return 128 + int(g_stopSignal);
    }
    if (!run.ok) {
        if (keepRecord)
            RecordToHistory(record, p.value(history));
        return Fail(run.error);
    }
    if (run.sampleCount != options.samples)
        std::fprintf(stderr, "vek-enob: --samples %d: %d samples kept (the capture keeps the whole last block "
                             "the board sent)\n", options.samples, run.sampleCount);

    // The figures first: a file that cannot be written still leaves them on the screen.
    if (p.isSet(json)) {
        const int averaging = std::max(options.averaging, 1);
        RunDescription description;
        description.chip = model.chip.productName;
        description.interfaceName = InterfaceDisplayName(int(kind));
        description.width = options.width;
        description.reference = options.refVoltText;
        description.averaging = averaging;
        description.samples = run.sampleCount;
        description.elapsedMs = run.elapsedMs;
        description.dataRateHz = rate.fromSettings ? rate.hz : CaptureDataRateHz(store);
        description.dataRateSource = rate.fromSettings ? QStringLiteral("settings") : QStringLiteral("measured");
        description.gain = run.gain;
        description.window = WindowShortName(spectrumWindow);
        if (kind == InterfaceKind::SPI || kind == InterfaceKind::Special)
            description.route = photo ? QStringLiteral("optocoupler") : QStringLiteral("direct");
        // The figures' scale: the reference spans 2^(width - 2) codes at the input after the gain.
        SpectrumOptions spectrum;
        spectrum.window = spectrumWindow;
        spectrum.blocks = int(*blockCount);
        spectrum.width = options.width;
        spectrum.dataRateHz = description.dataRateHz / averaging;
        spectrum.voltsPerCode = *refVolts / (run.gain * std::ldexp(1.0, options.width - 2));
        const std::vector<double> kept = AnalysedCodes(store, averaging);
        const QByteArray text = ResultJson(description, run.results, AnalyseTone(kept, spectrum));
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        const QJsonObject printed = QJsonDocument::fromJson(text).object();
        record.figures = printed.value(QStringLiteral("figures")).toObject();
        for (const char *part : {"spectrum", "sineFit"})
            record.figures.insert(QLatin1String(part), printed.value(QLatin1String(part)));
    } else {
        std::printf("Samples: %d\nElapsed: %s ms\nGain: %s\n%s", run.sampleCount, FixedText(run.elapsedMs).c_str(),
                    FixedText(run.gain).c_str(), qPrintable(FiguresReport(run.results)));
    }
    std::fflush(stdout);
    bool written = true;
    if (p.isSet(out)) {
        const int rows = CaptureTarget(store.TargetCount) / SampleGrid::kColumns;
        written &= WriteOutput(p.value(out), ResultFileBytes(store.grid, rows, results));
    }
    if (p.isSet(codes))
        written &= WriteOutput(p.value(codes), CodesText(store));
    if (keepRecord) {
        if (record.figures.isEmpty())
            record.figures = FiguresJson(run.results);
        if (p.isSet(out) && written)
            record.file = QFileInfo(p.value(out)).absoluteFilePath();
        RecordToHistory(record, p.value(history));
    }
    return written ? kExitOk : kExitFailed;
}
