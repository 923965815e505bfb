// The conversion of a big input on every core: the text is cut into pieces
// at the start of speaker lines, where the rules start afresh (a message
// line takes its prefix from the speaker line before it, and nothing else
// crosses a line), each piece is converted by its own TLogStream on a
// worker thread into a buffer of its own, and the buffers are written in
// order. The bytes are those of one TLogStream over the whole text: every
// rule works a line at a time, a cut falls after a LF or a lone CR (never
// inside a CR LF, nor inside a character: no byte of a line break is part of
// a character in code page 932 or UTF-8), and each piece's stream reads the
// name fields it does not hold from the piece itself.
//
// The file may be in another encoding than the engine's: a UTF-16 file is
// cut at its own line starts (a unit U+000A, or a U+000D that no U+000A
// follows, before a unit that is not a space), and each worker makes its
// piece UTF-8 before converting it; and the output may be wanted in another
// encoding, which each worker transcodes its piece's output into. A piece
// ends with a line break, so no character and no surrogate pair crosses a
// cut, in or out, and the pieces transcoded apart give the bytes of one
// transcoding of the whole.
//
// Two ways the pieces reach the workers. Text given a part at a time (a
// pipe, a file that cannot be mapped) is gathered into pieces on the
// calling thread and handed over one by one. A mapped file's whole text is
// cut ahead: the calling thread finds the pieces' bounds (a short search
// back from each piece's end) a window ahead of what it has written and
// publishes them, each worker takes the
// next piece by one atomic increment, converts it into the output slot of
// that piece's number, and the calling thread writes the slots in order.
// Nobody is handed anything or woken per piece: a worker sleeps only when
// it is a window of pieces ahead of the writer, and the writer only when
// the next piece is not done; each sleeper is woken by the one who moves
// what it waits for, and only when it sleeps. The slots and each worker's
// own buffers are kept for the whole run, so their pages stay faulted in.
//
// Memory: the piece being gathered, and at most one piece per worker and
// two more in flight with their outputs (more in flight only made more
// fresh buffers for the pages to be faulted in and given back, and was
// slower); for a mapped file, the window's slots (two a worker and two
// more, each a piece's output), a buffer per worker for a UTF-16 file or
// a transcoded output, and the mapped text not yet let go of (the pieces
// in the window and a run of a few MiB). A text with no speaker line
// start for four pieces (one endless line, or message lines only) is converted from there
// on by one TLogStream, as it would be without the cores, since nothing in
// it can be cut off to convert apart; for a UTF-16 file whose names are
// measured, that stream reads its names back from a temporary copy of its
// UTF-8 text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/BlockWriter.h"
#include "cli/OutputTranscoder.h"
#include "cli/TranscodingWriter.h"
#include "conversion/ConvertLog.h"
#include "conversion/LogStream.h"
#include "encoding/Encoding.h"
#include "encoding/LogEncoding.h"
#include "encoding/Utf16Bytes.h"
#include "encoding/Utf8.h"
#include "files/MappedFile.h"
#include "files/TemporaryFile.h"

class TParallelStream {
public:
    // width: as TLogStream's measuredWidth. pieceBytes: how much text a
    // piece holds at least (but for the last). readBack and setAside: what a
    // sequential TLogStream over the whole text would be given, for the
    // rest of a text that has no place to cut (offsets from the first byte
    // given to Take; none for a UTF-16 file). input: the encoding of the
    // bytes given to Take, the engine's (options.Encoding) or, when that is
    // UTF-8, UTF-16; output: the encoding of what is written into out.
    TParallelStream(const TConvertOptions& options, std::size_t width, std::string_view lineEnd, TBlockWriter& out,
                    unsigned threads, std::size_t pieceBytes, TReadBack readBack, TSetAsideMaker setAside,
                    TEncoding input, TEncoding output);
    ~TParallelStream();
    TParallelStream(const TParallelStream&) = delete;
    TParallelStream& operator=(const TParallelStream&) = delete;

    void Take(std::string_view bytes);
    // All the text at once, in bytes that stay where they are until Finish
    // (a mapped file): cut into pieces where it lies, without a copy. The
    // mapping's pages are let go of as the pieces are written; once it has
    // shrunk, nothing more is written (see Shrank). After a Take, the bytes
    // are taken as Take takes them.
    void TakeLasting(std::string_view bytes, const TMappedFile* mapping);
    // The mapped file shrank while it was converted: the output stops
    // where it did.
    bool Shrank() const noexcept { return shrank_; }

    // Call before the first Take: the text is converted as UTF-8 on a
    // guess, and each piece is checked as UTF-8 where it is converted (a
    // piece starts a line, so the counts of its pieces add up to the
    // counts of the whole). Once more bytes are not UTF-8 than a damaged
    // UTF-8 log may hold, the guess is wrong: nothing more is written or
    // converted (GuessFailed), and the caller starts again.
    void CheckUtf8() noexcept { checksUtf8_ = true; }
    bool GuessFailed() const noexcept { return guessFailed_; }
    // After Finish: the bytes that are not UTF-8 (a character cut off at
    // the end counted) and the valid characters of two bytes or more.
    std::uint64_t NotUtf8() const noexcept { return notUtf8_; }
    std::uint64_t Utf8Characters() const noexcept { return utf8Characters_; }
    // Converts and writes what is left; the result is one stream's.
    TStreamResult Finish();
    // After Finish: what the output encoding could not hold, replaced.
    std::size_t Replaced() const noexcept { return replaced_; }

private:
    // A piece's output, grown as needed and kept for the next piece. Lines
    // of up to 64 bytes go in as one fixed-size copy, as TBlockWriter takes
    // them (room for that is kept at the end).
    class TOutput {
    public:
        void Append(std::string_view bytes) {
            Room(bytes.size());
            std::memcpy(bytes_ + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        }
        void Append(char byte) {
            Room(1);
            bytes_[used_++] = byte;
        }
        void AppendPiece(std::string_view bytes, std::size_t readable) {
            if (bytes.size() <= TBlockWriter::kQuickCopy && readable >= TBlockWriter::kQuickCopy) {
                Room(TBlockWriter::kQuickCopy);
                std::memcpy(bytes_ + used_, bytes.data(), TBlockWriter::kQuickCopy);
                used_ += bytes.size();
            } else {
                Append(bytes);
            }
        }
        std::string_view Bytes() const noexcept { return {bytes_, used_}; }
        void Clear() noexcept { used_ = 0; }
        void Reserve(std::size_t size);
        // Takes `capacity` bytes at `bytes`, which outlive it, as its room
        // (before anything is appended).
        void Lend(char* bytes, std::size_t capacity) noexcept {
            bytes_ = bytes;
            capacity_ = capacity;
        }

    private:
        void Room(std::size_t size) {
            if (capacity_ - used_ < size) Reserve(used_ + size);
        }
        char* bytes_ = nullptr;
        std::unique_ptr<char[]> own_;  // the room when it is not lent
        std::size_t capacity_ = 0;
        std::size_t used_ = 0;
    };

    struct TJob {
        std::string Text;
        std::string Utf8;  // the text made UTF-8, for a UTF-16 file
        TOutput Output;
        std::string Transcoded;  // the output in the output's encoding
        TStreamResult Result;
        std::size_t Replaced = 0;
        std::uint64_t NotUtf8 = 0;  // as CheckUtf8 counts them
        std::uint64_t Utf8Characters = 0;
        std::atomic<bool> Done{false};
    };

    // The stream that converts the rest of a text with no place to cut, on
    // the calling thread, into out_ or through a transcoding writer.
    struct TSequential {
        std::unique_ptr<TTranscodingWriter> Transcoding;
        std::unique_ptr<TLogStream<TBlockWriter>> Direct;
        std::unique_ptr<TLogStream<TTranscodingWriter>> Through;
        TUtf16ToUtf8 ToUtf8{false};
        TTemporaryFile Copy;   // its UTF-8 text, read back for names measured
        TUtf8Validator Check;  // see CheckUtf8
        void Take(std::string_view text) {
            if (Direct)
                Direct->Take(text);
            else
                Through->Take(text);
        }
    };

    // What converting a piece found besides its bytes.
    struct TPieceResult {
        TStreamResult Result;
        std::size_t Replaced = 0;
        std::uint64_t NotUtf8 = 0;  // as CheckUtf8 counts them
        std::uint64_t Utf8Characters = 0;
    };
    // A piece of a mapped text cut ahead, once converted: where its output
    // is (a buffer of the worker's that converted it) and what was found.
    struct TSlot {
        std::string_view Output;
        TPieceResult Found;
        // The number of the piece last converted into it, plus one.
        std::atomic<std::uint32_t> Done{0};
        // The number of the piece it takes next: the one a window after
        // the piece last written from it.
        std::atomic<std::uint32_t> Free{0};
        // Workers waiting for Free: more than one when one is slow to
        // wake and the next round of the window comes on.
        std::atomic<int> WorkersAsleep{0};
    };
    // What a worker keeps from piece to piece: the text made UTF-8, the
    // output before it is transcoded, and the outputs of its last pieces,
    // taken in turn, each again once the piece in it is written: the same
    // few buffers on the same core, their pages faulted in and in its
    // cache.
    static constexpr unsigned kOutputsAWorker = 2;
    struct TWorkerBuffers {
        std::string Utf8;
        TOutput Engine;
        TOutput Outputs[kOutputsAWorker];
        std::string Transcoded[kOutputsAWorker];
        std::uint32_t PieceIn[kOutputsAWorker] = {};  // its number plus one; 0: none
        unsigned Next = 0;
    };

    // Converts one piece of text (a UTF-16 file's made UTF-8 first, in
    // utf8) into output, and when the output's encoding is not the
    // engine's, from there into transcoded.
    TPieceResult ConvertPiece(std::string_view text, std::string& utf8, TOutput& output, std::string& transcoded) const;
    // The mapped text from its start, cut ahead into at most kRoundPieces
    // pieces, converted on the workers and written in order. Returns the
    // rest: empty, more for another round, or (noCut) a stretch with no
    // place to cut for four pieces.
    std::string_view RunCutAhead(std::string_view bytes, bool& noCut);
    void WorkCutAhead(TWorkerBuffers& buffers);
    void ReleaseOutputs(TWorkerBuffers& buffers);
    // Waits until the slot is free for the piece of this number.
    void WaitForSlot(TSlot& slot, std::uint32_t piece);
    // Writes one converted piece; false: nothing more is to be written.
    bool WriteSlot(const TSlot& slot);
    // A round's bounds take at most a MiB.
    static constexpr std::uint32_t kRoundPieces = std::uint32_t{1} << 16;

    std::shared_ptr<TJob> FreshJob();
    void Send(std::shared_ptr<TJob> job);
    void Drain();
    void WaitFront(std::unique_lock<std::mutex>& lock);
    void WriteFront();
    void Work();
    std::size_t LastCut(std::string_view text) const;
    void StartSequential(std::string_view text);
    void TakeSequential(std::string_view bytes);
    void TakeSequentialUtf8();

    TConvertOptions options_;
    std::size_t width_;
    std::string_view lineEnd_;
    TBlockWriter& out_;
    std::size_t pieceBytes_;
    std::size_t mostInFlight_;
    std::shared_ptr<TJob> gathering_;  // the piece being gathered, in its Text
    bool anyText_ = false;
    TReadBack readBack_;
    TSetAsideMaker setAside_;
    std::uint64_t sent_ = 0;  // bytes of text handed to the workers
    std::unique_ptr<TSequential> sequential_;
    std::string sequentialUtf8_;  // a UTF-16 file's text made UTF-8 for it
    int readBackError_ = 0;
    TEncoding input_;
    TEncoding output_;
    bool utf16In_;
    bool transcodesOut_;
    std::size_t replaced_ = 0;
    bool checksUtf8_ = false;
    bool guessFailed_ = false;
    std::uint64_t notUtf8_ = 0;
    std::uint64_t utf8Characters_ = 0;
    const TMappedFile* mapping_ = nullptr;
    // The mapped text is let go of in runs of about this size.
    static constexpr std::size_t kReleaseBytes = std::size_t{4} << 20;
    bool shrank_ = false;

    std::mutex mutex_;
    std::condition_variable ready_;               // a job to do, or the end
    std::condition_variable done_;                // a job done
    std::deque<std::shared_ptr<TJob>> inFlight_;  // in the output's order
    std::deque<std::shared_ptr<TJob>> toDo_;
    // Jobs written, kept with their buffers' room for the next pieces: a
    // fresh buffer of a MiB would be new pages, faulted in one by one.
    std::vector<std::shared_ptr<TJob>> spare_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> toDoCount_{0};  // toDo_'s size, read without the lock
    int asleep_ = 0;                 // workers waiting on ready_
    bool writerWaits_ = false;       // the writing thread waits on done_
    unsigned threads_;
    std::vector<std::thread> workers_;

    // The pieces cut ahead (RunCutAhead): their bounds as the calling
    // thread publishes them, the next one a worker takes, how many are
    // written, and the window of slots, a piece's slot its number modulo
    // their count.
    std::vector<std::string_view> cuts_;
    std::atomic<std::uint32_t> published_{0};
    std::atomic<bool> allPublished_{false};
    std::atomic<bool> lastRound_{false};  // with all published: no round follows
    std::atomic<std::uint32_t> next_{0};
    std::atomic<bool> writerAsleep_{false};  // the writer waits for a slot
    std::atomic<bool> stopCutAhead_{false};
    std::unique_ptr<TSlot[]> slots_;
    // The workers' outputs' room in one block: given back at the end in
    // one call, where a block each cost a moment of every core's each (the
    // pages forgotten on all of them).
    std::unique_ptr<char[]> outputRoom_;
    std::size_t outputRoomBytes_ = 0;  // each output's
    std::uint32_t slotCount_ = 0;
    std::uint32_t releasePieces_ = 1;  // pieces let go of at once
    std::vector<std::unique_ptr<TWorkerBuffers>> workerBuffers_;
};
