// Code page 932 bytes and Unicode text, without losing a byte.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// Decodes code page 932 bytes. A byte that is not part of a valid code page
// 932 character comes out as the private-use character U+F0000 + byte, so
// that EncodeCp932 can give it back unchanged. NUL is an ordinary character.
QString DecodeCp932(std::string_view bytes);

// Encodes text as code page 932. U+F0000..U+F00FF come back as the byte they
// stand for; a character code page 932 cannot hold becomes "?".
std::string EncodeCp932(QStringView text);
