// The Windows side of the saver: opening the target as a redirection would,
// and choosing between replacing it by rename (RenameReplace) and rewriting
// it in place (InPlace). A new name appears only at Commit: the new file is
// made under a short name of its own beside it and renamed to it then.
//
// A name that Windows opens as a device (nul.txt, COM1, aux) is refused
// before it is opened: writing to one would report success and lose the
// bytes, and opening a port or printer may wait or act. Only "NUL" itself
// is written into, as the null device people name to discard output, and a
// path in the \\.\ form names the device it says.
#include <io.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "files/SaverSystem.h"
#include "files/WideNames.h"
#include "files/windows/InPlace.h"
#include "files/windows/Names.h"
#include "files/windows/OwnFile.h"
#include "files/windows/RenameReplace.h"
#include "files/windows/TemporaryFile.h"

namespace {

class TWindowsSaver final : public TSaverSystem {
public:
    ~TWindowsSaver() override { Discard(false); }

    TFileResult Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                     TFileIdentity& identity) override;
    TSaverOutputs Outputs() const noexcept override { return {target_, fresh_.Descriptor(), newBytes_.Descriptor()}; }
    int WriteAll(int descriptor, std::string_view bytes) override {
        writeError_ = ::WriteAll(HandleOf(descriptor), bytes.data(), bytes.size());
        return writeError_ == 0 ? 0 : ErrnoOf(writeError_);
    }
    std::uint32_t LastWriteError() const noexcept override { return writeError_; }
    TFileResult CloseDirect() override {
        if (::_close(std::exchange(target_, -1)) != 0) return {TFileStatus::WriteFailed, errno};
        return {};
    }
    TFileResult Replace() override {
        // The target goes out of the way of the rename: closed first.
        CloseFd(target_);
        return PutInPlace(fresh_, targetName_, basic_);
    }
    TFileResult RewriteInPlace(const std::string_view* bytes) override {
        TInPlaceRewrite rewrite{rewrite_, bytes, newBytes_.Handle(), 0};
        // Bytes written to the temporary file directly count too.
        if (bytes == nullptr) {
            LARGE_INTEGER size{};
            if (!::GetFileSizeEx(newBytes_.Handle(), &size)) return LastFailure(TFileStatus::WriteFailed);
            rewrite.GatheredSize = static_cast<std::uint64_t>(size.QuadPart);
        }
        return ::RewriteInPlace(rewrite);
    }
    std::string TemporaryFolder() const override { return temporaryFolder_; }
    void Discard(bool) noexcept override {
        fresh_.Drop();
        newBytes_.Drop();
        CloseHandleOnce(rewrite_);
        CloseFd(target_);
        basic_ = {};
    }

private:
    TFileResult OpenNew(TSaveMode& mode);
    TFileResult OpenInPlace(TSaveMode& mode);

    std::wstring targetName_;                // full, in the form the wide calls take
    int target_ = -1;                        // the target opened for writing (a descriptor owning its handle)
    TOwnFile fresh_;                         // the new file, renamed over the target at Commit
    TBasicInfo basic_;                       // the replaced file's attributes and creation time
    HANDLE rewrite_ = INVALID_HANDLE_VALUE;  // in place: the target for reading and writing
    TOwnFile newBytes_;                      // in place: a temporary file of the new bytes until Commit
    std::string temporaryFolder_;            // where newBytes_ is (UTF-8)
    DWORD writeError_ = 0;                   // the system's code of the last failed WriteAll
};

TFileResult TWindowsSaver::Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                                TFileIdentity& identity) {
    const std::optional<std::wstring> wide = WideName(path);
    if (!wide) return {TFileStatus::CannotCreate, EILSEQ};
    const bool nullDevice = IsNullDeviceName(*wide);
    if (IsDeviceName(*wide) && !(nullDevice && special == TSpecialTarget::WriteInto))
        return {special == TSpecialTarget::Refuse ? TFileStatus::NotRegularFile : TFileStatus::CannotCreate, 0};
    const bool device = nullDevice || wide->starts_with(L"\\\\.\\") || wide->starts_with(L"//./");
    targetName_ = SystemName(FullPath(*wide));
    const DWORD attributes = ::GetFileAttributesW(targetName_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && !device) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return OpenNew(mode);
        return Failure(TFileStatus::CannotCreate, error);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {special == TSpecialTarget::Refuse ? TFileStatus::NotRegularFile : TFileStatus::CannotCreate, EISDIR};
    // A read-only file is refused as Windows refuses to open it for writing.
    // Said here too: Wine run by root opens it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Failure(TFileStatus::CannotCreate, ERROR_ACCESS_DENIED);

    // Opened for writing as a redirection opens it, less the truncation:
    // the user's right to write decides.
    const HANDLE target =
        ::CreateFileW(targetName_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Gone since it was looked at: a new name after all.
        if (error == ERROR_FILE_NOT_FOUND && !device) return OpenNew(mode);
        return Failure(TFileStatus::CannotCreate, error);
    }
    target_ = DescriptorOf(target, 0);
    if (target_ < 0) return {TFileStatus::CannotCreate, EMFILE};
    if (::GetFileType(target) != FILE_TYPE_DISK) {
        // Whatever else turns out to be a device or pipe was not asked for
        // by its device name: refused, since its bytes could vanish.
        if (special == TSpecialTarget::Refuse) return {TFileStatus::NotRegularFile, 0};
        if (!device) return {TFileStatus::CannotCreate, 0};
        mode = TSaveMode::Direct;
        return {};
    }
    DWORD links = 1;
    IdentityOf(target, identity, &links);
    const std::wstring folder = FolderOf(targetName_);
    if (!folder.empty() && fresh_.Make(folder, L"~ml", FILE_ATTRIBUTE_NORMAL) == 0) {
        if (CanBeTwin(target, links, fresh_.Handle())) {
            basic_ = BasicInfoOf(target);
            mode = TSaveMode::Rename;
            return {};
        }
        fresh_.Drop();
    }
    return OpenInPlace(mode);
}

// A new file is made under a short name in the folder and gets its name
// only at Commit: a failure or a console event leaves no file at the name,
// not even an empty one. Made as any new file there: the folder's
// permissions, normal attributes.
TFileResult TWindowsSaver::OpenNew(TSaveMode& mode) {
    const std::wstring folder = FolderOf(targetName_);
    if (folder.empty()) return Failure(TFileStatus::CannotCreate, ERROR_PATH_NOT_FOUND);
    if (const DWORD error = fresh_.Make(folder, L"~ml", FILE_ATTRIBUTE_NORMAL))
        return Failure(TFileStatus::CannotCreate, error);
    mode = TSaveMode::Rename;
    return {};
}

// Writing in place needs the old bytes, to put them back: the target opened
// again for reading too (the user may lack the right to read it), and a
// temporary file for the new bytes until Commit.
TFileResult TWindowsSaver::OpenInPlace(TSaveMode& mode) {
    rewrite_ = ::ReOpenFile(HandleOf(target_), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (rewrite_ == INVALID_HANDLE_VALUE) return LastFailure(TFileStatus::CannotCreate);
    CloseFd(target_);
    if (const DWORD error = MakeTemporaryFile(newBytes_, L"mirelo-", FILE_ATTRIBUTE_NORMAL, temporaryFolder_)) {
        TFileResult failed = Failure(TFileStatus::CannotCreate, error);
        failed.TemporaryFolder = temporaryFolder_;
        return failed;
    }
    mode = TSaveMode::InPlace;
    return {};
}

}  // namespace

std::unique_ptr<TSaverSystem> MakeSaverSystem() { return std::make_unique<TWindowsSaver>(); }
