/*
 * Turns a command's status into the text shown to the user. File errors take their words from the
 * document's error texts and are joined here into one string; size refusals use fixed sentences,
 * and success gives an empty string.
 */
#include "ui/CommandMessage.h"

#include "document/FileErrorText.h"
#include "document/WindowRules.h"
#include "platform/FileNames.h"
#include "platform/Utf16Text.h"

namespace {

// The file error's words in this window's layout.
QString Joined(const TFileErrorText& words) {
    QString text = QStringOf(words.What);
    // An empty reason leaves out the colon too, so the text does not end in one.
    if (!words.Reason.empty()) text += QStringLiteral(": ") + QStringOf(words.Reason);
    if (!words.OldBytes.empty()) text += u'\n' + QStringOf(words.OldBytes);
    return text;
}

}  // namespace

QString CommandMessage(TCommandStatus status, const TFileResult& file, const QString& path) {
    switch (status) {
    case TCommandStatus::Done:
        break;
    case TCommandStatus::CannotOpen:
        return Joined(LoadErrorText(file, Utf16View(ReadableFullName(path)), ReasonText(file)));
    case TCommandStatus::TooLargeForPane:
        return QStringOf(kTooLargeForPane);
    case TCommandStatus::OutputTooLarge:
        return QStringOf(kOutputTooLarge);
    case TCommandStatus::CannotCreate:
    case TCommandStatus::WriteFailed:
        return Joined(SaveErrorText(file, Utf16View(ReadableFullName(path)), ReasonText(file)));
    }
    return {};
}
