// ui_commands_bench [SEED]
// ui_commands_bench --limit [SEED]
// ui_commands_bench --table [SEED]
// ui_commands_bench --shape SHAPE BYTES [SEED]
//
// Without options: the window's Load, Convert and Save handlers,
// driven offscreen on generated logs of 100 KB and 300 KB (in the text pane),
// each printed as a
// ratio to a floor measured in the same run:
//   Load    against reading the file + decoding it + setPlainText of the text
//   Convert against setPlainText of the output text
//   Save    against toPlainText + encoding + writing the same bytes
// Best of several runs; ratios, not times, compare across machines. Ends with
// the process's peak memory per megabyte of the larger log.
//
// Then a log of 100 MB, shown by the big pane (past the text pane's
// threshold), through the real window, each step against its floor:
//   Load, Convert        against the command-line converter converting the
//                        same file (mirelo-log-convert -o, the whole process)
//   Select all + Ctrl+C  against the clipboard taking the same text as one
//                        QString copy
//   Save                 against writing the same bytes to a file, synced
// and the peak memory of Load, Convert and Save against the log's size, above
// what the window held before. Then the shape table (also --table alone): a
// generated log of 1 KB, 1, 5, 10, 13 and 100 MB and each shape of
// TextShapes.h at 100 MB, each through --shape in a process of its own.
//
// --limit: the largest generated log (to 1 MiB) that the window's memory
// model lets Load and then Convert take, through the document without the
// window; and the same for the log in UTF-8, sized by its code page 932 form.
//
// --shape: one text of a shape from TextShapes.h through the real window:
// Load, Convert (names not shortened for the "name" shape), Select all and
// Ctrl+C (and the copied text read back as UTF-8, as another program would),
// Save. Each step's time, its outcome (done, or the message that refused
// it) and the process's peak memory (VmHWM) during it; then two more rounds
// of Load, Convert and Save, and the best Load and Convert of the three as
// ratios to the command-line converter's whole run on the same file
// (mirelo-log-convert -o, best of three), with the peak after Load and over
// the three rounds above the window's own. Run one shape per process: the
// peak is the process's.
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QMimeData>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "bench/LogGenerator.h"
#include "bench/MemoryUse.h"
#include "bench/PaneTexts.h"
#include "bench/TextShapes.h"
#include "conversion/ConvertLog.h"
#include "document/Document.h"
#include "encoding/Transcode.h"
#include "files/FileAccess.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "ui/Unit1.h"

namespace {

double BestMs(const std::function<void()>& prepare, const std::function<void()>& run, int runs) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

void Row(const char* command, std::size_t kilobytes, double ms, double floorMs) {
    std::printf("%-8s %6zu KB  %8.1f ms  floor %8.1f ms  ratio %5.2f%s\n", command, kilobytes, ms, floorMs,
                ms / floorMs, ms / floorMs <= 1.5 ? "" : "  (above 1.5)");
}

void Measure(TForm1& form, const QString& folder, std::size_t kilobytes, std::uint64_t seed) {
    const std::string log = GenerateLog(kilobytes * 1000, seed);
    const QString input = folder + QStringLiteral("/in.txt");
    const QString output = folder + QStringLiteral("/out.txt");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly)) std::exit(1);
        file.write(log.data(), static_cast<qint64>(log.size()));
    }
    const int runs = 7;
    auto emptyPanes = [&] {
        form.Memo1->clear();
        form.Memo2->clear();
    };

    form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(input); });
    const double load = BestMs(
        emptyPanes, [&] { form.Button1Click(); }, runs);
    const double loadFloor = BestMs(
        emptyPanes,
        [&] {
            const TReadResult read = ReadWholeFile(QFile::encodeName(input).toStdString(), kMaxLoadBytes);
            form.Memo1->setPlainText(PaneTextOf(read.Bytes));
        },
        runs);
    if (form.Memo1->ShowsKept()) std::exit(3);  // the text pane's own floors
    Row("Load", kilobytes, load, loadFloor);

    const QString inputText = PaneTextOf(log);
    TDocument document;
    QString outputText;
    {
        QString loaded;
        TStringSink loadedSink(loaded);
        TStringSink outputSink(outputText);
        if (!document.LoadBytes(log, TPaneSizes{}, loadedSink).Ok() ||
            !document.Convert(TConvertOptions{}, {}, TPaneSizes{}, outputSink).Ok())
            std::exit(1);
    }
    auto inputOnly = [&] {
        form.Memo1->setPlainText(inputText);
        form.Memo2->clear();
    };
    const double convert = BestMs(
        inputOnly, [&] { form.Button3Click(); }, runs);
    const double convertFloor = BestMs(
        inputOnly, [&] { form.Memo2->setPlainText(outputText); }, runs);
    Row("Convert", kilobytes, convert, convertFloor);

    // Save writes the output pane's bytes and leaves both panes as they are;
    // the floor writes the same bytes.
    form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(output); });
    auto bothPanes = [&] {
        form.Memo1->setPlainText(inputText);
        form.Memo2->setPlainText(outputText);
    };
    const double save = BestMs(
        bothPanes, [&] { form.Button2Click(); }, runs);
    const double saveFloor = BestMs(
        bothPanes,
        [&] {
            const std::string bytes = FileBytesOf(form.Memo2->toPlainText());
            QFile file(output);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
                std::exit(1);
            file.close();
        },
        runs);
    Row("Save", kilobytes, save, saveFloor);
}

double ElapsedMs(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A log of 100 MB through the big pane: Load, Convert, Select all + copy and
// Save, each against its floor.
void MeasureBig(TForm1& form, const QString& folder, std::uint64_t seed) {
    const std::size_t bytes = 100'000'000;
    const QString input = folder + QStringLiteral("/big.txt");
    const QString output = folder + QStringLiteral("/big-out.txt");
    const QString cliOutput = folder + QStringLiteral("/big-cli.txt");
    {
        const std::string log = GenerateLog(bytes, seed);
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(log.data(), static_cast<qint64>(log.size())) != static_cast<qint64>(log.size()))
            std::exit(1);
    }
    const double converter =
        BestMs([] {},
               [&] {
                   QProcess cli;
                   cli.start(QStringLiteral(MIRELO_LOG_CONVERT), {QStringLiteral("-o"), cliOutput, input});
                   if (!cli.waitForFinished(-1) || cli.exitCode() != 0) std::exit(1);
               },
               3);
    const auto clear = [&] {
        form.Button6Click();
        form.Memo2->ShowLaidOut();
        form.Memo2->clear();
    };
    clear();
    const long long before = CurrentRss();
    ResetPeakRss();
    form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(input); });
    double load = ElapsedMs([&] { form.Button1Click(); });
    if (!form.Memo1->ShowsKept()) std::exit(3);
    double convert = ElapsedMs([&] { form.Button3Click(); });
    if (!form.Memo2->ShowsKept()) std::exit(3);
    form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(output); });
    double save = ElapsedMs([&] { form.Button2Click(); });
    const long long peak = PeakRss();
    // The best of two more runs of each, the panes as the step found them.
    for (int i = 0; i < 2; ++i) {
        form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(input); });
        load = std::min(load, ElapsedMs([&] { form.Button1Click(); }));
        convert = std::min(convert, ElapsedMs([&] { form.Button3Click(); }));
        form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(output); });
        save = std::min(save, ElapsedMs([&] { form.Button2Click(); }));
    }
    const std::shared_ptr<const TByteBlocks> blocks = form.Document().OutputBytes();
    const double saveFloor = BestMs(
        [] {},
        [&] {
            // Written to disk, as a save that keeps the old file until the
            // new one is whole must (fsync).
            QFile file(output + QStringLiteral(".floor"));
            if (!file.open(QIODevice::WriteOnly)) std::exit(1);
            for (const std::string& block : *blocks)
                if (file.write(block.data(), static_cast<qint64>(block.size())) != static_cast<qint64>(block.size()))
                    std::exit(1);
            if (!file.flush() || ::fsync(file.handle()) != 0) std::exit(1);
        },
        3);
    double copy = 1e300;
    QString copied;
    for (int i = 0; i < 3; ++i) {
        QApplication::clipboard()->clear();
        copy = std::min(copy, ElapsedMs([&] {
                            form.Button4Click();
                            form.Memo2->BigPane()->Copy();
                        }));
    }
    copied = QApplication::clipboard()->text();
    if (copied.isEmpty()) std::exit(3);
    const double copyFloor =
        BestMs([] { QApplication::clipboard()->clear(); },
               [&] {
                   auto* mime = new QMimeData;
                   mime->setText(QString(copied.constData(), copied.size()));  // one copy of the text
                   QApplication::clipboard()->setMimeData(mime);
               },
               3);
    QApplication::clipboard()->clear();
    copied.clear();
    Row("Load", bytes / 1000, load, converter);
    Row("Convert", bytes / 1000, convert, converter);
    Row("Copy", bytes / 1000, copy, copyFloor);
    Row("Save", bytes / 1000, save, saveFloor);
    std::printf("peak of Load, Convert and Save: %.0f MB above the window's %.0f MB: %.2f x the log\n",
                static_cast<double>(peak - before) / 1e6, static_cast<double>(before) / 1e6,
                static_cast<double>(peak - before) / static_cast<double>(bytes));
    std::fflush(stdout);
    clear();
}

// The shape table: a generated log from 1 KB to 100 MB (across the text
// pane's threshold), then each shape at 100 MB, each through the window in
// its own process.
void ShapeTable(const char* program, std::uint64_t seed) {
    struct TRun {
        const char* Shape;
        const char* Bytes;
    };
    for (const TRun run : {TRun{"log", "1000"}, TRun{"log", "1000000"}, TRun{"log", "5000000"}, TRun{"log", "10000000"},
                           TRun{"log", "13000000"}, TRun{"log", "100000000"}, TRun{"breaks", "100000000"},
                           TRun{"spaces", "100000000"}, TRun{"long", "100000000"}, TRun{"name", "100000000"}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(program), {QStringLiteral("--shape"), QString::fromLatin1(run.Shape),
                                                      QString::fromLatin1(run.Bytes), QString::number(seed)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::printf("%s: the run ended with status %d\n", run.Shape, child.exitCode());
        std::fflush(stdout);
    }
}

// Whether Load and then Convert of a generated log of this size (in code
// page 932; in UTF-8 it is more bytes) pass the window's memory model, with
// both panes empty before.
bool LogFits(std::size_t bytes, std::uint64_t seed, TEncoding encoding) {
    std::string log = GenerateLog(bytes, seed);
    if (encoding == TEncoding::Utf8) log = TranscodeCp932ToUtf8(log).Bytes;
    TDocument document;
    std::u16string input, output;
    TStringSink inputSink(input);
    if (!document.LoadBytes(std::move(log), TPaneSizes{}, inputSink).Ok()) return false;
    TPaneSizes afterLoad;
    afterLoad.Input = SizeOfText(input);
    TStringSink outputSink(output);
    return document.Convert(TConvertOptions{}, {}, afterLoad, outputSink).Ok();
}

int FindLimit(std::uint64_t seed) {
    for (const TEncoding encoding : {TEncoding::Cp932, TEncoding::Utf8}) {
        std::size_t fits = 1, fails = 256;  // MiB
        while (fails - fits > 1) {
            const std::size_t middle = (fits + fails) / 2;
            (LogFits(middle << 20, seed, encoding) ? fits : fails) = middle;
        }
        const std::size_t utf8Bytes =
            encoding == TEncoding::Utf8 ? TranscodeCp932ToUtf8(GenerateLog(fits << 20, seed)).Bytes.size() : 0;
        if (encoding == TEncoding::Cp932)
            std::printf("largest generated log that Load and Convert take: %zu MiB (%zu bytes)\n", fits, fits << 20);
        else
            std::printf("the same in UTF-8: %zu MiB in code page 932 (%zu bytes in UTF-8)\n", fits, utf8Bytes);
    }
    return 0;
}

// One step of the shape run: its time, its outcome and the peak during it.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one step took: its wall-clock time and the process's peak during it.
struct TStepFigures {
    double Seconds = 0;
    long long Peak = 0;
};

TStepFigures ShapeStep(const char* name, const std::function<void()>& step, std::vector<QString>& errors) {
    ResetPeakRss();
    errors.clear();
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Called as handlers, not through the event loop's net: catch here what
    // TApplication::notify would show.
    try {
        step();
    } catch (...) {
        errors.push_back(UserMessage(std::current_exception()));
    }
    QApplication::processEvents();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const TStepFigures figures{elapsed.count(), PeakRss()};
    const QString outcome =
        errors.empty() ? QStringLiteral("done") : QStringLiteral("refused: ") + errors.front().section(u'\n', 0, 0);
    // CPU time besides the wall clock: on a shared machine the clock also
    // counts other programs' turns.
    std::printf("  %-9s %8.3f s (CPU %6.3f s)  peak %7.0f MiB  %s\n", name, figures.Seconds, CpuSeconds() - cpuStart,
                static_cast<double>(figures.Peak) / (1 << 20), outcome.toUtf8().constData());
    std::fflush(stdout);
    return figures;
}

// The command-line converter's whole run on a file (mirelo-log-convert -o,
// process start included), best of three: the floor of Load and Convert.
double ConverterSeconds(const QString& input, const QString& output) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess cli;
        cli.start(QStringLiteral(MIRELO_LOG_CONVERT), {QStringLiteral("-o"), output, input});
        if (!cli.waitForFinished(-1)) std::exit(1);
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

constexpr const char* kRound2[] = {"Load 2", "Convert 2", "Save 2"};
constexpr const char* kRound3[] = {"Load 3", "Convert 3", "Save 3"};

int RunShape(int argc, char** argv, const std::string& shape, std::size_t bytes, std::uint64_t seed) {
    // Made before the application exists, in a child: not this process's peak.
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    const QString input = folder.filePath(QStringLiteral("in.txt"));
    {
        const std::string text = MakeShapeInChild(shape, bytes, seed);
        if (text.empty()) return 2;
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
            return 1;
    }
    TApplication application(argc, argv);
    InstallFontSubstitutions();
    std::vector<QString> errors;
    TApplication::SetErrorPresenter([&errors](const QString&, const QString& text) { errors.push_back(text); });
    // A process of its own: its memory is not this one's.
    const double converter = ConverterSeconds(input, folder.filePath(QStringLiteral("cli.txt")));
    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::processEvents();
    const long long window = CurrentRss();
    std::printf("%s, %zu bytes: window shown, %.0f MiB resident\n", shape.c_str(), bytes,
                static_cast<double>(window) / (1 << 20));
    const QString output = folder.filePath(QStringLiteral("out.txt"));
    auto load = [&] {
        form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(input); });
        form.Button1Click();
    };
    auto save = [&] {
        form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(output); });
        form.Button2Click();
    };
    const TStepFigures loaded = ShapeStep("Load", load, errors);
    const bool bigPane = form.Memo1->ShowsKept();
    if (shape == "name") form.CheckBox2->setChecked(false);
    const TStepFigures converted = ShapeStep(
        "Convert", [&] { form.Button3Click(); }, errors);
    const TStepFigures copied = ShapeStep(
        "Copy",
        [&] {
            form.Button4Click();
            if (form.Memo2->ShowsKept())
                form.Memo2->BigPane()->Copy();
            else
                form.Memo2->copy();
            // What another program gets: the text as UTF-8.
            const QMimeData* mime = QApplication::clipboard()->mimeData();
            const QByteArray bytesCopied = mime ? mime->data(QStringLiteral("text/plain")) : QByteArray();
            if (bytesCopied.isEmpty() && errors.empty() &&
                (form.Memo2->ShowsKept() || !form.Memo2->toPlainText().isEmpty()))
                errors.push_back(QStringLiteral("nothing copied"));
        },
        errors);
    QApplication::clipboard()->clear();
    const TStepFigures saved = ShapeStep("Save", save, errors);
    // Two more rounds of Load, Convert and Save on the panes as the last
    // round left them, as a person who loads log after log does: the best
    // time of each step, and the peak over all three rounds.
    double loadSeconds = loaded.Seconds, convertSeconds = converted.Seconds;
    long long peak = std::max({loaded.Peak, converted.Peak, copied.Peak, saved.Peak});
    for (const char* const* names : {kRound2, kRound3}) {
        const TStepFigures l = ShapeStep(names[0], load, errors);
        const TStepFigures c = ShapeStep(
            names[1], [&] { form.Button3Click(); }, errors);
        const TStepFigures s = ShapeStep(names[2], save, errors);
        loadSeconds = std::min(loadSeconds, l.Seconds);
        convertSeconds = std::min(convertSeconds, c.Seconds);
        peak = std::max({peak, l.Peak, c.Peak, s.Peak});
    }
    const double size = static_cast<double>(bytes);
    std::printf("  %s pane; converter -o %.4f s; best of 3 rounds: Load %.4f s = %.1f x, Convert %.4f s = %.1f x%s\n",
                bigPane ? "big" : "text", converter, loadSeconds, loadSeconds / converter, convertSeconds,
                convertSeconds / converter,
                std::max(loadSeconds, convertSeconds) / converter <= 10 ? "" : "  (above 10)");
    std::printf(
        "  peak above the window's: after Load %.1f MiB = %.1f x the log, over three rounds %.1f MiB = %.1f x\n",
        static_cast<double>(loaded.Peak - window) / (1 << 20), static_cast<double>(loaded.Peak - window) / size,
        static_cast<double>(peak - window) / (1 << 20), static_cast<double>(peak - window) / size);
    std::fflush(stdout);
    Form1 = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::strcmp(argv[1], "--limit") == 0) {
        QCoreApplication core(argc, argv);
        return FindLimit(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--table") == 0) {
        QCoreApplication core(argc, argv);
        ShapeTable(argv[0], argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--shape") == 0)
        return RunShape(argc, argv, argv[2], std::strtoull(argv[3], nullptr, 10),
                        argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    TApplication application(argc, argv);
    InstallFontSubstitutions();
    TApplication::SetErrorPresenter([](const QString&, const QString& text) {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
        std::exit(1);
    });
    TForm1 form;
    Form1 = &form;
    form.show();
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;

    const double baseMb = PeakMegabytes();
    Measure(form, folder.path(), 100, seed);
    Measure(form, folder.path(), 300, seed);
    const double peakMb = PeakMegabytes();
    std::printf("peak memory %.1f MB (%.1f MB before the logs): %.1f MB per MB of log\n", peakMb, baseMb,
                (peakMb - baseMb) / 0.3);
    std::fflush(stdout);
    MeasureBig(form, folder.path(), seed);
    ShapeTable(argv[0], seed);
    Form1 = nullptr;
    return 0;
}
