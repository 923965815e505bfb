// The window's one file-choice dialog, shared by Load and Save.
#pragma once

#include <QString>
#include <QStringList>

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
    // The same for the open dialog when several files may be chosen, and for
    // the folder dialog (gets its title, returns the chosen folder).
    using TManyChooser = std::function<std::optional<QStringList>(const QString& lastName)>;
    using TFolderChooser = std::function<std::optional<QString>(const QString& title)>;

    explicit TOpenDialog(QWidget* parent = nullptr) : parent_(parent) {}

    // Shows the open dialog and waits. The chosen name, or nothing when
    // cancelled.
    std::optional<QString> Execute();
    // The open dialog where several files may be chosen (Load): the chosen
    // names, one or more, or nothing when cancelled. With only a TChooser
    // set, its one name.
    std::optional<QStringList> ExecuteMany();

    // Shows a dialog that chooses a folder, titled `title`, opening where the
    // last file was; the chosen folder, or nothing when cancelled.
    std::optional<QString> ExecuteFolder(const QString& title);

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
    void SetManyChooser(TManyChooser chooser) { manyChooser_ = std::move(chooser); }
    void SetFolderChooser(TFolderChooser chooser) { folderChooser_ = std::move(chooser); }

private:
    enum class TMode { Open, OpenMany, Save };
    std::optional<QString> Ask(TMode mode, const QString& startName);
    std::optional<QStringList> AskPerson(TMode mode, const QString& startName) const;

    QWidget* parent_ = nullptr;
    QString fileName_;
    TChooser chooser_;
    TManyChooser manyChooser_;
    TFolderChooser folderChooser_;
};
