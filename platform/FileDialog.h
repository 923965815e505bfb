// The window's one file-choice dialog, shared by Load and Save.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The file dialog of Load (opening) and Save (saving, with the system's
// question before a file is replaced). It remembers the file used last in
// this run, chosen in it or loaded otherwise, and opens in that file's folder;
// before any, in the user's documents folder (or home folder). Any name may
// be typed; no suffix is added to it.
class TOpenDialog {
public:
    // Stands in for the person at the dialog (tests): gets the name the
    // dialog would start with, returns the chosen name or nothing (cancel).
    using TChooser = std::function<std::optional<QString>(const QString& lastName)>;

    explicit TOpenDialog(QWidget* parent = nullptr) : parent_(parent) {}

    // Shows the open dialog and waits. The chosen name, or nothing when
    // cancelled.
    std::optional<QString> Execute();

    // Shows the save dialog with suggestedName chosen and waits. The chosen
    // name, or nothing when cancelled (also when the person declined to
    // replace an existing file and then cancelled).
    std::optional<QString> ExecuteSave(const QString& suggestedName);

    // The name chosen last; empty before the first choice.
    const QString& FileName() const { return fileName_; }

    // A file used without the dialog (dropped, named on the command line):
    // the next dialog opens in its folder.
    void Remember(const QString& path) { fileName_ = path; }

    // The folder the next dialog opens in when no name is given.
    QString StartFolder() const;

    void SetChooser(TChooser chooser) { chooser_ = std::move(chooser); }

private:
    enum class TMode { Open, Save };
    std::optional<QString> Ask(TMode mode, const QString& startName);
    std::optional<QString> AskPerson(TMode mode, const QString& startName) const;

    QWidget* parent_ = nullptr;
    QString fileName_;
    TChooser chooser_;
};
