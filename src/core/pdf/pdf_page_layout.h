#pragma once

#include "core/pdf/pdf_block.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <variant>

namespace kelmor::pdf {

class JpegPassThrough;

// The position of a page in the whole file, both counted from 1.
struct PageContext {
    int pageNumber = 0;
    int pageCount = 0;
};

using FooterFactory = std::function<BlockPtr(const PageContext &)>;

// A page flow's margins and its footer: built for each page once the page count is known,
// standing at the foot of the page inside the bottom margin, `footerGap` below the content.
struct PageFrame {
    QMarginsF margins;
    FooterFactory footer;
    qreal footerGap = 0;
};

// Starts a new page unless the current one is still empty.
class PageBreakBlock : public Block {
public:
    qreal height(LayoutContext &, qreal) override { return 0; }
    qreal naturalWidth(LayoutContext &) override { return 0; }
    void paint(PaintContext &, const QRectF &) override {}
};

// Starts a new page when less than `minFreeHeight` is left above the footer.
class ConditionalBreakBlock : public Block {
public:
    explicit ConditionalBreakBlock(qreal minFreeHeight) : m_minFreeHeight(minFreeHeight) {}
    qreal minFreeHeight() const { return m_minFreeHeight; }
    qreal height(LayoutContext &, qreal) override { return 0; }
    qreal naturalWidth(LayoutContext &) override { return 0; }
    void paint(PaintContext &, const QRectF &) override {}

private:
    qreal m_minFreeHeight;
};

BlockPtr pageBreak();
BlockPtr conditionalBreak(qreal minFreeHeight);

struct PlacedBlock {
    BlockPtr block;
    QRectF rect;
};

struct LaidOutPage {
    int section = 0;
    QList<PlacedBlock> blocks;
    // The page's footer area (empty without a footer).
    QRectF footerRect;
};

// An A4 portrait document of sections: single pages whose content shares the page's
// height with its flexible spaces, and page flows with a footer on every page. A
// single page whose content is taller than the page continues as a flow without footer.
class PdfPageLayout {
public:
    void addSinglePage(QMarginsF margins, BlockPtr content);
    void addFlow(PageFrame frame, QList<BlockPtr> blocks);

    // Places every block on its page; throws PdfLayoutError for content that fits on no page.
    QList<LaidOutPage> paginate(LayoutContext &context) const;

    // Lays out and paints the document with the two fonts; the PDF's bytes.
    QByteArray render(const FontSet &fonts, const QString &title) const;

private:
    struct Section {
        QMarginsF margins;
        bool singlePage = false;
        QList<BlockPtr> blocks;
        PageFrame frame;
    };

    void paginateSection(LayoutContext &context, int index, QList<LaidOutPage> &pages) const;
    QByteArray paintAll(const FontSet &fonts, const QString &title, JpegPassThrough *jpegs) const;

    QList<Section> m_sections;
};

} // namespace kelmor::pdf
