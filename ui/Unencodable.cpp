/*
 * Hands Qt text to the Utf16View overload, which does the counting.
 */
#include "ui/Unencodable.h"

#include "document/WindowRules.h"
#include "platform/Utf16Text.h"

std::size_t CountNotInCp932(QStringView text) { return CountNotInCp932(Utf16View(text)); }
