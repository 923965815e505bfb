// The document a log editor window works on, without a toolkit: the loaded
// bytes with their encoding and byte-order mark, the converted output's
// bytes, and whether each pane was edited since. Load, Convert and Save work
// here under the window's rules; a window is a view that opens its dialogs,
// calls one operation, shows the text the operation wrote into it and turns
// a status into its own words.
//
// Rules:
// - Held bytes. Load holds the file's bytes (without the mark) beside the
//   input pane's text, and Convert holds its output's bytes beside the output
//   pane's text. While a pane is unedited (the view reports every edit with
//   InputEdited/OutputEdited), Convert and Save use those bytes instead of
//   encoding the pane's text again, so that a file loaded, converted and
//   saved gives exactly the bytes the command-line converter writes.
//   Output bytes are used only in the encoding they were made in.
// - Encoding. Load finds the file's encoding (DetectLogEncoding, the
//   command line's detection too); Convert
//   and Save work in the encoding of the file last loaded (code page 932
//   before any), also on text typed after it, and Save writes the mark first
//   when that file had one. A Load that fails or is refused changes nothing.
// - Memory. Before a Load, a paste or a Convert changes anything, the peak
//   it would take the window to is priced (PaneMemory) and the command is
//   refused above the budget. Convert prices its output in the same one run
//   of the engine that builds it, a piece at a time, so an output of
//   gigabytes is refused after the first part of it, never built whole.
// - Save follows the save contract of files/ (FileAccess.h): on failure the
//   old bytes stay as they were; anything but a regular file at the name is
//   refused.
// - Failures are results (TCommandStatus); running out of memory throws
//   std::bad_alloc, which a view reports as such.
//
// Not thread-safe: one command at a time. A view may run a command on a
// worker thread while its own thread waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/LogConverter.h"  // TConvertOptions
#include "document/DocumentText.h"
#include "document/PaneMemory.h"
#include "document/TextLines.h"  // TByteBlocks
#include "encoding/Encoding.h"
#include "files/FileAccess.h"

// The largest file Load reads at all. Any file this large is refused by the
// memory model anyway; the cap keeps reading and decoding it bounded.
inline constexpr std::size_t kMaxLoadBytes = std::size_t{160} << 20;
// The same for a view that keeps big texts as bytes (TPaneCosts::
// SmallPaneMaxBytes): a larger file could not be loaded and converted within
// the budget.
inline constexpr std::size_t kMaxKeptLoadBytes = std::size_t{2} << 30;

enum class TCommandStatus : unsigned char {
    Done,
    CannotOpen,       // Load: the file is missing, unreadable, not a regular file
    TooLargeForPane,  // Load: the file is too large for the panes (or for Load to read)
    OutputTooLarge,   // Convert: the output is too large for the panes
    CannotCreate,     // Save: the file cannot be opened or created, or is not a regular file
    WriteFailed,      // Save: writing failed part way; the old bytes stay as they were
};

struct [[nodiscard]] TLoadResult {
    TCommandStatus Status = TCommandStatus::Done;
    TFileResult File;  // what the file unit answered: the system's reason, what failed
    // Done with the text kept as bytes only (InputBytes): too large to lay
    // out, the view shows it by its lines and no text was written.
    bool Kept = false;
    // Done with a log taken as UTF-8 though these bytes of it are not UTF-8
    // (damaged, or cut off inside its last character): they are kept as they
    // are, and the view says so (KeptBytesNoticeText).
    std::uint64_t KeptBytes = 0;
    bool Ok() const noexcept { return Status == TCommandStatus::Done; }
};

struct [[nodiscard]] TConvertOutcome {
    TCommandStatus Status = TCommandStatus::Done;
    bool NoData = false;    // the input had no lines: the output is only the notice
    std::size_t Lines = 0;  // output lines
    // Done with the output kept as bytes only (OutputBytes), as for Load.
    bool Kept = false;
    bool Ok() const noexcept { return Status == TCommandStatus::Done; }
};

struct [[nodiscard]] TSaveResult {
    TCommandStatus Status = TCommandStatus::Done;
    TFileResult File;  // what the file unit answered: the system's reason, what failed
    bool Ok() const noexcept { return Status == TCommandStatus::Done; }
};

// The panes as the view shows them now, for the memory model.
// A pane that shows a kept text by its lines has no text of its own (its
// size is empty) and costs its index.
struct TPaneSizes {
    TTextSize Input;
    TTextSize Output;
    std::size_t InputIndex = 0;
    std::size_t OutputIndex = 0;
};

class TDocument {
public:
    // breaks: how the view's text controls break lines; the texts the
    // document writes use them and the texts it is given hold them.
    // costs: what the view's panes cost in memory; with SmallPaneMaxBytes
    // set, a text too large to lay out is kept as bytes only (Kept), for a
    // pane that shows a text of any size by its lines.
    explicit TDocument(TViewBreaks breaks = TViewBreaks::Lf, const TPaneCosts& costs = {});

    // ---- Load: a file into the input pane ----------------------------------
    // Reads the file, finds its encoding and writes its text (without the
    // mark, breaks made the view's) into `text`. Done: the document holds the
    // bytes and the encoding; the view shows `text` in the input pane (which
    // it empties first) and reports no edit for that. Any other status: the
    // document is unchanged and `text` is to be ignored.
    TLoadResult Load(const std::filesystem::path& file, const TPaneSizes& panes, TTextSink& text);
    // The same for bytes the view already holds (a file's whole contents).
    TLoadResult LoadBytes(std::string bytes, const TPaneSizes& panes, TTextSink& text);

    // ---- Convert: the input pane and the options into the output pane -------
    // True when Convert needs the input pane's text: it was edited since the
    // last Load (or nothing was loaded).
    bool InputTextNeeded() const noexcept;
    // Converts the held input bytes, or typedInput (the input pane's text,
    // read only when InputTextNeeded()) encoded, with the options in the
    // document's encoding (options.Encoding is ignored). Done: the output's
    // text is in `text` and its bytes are held; the view shows `text` in the
    // output pane. OutputTooLarge: nothing changed.
    TConvertOutcome Convert(const TConvertOptions& options, std::u16string_view typedInput, const TPaneSizes& panes,
                            TTextSink& text);

    // ---- Save: the output pane into a file ----------------------------------
    // True when Save needs the output pane's text: it was edited since the
    // last Convert, or its bytes are in another encoding than the document's.
    bool OutputTextNeeded() const noexcept;
    // Writes the output (the held bytes, or typedOutput encoded with CR LF
    // breaks) after the mark when the loaded file had one, under the save
    // contract. `as`: the encoding typed output is written in instead of the
    // document's (the person's choice to keep characters code page 932 cannot
    // hold); held bytes are written as they are. The document is unchanged:
    // the panes still show what was saved.
    TSaveResult Save(const std::filesystem::path& file, std::u16string_view typedOutput,
                     const std::optional<TLogEncoding>& as = std::nullopt) const;

    // ---- Edits ---------------------------------------------------------------
    // Any change of a pane's text by the user (typed, pasted, cut, cleared)
    // drops that pane's held bytes. The encoding stays.
    void InputEdited() noexcept;
    // From now on Convert and Save work in this encoding (the person chose
    // to keep typed text as UTF-8); the input's held bytes, in the old
    // encoding, are dropped.
    void UseEncoding(const TLogEncoding& encoding) noexcept;
    void OutputEdited() noexcept;
    // Whether pasting this text into the input pane keeps the window within
    // its memory budget.
    bool PasteFits(std::u16string_view pasted, const TPaneSizes& panes) const;
    // Whether a pane that holds `pane`, with this text pasted into it, can
    // still be laid out at once: within PasteMaxBytes when the view sets it,
    // else as Load lays out a text (within SmallPaneMaxBytes and
    // SmallPaneMaxLines). A larger paste would hold the window for seconds
    // while the pane lays it out: the view refuses it, and the text is
    // loaded from a file instead, which keeps it as bytes. Always true for a
    // view that keeps no big texts.
    bool PasteLaysOut(std::u16string_view pasted, const TTextSize& pane) const;
    // Whether copying this many bytes of a kept pane's text to the clipboard
    // keeps the window within its budget for kept texts.
    bool CopyFits(std::size_t bytes, const TPaneSizes& panes) const;

    // ---- State -------------------------------------------------------------
    // The encoding of the file last loaded (code page 932 before any).
    const TLogEncoding& Encoding() const noexcept { return encoding_; }
    // The bytes held with the input pane's text, null once it was edited.
    const std::shared_ptr<const std::string>& InputBytes() const noexcept { return input_; }
    // The bytes held with the output pane's text, null once it was edited.
    const std::shared_ptr<const TByteBlocks>& OutputBytes() const noexcept { return output_; }
    // The encoding the held output bytes are in.
    TEncoding OutputEncoding() const noexcept { return outputEncoding_; }
    // The window's memory with these panes and the held bytes.
    TWindowMemory Memory(const TPaneSizes& panes) const noexcept;
    TViewBreaks Breaks() const noexcept { return breaks_; }
    // Whether a text too large to lay out is kept as bytes for the view.
    bool KeepsBigTexts() const noexcept { return ::KeepsBigTexts(costs_); }
    const TPaneCosts& Costs() const noexcept { return costs_; }

private:
    TViewBreaks breaks_;
    TPaneCosts costs_;
    TLogEncoding encoding_;
    std::shared_ptr<const std::string> input_;
    std::shared_ptr<const TByteBlocks> output_;
    TEncoding outputEncoding_ = TEncoding::Cp932;
};

// All of a conversion's output bytes in one string (for a caller that
// compares them).
std::string JoinBlocks(const TByteBlocks& blocks);
