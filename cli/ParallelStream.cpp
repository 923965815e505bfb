#include "cli/ParallelStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Where the last piece of `text` that can be converted on its own ends: just
// after the last line break that a speaker line follows (its first byte is
// not a space, and a CR is not the first half of a CR LF). 0: none. The byte
// after the break must be at hand, so the text's last byte is never a cut.
std::size_t LastCut(std::string_view text) {
    for (std::size_t at = text.size() - 1; at > 0; --at) {
        const char next = text[at];
        const char before = text[at - 1];
        if (next == ' ') continue;
        if (before == '\n' || (before == '\r' && next != '\n')) return at;
    }
    return 0;
}

}  // namespace

TParallelStream::TParallelStream(const TConvertOptions& options, std::size_t width, std::string_view lineEnd,
                                 TBlockWriter& out, unsigned threads, std::size_t pieceBytes, TReadBack readBack,
                                 TSetAsideMaker setAside)
    : options_(options),
      width_(width),
      lineEnd_(lineEnd),
      out_(out),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
      mostInFlight_(2 * static_cast<std::size_t>(std::max(threads, 1U))),
      readBack_(std::move(readBack)),
      setAside_(std::move(setAside)) {
    for (unsigned t = 0; t < std::max(threads, 1U); ++t) workers_.emplace_back([this] { Work(); });
}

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
    if (used_ > 0) std::memcpy(bytes.get(), bytes_.get(), used_);
    bytes_ = std::move(bytes);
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
    if (!job) {
        job = std::make_shared<TJob>();
        job->Text.reserve(pieceBytes_ + pieceBytes_ / 4);
    }
    job->Text.clear();
    job->Output.Clear();
    job->Result = {};
    job->Done = false;
    return job;
}

void TParallelStream::Take(std::string_view bytes) {
    if (bytes.empty()) return;
    anyText_ = true;
    if (sequential_) {
        sequential_->Take(bytes);
        return;
    }
    if (!gathering_) gathering_ = FreshJob();
    std::string& text = gathering_->Text;
    const std::size_t before = text.size();
    text.append(bytes);
    if (text.size() < pieceBytes_) return;
    // A cut in what came before was looked for already.
    const std::size_t cut = LastCut(std::string_view(text).substr(before > 0 ? before - 1 : 0));
    if (cut == 0) {
        if (text.size() < 4 * pieceBytes_) return;
        // Nowhere to cut: one stream from here, after what went before.
        Drain();
        TReadBack readBack;
        if (readBack_)
            readBack = [this, from = sent_](std::uint64_t offset, char* into, std::size_t size) {
                return readBack_(from + offset, into, size);
            };
        sequential_ = std::make_unique<TLogStream<TBlockWriter>>(options_, width_, lineEnd_, out_, std::move(readBack),
                                                                 readBack_ ? TSetAsideMaker() : setAside_);
        sequential_->Take(text);
        gathering_.reset();
        return;
    }
    const std::size_t at = (before > 0 ? before - 1 : 0) + cut;
    std::shared_ptr<TJob> next = FreshJob();
    next->Text.assign(text, at);
    text.resize(at);
    Send(std::move(gathering_));
    gathering_ = std::move(next);
}

void TParallelStream::Send(std::shared_ptr<TJob> job) {
    sent_ += job->Text.size();
    std::unique_lock lock(mutex_);
    while (inFlight_.size() >= mostInFlight_) {
        done_.wait(lock, [this] { return inFlight_.front()->Done; });
        lock.unlock();
        WriteFront();
        lock.lock();
    }
    inFlight_.push_back(job);
    toDo_.push_back(job);
    lock.unlock();
    ready_.notify_one();
}

// Writes the first job in flight, which is done; the caller holds no lock.
void TParallelStream::WriteFront() {
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard lock(mutex_);
        job = inFlight_.front();
        inFlight_.pop_front();
    }
    out_.Append(job->Output.Bytes());
    if (readBackError_ == 0) readBackError_ = job->Result.ReadBackError;
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(job));
}

void TParallelStream::Work() {
    for (;;) {
        std::shared_ptr<TJob> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !toDo_.empty(); });
            if (toDo_.empty()) return;
            job = toDo_.front();
            toDo_.pop_front();
        }
        // The piece is all here: a name field is read back from it.
        const std::string_view text = job->Text;
        TReadBack readBack = [text](std::uint64_t offset, char* into, std::size_t size) {
            if (offset > text.size() || size > text.size() - offset) return EIO;
            std::memcpy(into, text.data() + offset, size);
            return 0;
        };
        job->Output.Reserve(text.size() + text.size() / 2);
        TLogStream<TOutput> stream(options_, width_, lineEnd_, job->Output, std::move(readBack));
        stream.Take(text);
        job->Result = stream.Finish();
        {
            const std::lock_guard lock(mutex_);
            job->Done = true;
        }
        done_.notify_all();
    }
}

// Writes every job in flight, in order.
void TParallelStream::Drain() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (inFlight_.empty()) return;
            done_.wait(lock, [this] { return inFlight_.front()->Done; });
        }
        WriteFront();
    }
}

TStreamResult TParallelStream::Finish() {
    if (gathering_ && !gathering_->Text.empty()) Send(std::move(gathering_));
    gathering_.reset();
    Drain();
    TStreamResult result;
    if (sequential_) {
        result = sequential_->Finish();
    } else if (!anyText_) {
        // No text: the notice, as one stream gives it.
        TLogStream<TBlockWriter> stream(options_, width_, lineEnd_, out_);
        result = stream.Finish();
    }
    if (readBackError_ != 0) result.ReadBackError = readBackError_;
    return result;
}
