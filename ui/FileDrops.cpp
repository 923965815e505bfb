#include "ui/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/FileNames.h"

std::optional<QString> DraggedFile(const QMimeData* data) {
    if (data == nullptr) return std::nullopt;
    // The list's own bytes: a name that is not UTF-8 reaches the path as it
    // is, whether the source percent-encoded it or not.
    if (data->hasFormat(QStringLiteral("text/uri-list")))
        if (std::optional<QString> path = LocalFileOfUriList(data->data(QStringLiteral("text/uri-list")))) return path;
    for (const QUrl& url : data->urls())
        if (std::optional<QString> path = LocalFileOfUrl(url)) return path;
    return std::nullopt;
}

bool AcceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}
