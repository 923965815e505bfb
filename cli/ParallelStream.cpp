#include "cli/ParallelStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A UTF-16 unit of the file at unit index i.
char16_t UnitAt(std::string_view text, std::size_t i, bool big) noexcept {
    const auto a = static_cast<unsigned char>(text[2 * i]);
    const auto b = static_cast<unsigned char>(text[2 * i + 1]);
    return static_cast<char16_t>(big ? (a << 8 | b) : (b << 8 | a));
}

// A moment's wait on a flag before sleeping on the lock: a wake-up costs the
// waker a system call and the machine an interrupt between cores, more
// than a piece's hand-over is worth when the pieces follow closely.
template <class Ready>
bool SpinFor(Ready&& ready) {
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    return ready();
}

}  // namespace

// Where the last piece of `text` that can be converted on its own ends: just
// after the last line break that a speaker line follows (its first byte is
// not a space, and a CR is not the first half of a CR LF). 0: none. The byte
// (for UTF-16, the unit) after the break must be at hand, so the text's last
// one is never a cut. A UTF-16 text starts at a unit.
std::size_t TParallelStream::LastCut(std::string_view text) const {
    if (utf16In_) {
        const bool big = input_ == TEncoding::Utf16Be;
        for (std::size_t at = text.size() / 2; at-- > 1;) {
            const char16_t next = UnitAt(text, at, big);
            const char16_t before = UnitAt(text, at - 1, big);
            if (next == u' ') continue;
            if (before == u'\n' || (before == u'\r' && next != u'\n')) return 2 * at;
        }
        return 0;
    }
    for (std::size_t at = text.size() - 1; at > 0; --at) {
        const char next = text[at];
        const char before = text[at - 1];
        if (next == ' ') continue;
        if (before == '\n' || (before == '\r' && next != '\n')) return at;
    }
    return 0;
}

TParallelStream::TParallelStream(const TConvertOptions& options, std::size_t width, std::string_view lineEnd,
                                 TBlockWriter& out, unsigned threads, std::size_t pieceBytes, TReadBack readBack,
                                 TSetAsideMaker setAside, TEncoding input, TEncoding output)
    : options_(options),
      width_(width),
      lineEnd_(lineEnd),
      out_(out),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
      mostInFlight_(static_cast<std::size_t>(std::max(threads, 1U)) + 2),
      readBack_(std::move(readBack)),
      setAside_(std::move(setAside)),
      input_(input),
      output_(output),
      utf16In_(IsUtf16(input)),
      transcodesOut_(!TOutputTranscoder::Passes(options.Encoding, output)),
      threads_(std::max(threads, 1U)) {}

TParallelStream::~TParallelStream() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void TParallelStream::TOutput::Reserve(std::size_t size) {
    if (size + TBlockWriter::kQuickCopy <= capacity_) return;
    const std::size_t capacity = std::max(size + TBlockWriter::kQuickCopy, 2 * capacity_);
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (used_ > 0) std::memcpy(bytes.get(), bytes_, used_);
    own_ = std::move(bytes);
    bytes_ = own_.get();
    capacity_ = capacity;
}

std::shared_ptr<TParallelStream::TJob> TParallelStream::FreshJob() {
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!job) job = std::make_shared<TJob>();
    job->Text.clear();
    job->Output.Clear();
    job->Result = {};
    job->Replaced = 0;
    job->NotUtf8 = 0;
    job->Utf8Characters = 0;
    job->Done.store(false);
    return job;
}

void TParallelStream::Take(std::string_view bytes) {
    if (bytes.empty()) return;
    anyText_ = true;
    if (sequential_) {
        TakeSequential(bytes);
        return;
    }
    if (!gathering_) {
        gathering_ = FreshJob();
        gathering_->Text.reserve(pieceBytes_ + pieceBytes_ / 4);
    }
    std::string& text = gathering_->Text;
    const std::size_t before = text.size();
    text.append(bytes);
    if (text.size() < pieceBytes_) return;
    // A cut in what came before was looked for already; a UTF-16 text is
    // looked at from a unit's start.
    const std::size_t back = utf16In_ ? 2 + (before & 1) : 1;
    const std::size_t from = before >= back ? before - back : 0;
    const std::size_t cut = LastCut(std::string_view(text).substr(from));
    if (cut == 0) {
        if (text.size() < 4 * pieceBytes_) return;
        // Nowhere to cut: one stream from here, after what went before.
        Drain();
        StartSequential(text);
        gathering_.reset();
        return;
    }
    const std::size_t at = from + cut;
    std::shared_ptr<TJob> next = FreshJob();
    next->Text.reserve(pieceBytes_ + pieceBytes_ / 4);
    next->Text.assign(text, at);
    text.resize(at);
    Send(std::move(gathering_));
    gathering_ = std::move(next);
}

void TParallelStream::TakeLasting(std::string_view bytes, const TMappedFile* mapping) {
    if (anyText_ || bytes.empty()) {
        Take(bytes);
        return;
    }
    anyText_ = true;
    mapping_ = mapping;
    bool noCut = false;
    while (!bytes.empty() && !noCut) {
        bytes = RunCutAhead(bytes, noCut);
        if (shrank_ || guessFailed_) return;
    }
    if (!noCut) return;
    // Nowhere to cut: one stream from here, after what went before.
    StartSequential({});
    // In slices, each let go of once the stream has taken it.
    constexpr std::size_t kSlice = std::size_t{256} << 10;
    while (!bytes.empty() && !(mapping_ != nullptr && mapping_->Shrank()) && !guessFailed_) {
        const std::string_view slice = bytes.substr(0, kSlice);
        TakeSequential(slice);
        if (mapping_ != nullptr) mapping_->Release(slice);
        bytes.remove_prefix(slice.size());
    }
    if (mapping_ != nullptr && mapping_->Shrank()) shrank_ = true;
}

std::string_view TParallelStream::RunCutAhead(std::string_view bytes, bool& noCut) {
    noCut = false;
    // A piece is at least half a piece's size, but where the next place to
    // cut is four pieces away (see publish), so a round of n bytes has at
    // most 2n / pieceBytes_ + 2 pieces.
    cuts_.resize(std::min<std::size_t>(kRoundPieces, 2 * (bytes.size() / pieceBytes_) + 3));
    if (!slots_) {
        // Two pieces per worker and two more: a worker slow on its piece
        // (its core taken by another program a moment) holds the writer
        // back, and the others go on past it for a window's worth. With a
        // piece and two more per worker, the UTF-16 log (pieces of more
        // work) took a fifth longer; on few cores, a few more.
        slotCount_ = std::max(2 * threads_ + 2, 8U);
        slots_ = std::make_unique<TSlot[]>(slotCount_);
    }
    if (workerBuffers_.size() < threads_) {
        // Room for the pieces' outputs, taken here: taking it on the
        // workers would have them wait for each other to change the memory
        // map. The pages are faulted in where the output is written. As
        // much as ConvertPiece reserves for a piece of up to a piece's size
        // and the byte after it.
        outputRoomBytes_ = (pieceBytes_ + 1) + (pieceBytes_ + 1) / 2 + TBlockWriter::kQuickCopy;
        const std::size_t room = outputRoomBytes_;
        if (!transcodesOut_) outputRoom_ = std::make_unique_for_overwrite<char[]>(room * kOutputsAWorker * threads_);
        for (unsigned t = 0; t < threads_; ++t) {
            auto buffers = std::make_unique<TWorkerBuffers>();
            if (utf16In_) buffers->Utf8.reserve(room);
            if (transcodesOut_) buffers->Engine.Reserve(room);
            for (unsigned b = 0; b < kOutputsAWorker; ++b) {
                if (transcodesOut_)
                    buffers->Transcoded[b].reserve(2 * room);
                else
                    buffers->Outputs[b].Lend(outputRoom_.get() + (t * kOutputsAWorker + b) * room, room);
            }
            workerBuffers_.push_back(std::move(buffers));
        }
    }
    for (const std::unique_ptr<TWorkerBuffers>& buffers : workerBuffers_)
        for (std::uint32_t& piece : buffers->PieceIn) piece = 0;  // the last round's are written
    for (std::uint32_t s = 0; s < slotCount_; ++s) {
        slots_[s].Done.store(0, std::memory_order_relaxed);
        slots_[s].Free.store(s, std::memory_order_relaxed);
    }
    published_.store(0);
    allPublished_.store(false);
    next_.store(0);
    lastRound_.store(false);
    stopCutAhead_.store(false);

    releasePieces_ = static_cast<std::uint32_t>(std::max<std::size_t>(kReleaseBytes / pieceBytes_, 1));
    const std::size_t window = pieceBytes_ + (utf16In_ ? 2 : 1);
    std::uint32_t count = 0;
    bool cutting = true;
    // Publishes the bounds of the pieces before number upTo: each ends at
    // the last cut before a piece's size, or when that would make it less
    // than half a piece, at the last cut in four pieces.
    const auto publish = [&](std::uint32_t upTo) {
        while (cutting && count < upTo) {
            if (count == cuts_.size()) {
                cutting = false;  // the round is full; the rest in the next
                break;
            }
            std::string_view piece = bytes;
            if (bytes.size() >= 2 * pieceBytes_) {
                std::size_t at = LastCut(bytes.substr(0, window));
                if (at < pieceBytes_ / 2) at = std::max(at, LastCut(bytes.substr(0, 4 * pieceBytes_)));
                if (at == 0) {
                    noCut = true;
                    cutting = false;
                    break;
                }
                piece = bytes.substr(0, at);
            }
            cuts_[count] = piece;
            sent_ += piece.size();
            bytes.remove_prefix(piece.size());
            published_.store(++count, std::memory_order_release);
            if (bytes.empty()) cutting = false;
        }
        if (!cutting) {
            lastRound_.store(bytes.empty() || noCut, std::memory_order_relaxed);
            allPublished_.store(true, std::memory_order_release);
        }
    };
    // Each worker finds its piece's bounds out as it starts: starting a
    // thread takes longer than finding a few pieces' bounds.
    std::vector<std::thread> workers;
    workers.reserve(threads_);
    for (unsigned t = 0; t < threads_; ++t) {
        publish(t + 2);
        workers.emplace_back([this, &buffers = *workerBuffers_[t]] { WorkCutAhead(buffers); });
    }

    bool stopped = false;
    for (std::uint32_t i = 0;; ++i) {
        // The bounds are found well ahead of the workers, who never take a
        // piece more than a window past the writer.
        publish(i + 2 * slotCount_);
        if (i >= count) break;
        TSlot& slot = slots_[i % slotCount_];
        const auto done = [&] { return slot.Done.load(std::memory_order_acquire) == i + 1; };
        if (!SpinFor(done)) {
            writerAsleep_.store(true);
            for (std::uint32_t now = slot.Done.load(); now != i + 1; now = slot.Done.load()) slot.Done.wait(now);
            writerAsleep_.store(false);
        }
        if (!WriteSlot(slot)) {
            stopped = true;
            break;
        }
        // The text of the pieces written is let go of in runs of a few
        // MiB: each release stops every core for a moment to forget the
        // pages (a TLB shootdown). The writer does it, which has the time;
        // on a worker it made two cores slower.
        if (mapping_ != nullptr && (i + 1) % releasePieces_ == 0) {
            const std::string_view first = cuts_[i + 1 - releasePieces_];
            mapping_->Release(
                {first.data(), static_cast<std::size_t>(cuts_[i].data() + cuts_[i].size() - first.data())});
        }
        // The slot is free for the piece a window on: only the workers
        // that wait for this slot are woken, and only when they sleep.
        slot.Free.store(i + slotCount_);
        if (slot.WorkersAsleep.load() > 0) slot.Free.notify_all();
    }
    if (stopped) {
        // Every worker stops at its next look: the bounds are all out, and
        // every slot is opened for those that wait for one.
        stopCutAhead_.store(true);
        allPublished_.store(true);
        for (std::uint32_t s = 0; s < slotCount_; ++s) {
            slots_[s].Free.store(UINT32_MAX);
            slots_[s].Free.notify_all();
        }
    }
    for (std::thread& worker : workers) worker.join();
    return bytes;
}

void TParallelStream::WorkCutAhead(TWorkerBuffers& buffers) {
    for (;;) {
        const std::uint32_t i = next_.fetch_add(1, std::memory_order_relaxed);
        // Its bounds: published by the writer well ahead, so this is a
        // short wait, if any.
        for (;;) {
            if (i < published_.load(std::memory_order_acquire)) break;
            if (allPublished_.load(std::memory_order_acquire) && i >= published_.load(std::memory_order_acquire)) {
                if (lastRound_.load(std::memory_order_relaxed)) ReleaseOutputs(buffers);
                return;
            }
            std::this_thread::yield();
        }
        // Its slot: free once the piece a window before it is written; and
        // the worker's next output: free once the piece in it is written.
        TSlot& slot = slots_[i % slotCount_];
        WaitForSlot(slot, i);
        const unsigned b = buffers.Next++ % kOutputsAWorker;
        if (const std::uint32_t before = buffers.PieceIn[b]; before != 0)
            WaitForSlot(slots_[(before - 1) % slotCount_], before - 1 + slotCount_);
        if (stopCutAhead_.load()) return;
        slot.Found = ConvertPiece(cuts_[i], buffers.Utf8, transcodesOut_ ? buffers.Engine : buffers.Outputs[b],
                                  buffers.Transcoded[b]);
        slot.Output = transcodesOut_ ? std::string_view(buffers.Transcoded[b]) : buffers.Outputs[b].Bytes();
        buffers.PieceIn[b] = i + 1;
        slot.Done.store(i + 1);
        if (writerAsleep_.load()) slot.Done.notify_all();
    }
}

// The run's last pieces this worker converted: once each is written, its
// output's pages go back to the system from here, while the writer and the
// other workers go on, rather than every output's one after the other at
// the end, when nothing else is left to do.
void TParallelStream::ReleaseOutputs(TWorkerBuffers& buffers) {
    for (unsigned b = 0; b < kOutputsAWorker; ++b) {
        if (buffers.PieceIn[b] == 0 || !outputRoom_) continue;
        const std::uint32_t piece = buffers.PieceIn[b] - 1;
        WaitForSlot(slots_[piece % slotCount_], piece + slotCount_);
        if (stopCutAhead_.load()) return;
        const std::string_view output = buffers.Outputs[b].Bytes();
        ReleasePages(const_cast<char*>(output.data()), output.size());
    }
}

void TParallelStream::WaitForSlot(TSlot& slot, std::uint32_t piece) {
    const auto free = [&] { return slot.Free.load(std::memory_order_acquire) >= piece; };
    if (SpinFor(free)) return;
    slot.WorkersAsleep.fetch_add(1);
    for (std::uint32_t now = slot.Free.load(); now < piece; now = slot.Free.load()) slot.Free.wait(now);
    slot.WorkersAsleep.fetch_sub(1);
}

bool TParallelStream::WriteSlot(const TSlot& slot) {
    // Zeros read from a mapping that shrank are never written, nor what a
    // wrong guess made.
    if (mapping_ != nullptr && mapping_->Shrank()) shrank_ = true;
    notUtf8_ += slot.Found.NotUtf8;
    utf8Characters_ += slot.Found.Utf8Characters;
    if (checksUtf8_ && notUtf8_ > kDamagedUtf8MaxBytes) guessFailed_ = true;
    if (shrank_ || guessFailed_) return false;
    out_.AppendMany(slot.Output);
    replaced_ += slot.Found.Replaced;
    if (readBackError_ == 0) readBackError_ = slot.Found.Result.ReadBackError;
    return true;
}

void TParallelStream::StartSequential(std::string_view text) {
    sequential_ = std::make_unique<TSequential>();
    TSequential& sequential = *sequential_;
    TReadBack readBack;
    if (readBack_) {
        readBack = [this, from = sent_](std::uint64_t offset, char* into, std::size_t size) {
            return readBack_(from + offset, into, size);
        };
    } else if (utf16In_ && TLogConverter::NeedsMeasure(options_)) {
        // Its names are read back from its UTF-8 text, kept as it goes.
        TMadeTemporaryFile made = MakeTemporaryFile();
        if (made.File.IsOpen())
            sequential.Copy = std::move(made.File);
        else
            readBackError_ = made.Errno != 0 ? made.Errno : EIO;
        readBack = [this](std::uint64_t offset, char* into, std::size_t size) {
            if (!sequential_->Copy.IsOpen()) return readBackError_ != 0 ? readBackError_ : EIO;
            return ::ReadAt(sequential_->Copy.Descriptor(), offset, into, size);
        };
    }
    TSetAsideMaker setAside = readBack ? TSetAsideMaker() : setAside_;
    if (transcodesOut_) {
        sequential.Transcoding = std::make_unique<TTranscodingWriter>(out_, options_.Encoding, output_);
        sequential.Through = std::make_unique<TLogStream<TTranscodingWriter>>(
            options_, width_, lineEnd_, *sequential.Transcoding, std::move(readBack), std::move(setAside));
    } else {
        sequential.Direct = std::make_unique<TLogStream<TBlockWriter>>(options_, width_, lineEnd_, out_,
                                                                       std::move(readBack), std::move(setAside));
    }
    sequential.ToUtf8 = TUtf16ToUtf8(input_ == TEncoding::Utf16Be);
    TakeSequential(text);
}

void TParallelStream::TakeSequential(std::string_view bytes) {
    TSequential& sequential = *sequential_;
    if (checksUtf8_) {
        sequential.Check.Take(bytes);
        if (notUtf8_ + sequential.Check.InvalidSoFar() > kDamagedUtf8MaxBytes) guessFailed_ = true;
        if (guessFailed_) return;
    }
    if (!utf16In_) {
        sequential.Take(bytes);
        return;
    }
    sequentialUtf8_.clear();
    sequential.ToUtf8.Take(bytes, sequentialUtf8_);
    TakeSequentialUtf8();
}

void TParallelStream::TakeSequentialUtf8() {
    TSequential& sequential = *sequential_;
    if (sequential.Copy.IsOpen() && readBackError_ == 0)
        if (const TFileResult written = WriteAllBytes(sequential.Copy.Descriptor(), sequentialUtf8_); !written.Ok())
            readBackError_ = written.Errno != 0 ? written.Errno : EIO;
    sequential.Take(sequentialUtf8_);
}

void TParallelStream::WaitFront(std::unique_lock<std::mutex>& lock) {
    const std::shared_ptr<TJob> front = inFlight_.front();
    if (front->Done.load(std::memory_order_acquire)) return;
    lock.unlock();
    SpinFor([&] { return front->Done.load(std::memory_order_acquire); });
    lock.lock();
    writerWaits_ = true;
    done_.wait(lock, [&] { return front->Done.load(std::memory_order_acquire); });
    writerWaits_ = false;
}

void TParallelStream::Send(std::shared_ptr<TJob> job) {
    sent_ += job->Text.size();
    std::unique_lock lock(mutex_);
    while (inFlight_.size() >= mostInFlight_) {
        WaitFront(lock);
        lock.unlock();
        WriteFront();
        lock.lock();
    }
    if (workers_.empty())
        for (unsigned t = 0; t < threads_; ++t) workers_.emplace_back([this] { Work(); });
    inFlight_.push_back(job);
    toDo_.push_back(job);
    toDoCount_.fetch_add(1, std::memory_order_release);
    const bool wake = asleep_ > 0;
    lock.unlock();
    if (wake) ready_.notify_one();
}

// Writes the first job in flight, which is done; the caller holds no lock.
void TParallelStream::WriteFront() {
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard lock(mutex_);
        job = inFlight_.front();
        inFlight_.pop_front();
    }
    // Zeros read from a mapping that shrank are never written, nor what a
    // wrong guess made.
    if (mapping_ != nullptr && mapping_->Shrank()) shrank_ = true;
    notUtf8_ += job->NotUtf8;
    utf8Characters_ += job->Utf8Characters;
    if (checksUtf8_ && notUtf8_ > kDamagedUtf8MaxBytes) guessFailed_ = true;
    if (!shrank_ && !guessFailed_)
        out_.AppendMany(transcodesOut_ ? std::string_view(job->Transcoded) : job->Output.Bytes());
    replaced_ += job->Replaced;
    if (readBackError_ == 0) readBackError_ = job->Result.ReadBackError;
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(job));
}

TParallelStream::TPieceResult TParallelStream::ConvertPiece(std::string_view text, std::string& utf8, TOutput& output,
                                                            std::string& transcoded) const {
    TPieceResult found;
    if (checksUtf8_) {
        TUtf8Validator check;
        check.Take(text);
        found.NotUtf8 = check.InvalidAtEnd();
        found.Utf8Characters = check.MultiByteCharacters();
    }
    if (utf16In_) {
        // The piece ends with a line break: nothing waits at its end but a
        // file's last odd byte or surrogate, which Finish writes.
        utf8.clear();
        TUtf16ToUtf8 toUtf8(input_ == TEncoding::Utf16Be);
        toUtf8.Take(text, utf8);
        toUtf8.Finish(utf8);
        text = utf8;
    }
    // The piece is all here: a name field is read back from it.
    TReadBack readBack = [text](std::uint64_t offset, char* into, std::size_t size) {
        if (offset > text.size() || size > text.size() - offset) return EIO;
        std::memcpy(into, text.data() + offset, size);
        return 0;
    };
    output.Clear();
    output.Reserve(text.size() + text.size() / 2);
    TLogStream<TOutput> stream(options_, width_, lineEnd_, output, std::move(readBack));
    stream.Take(text);
    found.Result = stream.Finish();
    if (transcodesOut_) {
        transcoded.clear();
        TOutputTranscoder transcoder(options_.Encoding, output_);
        transcoder.Take(output.Bytes(), transcoded);
        transcoder.Finish(transcoded);
        found.Replaced = transcoder.Replaced();
    }
    return found;
}

void TParallelStream::Work() {
    for (;;) {
        std::shared_ptr<TJob> job;
        SpinFor([this] { return toDoCount_.load(std::memory_order_acquire) > 0 || stopping_.load(); });
        {
            std::unique_lock lock(mutex_);
            ++asleep_;
            ready_.wait(lock, [this] { return stopping_.load() || !toDo_.empty(); });
            --asleep_;
            if (toDo_.empty()) return;
            job = toDo_.front();
            toDo_.pop_front();
            toDoCount_.fetch_sub(1, std::memory_order_relaxed);
        }
        const TPieceResult found = ConvertPiece(job->Text, job->Utf8, job->Output, job->Transcoded);
        job->Result = found.Result;
        job->Replaced = found.Replaced;
        job->NotUtf8 = found.NotUtf8;
        job->Utf8Characters = found.Utf8Characters;
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            job->Done.store(true, std::memory_order_release);
            wake = writerWaits_;
        }
        if (wake) done_.notify_one();
    }
}

// Writes every job in flight, in order.
void TParallelStream::Drain() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (inFlight_.empty()) return;
            WaitFront(lock);
        }
        WriteFront();
    }
}

TStreamResult TParallelStream::Finish() {
    if (gathering_ && !gathering_->Text.empty()) Send(std::move(gathering_));
    gathering_.reset();
    Drain();
    TStreamResult result;
    if (sequential_ && !shrank_ && !guessFailed_) {
        TSequential& sequential = *sequential_;
        if (checksUtf8_) {
            notUtf8_ += sequential.Check.InvalidAtEnd();
            utf8Characters_ += sequential.Check.MultiByteCharacters();
        }
        if (utf16In_) {
            sequentialUtf8_.clear();
            sequential.ToUtf8.Finish(sequentialUtf8_);
            TakeSequentialUtf8();
        }
        if (sequential.Direct) {
            result = sequential.Direct->Finish();
        } else {
            result = sequential.Through->Finish();
            sequential.Transcoding->Finish();
            replaced_ += sequential.Transcoding->Replaced();
        }
    } else if (!anyText_) {
        // No text: the notice, as one stream gives it.
        if (transcodesOut_) {
            TTranscodingWriter transcoding(out_, options_.Encoding, output_);
            TLogStream<TTranscodingWriter> stream(options_, width_, lineEnd_, transcoding);
            result = stream.Finish();
            transcoding.Finish();
            replaced_ += transcoding.Replaced();
        } else {
            TLogStream<TBlockWriter> stream(options_, width_, lineEnd_, out_);
            result = stream.Finish();
        }
    }
    if (readBackError_ != 0) result.ReadBackError = readBackError_;
    return result;
}
