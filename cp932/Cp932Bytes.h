// The byte classes of code page 932 that both the conversion and the codec
// need, in one place, so that neither links the other.
#pragma once

namespace cp932 {

// The first byte of a double-byte character: 0x81 to 0x9F and 0xE0 to 0xFC.
// Branch-free, as the codec's decoding loop runs it once per character.
constexpr bool IsLeadByte(unsigned char b) noexcept {
    return static_cast<bool>(static_cast<unsigned>(static_cast<unsigned char>(b - 0x81u) < 0x1Fu) |
                             static_cast<unsigned>(static_cast<unsigned char>(b - 0xE0u) < 0x1Du));
}

}  // namespace cp932
