#include "ui/SaveName.h"

#include <QDir>
#include <QFileInfo>

#include "document/WindowRules.h"
#include "encoding/Cp932Utf16.h"
#include "platform/FileNames.h"
#include "platform/Utf16Text.h"

QString SuggestedSaveName(const QString& loadedPath, const QString& folder) {
    if (loadedPath.isEmpty()) return QDir(folder).filePath(QStringOf(SuggestedSaveFileName({})));
    const QFileInfo loaded(loadedPath);
    const QString name = loaded.fileName();
    const std::string bytes = FileNameBytes(name);
    if (!IsCp932Name(bytes)) return loaded.dir().filePath(QStringOf(SuggestedSaveFileName(Utf16View(name))));
    // A name written on Windows in code page 932 gets the suffix as code
    // page 932 bytes, so the new name is one encoding throughout and reads
    // right where the log's name does. "." is never the second byte of a
    // code page 932 character, so the rule's cut serves its bytes too.
    std::string stem = bytes;
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    return loaded.dir().filePath(FileNameFromBytes(stem + EncodeUtf16ToCp932(kSaveNameSuffix, TLineBreaks::Keep)));
}

QString SavedNotice(const QString& path) {
    const QString name = ReadableFileName(QFileInfo(path).fileName());
    return QStringOf(SavedNoticeText(Utf16View(name)));
}
