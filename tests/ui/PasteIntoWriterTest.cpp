// What a word processor makes of the window's copy: the RTF and the HTML
// taken from the real clipboard after Ctrl+C in the output pane, laid out by
// LibreOffice Writer (converted to PDF headless) and read back with the
// position of every word. Every remark must start at one x position, for
// TAB and space separators, with double-width and ASCII names.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <map>

#include "tests/ui/WindowFixture.h"

namespace {

// Runs a program to its end; its output, or an empty optional when it did
// not finish with 0.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& args, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForFinished(50000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

struct TWord {
    double X;
    QString Text;
};

// The words of every line of a PDF's text, top to bottom, each line's words
// left to right, with their left edges (pdftotext -bbox).
std::vector<std::vector<TWord>> PdfLines(const QByteArray& bbox) {
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    std::map<double, std::vector<TWord>> rows;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromUtf8(bbox)))
        rows[m.captured(2).toDouble()].push_back({m.captured(1).toDouble(), m.captured(3)});
    std::vector<std::vector<TWord>> lines;
    for (auto& [y, words] : rows) {
        std::sort(words.begin(), words.end(), [](const TWord& a, const TWord& b) { return a.X < b.X; });
        lines.push_back(words);
    }
    return lines;
}

class PasteIntoWriter : public FileWindowTest {};

}  // namespace

TEST_F(PasteIntoWriter, EveryRemarkStartsInOneColumnFromTheRtfAndTheHtml) {
    // Remarks of one word each: the last word of a line is its remark.
    const QString log = QStringLiteral(
        "太郎の発言:(12:34:56)\n こんにちは\n"
        "bob の発言:(12:35:00)\n hello\n ＡＢＣ全角\n"
        "ながいなまえのひとの発言:(12:35:01)\n はい\n"
        "alice_has_a_long_name の発言:(12:35:02)\n ok\n"
        "花の発言:(12:35:03)\n 続き\n");
    const QString home = Path("home");
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + Path("profile");
    struct Form {
        const char* name;
        const char* mime;
        const char* file;
        QStringList filter;  // how Writer reads it: a pasted HTML goes into a text document
    };
    const Form forms[] = {
        {"rtf", "text/rtf", "copy.rtf", {}},
        {"html", "text/html", "copy.html", {QStringLiteral("--infilter=HTML (StarWriter)")}},
    };
    for (const bool tab : {true, false}) {
        SCOPED_TRACE(tab ? "TAB separator" : "space separator");
        form->Memo1->setPlainText(log);
        form->CheckBox3->setChecked(tab);
        Click(form->Button3);
        const QStringList output = form->Memo2->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(output.size(), 6);
        ASSERT_EQ(output.front().contains(u'\t'), tab);
        Click(form->Button4);
        QApplication::clipboard()->clear();
        QTest::keyClick(form->Memo2, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        for (const Form& f : forms) {
            SCOPED_TRACE(f.name);
            QFile file(Path(f.file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_GT(file.write(copied->data(QString::fromLatin1(f.mime))), 0);
            file.close();
            ASSERT_TRUE(RunTool(QStringLiteral("soffice"),
                                QStringList{profile, QStringLiteral("--headless")} + f.filter +
                                    QStringList{QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                                QStringLiteral("--outdir"), dir.path(), file.fileName()},
                                home));
            const QString pdf = Path(f.file).section(u'.', 0, -2) + QStringLiteral(".pdf");
            // Laid out in the pane's font, no fallback.
            const std::optional<QByteArray> fonts = RunTool(QStringLiteral("pdffonts"), {pdf}, home);
            ASSERT_TRUE(fonts);
            const QStringList fontLines = QString::fromUtf8(*fonts).split(u'\n', Qt::SkipEmptyParts).mid(2);
            ASSERT_FALSE(fontLines.isEmpty());
            for (const QString& line : fontLines)
                EXPECT_TRUE(line.contains(QStringLiteral("IPAGothic"))) << line.toStdString();

            const std::optional<QByteArray> bbox =
                RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, home);
            ASSERT_TRUE(bbox);
            const std::vector<std::vector<TWord>> lines = PdfLines(*bbox);
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(output.size())) << bbox->toStdString();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const QString remark = output[static_cast<qsizetype>(i)].section(u' ', -1);
                EXPECT_EQ(lines[i].back().Text, remark);
                EXPECT_LT(std::abs(lines[i].back().X - lines.front().back().X), 0.05)
                    << "line " << i << " (" << output[static_cast<qsizetype>(i)].toStdString() << "): remark at "
                    << lines[i].back().X << " pt, the first at " << lines.front().back().X << " pt";
            }
        }
    }
}
