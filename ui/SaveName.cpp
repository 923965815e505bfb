#include "SaveName.h"

#include <QDir>
#include <QFileInfo>

#include "Cp932Codec.h"
#include "FileNames.h"
#include "WindowRules.h"

namespace {

// The added part in the encoding of the name it is added to: a name written
// on Windows in code page 932 gets code page 932 bytes, so the new name is
// one encoding throughout and reads right where the log's name does.
QString WithSuffix(const QString& name) {
    const QString added = QStringLiteral("_変換.txt");
    const std::string bytes = FileNameBytes(name);
    if (!IsCp932Name(bytes)) return name + added;
    return FileNameFromBytes(bytes + EncodeCp932(added));
}

}  // namespace

QString SuggestedSaveName(const QString& loadedPath, const QString& folder) {
    if (loadedPath.isEmpty()) return QDir(folder).filePath(QStringLiteral("変換結果.txt"));
    const QFileInfo loaded(loadedPath);
    // The whole name up to its last suffix: "a.b.txt" -> "a.b_変換.txt". The
    // added "_変換" makes it differ from the loaded name whatever that is.
    // "." is never the second byte of a code page 932 character, so the
    // same cut serves a code page 932 name.
    QString base = loaded.fileName();
    if (const qsizetype dot = base.lastIndexOf(u'.'); dot > 0) base.truncate(dot);
    return loaded.dir().filePath(WithSuffix(base));
}

QString SavedNotice(const QString& path) {
    const QString name = ReadableFileName(QFileInfo(path).fileName());
    const std::u16string notice =
        SavedNoticeText({reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())});
    return QString::fromUtf16(notice.data(), static_cast<qsizetype>(notice.size()));
}
