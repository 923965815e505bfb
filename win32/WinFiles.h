// What the window says about files: names as the user is shown them, and
// the system's own reason for a failure of Load or Save, in the user's
// language. The files themselves are read and saved by the document
// (TDocument::Load and Save, over files/), as in the Qt window.
#pragma once

#include <windows.h>

#include <string>

#include "files/FileAccess.h"

// The absolute form of a name, as the user is shown it.
std::wstring FullPathName(const std::wstring& path);

// Why the file unit failed, in the user's words: the system's text for its
// code (SystemWords.h), or for the errno value it gave when no system call
// failed; a folder, a device and memory in the Qt window's words.
std::wstring FileFailureReason(const TFileResult& failure);

// The error box's text for a Load that could not read `path` ...
std::wstring LoadFailureText(const TFileResult& failure, const std::wstring& path);
// ... and for a Save that could not write it, naming the temporary folder
// when the failure was there, and where the old bytes were kept when they
// could not be put back.
std::wstring SaveFailureText(const TFileResult& failure, const std::wstring& path);
