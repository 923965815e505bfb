#include "document/Document.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "conversion/LogStream.h"
#include "files/FileAccess.h"

#ifdef _WIN32
#include "files/WideNames.h"
#endif

namespace {

// The file unit's name for a path: the system's bytes on POSIX; on Windows
// UTF-8, which the file unit widens again without loss (WideNames.h), so
// that every name the dialogs give, in any script, names that file.
std::optional<std::string> NarrowName(const std::filesystem::path& file) {
#ifdef _WIN32
    return Utf8Name(file.native());
#else
    return file.native();
#endif
}

// The output's pieces: a new piece starts with a line once this much is held.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Thrown by the output to stop the engine once the output is too large.
struct TOverBudget {};

// Builds the output in pieces of whole lines and counts it as the engine
// writes it. The engine announces each line's size (StartLine) and hands a
// message line's own text over as a piece of the input (AppendPiece); what
// comes before it is the name column and separator. Before a piece is
// started the output so far, with the line about to be written, is priced:
// every count only grows, so once that is over the budget the whole output
// would be too, and the engine is stopped there.
class TPricedOut {
public:
    explicit TPricedOut(const TConvertMemory& memory) : memory_(memory) {}

    void StartLine(std::size_t size) {
        Close();
        lineSize_ = size;
        textSeen_ = false;
        if (size > Size.LongestLine) Size.LongestLine = size;
        const std::size_t withBreak = size + kCrLf.size();
        if (Blocks.empty() || Blocks.back().size() + withBreak > Blocks.back().capacity()) NewBlock(withBreak);
    }
    void Append(std::string_view bytes) {
        if (Blocks.empty()) NewBlock(bytes.size());
        Size.Bytes += bytes.size();
        Blocks.back().append(bytes);
    }
    void Append(char byte) {
        if (Blocks.empty()) NewBlock(1);
        ++Size.Bytes;
        Blocks.back().push_back(byte);
    }
    void AppendPiece(std::string_view text, std::size_t) {
        Append(text);
        Size.PrefixBytes += lineSize_ - text.size();
        textSeen_ = true;
    }
    void EndLine(std::string_view lineEnd) {
        Append(lineEnd);
        ++Size.Lines;
    }
    // A line whose text came otherwise counts whole as prefix: the model
    // then errs on the side of more memory.
    void Close() {
        if (!textSeen_) Size.PrefixBytes += lineSize_;
        textSeen_ = true;
    }

    TOutputSize Size;
    TByteBlocks Blocks;

private:
    void NewBlock(std::size_t line) {
        TOutputSize ahead = Size;
        // Only what the whole output is sure to hold: this line's bytes and
        // the line, not how much of it is prefix.
        ahead.Bytes += line;
        ahead.Lines += 1;
        if (!memory_.FitsSoFar(ahead)) throw TOverBudget{};
        // A piece left far from full gives its spare room back.
        if (!Blocks.empty() && Blocks.back().capacity() - Blocks.back().size() > kBlockBytes / 8)
            Blocks.back().shrink_to_fit();
        Blocks.emplace_back().reserve(std::max(kBlockBytes, line));
    }

    const TConvertMemory& memory_;
    std::size_t lineSize_ = 0;
    bool textSeen_ = true;
};

}  // namespace

TDocument::TDocument(TViewBreaks breaks, const TPaneCosts& costs) : breaks_(breaks), costs_(costs) {}

TWindowMemory TDocument::Memory(const TPaneSizes& panes) const noexcept {
    TWindowMemory memory;
    memory.Input = panes.Input;
    memory.Output = panes.Output;
    if (input_) memory.InputHeld = input_->size();
    if (output_)
        for (const std::string& block : *output_) memory.OutputHeld += block.capacity();
    memory.InputHeld += panes.InputIndex;
    memory.OutputHeld += panes.OutputIndex;
    return memory;
}

TLoadResult TDocument::Load(const std::filesystem::path& file, const TPaneSizes& panes, TTextSink& text) {
    const std::optional<std::string> name = NarrowName(file);
    if (!name) return {TCommandStatus::CannotOpen, {TFileStatus::CannotOpen, EILSEQ}};
    TReadResult read = ReadWholeFile(*name, KeepsBigTexts() ? kMaxKeptLoadBytes : kMaxLoadBytes);
    switch (read.Result.Status) {
    case TFileStatus::Ok:
        return LoadBytes(std::move(read.Bytes), panes, text);
    case TFileStatus::TooLarge:
    case TFileStatus::OutOfMemory:
        return {TCommandStatus::TooLargeForPane, read.Result};
    default:
        return {TCommandStatus::CannotOpen, read.Result};
    }
}

TLoadResult TDocument::LoadBytes(std::string bytes, const TPaneSizes& panes, TTextSink& text) {
    const TLogEncoding encoding = DetectLogEncoding(bytes);
    const TWindowMemory window = Memory(panes);
    const std::size_t fileBytes = bytes.size();
    std::size_t mark = ByteOrderMarkBytes(encoding).size();
    std::size_t copied = 0;
    // A UTF-16 log is held as UTF-8 (every character and lone surrogate comes
    // back as it was on Save).
    if (IsUtf16(encoding.Encoding)) {
        bytes = EngineBytesOfFile(std::string_view(bytes).substr(mark), encoding.Encoding);
        mark = 0;
        copied = bytes.size();
    }
    const TEncoding engine = EngineEncoding(encoding.Encoding);
    // First from the bytes alone, with the fewest units they can decode to,
    // so that a file far too large is refused (or kept) before its text is
    // made. A file that is past a laid-out pane even at one unit every four
    // bytes is not counted line by line.
    std::optional<TTextSize> least;
    if (!KeepsBigTexts() || (bytes.size() - mark) / 4 * costs_.BytesPerUnit <= costs_.SmallPaneMaxBytes)
        least = LeastSizeOfFile(std::string_view(bytes).substr(mark), engine);
    // The pane and the engine take the text without the mark.
    if (least && LoadLaysOut(window, fileBytes, *least, costs_)) {
        bytes.erase(0, mark);
        mark = 0;
        char16_t* const begin = text.Reserve(MaxViewUnits(bytes.size()));
        char16_t* const end = DecodeViewText(bytes, engine, breaks_, begin);
        const auto units = static_cast<std::size_t>(end - begin);
        if (LoadLaysOut(window, fileBytes, SizeOfText({begin, units}), costs_)) {
            text.Finish(units);
            encoding_ = encoding;
            input_ = std::make_shared<const std::string>(std::move(bytes));
            return {TCommandStatus::Done, {}, false, encoding.KeptBytes};
        }
        text.Finish(0);
    }
    if (!KeepsBigTexts()) return {TCommandStatus::TooLargeForPane, {}};
    // Kept as bytes: the index has at most a line a byte.
    const std::size_t lines = least ? least->Lines : bytes.size();
    if (KeptLoadPeak(window, fileBytes, copied, lines, costs_) > costs_.KeptBudget)
        return {TCommandStatus::TooLargeForPane, {}};
    bytes.erase(0, mark);
    encoding_ = encoding;
    input_ = std::make_shared<const std::string>(std::move(bytes));
    return {TCommandStatus::Done, {}, true, encoding.KeptBytes};
}

bool TDocument::InputTextNeeded() const noexcept { return input_ == nullptr; }

TConvertOutcome TDocument::Convert(const TConvertOptions& options, std::u16string_view typedInput,
                                   const TPaneSizes& panes, TTextSink& text) {
    TConvertOptions inEncoding = options;
    inEncoding.Encoding = EngineEncoding(encoding_.Encoding);
    const bool encoded = input_ == nullptr;
    const std::shared_ptr<const std::string> input =
        encoded ? std::make_shared<const std::string>(EncodeForConversion(typedInput, inEncoding.Encoding)) : input_;
    const TConvertMemory memory(Memory(panes), input->size(), encoded, breaks_ == TViewBreaks::CrLf ? 2 : 1, costs_);
    TPricedOut out(memory);
    TStreamResult converted;
    try {
        converted = ConvertText(*input, inEncoding, kCrLf, out);
    } catch (const TOverBudget&) {
        return {TCommandStatus::OutputTooLarge, false, 0};
    }
    out.Close();
    if (converted.NoData) out.Size.PrefixBytes = 0;  // the notice is all text
    if (!memory.Shows(out.Size, converted.NoData)) {
        if (!memory.FitsKept(out.Size)) return {TCommandStatus::OutputTooLarge, false, 0};
        output_ = std::make_shared<const TByteBlocks>(std::move(out.Blocks));
        outputEncoding_ = encoding_.Encoding;
        return {TCommandStatus::Done, converted.NoData, out.Size.Lines, true};
    }

    // Every piece holds whole lines, so no character is cut between pieces.
    std::size_t total = 0;
    for (const std::string& block : out.Blocks) total += block.size();
    char16_t* const begin = text.Reserve(MaxViewUnits(total));
    char16_t* end = begin;
    for (const std::string& block : out.Blocks) end = DecodeViewText(block, inEncoding.Encoding, breaks_, end);
    text.Finish(static_cast<std::size_t>(end - begin));

    output_ = std::make_shared<const TByteBlocks>(std::move(out.Blocks));
    outputEncoding_ = encoding_.Encoding;
    return {TCommandStatus::Done, converted.NoData, out.Size.Lines};
}

bool TDocument::OutputTextNeeded() const noexcept {
    return output_ == nullptr || outputEncoding_ != encoding_.Encoding;
}

namespace {

TSaveResult Saved(const TFileResult& result) {
    switch (result.Status) {
    case TFileStatus::Ok:
        return {};
    case TFileStatus::WriteFailed:
        return {TCommandStatus::WriteFailed, result};
    default:  // cannot be opened or created, or not a regular file
        return {TCommandStatus::CannotCreate, result};
    }
}

}  // namespace

TSaveResult TDocument::Save(const std::filesystem::path& file, std::u16string_view typedOutput,
                            const std::optional<TLogEncoding>& as) const {
    const bool typedNeeded = OutputTextNeeded();
    const TLogEncoding& encoding = typedNeeded && as ? *as : encoding_;
    std::string typed;
    if (typedNeeded) typed = EncodeForFile(typedOutput, encoding.Encoding, breaks_);
    // The mark and the text in one new file, never copied behind each other:
    // the file unit takes the new content in parts.
    const std::optional<std::string> name = NarrowName(file);
    if (!name) return {TCommandStatus::CannotCreate, {TFileStatus::CannotCreate, EILSEQ}};
    TFileSaver saver;
    if (const TFileResult opened = saver.Open(*name, TSpecialTarget::Refuse); !opened.Ok()) return Saved(opened);
    if (const std::string_view mark = ByteOrderMarkBytes(encoding); !mark.empty())
        if (const TFileResult written = saver.Write(mark); !written.Ok()) return Saved(written);
    if (typedNeeded) {
        if (const TFileResult written = saver.Write(typed); !written.Ok()) return Saved(written);
    } else {
        for (const std::string& block : *output_) {
            // Each block holds whole lines, so each transcodes alone.
            const std::string bytes =
                IsUtf16(encoding.Encoding) ? FileBytesOfEngineBytes(block, encoding.Encoding) : std::string();
            const std::string_view toWrite =
                IsUtf16(encoding.Encoding) ? std::string_view(bytes) : std::string_view(block);
            if (const TFileResult written = saver.Write(toWrite); !written.Ok()) return Saved(written);
        }
    }
    if (const TFileResult committed = saver.Commit(); !committed.Ok()) return Saved(committed);
    return {};
}

void TDocument::InputEdited() noexcept { input_.reset(); }
void TDocument::UseEncoding(const TLogEncoding& encoding) noexcept {
    encoding_ = encoding;
    input_.reset();
}
void TDocument::OutputEdited() noexcept { output_.reset(); }

bool TDocument::PasteFits(std::u16string_view pasted, const TPaneSizes& panes) const {
    return FitsInBudget(PastePeak(Memory(panes), SizeOfText(pasted), costs_), costs_);
}

bool TDocument::PasteLaysOut(std::u16string_view pasted, const TTextSize& pane) const {
    if (!KeepsBigTexts()) return true;
    const TTextSize added = SizeOfText(pasted);
    TTextSize after = pane;
    after.Units += added.Units;
    after.Lines += added.Lines;
    after.Longest = std::max(after.Longest, added.Longest);
    if (costs_.PasteMaxBytes != 0) return PaneBytes(after, costs_) <= costs_.PasteMaxBytes;
    return LaysOutInSmallPane(after, costs_);
}

bool TDocument::CopyFits(std::size_t bytes, const TPaneSizes& panes) const {
    return CopyPeak(Memory(panes), bytes, costs_) <= costs_.KeptBudget;
}

std::string JoinBlocks(const TByteBlocks& blocks) {
    std::string joined;
    for (const std::string& block : blocks) joined += block;
    return joined;
}
