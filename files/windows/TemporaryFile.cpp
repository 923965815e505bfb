// Temporary files on Windows: the run's own files (TOwnFile) in the user's
// temporary folder.
#include "files/TemporaryFile.h"

#include <io.h>

#include <cerrno>
#include <vector>

#include "files/windows/TemporaryFile.h"
#include "files/WideNames.h"

namespace {

// The user's temporary folder with its closing backslash; empty with the
// system's code in `error` when there is none.
std::wstring WideTemporaryFolder(DWORD& error) {
    error = 0;
    std::vector<wchar_t> folder(MAX_PATH + 2);
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length >= folder.size()) {
        error = length == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        return {};
    }
    std::wstring name(folder.data(), length);
    if (!name.ends_with(L'\\')) name += L'\\';
    return name;
}

std::string FolderForMessages(const std::wstring& folder) {
    return folder.empty() ? std::string("%TEMP%") : Utf8Name(folder);
}

}  // namespace

DWORD MakeTemporaryFile(TOwnFile& file, const wchar_t* prefix, DWORD attributes, std::string& folder) {
    DWORD error = 0;
    const std::wstring wide = WideTemporaryFolder(error);
    folder = FolderForMessages(wide);
    return error != 0 ? error : file.Make(wide, prefix, attributes);
}

std::string TemporaryFolderName() {
    DWORD error = 0;
    return FolderForMessages(WideTemporaryFolder(error));
}

TTemporaryFile::TTemporaryFile() noexcept = default;
TTemporaryFile::TTemporaryFile(TTemporaryFile&& other) noexcept = default;
TTemporaryFile& TTemporaryFile::operator=(TTemporaryFile&& other) noexcept = default;
TTemporaryFile::~TTemporaryFile() = default;

int TTemporaryFile::Descriptor() const noexcept { return own_ ? own_->Descriptor() : -1; }

int TTemporaryFile::Rewind() noexcept { return ::_lseeki64(Descriptor(), 0, SEEK_SET) < 0 ? errno : 0; }

int TTemporaryFile::Empty() noexcept {
    if (::_chsize_s(Descriptor(), 0) != 0) return errno;
    return Rewind();
}

void TTemporaryFile::Close() noexcept { own_.reset(); }

TMadeTemporaryFile MakeTemporaryFile() {
    TMadeTemporaryFile made;
    made.File.own_ = std::make_unique<TOwnFile>();
    // Temporary: the system keeps it in memory where it can, as the bytes
    // are read back soon and never needed after the run.
    if (const DWORD error = MakeTemporaryFile(*made.File.own_, L"mirelo-", FILE_ATTRIBUTE_TEMPORARY, made.Folder)) {
        made.File.own_.reset();
        made.Errno = ErrnoOf(error);
        made.SystemError = error;
    }
    return made;
}
