// The questions the window asks before it would lose something.
#pragma once

#include <cstddef>

class QString;
class QWidget;

// Asks whether text with `count` characters code page 932 cannot hold
// should be kept as UTF-8 (true), or the command left undone (false).
bool AskKeepAsUtf8(QWidget* parent, std::size_t count);

// Asks whether `count` files already in `folder` (its name as shown) are to
// be replaced by the logs converted into it (true), or nothing done.
bool AskReplaceInFolder(QWidget* parent, std::size_t count, const QString& folder);
