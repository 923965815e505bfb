// The code page 932 codes the suites sweep: the whole double-byte space, and
// the codes in it that a decoding and an encoding give back as another code.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Every code of the double-byte space in order, valid or not: lead bytes
// 0x81-0x9F and 0xE0-0xFC, second bytes 0x40-0x7E and 0x80-0xFC (11,280).
std::vector<std::string> DoubleByteCodes();

// The codes of the double-byte space that `roundTrip` (a decoding followed by
// an encoding) does not give back as themselves, in order.
std::vector<std::string> CodesChangedBy(const std::function<std::string(const std::string&)>& roundTrip);

// The 398 valid codes that the system's table (Sjis.h), read and written
// back, gives as another code: Windows gives one character two codes and
// writes the preferred one (NEC row 13 duplicates, the NEC-selected IBM
// extensions 0xED40-0xEEFC, 15 IBM extensions).
std::vector<std::string> Cp932SecondCodes();
