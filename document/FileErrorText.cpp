#include "document/FileErrorText.h"

#include <cerrno>
#include <string>

#include "encoding/Utf8Utf16.h"

namespace {

// The errors a load or a save can meet, with glibc's Japanese texts, so
// that the reason reads the same whether or not a Japanese locale is
// installed.
struct TReason {
    int Error;
    const char* Text;
};
constexpr TReason kReasons[] = {
    {EPERM, "許可されていない操作です"},
    {ENOENT, "そのようなファイルやディレクトリはありません"},
    {EIO, "入力/出力エラーです"},
    {ENXIO, "そのようなデバイスやアドレスはありません"},
    {EBADF, "不正なファイル記述子です"},
    {ENOMEM, "メモリを確保できません"},
    {EACCES, "許可がありません"},
    {EBUSY, "デバイスもしくはリソースがビジー状態です"},
    {EEXIST, "ファイルが存在します"},
    {EXDEV, "無効なクロスデバイスリンクです"},
    {ENODEV, "そのようなデバイスはありません"},
    {ENOTDIR, "ディレクトリではありません"},
    {EISDIR, "ディレクトリです"},
    {EINVAL, "無効な引数です"},
    {ENFILE, "システム中のファイルを開きすぎです"},
    {EMFILE, "ファイルを開きすぎです"},
    {ETXTBSY, "テキストファイルがビジー状態です"},
    {EFBIG, "ファイルが大きすぎます"},
    {ENOSPC, "デバイスに空き領域がありません"},
    {EROFS, "読み込み専用ファイルシステムです"},
    {EMLINK, "リンクが多すぎます"},
    {ENAMETOOLONG, "ファイル名が長すぎます"},
    {ENOLCK, "ロックが利用できません"},
    {ELOOP, "シンボリックリンクの階層が多すぎます"},
    {EOPNOTSUPP, "サポートされていない操作です"},
#ifdef ESTALE  // POSIX only
    {ESTALE, "ファイルハンドルが古くなっています"},
    {EDQUOT, "ディスク使用量制限を超過しました"},
#endif
    {EAGAIN, "リソースが一時的に利用できません"},
    {EINTR, "システムコール割り込み"},
    {ENOSYS, "関数は実装されていません"},
    {EOVERFLOW, "定義されたデータ型に対して値が大きすぎます"},
};

// UTF-8 (the table's and the file unit's names) to UTF-16, a byte that is not
// UTF-8 becoming a kept byte.
std::u16string Utf16(std::string_view utf8) {
    std::u16string text(MaxDecodedUnits(utf8.size()), u'\0');
    text.resize(static_cast<std::size_t>(DecodeUtf8ToUtf16(utf8, text.data(), TLineBreaks::Keep) - text.data()));
    return text;
}

// The system's form of a folder or file name the unit gave: backslashes on
// Windows, as people see names there.
std::u16string NativeName(const std::string& utf8) {
    std::u16string name = Utf16(utf8);
#ifdef _WIN32
    for (char16_t& c : name)
        if (c == u'/') c = u'\\';
#endif
    return name;
}

std::u16string OldBytesText(const TFileResult& failure, std::u16string_view fullName) {
    // A name for the old bytes is always given (a saver may set only it).
    switch (failure.OldBytesCopy.empty() ? failure.OldBytes : TFileResult::TOldBytes::InCopy) {
    case TFileResult::TOldBytes::InTheFile:
        break;
    case TFileResult::TOldBytes::NoCopy:
        return std::u16string(fullName) +
               u" の元の内容の控えをそのフォルダにも一時フォルダにも作れないため、"
               u"ファイルは変更していません";
    case TFileResult::TOldBytes::InCopy:
        return u"元の内容を戻せなかったため " + NativeName(failure.OldBytesCopy) + u" に残しました";
    case TFileResult::TOldBytes::Lost:
        return u"元の内容を戻せず、その控えに名前も付けられなかったため、元の内容は失われました";
    }
    return {};
}

}  // namespace

std::u16string ReasonText(const TFileResult& failure) {
    if (failure.Status == TFileStatus::OutOfMemory) return u"メモリが足りません";
    if (failure.Errno == 0 && failure.Status == TFileStatus::NotRegularFile) return u"通常のファイルではありません";
    if (failure.Errno == 0) return {};
    for (const TReason& reason : kReasons)
        if (reason.Error == failure.Errno) return Utf16(reason.Text);
    std::u16string number;
    for (const char c : std::to_string(failure.Errno)) number += static_cast<char16_t>(c);
    return u"エラー番号 " + number;
}

TFileErrorText LoadErrorText(const TFileResult&, std::u16string_view fullName, std::u16string_view reason) {
    return {u"ファイル " + std::u16string(fullName) + u" は開けません", std::u16string(reason), {}};
}

TFileErrorText SaveErrorText(const TFileResult& failure, std::u16string_view fullName, std::u16string_view reason) {
    TFileErrorText text{{}, std::u16string(reason), OldBytesText(failure, fullName)};
    if (!failure.TemporaryFolder.empty())
        text.What = u"一時フォルダ " + NativeName(failure.TemporaryFolder) + u" に書き込めません";
    else if (failure.Status == TFileStatus::WriteFailed)
        text.What = u"ストリームへの書き込みエラー: " + std::u16string(fullName);
    else
        text.What = u"ファイル " + std::u16string(fullName) + u" を作成できません";
    return text;
}
