// For tests only: makes the saver behave as on a filesystem without unnamed
// files (O_TMPFILE), so that the short temporary name and its removal on
// signals can be tested on any filesystem.
#pragma once

void SetUnnamedTemporaryFilesForTesting(bool allowed);
// For tests only: makes putting the old bytes back after a failed in-place
// rewrite fail, as it does when the filesystem runs out of room part way,
// so that keeping them in a file of their own can be tested anywhere.
void SetRestoreFailsForTesting(bool fails);
// For tests only: every read of the whole-file read loop (the window's Load)
// waits this long first, so that a Load lasts past the busy state's progress
// delay on any machine, however fast, with a small file; 0 lifts it.
void SetReadPauseForTesting(unsigned milliseconds);
#ifdef _WIN32
// For tests only, on Windows (where no file-size limit can be set from
// outside): every write of the file unit that would take a file past
// `bytes` writes up to there and then fails as on a full disk; 0 lifts it.
void SetWriteLimitForTesting(unsigned long long bytes);
#endif
