#include "platform/EvenLines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// QPlainTextDocumentLayout stacks lines by their own heights and ignores
// QTextBlockFormat::setLineHeight (Qt 6.4), and its layoutBlock() is not
// virtual. But the pane asks blockBoundingRect() for every block before it
// paints, hit-tests or places the cursor there, so that is where each line is
// moved onto the grid and the block given its even height.
class TEvenLineLayout : public QPlainTextDocumentLayout {
public:
    explicit TEvenLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);  // lays the block out
        if (!block.isValid() || !block.isVisible()) return rect;
        MeasureTheFont();
        QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            // The baseline where the pane's own font has it; a taller fallback
            // glyph reaches a little into the rows around it, as on paper.
            line.setPosition(QPointF(line.position().x(), i * lineHeight_ + ascent_ - line.ascent()));
        }
        qreal height = layout->lineCount() * lineHeight_;
        if (!block.next().isValid()) height += document()->documentMargin();
        rect.setHeight(height);
        return rect;
    }

private:
    // Called for every block the pane paints: measures only when the font changed.
    void MeasureTheFont() const {
        const QFont font = document()->defaultFont();
        if (font == font_ && lineHeight_ > 0) return;
        const QFontMetricsF metrics(font);
        font_ = font;
        ascent_ = metrics.ascent();
        // A line of the pane's own font: QTextLayout rounds its height up.
        lineHeight_ = std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));
    }

    mutable QFont font_;
    mutable qreal ascent_ = 0;
    mutable qreal lineHeight_ = 0;
};

}  // namespace

void KeepLinesEven(QPlainTextEdit& pane) {
    QTextDocument* old = pane.document();
    auto* document = new QTextDocument(&pane);
    document->setDocumentLayout(new TEvenLineLayout(document));
    document->setDefaultFont(old->defaultFont());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    document->setPlainText(old->toPlainText());
    pane.setDocument(document);
}
