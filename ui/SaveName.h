// The name the save dialog suggests and the line that confirms a save.
#pragma once

#include <QString>

// Beside the log loaded last, its name with "_変換" and ".txt" in place of
// its suffix ("log.txt" -> "log_変換.txt"), so that Enter in the dialog never
// replaces the log itself; with no log loaded, "変換結果.txt" in folder. A
// name whose bytes are code page 932 gets "_変換.txt" as code page 932 bytes.
QString SuggestedSaveName(const QString& loadedPath, const QString& folder);

// The confirmation shown after a save: the file's name (not its folder), as
// a person reads it (a code page 932 name decoded).
QString SavedNotice(const QString& path);
