/*
 * Lists the two-byte codes and filters out those that survive a round trip unchanged. The caller
 * supplies the round trip as a function; Cp932SecondCodes passes one through the system's table.
 */
#include "tests/support/Cp932Codes.h"

#include <optional>

#include "tests/support/Sjis.h"

std::vector<std::string> DoubleByteCodes() {
    std::vector<std::string> codes;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // 0xA0-0xDF are no lead bytes. That leaves 31 + 29 = 60 leads with 188 second bytes each,
        // 11,280 codes.
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
    return codes;
}

std::vector<std::string> CodesChangedBy(const std::function<std::string(const std::string&)>& roundTrip) {
    std::vector<std::string> changed;
    for (const std::string& code : DoubleByteCodes())
        if (roundTrip(code) != code) changed.push_back(code);
    return changed;
}

std::vector<std::string> Cp932SecondCodes() {
    // A code the table cannot read has nothing to write back: it counts as
    // given back.
    return CodesChangedBy([](const std::string& code) {
        const std::optional<std::string> utf8 = Cp932ToUtf8(code);
        return utf8 ? Sjis(*utf8) : code;
    });
}
