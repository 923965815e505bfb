// What the window says when a command does not succeed.
#pragma once

#include <QString>

#include "document/Document.h"  // TCommandStatus, TFileResult

// The user's message for a command that did not succeed, with the file's
// full name where it names one: a file error's reason after a colon, what
// became of the old bytes on a line of its own.
QString CommandMessage(TCommandStatus status, const TFileResult& file, const QString& path);
