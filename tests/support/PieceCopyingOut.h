// An output for the conversion that writes as the command line's writer
// does: a piece that can be read for 64 bytes is copied 64 bytes at a time
// and then cut back, so that a piece handed on with a wrong size or a wrong
// room shows in the bytes. For the tests and the fuzz target alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TPieceCopyingOut {
    std::string& Bytes;
    void Append(std::string_view bytes) { Bytes.append(bytes); }
    void Append(char byte) { Bytes.push_back(byte); }
    void AppendPiece(std::string_view bytes, std::size_t readable) {
        if (bytes.size() > 64 || readable < 64) {
            Append(bytes);
            return;
        }
        const std::size_t used = Bytes.size();
        Bytes.append(bytes.data(), 64);
        Bytes.resize(used + bytes.size());
    }
};
