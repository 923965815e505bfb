#include "platform/FileDialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FileNames.h"

namespace {

// The columns of Qt's file list (QFileSystemModel).
enum TFileColumn { kNameColumn = 0, kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

// Qt writes the sizes and dates of its file list in QLocale::system(), which
// follows the environment (often "C": "15 Dec 2026", "12 bytes") and not
// QLocale::setDefault(), and calls every folder "Folder"; the rest of the
// dialog is Japanese.
class TJapaneseFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            if (files->isDir(source)) break;
            return Japanese().formattedDataSize(files->size(source));
        case kTypeColumn:
            // Qt 6.4's Japanese texts lack its one word for this column.
            if (files->isDir(source)) return Folder();
            break;
        case kDateColumn:
            return Japanese().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    static QLocale Japanese() { return QLocale(QLocale::Japanese, QLocale::Japan); }
    static QString Folder() { return QStringLiteral("フォルダ"); }
};

// Qt sizes the list's columns for English titles and dates; the Japanese
// titles ("更新日"), sizes ("1,023 バイト"), types ("平文テキストドキュメント")
// and dates ("2026/12/31 23:59") are wider and would be cut. The dialog grows by what
// the columns grew, so the list still shows them side by side.
void WidenColumns(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;
    QHeaderView* header = list->header();
    const QFontMetrics metrics(list->font());
    // A cell's text plus the item's margins on both sides.
    const int margins = 4 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const auto cellWidth = [&](const QString& text) { return metrics.horizontalAdvance(text) + margins; };
    // The list shows only folders and *.txt files.
    const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    const QString longestDate =
        TJapaneseFileList::Japanese().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 58)), QLocale::ShortFormat);
    int widestSize = 0;
    for (const qint64 bytes : {Q_INT64_C(1023), Q_INT64_C(1023) << 10, Q_INT64_C(1023) << 20, Q_INT64_C(1023) << 30})
        widestSize = std::max(widestSize, cellWidth(TJapaneseFileList::Japanese().formattedDataSize(bytes)));
    int grown = 0;
    for (int column = 0; column < header->count(); ++column) {
        int width = std::max(header->sectionSize(column), header->sectionSizeHint(column));
        if (column == kSizeColumn) width = std::max(width, widestSize);
        if (column == kTypeColumn)
            width = std::max({width, cellWidth(text.comment()), cellWidth(TJapaneseFileList::Folder())});
        if (column == kDateColumn) width = std::max(width, cellWidth(longestDate));
        grown += width - header->sectionSize(column);
        header->resizeSection(column, width);
    }
    dialog.resize(dialog.width() + grown, dialog.height());
}

// A button's text without its keyboard mark: "保存(&S)" -> "保存", "&Save" -> "Save".
QString WithoutMnemonic(QString text) {
    static const QRegularExpression mark(QStringLiteral("\\(&.\\)$"));
    text.remove(mark);
    return text.remove(u'&');
}

// A file of the folder whose name is not UTF-8 (code page 932 from Windows):
// Qt's list decodes every name as UTF-8 and leaves these out, as it could
// not find them again by the name it made.
struct TBytesName {
    QString Readable;  // as a person reads it: code page 932 decoded
    QString Path;      // the file's own bytes (FileNameFromBytes)
};

std::vector<TBytesName> NamesNotUtf8(const QString& folder, bool onlyTxt) {
    std::vector<TBytesName> names;
    const std::string folderBytes = FileNameBytes(folder);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folderBytes, error), end; !error && it != end; it.increment(error)) {
        const std::string leaf = it->path().filename().native();
        if (IsUtf8Name(leaf)) continue;
        if (onlyTxt && !leaf.ends_with(".txt")) continue;
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        names.push_back({ReadableFileName(FileNameFromBytes(leaf)), FileNameFromBytes(folderBytes + "/" + leaf)});
    }
    std::sort(names.begin(), names.end(),
              [](const TBytesName& a, const TBytesName& b) { return a.Readable < b.Readable; });
    return names;
}

// Below Qt's list: the folder's files whose names are not UTF-8, shown
// readable. A click puts the readable name in the name box (which Chosen
// turns back into the file's bytes); a double click or Enter takes the file.
class TBytesNames {
public:
    explicit TBytesNames(QFileDialog& dialog) : dialog_(dialog) {
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        label_ = new QLabel(QStringLiteral("文字コードの違う名前:"), &dialog);
        list_ = new QListWidget(&dialog);
        list_->setObjectName(QStringLiteral("bytesNames"));
        list_->setMaximumHeight(list_->fontMetrics().height() * 5);
        if (grid) {
            const int row = grid->rowCount();
            grid->addWidget(label_, row, 0);
            grid->addWidget(list_, row, 1, 1, grid->columnCount() - 1);
        }
        QObject::connect(&dialog, &QFileDialog::directoryEntered, list_, [this] { Fill(); });
        QObject::connect(&dialog, &QFileDialog::filterSelected, list_, [this] { Fill(); });
        QObject::connect(list_, &QListWidget::itemClicked, list_, [this](QListWidgetItem* item) {
            if (auto* edit = dialog_.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(item->text());
        });
        QObject::connect(list_, &QListWidget::itemActivated, list_, [this](QListWidgetItem* item) {
            taken_ = item->data(Qt::UserRole).toString();
            // The dialog's own accept would look for the readable name.
            dialog_.QDialog::accept();
        });
    }

    void Fill() {
        list_->clear();
        const bool onlyTxt = dialog_.selectedNameFilter().startsWith(QStringLiteral("txt"));
        for (const TBytesName& name : NamesNotUtf8(dialog_.directory().absolutePath(), onlyTxt)) {
            auto* item = new QListWidgetItem(name.Readable, list_);
            item->setData(Qt::UserRole, name.Path);
        }
        label_->setVisible(list_->count() > 0);
        list_->setVisible(list_->count() > 0);
    }

    // The file taken: one double-clicked here, else Qt's choice with a
    // readable name turned back into the bytes it stands for (a file of the
    // folder, or the suggested name, which need not exist yet).
    QString Chosen(const QString& qtChoice, const QString& startName) const {
        if (!taken_.isEmpty() || qtChoice.isEmpty()) return taken_;
        // A file of that very name (UTF-8) is the one meant.
        const QFileInfo chosen(qtChoice);
        if (chosen.exists()) return qtChoice;
        for (const TBytesName& name : NamesNotUtf8(chosen.absolutePath(), false))
            if (name.Readable == chosen.fileName()) return name.Path;
        if (!startName.isEmpty()) {
            const QFileInfo start(startName);
            if (start.absolutePath() == chosen.absolutePath() &&
                ReadableFileName(start.fileName()) == chosen.fileName())
                return startName;
        }
        return qtChoice;
    }

private:
    QFileDialog& dialog_;
    QLabel* label_ = nullptr;
    QListWidget* list_ = nullptr;
    QString taken_;
};

}  // namespace

std::optional<QString> TOpenDialog::Execute() { return Ask(TMode::Open, fileName_); }

std::optional<QString> TOpenDialog::ExecuteSave(const QString& suggestedName) {
    return Ask(TMode::Save, suggestedName);
}

QString TOpenDialog::StartFolder() const {
    if (!fileName_.isEmpty()) return QFileInfo(fileName_).absolutePath();
    // The documents folder only when it exists: Qt names one even where the
    // desktop never made it.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

std::optional<QString> TOpenDialog::Ask(TMode mode, const QString& startName) {
    std::optional<QString> chosen;
    if (chooser_) {
        chosen = chooser_(startName);
    } else if (const std::optional<QStringList> files = AskPerson(mode, startName); files && !files->isEmpty()) {
        chosen = files->first();
    }
    if (chosen && !chosen->isEmpty()) fileName_ = *chosen;
    if (chosen && chosen->isEmpty()) chosen.reset();
    return chosen;
}

std::optional<QStringList> TOpenDialog::ExecuteMany() {
    if (!manyChooser_ && chooser_) {
        const std::optional<QString> one = Ask(TMode::Open, fileName_);
        if (!one) return std::nullopt;
        return QStringList{*one};
    }
    std::optional<QStringList> chosen = manyChooser_ ? manyChooser_(fileName_) : AskPerson(TMode::OpenMany, fileName_);
    if (chosen) chosen->removeAll(QString());
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    fileName_ = chosen->first();
    return chosen;
}

std::optional<QString> TOpenDialog::ExecuteFolder(const QString& title) {
    if (folderChooser_) {
        std::optional<QString> folder = folderChooser_(title);
        if (folder && folder->isEmpty()) folder.reset();
        return folder;
    }
    QFileDialog dialog(parent_, title, StartFolder());
    // Qt's own dialog, in Japanese on every desktop, as Load's and Save's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    dialog.setProxyModel(new TJapaneseFileList(&dialog));
    WidenColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList folders = dialog.selectedFiles();
    if (folders.isEmpty() || folders.first().isEmpty()) return std::nullopt;
    return folders.first();
}

std::optional<QStringList> TOpenDialog::AskPerson(TMode mode, const QString& startName) const {
    QFileDialog dialog(parent_);
    // Qt's own dialog, so that its Japanese translation applies on every
    // desktop (a native one would follow the desktop's language).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Saving asks before an existing file is replaced (Qt's own question).
    dialog.setAcceptMode(mode == TMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog that still takes a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Logs are not always named *.txt: every file can be shown too.
    dialog.setNameFilters({QStringLiteral("txt (*.txt)"), QStringLiteral("すべてのファイル (*)")});
    dialog.setSizeGripEnabled(true);
    // The usual caption for opening, or the Save button's own word ("保存"
    // from "保存(&S)") for saving, which Qt's texts have no caption for.
    dialog.setWindowTitle(mode == TMode::Save ? WithoutMnemonic(QCoreApplication::translate("QFileDialog", "&Save"))
                                              : QCoreApplication::translate("QFileDialog", "Open"));
    dialog.setProxyModel(new TJapaneseFileList(&dialog));
    WidenColumns(dialog);
    TBytesNames bytesNames(dialog);
    dialog.setDirectory(startName.isEmpty() ? StartFolder() : QFileInfo(startName).absolutePath());
    bytesNames.Fill();
    // A name that is not UTF-8 is shown as it reads (Qt would draw boxes).
    if (!startName.isEmpty()) dialog.selectFile(ReadableFileName(QFileInfo(startName).fileName()));
    // Load takes several files at once (they go into a folder); the file
    // mode stays AnyFile, so that a typed name need not exist, and only the
    // lists select more than one.
    if (mode == TMode::OpenMany)
        for (QAbstractItemView* list : dialog.findChildren<QAbstractItemView*>())
            if (list->objectName() == QStringLiteral("listView") || list->objectName() == QStringLiteral("treeView"))
                list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.size() > 1) return files;
    const QString chosen = bytesNames.Chosen(files.isEmpty() ? QString() : files.first(), startName);
    if (chosen.isEmpty()) return std::nullopt;
    return QStringList{chosen};
}
