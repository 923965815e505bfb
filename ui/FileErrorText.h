// The window's texts for a Load or Save that failed: what failed, by its
// name (the file, or the temporary folder when the failure was there), and
// the system's reason in Japanese, whatever the locale the program runs in.
#pragma once

#include <QString>

#include "FileAccess.h"

// The system's reason for an errno value, in Japanese (glibc's own texts);
// an empty string for 0.
QString SystemReasonText(int error);

// "ファイル X は開けません: 理由".
QString LoadErrorText(const TFileResult& failure, const QString& fullName);
// "ファイル X を作成できません: 理由", "ストリームへの書き込みエラー: X: 理由",
// or the temporary folder's failure; with what became of the old bytes of
// a rewrite in place that did not go through (not changed for want of a
// copy, the name of the file that keeps them, or that they are lost).
QString SaveErrorText(const TFileResult& failure, const QString& fullName);
