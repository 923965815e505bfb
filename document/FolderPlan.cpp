#include "document/FolderPlan.h"

#include <set>

#include "files/FileAccess.h"

#ifdef _WIN32
#include <windows.h>

#include <optional>

#include "files/WideNames.h"
#endif

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// What two outputs have equal when they are one file's name: the name
// itself on POSIX; on Windows, where a folder's names differ by more than
// case, the name in upper case as the system's ordinal comparison that
// ignores case maps it (CompareStringOrdinal), so that LOG.txt and log.txt
// meet.
std::string SameNameKey(const std::string& output) {
#ifdef _WIN32
    const std::optional<std::wstring> wide = WideName(output);
    if (!wide || wide->empty()) return output;
    std::wstring upper(*wide);
    // Ordinal upper case: the system's own table, no language's rules.
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->c_str(), static_cast<int>(wide->size()),
                        upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0) == 0)
        return output;
    return std::string(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
#else
    return output;
#endif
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
    for (const std::string& input : inputs) identities.push_back(IdentityOfFile(input));
    std::set<std::string> names;
    for (const std::string& input : inputs) {
        std::string output = OutputInFolder(folder, input);
        if (!output.empty()) {
            if (!names.insert(SameNameKey(output)).second) return {TFolderPlan::TProblem::SameName, input, {}};
            const TFileIdentity there = IdentityOfFile(output);
            for (const TFileIdentity& identity : identities)
                if (there.SameFileAs(identity)) return {TFolderPlan::TProblem::OverInput, input, {}};
        }
        plan.Outputs.push_back(std::move(output));
    }
    return plan;
}
