// The built mirelo-log-convert when its temporary folder fails: every kind
// of temporary file it makes (the UTF-8 copy of a UTF-16 log whose names are
// measured in one stream, a piped log read twice, the parts of a UTF-8 name put
// aside, the new bytes gathered for a rewrite in place, the old bytes' copy)
// with TMPDIR missing, full or not writable names that folder, never the
// input or the output; and a rewrite in place that is refused gives back
// the room it reserved. UTF-16 in and out is a stream and needs no
// temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/CaseName.h"
#include "tests/support/DiskState.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TmpDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;

// A log in UTF-8 of about `bytes`: more than a small temporary folder holds.
std::string Utf8Log(std::size_t bytes) {
    std::string log;
    while (log.size() < bytes)
        log += "太郎の発言:(12:34:56)\r\n こんにちは、元気ですか\r\nはなこの発言:(12:35:01)\r\n はい\r\n";
    return log;
}

// UTF-16LE with its mark, of UTF-8 text of the Basic Multilingual Plane.
std::string Utf16Le(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t at = 0; at < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[at]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        unsigned c = n == 1 ? b : b & (0xFFu >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
        at += n;
    }
    return out;
}

// A name of U+200B ZERO WIDTH SPACE far longer than the 64 KiB held: read
// once from a pipe, the rest of it is put aside in a temporary file.
std::string ZeroWidthNameLog() {
    std::string name;
    while (name.size() < 200'000) name += "\xE2\x80\x8B";
    return name + "の発言:(12:34:56)\r\n こんにちは\r\n";
}

enum class TTmp { Missing, Full, NotWritable };

struct TKind {
    const char* name;
    std::vector<std::string> args;  // before the input, which is a file unless piped
    std::string (*log)();
    bool piped;
    bool inPlaceOutput;  // -o a hard-linked file, rewritten in place
};

const TKind kKinds[] = {
    {"Utf16LogsUtf8Copy", {"--no-shorten"}, [] { return Utf16Le(Utf8Log(64 * 1024)); }, false, false},
    {"PipedLogReadTwice", {"--no-shorten"}, [] { return Sjis(Utf8Log(64 * 1024)); }, true, false},
    {"Utf8NamePutAside", {"--encoding", "utf-8"}, ZeroWidthNameLog, true, false},
    {"NewBytesForARewriteInPlace", {}, [] { return Sjis(Utf8Log(64 * 1024)); }, false, true},
};

struct TTmpRow {
    const char* name;
    friend void PrintTo(const TTmpRow& r, std::ostream* os) { *os << r.name; }
    TKind kind;
    TTmp tmp;
    const char* reason;  // glibc's Japanese text for the errno
};

std::vector<TTmpRow> TmpRows() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const TKind& kind : kKinds)
            for (const char* tmp : {"Missing", "Full", "NotWritable"}) all.push_back(std::string(kind.name) + tmp);
        return all;
    }();
    std::vector<TTmpRow> rows;
    std::size_t at = 0;
    for (const TKind& kind : kKinds) {
        rows.push_back({names[at++].c_str(), kind, TTmp::Missing, "そのようなファイルやディレクトリはありません"});
        rows.push_back({names[at++].c_str(), kind, TTmp::Full, "デバイスに空き領域がありません"});
        rows.push_back({names[at++].c_str(), kind, TTmp::NotWritable, "許可がありません"});
    }
    return rows;
}

class TemporaryFolderFails : public testing::TestWithParam<TTmpRow> {};

TEST_P(TemporaryFolderFails, AndTheMessageNamesIt) {
    const TTmpRow& row = GetParam();
    TTempDir root;
    ::chmod(root.Path().c_str(), 0755);
    const fs::path tmp = root.Path() / "tmp", in = root.Path() / "log.txt", out = root.Path() / "out.txt";
    TTestMount mount;
    if (row.tmp == TTmp::Full && !mount.Tmpfs(tmp, 16 * 1024, "0777")) GTEST_SKIP() << mount.Skip();
    if (row.tmp == TTmp::NotWritable) fs::create_directory(tmp);  // root's, 0755
    const std::string log = row.kind.log();
    WriteFile(in, log);
    ::chmod(in.c_str(), 0644);
    const std::string old = "the old bytes\r\n";
    std::vector<std::string> args{kProgram};
    args.insert(args.end(), row.kind.args.begin(), row.kind.args.end());
    if (row.kind.inPlaceOutput) {
        WriteFile(out, old);
        fs::create_hard_link(out, root.Path() / "other-name.txt");
        ASSERT_EQ(::chown(out.c_str(), NobodyUid(), NobodyGid()), 0);
        args.insert(args.end(), {"-o", out.string()});
    }
    TRunOptions options;
    options.AsNobody = row.tmp == TTmp::NotWritable;
    if (row.kind.piped)
        options.Stdin = log;
    else
        args.push_back(in.string());

    const TTmpDir env(tmp.string());
    const TRunResult run = RunProgram(args, options);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stderr,
              "mirelo-log-convert: 一時フォルダ " + tmp.string() + " に書き込めません: " + row.reason + "\n");
    if (row.kind.inPlaceOutput) {
        EXPECT_EQ(ReadFile(out), old);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TemporaryFolderFails, testing::ValuesIn(TmpRows()), CaseName());

// UTF-16 is transcoded on its way in and out, one stream or a piece per
// core: with the temporary folder missing, every such conversion still
// gives the bytes it gives with one.
TEST(TemporaryFolderMissing, Utf16InAndOutStreamWithoutIt) {
    TTempDir root;
    const fs::path in16 = root.Path() / "log16.txt", in8 = root.Path() / "log8.txt";
    WriteFile(in16, Utf16Le(Utf8Log(64 * 1024)));
    WriteFile(in8, Utf8Log(64 * 1024));
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        bool pieces;  // small pieces on four cores
    };
    const TCase cases[] = {
        {"UTF-16 log, one stream", {in16.string()}, false},
        {"UTF-16 log to UTF-8", {"--output-encoding=utf-8", in16.string()}, false},
        {"UTF-16 output", {"--output-encoding=utf-16be", in8.string()}, false},
        {"UTF-16 log on cores", {"-j4", in16.string()}, true},
        {"UTF-16 log on cores, names measured", {"-j4", "--no-shorten", in16.string()}, true},
        {"UTF-16 output on cores", {"-j4", "--output-encoding=utf-16le", in8.string()}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pieces) ::setenv("MIRELO_PIECE_BYTES", "4096", 1);
        std::vector<std::string> args{kProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRunResult with = RunProgram(args);
        TRunResult without;
        {
            const TTmpDir env((root.Path() / "missing").string());
            without = RunProgram(args);
        }
        ::unsetenv("MIRELO_PIECE_BYTES");
        EXPECT_EQ(with.ExitCode, 0) << with.Stderr;
        EXPECT_EQ(without.ExitCode, 0) << without.Stderr;
        EXPECT_EQ(without.Stderr, "");
        EXPECT_TRUE(without.Stdout == with.Stdout);
        EXPECT_GT(with.Stdout.size(), 32U * 1024);
    }
}

// The old bytes of a file rewritten in place can be copied neither beside it
// (its disk is full) nor into the temporary folder (room for the new bytes
// gathered there, not for the old ones as well): refused, the file as it
// was, and the message says both what failed and that nothing changed.
TEST(OldBytesCopy, ThatCannotBeMadeRefusesTheRewriteAndSaysSo) {
    TTempDir root;
    const fs::path disk = root.Path() / "disk", tmp = root.Path() / "tmp", in = root.Path() / "log.txt";
    TTestMount diskMount, tmpMount;
    if (!diskMount.Tmpfs(disk, 1 << 20) || !tmpMount.Tmpfs(tmp, 256 * 1024, "0777"))
        GTEST_SKIP() << diskMount.Skip() << tmpMount.Skip();
    const std::string log = Sjis(Utf8Log(120'000));
    WriteFile(in, log);
    const fs::path out = disk / "out.txt";
    const std::string old(400 * 1024, 'o');
    WriteFile(out, old);
    fs::create_hard_link(out, disk / "other-name.txt");
    FillUpTo(disk, 4096);
    const std::uint64_t free = FreeBytes(disk);
    const TTmpDir env(tmp.string());

    const TRunResult run = RunProgram({kProgram, "-o", out.string(), in.string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stderr, "mirelo-log-convert: 一時フォルダ " + tmp.string() +
                              " に書き込めません: デバイスに空き領域がありません\n" + out.string() +
                              " の元の内容の控えをそのフォルダにも一時フォルダにも作れないため、ファイルは変更して"
                              "いません\n");
    TRunOptions english;
    english.Locale = "C";
    EXPECT_EQ(RunProgram({kProgram, "-o", out.string(), in.string()}, english).Stderr,
              "mirelo-log-convert: cannot write to the temporary folder " + tmp.string() +
                  ": No space left on device\nno copy of the old contents of " + out.string() +
                  " could be kept, in its folder or in the temporary folder, so the file was not changed\n");
    EXPECT_TRUE(ReadFile(out) == old) << "the old bytes changed";
    EXPECT_EQ(FreeBytes(disk), free);
    EXPECT_EQ(FolderNames(tmp.string()), std::set<std::string>{});
}

// -o over a hard-linked file on a nearly full ext4, with more output than
// the room left: refused before the first byte changes, and the free room
// is what it was (fallocate's partial reservation is given back).
TEST(RewriteInPlace, RefusedOnANearlyFullExt4GivesBackTheRoom) {
    TTempDir root;
    const fs::path disk = root.Path() / "ext4", in = root.Path() / "log.txt";
    TTestMount mount;
    if (!mount.Image("mkfs.ext4 -q -F", root.Path() / "ext4.img", disk, 128 << 20)) GTEST_SKIP() << mount.Skip();
    // One remark of long lines: about 60 MB out, far more than the room.
    std::string log = Sjis("太郎の発言:(12:34:56)\r\n");
    const std::string line = " " + std::string(198, 'a') + "\r\n";
    while (log.size() < (60u << 20)) log += line;
    WriteFile(in, log);
    const fs::path out = disk / "out.txt";
    const std::string old(8 << 20, 'o');
    WriteFile(out, old);
    fs::create_hard_link(out, disk / "other-name.txt");
    FillUpTo(disk, 20 << 20);
    const std::uint64_t free = FreeBytes(disk);
    ASSERT_GT(free, 16u << 20);

    const TRunResult run = RunProgram({kProgram, "-o", out.string(), in.string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stderr, "mirelo-log-convert: ストリームへの書き込みエラー: " + out.string() +
                              ": デバイスに空き領域がありません\n");
    EXPECT_TRUE(ReadFile(out) == old) << "the old bytes changed";
    const std::uint64_t after = FreeBytes(disk);
    // Within a few blocks: the filesystem's own records may move.
    EXPECT_LE(free - std::min(free, after), 16u * 4096) << "free before " << free << ", after " << after;
}

}  // namespace
