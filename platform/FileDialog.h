// The window's one file-choice dialog, shared by Load and Save.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// An open-file dialog that remembers the name chosen last, by either command,
// and starts there the next time. Any name may be typed, so that Save can
// create a new file; no suffix is added to it.
class TOpenDialog {
public:
    // Stands in for the person at the dialog (tests): gets the name the
    // dialog would start with, returns the chosen name or nothing (cancel).
    using TChooser = std::function<std::optional<QString>(const QString& lastName)>;

    explicit TOpenDialog(QWidget* parent = nullptr) : parent_(parent) {}

    // Shows the dialog and waits. The chosen name, or nothing when cancelled.
    std::optional<QString> Execute();

    // The name chosen last; empty before the first choice.
    const QString& FileName() const { return fileName_; }

    void SetChooser(TChooser chooser) { chooser_ = std::move(chooser); }

private:
    std::optional<QString> AskPerson() const;

    QWidget* parent_ = nullptr;
    QString fileName_;
    TChooser chooser_;
};
