// Where many logs converted into one folder go: the folder, under each
// input's own name (its last path component). The plan is checked as a
// whole before anything is written: an output that would land on one of the
// inputs (the folder is the input's own, or holds another input under that
// name) or two inputs with one name (the second would replace the first's
// output) refuse the whole run. The command line's --output-dir and both
// windows' conversion of several logs into a folder make their plan here.
//
// Names are compared as the system compares them: byte for byte on POSIX,
// without regard to case on Windows, where LOG.txt and log.txt are one file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct [[nodiscard]] TFolderPlan {
    enum class TProblem { None, OverInput, SameName };
    TProblem Problem = TProblem::None;
    std::string Input;  // with a problem: the input concerned
    // Without a problem: the output of each input, in the inputs' order.
    std::vector<std::string> Outputs;

    bool Ok() const noexcept { return Problem == TProblem::None; }
};

// The output name of `input` in `folder`; empty when the input names no file
// (it ends in a separator).
std::string OutputInFolder(const std::string& folder, const std::string& input);

// Outputs for every input, or the problem that refuses them all. Inputs that
// cannot be opened are left to fail on their own when converted. Paths are
// the system's narrow names on POSIX and UTF-8 on Windows, as files/ takes
// them.
TFolderPlan PlanFolder(const std::string& folder, const std::vector<std::string>& inputs);
