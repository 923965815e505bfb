#include "cli/Translate.h"

#ifndef _WIN32
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <system_error>
#else
#include <windows.h>

#include <cstring>
#endif

namespace {

[[maybe_unused]] constexpr const char* kDomain = "mirelo-log-convert";

#ifndef _WIN32
// The catalogues sit in share/locale beside the program's bin folder, both
// where it is installed (/usr/bin, /usr/share/locale) and in the build tree
// (build/cli, build/share/locale); the installed folder otherwise.
std::string CatalogueFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path beside = program.parent_path().parent_path() / "share" / "locale";
        if (std::filesystem::is_directory(beside, error)) return beside.string();
    }
    return MIRELO_LOCALEDIR;
}
#else
// po/ja.po, compiled in (no gettext here).
struct TTranslation {
    const char* English;
    const char* Japanese;
};
constexpr TTranslation kJapanese[] = {
#include "JapaneseMessages.inc"
};

// Japanese when the user's Windows speaks Japanese.
bool japanese = false;
#endif

}  // namespace

void UseUserLanguage() {
#ifndef _WIN32
    // Only these two: numbers and the conversion itself stay as they are.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    ::bindtextdomain(kDomain, CatalogueFolder().c_str());
#else
    japanese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
#endif
}

const char* Translate(const char* english) {
#ifndef _WIN32
    return ::dgettext(kDomain, english);
#else
    if (japanese)
        for (const TTranslation& entry : kJapanese)
            if (std::strcmp(entry.English, english) == 0) return entry.Japanese;
    return english;
#endif
}

const char* TranslateCount(const char* one, const char* many, unsigned long n) {
#ifndef _WIN32
    return ::dngettext(kDomain, one, many, n);
#else
    // Japanese has one form; the table holds it under the singular.
    if (japanese)
        for (const TTranslation& entry : kJapanese)
            if (std::strcmp(entry.English, one) == 0) return entry.Japanese;
    return n == 1 ? one : many;
#endif
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    const std::string_view* next = values.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t mark = pattern.find("%s", at);
        if (mark == std::string_view::npos || next == values.end()) {
            text += pattern.substr(at);
            break;
        }
        text += pattern.substr(at, mark - at);
        text += *next++;
        at = mark + 2;
    }
    return text;
}
