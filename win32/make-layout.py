#!/usr/bin/env python3
"""Writes the native window's control table from the window's stored layout
(ui/Unit1.ui), so that the layout is written once, for both windows.

Usage: make-layout.py LAYOUT.ui OUTPUT.inc

The output is C++ for win32/Layout.h: the enum TControl naming every control
in drawing order (the picture first), and kForm and kControls with each
control's kind, place and size (pixels at 96 dots per inch), text, font,
colours, check state, list entries and tab position.
"""
import sys
import xml.etree.ElementTree as ET

KINDS = {
    "TMemo": "Memo",
    "QPushButton": "Button",
    "QCheckBox": "CheckBox",
    "QComboBox": "ComboBox",
    "QFrame": "Bevel",
}


def literal(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append("\\" + ch)
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return 'L"' + "".join(out) + '"'


def prop(widget, name):
    for p in widget.findall("property"):
        if p.get("name") == name:
            return p
    return None


def colour(widget, role):
    """The colour the layout's palette gives the role, or None."""
    p = prop(widget, "palette")
    if p is None:
        return None
    for cr in p.iter("colorrole"):
        if cr.get("role") == role:
            c = cr.find("brush/color")
            return tuple(int(c.find(k).text) for k in ("red", "green", "blue"))
    return None


def font(widget, inherited):
    family, pixels, bold, italic = inherited
    f = prop(widget, "font")
    if f is not None:
        fam = f.find("font/family")
        family = fam.text if fam is not None else family
        bold = (f.findtext("font/bold") or "false") == "true"
        italic = (f.findtext("font/italic") or "false") == "true"
    px = prop(widget, "fontPixelSize")
    if px is not None:
        pixels = int(px.findtext("number"))
    return family, pixels, bold, italic


def font_literal(f):
    family, pixels, bold, italic = f
    return "{%s, %d, %s, %s}" % (literal(family), pixels, str(bold).lower(), str(italic).lower())


def colour_literal(c):
    return "{true, %d, %d, %d}" % c if c else "{}"


def main():
    layout, output = sys.argv[1], sys.argv[2]
    root = ET.parse(layout).getroot()
    form = root.find("widget")
    form_font = font(form, ("", 12, False, False))
    geometry = prop(form, "geometry").find("rect")
    widgets = {w.get("name"): w for w in form.findall("widget")}
    order = [z.text for z in form.findall("zorder")]
    order += [name for name in widgets if name not in order]
    tabs = [t.text for t in root.findall("tabstops/tabstop")]

    lines = [
        "// Generated from ui/Unit1.ui by win32/make-layout.py at build time; do not edit.",
        "enum class TControl : int {",
    ]
    lines += ["    %s," % name for name in order]
    lines += ["    Count", "};", ""]
    for name in order:
        items = widgets[name].findall("item")
        if items:
            texts = [prop(i, "text").findtext("string") or "" for i in items]
            lines.append("inline constexpr const wchar_t* k%sItems[] = {%s};" % (name, ", ".join(literal(t) for t in texts)))
    lines.append("")
    lines.append("inline constexpr TFormSpec kForm{%s, %s, %s, %s, %s};" % (
        literal(prop(form, "windowTitle").findtext("string")),
        geometry.findtext("width"), geometry.findtext("height"),
        colour_literal(colour(form, "Window")), font_literal(form_font)))
    lines.append("inline constexpr TControlSpec kControls[] = {")
    for name in order:
        w = widgets[name]
        cls = w.get("class")
        if cls == "QLabel":
            kind = "Picture" if prop(w, "scaledContents") is not None else "Label"
        else:
            kind = KINDS[cls]
        r = prop(w, "geometry").find("rect")
        text = prop(w, "text") or prop(w, "plainText")
        text = text.findtext("string") or "" if text is not None else ""
        checked = prop(w, "checked")
        items = w.findall("item")
        index = prop(w, "currentIndex")
        background = colour(w, "Button") if kind == "CheckBox" else None
        lines.append(
            "    {TControlKind::%s, L\"%s\", {%s, %s, %s, %s}, %s, %s, %s, %s, %s, %s, %d, %s, %d}," % (
                kind, name, r.findtext("x"), r.findtext("y"), r.findtext("width"), r.findtext("height"),
                literal(text), font_literal(font(w, form_font)),
                colour_literal(colour(w, "WindowText")), colour_literal(background),
                "true" if checked is not None and checked.findtext("bool") == "true" else "false",
                ("k%sItems" % name) if items else "nullptr", len(items),
                index.findtext("number") if index is not None else "-1",
                tabs.index(name) if name in tabs else -1))
    lines.append("};")
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
