#include "cli/OutputFolder.h"

#include <set>

#include "cli/InputFile.h"

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// Which file a name is now, when it is a regular file; not Known otherwise
// (absent, a folder, a FIFO: none of them is an input that converts).
TFileIdentity IdentityOf(const std::string& path) {
    TInputFile file;
    if (!file.Open(path).Ok()) return {};
    return file.Identity();
}

}  // namespace

std::string OutputInFolder(const std::string& folder, const std::string& input) {
    std::size_t start = input.size();
    while (start > 0 && !IsSeparator(input[start - 1])) --start;
#ifdef _WIN32
    // "C:log.txt" names log.txt in the current folder of drive C.
    if (start == 0 && input.size() > 2 && input[1] == ':') start = 2;
#endif
    const std::string name = input.substr(start);
    if (name.empty() || name == "." || name == "..") return {};
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

TFolderPlan PlanFolder(const std::string& folder, const std::vector<std::string>& inputs) {
    TFolderPlan plan;
    std::vector<TFileIdentity> identities;
    identities.reserve(inputs.size());
    for (const std::string& input : inputs) identities.push_back(IdentityOf(input));
    std::set<std::string> names;
    for (const std::string& input : inputs) {
        std::string output = OutputInFolder(folder, input);
        if (!output.empty()) {
            if (!names.insert(output).second) return {TFolderPlan::TProblem::SameName, input, {}};
            const TFileIdentity there = IdentityOf(output);
            for (const TFileIdentity& identity : identities)
                if (there.SameFileAs(identity)) return {TFolderPlan::TProblem::OverInput, input, {}};
        }
        plan.Outputs.push_back(std::move(output));
    }
    return plan;
}
