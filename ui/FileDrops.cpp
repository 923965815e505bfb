#include "ui/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/FileNames.h"

std::optional<QString> DraggedFile(const QMimeData* data) {
    const QStringList files = DraggedFiles(data);
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

QStringList DraggedFiles(const QMimeData* data) {
    if (data == nullptr) return {};
    // The list's own bytes: a name that is not UTF-8 reaches the path as it
    // is, whether the source percent-encoded it or not.
    if (data->hasFormat(QStringLiteral("text/uri-list"))) {
        const QStringList files = LocalFilesOfUriList(data->data(QStringLiteral("text/uri-list")));
        if (!files.isEmpty()) return files;
    }
    QStringList files;
    for (const QUrl& url : data->urls())
        if (std::optional<QString> path = LocalFileOfUrl(url)) files << *path;
    return files;
}

bool AcceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}
