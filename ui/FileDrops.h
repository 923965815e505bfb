// Files dropped on the window: which file a drag carries, and how the drop
// is taken.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDropEvent;
class QMimeData;

// The file a drag carries, if it carries one: the first local file among
// its URLs.
std::optional<QString> DraggedFile(const QMimeData* data);
// Every local file a drag carries, in its order; empty when it carries none.
QStringList DraggedFiles(const QMimeData* data);

// Takes the drag or drop as a copy, if the source offers one. Loading reads
// the file and leaves it where it is: the drag must end as a copy, or a file
// manager that proposed a move would delete the file.
bool AcceptAsCopy(QDropEvent& event);
