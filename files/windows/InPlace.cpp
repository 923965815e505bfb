#include "files/windows/InPlace.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "files/FileAccessTesting.h"
#include "files/WideNames.h"
#include "files/windows/ConsoleEvents.h"
#include "files/windows/Names.h"
#include "files/windows/OwnFile.h"
#include "files/windows/TemporaryFile.h"

namespace {

std::atomic<bool> restoreFailsForTesting{false};

// Takes the whole file for this rewrite alone: two rewrites of one file
// (two windows, a window and the command line) then run one after the
// other, and the file ends as one whole output, the last one's. Released
// when the handle is closed.
DWORD LockForRewrite(HANDLE target) {
    OVERLAPPED whole{};
    if (::LockFileEx(target, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return 0;
    const DWORD error = ::GetLastError();
    // A file system without locks: written as it is, as on Linux.
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? 0 : error;
}

// Sets how much room the file holds, at least its size: reserving the new
// bytes' room before the first old byte changes, so that a full disk fails
// first, and giving back what a refused or failed rewrite reserved.
DWORD Reserve(HANDLE target, std::uint64_t size) {
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(target, FileAllocationInfo, &room, sizeof room)) return 0;
    const DWORD error = ::GetLastError();
    // A system that cannot reserve room is written unreserved, as a
    // filesystem without fallocate is on Linux.
    if (error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_INVALID_PARAMETER)
        return 0;
    return error;
}

// The copy of the old bytes: in the temporary folder, else beside the
// target. Its folder (UTF-8) is set for a failure to blame.
DWORD MakeBackup(TOwnFile& backup, HANDLE target, std::string& folderTried) {
    const DWORD error = MakeTemporaryFile(backup, L"mirelo-old-", FILE_ATTRIBUTE_NORMAL, folderTried);
    if (error == 0) return 0;
    std::wstring own(32768, L'\0');
    const DWORD length =
        ::GetFinalPathNameByHandleW(target, own.data(), static_cast<DWORD>(own.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= own.size()) return error;
    own.resize(length);
    const std::wstring folder = FolderOf(own);
    if (folder.empty() || backup.Make(folder, L"~mlold-", FILE_ATTRIBUTE_NORMAL) != 0) return error;
    return 0;
}

}  // namespace

void SetRestoreFailsForTesting(bool fails) { restoreFailsForTesting.store(fails); }

TFileResult RewriteInPlace(const TInPlaceRewrite& r) {
    if (const DWORD error = LockForRewrite(r.Target)) return Failure(TFileStatus::WriteFailed, error);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(r.Target, &size)) return LastFailure(TFileStatus::WriteFailed);
    const auto oldSize = static_cast<std::uint64_t>(size.QuadPart);
    const std::uint64_t newSize = r.Bytes != nullptr ? r.Bytes->size() : r.GatheredSize;
    if (const DWORD error = Reserve(r.Target, std::max(newSize, oldSize))) {
        Reserve(r.Target, oldSize);
        return Failure(TFileStatus::WriteFailed, error);
    }
    TOwnFile backup;
    std::string backupFolder;
    DWORD error = MakeBackup(backup, r.Target, backupFolder);
    if (error == 0) error = CopyStart(r.Target, backup.Handle(), oldSize);
    if (error != 0) {
        // No copy of the old bytes, no rewrite: nothing has changed.
        Reserve(r.Target, oldSize);
        TFileResult failed = Failure(TFileStatus::WriteFailed, error);
        failed.TemporaryFolder = backupFolder;
        failed.OldBytes = TFileResult::TOldBytes::NoCopy;
        return failed;
    }

    // While the file holds neither its old bytes nor all its new ones, their
    // copy is not marked for deletion: should the program be ended then
    // (TerminateProcess, or under Wine a signal that no console event stands
    // for), the copy stays in the temporary folder under its name instead of
    // going with the process. It goes once the file is whole again.
    if (::FlushFileBuffers(backup.Handle())) backup.Unmark();
    const TEventsHeld held;
    if (r.Bytes == nullptr)
        error = CopyStart(r.Gathered, r.Target, newSize);
    else
        error = Seek(r.Target, 0) ? WriteAll(r.Target, r.Bytes->data(), r.Bytes->size()) : ::GetLastError();
    if (error == 0 && !Resize(r.Target, newSize)) error = ::GetLastError();
    if (error == 0 && !::FlushFileBuffers(r.Target)) error = ::GetLastError();
    // Marked again before the console events are let go: a Ctrl+C waiting
    // for the rewrite ends the program before `backup` is closed.
    if (error == 0) {
        backup.Mark(true);
        return {};
    }
    // Put the old bytes back; where even that fails, they stay in the copy,
    // under its name, and the user is told it.
    DWORD restored = restoreFailsForTesting.load() ? ERROR_WRITE_FAULT : CopyStart(backup.Handle(), r.Target, oldSize);
    if (restored == 0 && !Resize(r.Target, oldSize)) restored = ::GetLastError();
    if (restored == 0 && !::FlushFileBuffers(r.Target)) restored = ::GetLastError();
    if (restored == 0) Reserve(r.Target, oldSize);
    TFileResult failed = Failure(TFileStatus::WriteFailed, error);
    if (restored == 0) {
        backup.Mark(true);
        return failed;
    }
    if (::FlushFileBuffers(backup.Handle()) && backup.Unmark()) {
        failed.OldBytes = TFileResult::TOldBytes::InCopy;
        failed.OldBytesCopy = Utf8Name(backup.Name());
        backup.Release();
    } else {
        failed.OldBytes = TFileResult::TOldBytes::Lost;
    }
    return failed;
}
