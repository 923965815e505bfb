// Fuzz target for the window's document against the command line: the same
// input file, loaded, converted and saved by TDocument, and converted by the
// converter's own reading plan (ConvertInput, as mirelo-log-convert runs it),
// gives the same output file, byte for byte, in every encoding the bytes may
// be found to be in (code page 932, UTF-8 valid or damaged, UTF-8 or UTF-16
// after a mark). The first byte chooses the options; when its top bit is set
// a mark is put in front of the rest (UTF-8, UTF-16LE or UTF-16BE by the next
// two bits).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/Arguments.h"
#include "cli/BlockWriter.h"
#include "cli/ConvertInput.h"
#include "cli/InputFile.h"
#include "document/Document.h"

namespace {

void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// A folder of this process's own for the files, made once.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "mirelo-fuzz-XXXXXX").string();
        Require(::mkdtemp(name.data()) != nullptr, "a temporary folder");
        return std::filesystem::path(name);
    }();
    return folder;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (choice & 0x80) {
        const char* const marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
        text.insert(0, marks[choice >> 5 & 3]);
    }
    TConvertOptions options;
    options.DropTime = (choice & 1) != 0;
    options.ShortenNames = (choice & 2) != 0;
    options.TabSeparator = (choice & 4) != 0;
    options.WidthIndex = (choice & 8) != 0 ? static_cast<int>(choice >> 4 & 7) - 1 : 11;

    const std::filesystem::path in = Folder() / "in.txt", window = Folder() / "window.txt", cli = Folder() / "cli.txt";
    {
        std::ofstream out(in, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        Require(out.good(), "the input file is written");
    }

    TDocument document;
    std::u16string pane;
    TStringSink paneSink(pane);
    Require(document.Load(in, {}, paneSink).Ok(), "the window loads the file");
    std::u16string output;
    TStringSink outputSink(output);
    Require(document.Convert(options, {}, {}, outputSink).Ok(), "the window converts it");
    Require(document.Save(window, {}).Ok(), "the window saves the output");

    TCommandLine command;
    command.Options = options;
    command.Input = in.string();
    TInputFile input;
    Require(input.Open(command.Input).Ok(), "the converter opens the file");
    const int fd = ::open(cli.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0, "the converter's output file");
    {
        TBlockWriter writer(fd);
        Require(ConvertInput(input, command, writer).Result.Ok(), "the converter converts it");
        Require(writer.Flush() == 0, "the converter writes it");
    }
    ::close(fd);

    Require(Read(window) == Read(cli), "the window's file is the converter's");
    return 0;
}
