#!/usr/bin/env python3
"""Writes the translations of a gettext catalogue as C++ initialisers,
{"English", "translation"}, one a line, for a build with no gettext (Windows).

Usage: po-table.py CATALOGUE.po OUTPUT.inc
"""
import sys


def entries(lines):
    """The (msgid, msgstr) pairs, each as the C string contents the .po file
    holds (its escapes are C's); the header and untranslated ones left out."""
    key, parts, found = None, {}, []
    for line in lines:
        line = line.strip()
        if line.startswith("msgid "):
            if parts.get("msgid") and parts.get("msgstr"):
                found.append((parts["msgid"], parts["msgstr"]))
            parts, key = {"msgid": line[7:-1]}, "msgid"
        elif line.startswith("msgstr "):
            parts["msgstr"], key = line[8:-1], "msgstr"
        elif line.startswith("msgid_plural "):
            # Looked up by the singular; the plural's text is not needed.
            key = None
        elif line.startswith("msgstr[0] "):
            # The one form Japanese has.
            parts["msgstr"], key = line[11:-1], "msgstr"
        elif line.startswith('"') and key:
            parts[key] += line[1:-1]
        else:
            key = None
    if parts.get("msgid") and parts.get("msgstr"):
        found.append((parts["msgid"], parts["msgstr"]))
    return found


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as catalogue:
        pairs = entries(catalogue)
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Generated from %s by scripts/po-table.py.\n" % source.split("/")[-1])
        for english, translated in pairs:
            out.write('{"%s", "%s"},\n' % (english, translated))


if __name__ == "__main__":
    main()
