// Where --output-dir puts each log: DIR, under the input's own name (its
// last path component). The plan is checked as a whole before anything is
// written: an output that would land on one of the inputs (DIR is the
// input's own folder, or holds another input under that name) or two inputs
// with the same name (the second would replace the first's output) refuse
// the whole call.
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
};

// The output name of `input` in `folder`; empty when the input names no file
// (it ends in a separator).
std::string OutputInFolder(const std::string& folder, const std::string& input);

// Outputs for every input, or the problem that refuses them all. Inputs that
// cannot be opened are left to fail on their own when converted.
TFolderPlan PlanFolder(const std::string& folder, const std::vector<std::string>& inputs);
