// The application object: runs the event loop and is the one place where an
// error raised by a command is caught and shown to the user (the error box).
#pragma once

#include <QApplication>
#include <QLibraryInfo>
#include <QString>

class QTranslator;

#include <exception>
#include <functional>
#include <stdexcept>

// An error whose message is already the user's text. It is the only kind of
// error whose own text reaches the user: the text of any other exception is
// a library's, often English, and is never shown.
class TError : public std::runtime_error {
public:
    explicit TError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Thrown when the person abandons a running command (Esc, closing the
// window): the command stops there, with nothing changed, and no error is
// shown for it.
class TCommandAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "command abandoned"; }
};

// The user's message for an error a command raised: a TError's own text,
// "メモリが足りません" for a failed allocation (std::bad_alloc, also from Qt),
// and a fixed Japanese text for anything else.
QString UserMessage(std::exception_ptr error);

// The application's title from the executable's path: the file name cut
// before its first ".", the first character as it is, the rest lower case
// ("/usr/bin/mirelo-log-editor" -> "mirelo-log-editor", "PROJECT1.EXE" -> "Project1").
QString ApplicationTitleFromPath(const QString& executablePath);

// The error box's text for an error message: "." is appended when the last
// character sorts after "." (so "…開けません" ends with "."), an empty message
// stays empty.
QString ErrorBoxText(const QString& message);

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Shows an error to the user; tests put a recorder here instead of the
    // modal box, which would wait for a person.
    using TErrorPresenter = std::function<void(const QString& caption, const QString& text)>;

    TApplication(int& argc, char** argv);

    // Catches what a handler throws while its event is delivered, shows it in
    // the error box and lets the program go on.
    bool notify(QObject* receiver, QEvent* event) override;

    // Makes Japanese the default locale, whatever the system's, and gives
    // Qt's standard dialogs and context menus Japanese texts: Qt's own
    // translation from the folder `qtTranslations` where it is installed,
    // else the window's own table of the texts it shows (TQtJapanese).
    // Returns whether Qt's own was loaded. Call before any widget exists; a
    // later call replaces the texts an earlier one installed.
    bool LoadJapaneseTranslations(const QString& qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

    // The caption of the error box: the title made from the executable's name.
    static QString Title();

    // Shows an error message in the error box (modal, stop icon, OK button),
    // through the presenter when one is set.
    static void ShowError(const QString& message);

    static void SetErrorPresenter(TErrorPresenter presenter);

private:
    QTranslator* qtTexts_ = nullptr;  // the Japanese for Qt's texts, installed
};
