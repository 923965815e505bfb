#include "files/windows/RenameReplace.h"

#include <aclapi.h>

#include <cstring>

#include "files/windows/ConsoleEvents.h"

namespace {

struct TSecurity {
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    PSID Owner = nullptr;
    PACL Dacl = nullptr;
    bool Read = false;

    TSecurity(HANDLE file, SECURITY_INFORMATION what) {
        Read = ::GetSecurityInfo(file, SE_FILE_OBJECT, what, &Owner, nullptr, &Dacl, nullptr, &Descriptor) ==
               ERROR_SUCCESS;
    }
    ~TSecurity() {
        if (Descriptor != nullptr) ::LocalFree(Descriptor);
    }
    TSecurity(const TSecurity&) = delete;
    TSecurity& operator=(const TSecurity&) = delete;
};

SECURITY_DESCRIPTOR_CONTROL ProtectionOf(const TSecurity& security) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(security.Descriptor, &control, &revision)) return 0;
    return control & SE_DACL_PROTECTED;
}

// The same entries in the same order, and the same choice of inheriting the
// folder's. Giving a new file another file's permissions is not done: under
// Wine it also rewrites the file's mode bits (a 0644 file became 0775).
bool SamePermissions(const TSecurity& a, const TSecurity& b) {
    if (ProtectionOf(a) != ProtectionOf(b)) return false;
    if (a.Dacl == nullptr || b.Dacl == nullptr) return a.Dacl == b.Dacl;
    if (a.Dacl->AceCount != b.Dacl->AceCount) return false;
    for (DWORD i = 0; i < a.Dacl->AceCount; ++i) {
        void* first = nullptr;
        void* second = nullptr;
        if (!::GetAce(a.Dacl, i, &first) || !::GetAce(b.Dacl, i, &second)) return false;
        const auto* one = static_cast<const ACE_HEADER*>(first);
        const auto* other = static_cast<const ACE_HEADER*>(second);
        if (one->AceSize != other->AceSize || std::memcmp(one, other, one->AceSize) != 0) return false;
    }
    return true;
}

bool HasAlternateStreams(HANDLE target) {
    // FILE_STREAM_INFO entries: the unnamed stream "::$DATA" alone is none.
    alignas(8) unsigned char buffer[4096];
    if (!::GetFileInformationByHandleEx(target, FileStreamInfo, buffer, sizeof buffer)) {
        const DWORD error = ::GetLastError();
        // No streams at all, or a system that keeps none (Wine): nothing to
        // lose. Anything else may hide some.
        return !(error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                 error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED);
    }
    const auto* entry = reinterpret_cast<const FILE_STREAM_INFO*>(buffer);
    for (;;) {
        const std::wstring name(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
        if (name != L"::$DATA") return true;
        if (entry->NextEntryOffset == 0) return false;
        entry = reinterpret_cast<const FILE_STREAM_INFO*>(reinterpret_cast<const unsigned char*>(entry) +
                                                          entry->NextEntryOffset);
    }
}

bool IsSharingFailure(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_USER_MAPPED_FILE;
}

// How long a rename is tried again while another program holds the target.
constexpr DWORD kSharingPatience = 3000;  // milliseconds

}  // namespace

bool CanBeTwin(HANDLE target, DWORD links, HANDLE fresh) {
    if (links != 1 || HasAlternateStreams(target)) return false;
    constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    const TSecurity old(target, kWhat);
    const TSecurity made(fresh, kWhat);
    if (!old.Read || !made.Read || old.Owner == nullptr || made.Owner == nullptr) return false;
    return ::EqualSid(old.Owner, made.Owner) != 0 && SamePermissions(old, made);
}

TBasicInfo BasicInfoOf(HANDLE target) {
    TBasicInfo basic;
    basic.Known = ::GetFileInformationByHandleEx(target, FileBasicInfo, &basic.Info, sizeof basic.Info) != 0;
    return basic;
}

TFileResult PutInPlace(TOwnFile& fresh, const std::wstring& target, const TBasicInfo& basic) {
    if (!::FlushFileBuffers(fresh.Handle())) return LastFailure(TFileStatus::WriteFailed);
    if (basic.Known) {
        FILE_BASIC_INFO info{};
        info.CreationTime = basic.Info.CreationTime;
        // Attributes the system sets by itself (compressed, sparse, a reparse
        // point) cannot be given; the rest are the file's as they were.
        constexpr DWORD kGiven = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;
        info.FileAttributes = basic.Info.FileAttributes & kGiven;
        if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(fresh.Handle(), FileBasicInfo, &info, sizeof info))
            return LastFailure(TFileStatus::WriteFailed);
    }
    const TEventsHeld held;
    if (!fresh.Unmark()) return LastFailure(TFileStatus::WriteFailed);
    const DWORD started = ::GetTickCount();
    DWORD pause = 10;
    for (;;) {
        if (::MoveFileExW(fresh.Name().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fresh.Release();
            return {};
        }
        const DWORD error = ::GetLastError();
        if (!IsSharingFailure(error) || ::GetTickCount() - started > kSharingPatience) {
            fresh.Drop();
            return Failure(TFileStatus::WriteFailed, error);
        }
        ::Sleep(pause);
        if (pause < 200) pause *= 2;
    }
}
