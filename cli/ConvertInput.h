// One conversion from the input to the output: the input's encoding (given,
// or detected from its bytes), the name width when names are measured, the
// conversion, and the output in the wanted encoding.
//
// The input is read once where that is enough: the encoding is given, or the
// first piece settles it (a code page 932 log nearly always does, at its
// first speaker line), and names are shortened; or the log is a big file
// that may be UTF-8, and the output can be started again (see
// ConvertInput). Otherwise a first reading
// detects and measures, keeping the input (a file where it is, a pipe in a
// temporary copy), and the conversion reads it again: all of it when names
// are measured, else what was read until detection settled, and then goes on
// reading the input itself.
//
// A UTF-8 byte-order mark at the start is taken off before the conversion and
// written first on the output when that stays UTF-8. Only the file's first
// mark is taken: a U+FEFF after it, in UTF-8 or UTF-16, is text.
//
// A UTF-16 input (its byte-order mark first, or the encoding given) is
// converted by the UTF-8 rules, each piece made UTF-8 on its way in; every
// output in another encoding than the engine's is transcoded on its way out
// (a UTF-16 one after its byte-order mark). A big regular file is mapped and
// converted on every core (ParallelStream), the pieces transcoded there too.
// Only a UTF-16 input read as one stream whose names are measured goes
// through a temporary file: its UTF-8 form, measured and converted from
// there, where the converter reads names back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "cli/Arguments.h"
#include "cli/BlockWriter.h"
#include "cli/InputFile.h"
#include "encoding/Encoding.h"
#include "files/FileAccess.h"

struct [[nodiscard]] TConvertInputResult {
    TFileResult Result;
    TEncoding Output = TEncoding::Cp932;  // the output's encoding
    std::size_t Replaced = 0;             // what the output encoding cannot hold, replaced
    // Detected as UTF-8 though these bytes are not UTF-8: kept as they are.
    std::uint64_t KeptBytes = 0;
    // A mapped input became shorter while it was converted: the output
    // stops before the first piece that met its new end, and Result is a
    // failure to read it.
    bool InputShrank = false;
};

// Takes back everything written into the output, so that it can be written
// again from its start: 0 or the errno. Empty where the output cannot be.
using TOutputRestart = std::function<int()>;

// Reads the opened input to its end and writes the whole output into out
// (not flushed). restart: given, a big log that may be UTF-8 is converted
// as UTF-8 as it is read and, should it prove code page 932, again after a
// restart; without, such a log is read through once to detect it first.
TConvertInputResult ConvertInput(TInputFile& input, const TCommandLine& command, TBlockWriter& out,
                                 const TOutputRestart& restart = {});
