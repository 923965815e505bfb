// For tests only: makes the saver behave as on a filesystem without unnamed
// files (O_TMPFILE), so that the short temporary name and its removal on
// signals can be tested on any filesystem.
#pragma once

void SetUnnamedTemporaryFilesForTesting(bool allowed);
