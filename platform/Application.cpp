#include "platform/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "document/WindowRules.h"
#include "platform/QtJapanese.h"
#include "platform/Utf16Text.h"

#include <exception>
#include <string>
#include <string_view>
#include <new>
#include <utility>

namespace {

TApplication::TErrorPresenter& ErrorPresenter() {
    static TApplication::TErrorPresenter presenter;
    return presenter;
}

void ShowErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

}  // namespace

QString ApplicationTitleFromPath(const QString& executablePath) {
    return QStringOf(ProgramTitle(Utf16View(QFileInfo(executablePath).fileName()),
                                  [](std::u16string_view text) { return Utf16String(QStringOf(text).toLower()); }));
}

QString ErrorBoxText(const QString& message) { return QStringOf(::ErrorBoxText(Utf16View(message))); }

QString UserMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const TError& known) {
        return QString::fromUtf8(known.what());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("メモリが足りません");
    } catch (...) {
        return QStringLiteral("処理を続けられないエラーが起きました");
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // The one net for errors of commands: Qt lets an exception that leaves a
    // slot unwind to here (measured on Qt 6.4.2); handlers catch nothing.
    try {
        return QApplication::notify(receiver, event);
    } catch (const TCommandAbandoned&) {
        // The person stopped the command: nothing to report.
    } catch (...) {
        ShowError(UserMessage(std::current_exception()));
    }
    return false;
}

bool TApplication::LoadJapaneseTranslations(const QString& qtTranslations) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Qt's texts that follow the default locale rather than a translation
    // (the file types in the file dialog's list) are Japanese too. Nothing of
    // the window's own reads the locale: widths count bytes, the options'
    // numbers are fixed texts.
    QLocale::setDefault(japanese);
    if (qtTexts_ != nullptr) {
        removeTranslator(qtTexts_);
        delete qtTexts_;
        qtTexts_ = nullptr;
    }
    auto* translator = new QTranslator(this);
    // The locale is passed explicitly: CI and many desktops run in "C".
    const bool qtsOwn = translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), qtTranslations);
    if (!qtsOwn) {
        delete translator;
        translator = new TQtJapanese(this);
    }
    qtTexts_ = translator;
    installTranslator(translator);
    return qtsOwn;
}

QString TApplication::Title() { return ApplicationTitleFromPath(QCoreApplication::applicationFilePath()); }

void TApplication::ShowError(const QString& message) {
    const QString text = ErrorBoxText(message);
    if (ErrorPresenter())
        ErrorPresenter()(Title(), text);
    else
        ShowErrorBox(Title(), text);
}

void TApplication::SetErrorPresenter(TErrorPresenter presenter) { ErrorPresenter() = std::move(presenter); }
