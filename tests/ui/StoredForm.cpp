/*
 * Turns the form's XML into plain values that tests can compare with the live window. The first
 * call to StoredForm reads the whole file into a tree of TElement, then ControlOf picks the known
 * properties out of each widget. The window is converted first because its font settings are the
 * starting values for its controls. Required elements that are absent end in an exception,
 * optional ones in a default.
 */
#include "tests/ui/StoredForm.h"

#include <QFile>
#include <QXmlStreamReader>

#include <stdexcept>

namespace {

// An element of the file with its attributes, text and children: the file
// is small, and a tree reads more plainly than a walk of the stream.
struct TElement {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<TElement> children;

    // Gives the first match among the direct children only; the pointer lives as long as this
    // element's tree.
    const TElement* Find(QStringView child) const {
        for (const TElement& e : children)
            if (e.name == child) return &e;
        return nullptr;
    }
    const TElement& At(QStringView child) const {
        if (const TElement* e = Find(child)) return *e;
        throw std::runtime_error("Unit1.ui: <" + name.toStdString() + "> has no <" + child.toString().toStdString() +
                                 ">");
    }
    // A missing child throws, but text that is not a number gives 0.
    int Number(QStringView child) const { return At(child).text.toInt(); }
    QString Attribute(QStringView attribute) const { return attributes.value(attribute.toString()).toString(); }
};

// The reader must stand on a start element and is left on its matching end. Each recursive call
// uses up its child's end tag, so the end that stops the loop is this element's own. A parse error
// stops every level and leaves a partial tree, so the caller has to check hasError.
TElement ReadElement(QXmlStreamReader& xml) {
    TElement element{xml.name().toString(), xml.attributes(), {}, {}};
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.isEndElement()) {
        if (xml.isStartElement())
            element.children.push_back(ReadElement(xml));
        else if (xml.isCharacters())
            element.text += xml.text();
    }
    return element;
}

TStoredControl ControlOf(const TElement& widget, const TStoredControl* window) {
    TStoredControl c;
    c.name = widget.Attribute(u"name").toStdString();
    // Copied before the properties are read, so a control's own values overwrite them.
    if (window != nullptr) {
        c.family = window->family;
        c.pixelSize = window->pixelSize;
    }
    QStringList entries;
    int current = -1;
    for (const TElement& child : widget.children) {
        if (child.name == u"item") entries << child.At(u"property").At(u"string").text;
        if (child.name != u"property" || child.children.empty()) continue;
        const QString property = child.Attribute(u"name");
        const TElement& value = child.children.front();
        if (property == u"geometry") {
            c.geometry = QRect(value.Number(u"x"), value.Number(u"y"), value.Number(u"width"), value.Number(u"height"));
        } else if (property == u"text" || property == u"plainText" || property == u"windowTitle") {
            c.text = value.text;
        } else if (property == u"font") {
            if (const TElement* family = value.Find(u"family")) c.family = family->text;
            // Unlike the family, bold and italic do not come from the window: a font without them
            // gives false.
            c.bold = value.Find(u"bold") != nullptr && value.At(u"bold").text == u"true";
            c.italic = value.Find(u"italic") != nullptr && value.At(u"italic").text == u"true";
        } else if (property == u"fontPixelSize") {
            c.pixelSize = value.text.toInt();
        } else if (property == u"currentIndex") {
            current = value.text.toInt();
        } else if (property == u"palette") {
            for (const TElement& role : value.At(u"active").children) {
                const TElement& colour = role.At(u"brush").At(u"color");
                c.colours[role.Attribute(u"role")] =
                    QColor(colour.Number(u"red"), colour.Number(u"green"), colour.Number(u"blue"));
            }
        }
    }
    // Waits until all items are collected, wherever currentIndex stands among them: index 1 of
    // "a", "b" gives "b". An index of -1 or past the end leaves the text alone.
    if (current >= 0 && current < entries.size()) c.text = entries[current];
    return c;
}

}  // namespace

const TStoredControl& TStoredForm::Control(const std::string& name) const {
    for (const TStoredControl& c : controls)
        if (c.name == name) return c;
    throw std::runtime_error("Unit1.ui has no control " + name);
}

// The file's path comes from the build (MIRELO_FORM_UI).
const TStoredForm& StoredForm() {
    // Built once; if the lambda throws, the next call tries again.
    static const TStoredForm form = [] {
        QFile file(QStringLiteral(MIRELO_FORM_UI));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.fileName().toStdString());
        QXmlStreamReader xml(&file);
        if (!xml.readNextStartElement()) throw std::runtime_error("Unit1.ui holds no element");
        const TElement ui = ReadElement(xml);
        // Checked before any lookup, so broken XML is reported as such and not as a missing
        // element.
        if (xml.hasError()) throw std::runtime_error("Unit1.ui: " + xml.errorString().toStdString());
        const TElement& top = ui.At(u"widget");
        TStoredForm stored;
        stored.window = ControlOf(top, nullptr);
        // Only the window's direct child widgets are stored, not widgets nested deeper.
        for (const TElement& child : top.children)
            if (child.name == u"widget") stored.controls.push_back(ControlOf(child, &stored.window));
        for (const TElement& stop : ui.At(u"tabstops").children) stored.tabStops << stop.text;
        return stored;
    }();
    return form;
}
