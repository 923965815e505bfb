// The saver's state machine, the same on every system: Open chooses how the
// target will be replaced, Write gathers the new bytes (the first failure
// sticks), Commit puts them in place, and anything short of a successful
// Commit leaves the old file as it was.
#include "files/FileAccess.h"
#include "files/SaverSystem.h"

#include <cerrno>

struct TFileSaver::TState {
    TSaveMode Mode = TSaveMode::Closed;
    TFileIdentity Identity;
    TFileResult Failure;  // the first write failure
    bool Committed = false;
    std::unique_ptr<TSaverSystem> System = MakeSaverSystem();

    ~TState() { Close(); }

    void Close() noexcept {
        if (System) System->Discard(Committed);
        Mode = TSaveMode::Closed;
    }

    // Ends the save with its result: committed when it is Ok.
    TFileResult Finish(const TFileResult& result) noexcept {
        if (result.Ok()) Committed = true;
        Close();
        return result;
    }
};

TFileSaver::TFileSaver() : state_(std::make_unique<TState>()) {}
TFileSaver::~TFileSaver() = default;

namespace {

int OutputOf(const TSaverSystem& system, TSaveMode mode) noexcept {
    const TSaverOutputs outputs = system.Outputs();
    switch (mode) {
    case TSaveMode::Direct:
        return outputs.Direct;
    case TSaveMode::Rename:
        return outputs.Rename;
    case TSaveMode::InPlace:
        return outputs.InPlace;
    case TSaveMode::Closed:
        break;
    }
    return -1;
}

}  // namespace

int TFileSaver::Descriptor() const noexcept { return OutputOf(*state_->System, state_->Mode); }
const TFileIdentity& TFileSaver::Target() const noexcept { return state_->Identity; }
bool TFileSaver::InPlace() const noexcept { return state_->Mode == TSaveMode::InPlace; }

TFileResult TFileSaver::WriteFailure(int error) const {
    TFileResult failure{TFileStatus::WriteFailed, error};
    // A file-size limit would stop the output the same way: only a failure
    // of the folder's own (room, quota, the disk) is the folder's.
    if (state_->Mode == TSaveMode::InPlace && error != EFBIG)
        failure.TemporaryFolder = state_->System->TemporaryFolder();
    return failure;
}

TFileResult TFileSaver::Open(const std::string& path, TSpecialTarget special) {
    PrepareSignalsForSaving();
    state_ = std::make_unique<TState>();
    TState& s = *state_;
    if (path.empty()) return {TFileStatus::CannotCreate, ENOENT};
    const TFileResult opened = s.System->Open(path, special, s.Mode, s.Identity);
    if (!opened.Ok()) s.Close();
    return opened;
}

TFileResult TFileSaver::Write(std::string_view bytes) {
    TState& s = *state_;
    if (!s.Failure.Ok()) return s.Failure;
    if (s.Mode == TSaveMode::Closed) return s.Failure = {TFileStatus::WriteFailed, EBADF};
    if (const int error = s.System->WriteAll(OutputOf(*s.System, s.Mode), bytes)) {
        s.Failure = WriteFailure(error);
        s.Failure.SystemError = s.System->LastWriteError();
        return s.Failure;
    }
    return {};
}

TFileResult TFileSaver::Commit() {
    TState& s = *state_;
    if (!s.Failure.Ok()) return s.Finish(s.Failure);
    switch (s.Mode) {
    case TSaveMode::Direct:
        return s.Finish(s.System->CloseDirect());
    case TSaveMode::Rename:
        return s.Finish(s.System->Replace());
    case TSaveMode::InPlace:
        return s.Finish(s.System->RewriteInPlace(nullptr));
    case TSaveMode::Closed:
        break;
    }
    return s.Finish({TFileStatus::WriteFailed, EBADF});
}

TFileResult SaveFile(const std::string& path, std::string_view bytes) {
    TFileSaver saver;
    if (const TFileResult opened = saver.Open(path, TSpecialTarget::Refuse); !opened.Ok()) return opened;
    if (saver.InPlace()) {
        // The bytes are all here: no need to gather them in a temporary file.
        TFileSaver::TState& s = *saver.state_;
        return s.Finish(s.System->RewriteInPlace(&bytes));
    }
    if (const TFileResult written = saver.Write(bytes); !written.Ok()) return written;
    return saver.Commit();
}
