/*
 * Builds the Japanese messages for a failed load or save. Both start from a sentence that names
 * the file or folder, and WithReason adds the cause, which Reason takes from the status or else
 * from the errno value through SystemReasonText. A save may add a line on what became of the old
 * content. The errno values come from the failure passed in, not from the current errno.
 */
#include "FileErrorText.h"

#include <QDir>

#include <cerrno>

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
    {ESTALE, "ファイルハンドルが古くなっています"},
    {EDQUOT, "ディスク使用量制限を超過しました"},
    {EAGAIN, "リソースが一時的に利用できません"},
    {EINTR, "システムコール割り込み"},
    {ENOSYS, "関数は実装されていません"},
    {EOVERFLOW, "定義されたデータ型に対して値が大きすぎます"},
};

QString Reason(const TFileResult& failure) {
    // The status alone tells of a memory shortage, so an errno in the same result is not looked
    // at.
    if (failure.Status == TFileStatus::OutOfMemory) return QStringLiteral("メモリが足りません");
    // With no errno there is no system text, so the status supplies the reason; with one, the
    // system's reason is used even for this status.
    if (failure.Errno == 0 && failure.Status == TFileStatus::NotRegularFile)
        return QStringLiteral("通常のファイルではありません");
    return SystemReasonText(failure.Errno);
}

QString WithReason(const QString& what, const TFileResult& failure) {
    const QString reason = Reason(failure);
    // Without a reason the sentence stands alone, with no colon after it.
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

}  // namespace

QString SystemReasonText(int error) {
    if (error == 0) return {};
    for (const TReason& reason : kReasons)
        if (reason.Error == error) return QString::fromUtf8(reason.Text);
    // A value outside the table is still told by its number: 9999 gives "エラー番号 9999".
    return QStringLiteral("エラー番号 %1").arg(error);
}

QString LoadErrorText(const TFileResult& failure, const QString& fullName) {
    return WithReason(QStringLiteral("ファイル %1 は開けません").arg(fullName), failure);
}

QString SaveErrorText(const TFileResult& failure, const QString& fullName) {
    QString text;
    // A named scratch folder is where the failure was, so it is tested before the status, and the
    // message names that folder in place of the file.
    if (!failure.ScratchFolder.empty()) {
        const QString folder = QDir::toNativeSeparators(QString::fromStdString(failure.ScratchFolder));
        text = WithReason(QStringLiteral("一時フォルダ %1 に書き込めません").arg(folder), failure);
    } else if (failure.Status == TFileStatus::WriteFailed) {
        text = WithReason(QStringLiteral("ストリームへの書き込みエラー: %1").arg(fullName), failure);
    } else {
        text = WithReason(QStringLiteral("ファイル %1 を作成できません").arg(fullName), failure);
    }
    // What became of the old bytes of a rewrite in place that did not go
    // through, when more is to be said. A name for them is always given (a
    // saver may set only the name).
    switch (failure.KeptOldBytes.empty() ? failure.OldBytes : TFileResult::TOldBytes::Kept) {
    // Adds no line; the other cases add one each.
    case TFileResult::TOldBytes::InTheFile:
        break;
    case TFileResult::TOldBytes::NoCopy:
        // arg() fills in this literal before it is appended, so a "%1" inside a file name already
        // in the text is left alone.
        text += QStringLiteral(
                    "\n%1 の元の内容の控えをそのフォルダにも一時フォルダにも作れないため、"
                    "ファイルは変更していません")
                    .arg(fullName);
        break;
    case TFileResult::TOldBytes::Kept: {
        const QString kept = QDir::toNativeSeparators(QString::fromStdString(failure.KeptOldBytes));
        text += QStringLiteral("\n元の内容を戻せなかったため %1 に残しました").arg(kept);
        break;
    }
    case TFileResult::TOldBytes::Lost:
        text += QStringLiteral("\n元の内容を戻せず、その控えに名前も付けられなかったため、元の内容は失われました");
        break;
    }
    return text;
}
