#include "conversion/NameField.h"

#include "cp932/Cp932Bytes.h"

bool IsLeadByteAt(std::string_view text, std::size_t k) {
    if (k < 1 || k > text.size()) return false;
    const std::size_t at = k - 1;
    // A run of lead-set bytes alternates lead and trail from its start; an odd
    // run right before byte k means byte k completes the last pair.
    std::size_t run = 0;
    while (run < at && cp932::IsLeadByte(static_cast<unsigned char>(text[at - run - 1]))) ++run;
    if (run % 2 == 1) return false;
    return cp932::IsLeadByte(static_cast<unsigned char>(text[at]));
}
