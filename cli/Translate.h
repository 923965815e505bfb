// The converter's messages in the user's language. English is written in the
// code; a catalogue gives the Japanese (po/ja.po, through gettext on Linux).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue where it is written; it is translated where
// it is shown.
#define N_(text) text

// Takes the user's language from the locale (LC_MESSAGES, and LC_CTYPE for
// the characters the terminal takes) for these messages and for the
// system's reasons (strerror). Called once at start.
void UseUserLanguage();

// The text in the user's language; the English text when the catalogue has
// none.
const char* Translate(const char* english);

// The text for a count of n in the user's language, in the form its plural
// rule asks for (English: one for 1, the other otherwise).
const char* TranslateCount(const char* one, const char* many, unsigned long n);
// Marks a text with a plural form for the catalogue (xgettext's keyword).
#define NN_(one, many) one, many

// The pattern with each "%s" replaced by the next value in turn.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);
