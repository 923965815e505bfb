#include "SaveName.h"

#include <QDir>
#include <QFileInfo>

#include "WindowRules.h"

QString SuggestedSaveName(const QString& loadedPath, const QString& folder) {
    if (loadedPath.isEmpty()) return QDir(folder).filePath(QStringLiteral("変換結果.txt"));
    const QFileInfo loaded(loadedPath);
    // The whole name up to its last suffix: "a.b.txt" -> "a.b_変換.txt". The
    // added "_変換" makes it differ from the loaded name whatever that is.
    QString base = loaded.fileName();
    if (const qsizetype dot = base.lastIndexOf(u'.'); dot > 0) base.truncate(dot);
    return loaded.dir().filePath(base + QStringLiteral("_変換.txt"));
}

QString SavedNotice(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const std::u16string notice =
        SavedNoticeText({reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())});
    return QString::fromUtf16(notice.data(), static_cast<qsizetype>(notice.size()));
}
