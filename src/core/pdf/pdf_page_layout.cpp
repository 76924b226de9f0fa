#include "core/pdf/pdf_page_layout.h"

#include "core/pdf/pdf_jpeg_pass_through.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <deque>

namespace kelmor::pdf {
namespace {

// Device units per point of the writer: 10, fine enough that text metrics are not rounded.
constexpr int kResolution = 720;
// Rounding slack when comparing heights.
constexpr qreal kEpsilon = 0.001;

} // namespace

BlockPtr pageBreak()
{
    return std::make_shared<PageBreakBlock>();
}

BlockPtr conditionalBreak(qreal minFreeHeight)
{
    return std::make_shared<ConditionalBreakBlock>(minFreeHeight);
}

void PdfPageLayout::addSinglePage(QMarginsF margins, BlockPtr content)
{
    m_sections.append(Section{margins, true, {std::move(content)}, {}});
}

void PdfPageLayout::addFlow(PageFrame frame, QList<BlockPtr> blocks)
{
    // The margins are copied before the frame is moved from, since a braced list is evaluated from
    // left to right.
    m_sections.append(Section{frame.margins, false, std::move(blocks), std::move(frame)});
}

void PdfPageLayout::paginateSection(LayoutContext &context, int index, QList<LaidOutPage> &pages) const
{
    const Section &section = m_sections[index];
    const qreal left = section.margins.left();
    const qreal width = kA4Width - section.margins.left() - section.margins.right();
    const qreal top = section.margins.top();
    const qreal pageBottom = kA4Height - section.margins.bottom();

    if (section.singlePage) {
        const BlockPtr &content = section.blocks.first();
        const qreal available = pageBottom - top;
        if (content->height(context, width) <= available + kEpsilon) {
            LaidOutPage page;
            page.section = index;
            // The content gets the full free height, not just its own, so that flexible spaces
            // inside it have something to share.
            page.blocks.append({content, QRectF(left, top, width, available)});
            pages.append(page);
            return;
        }
    }

    // Content too tall for a single page goes on from here as a flow. Its frame is empty, so it
    // gets no footer and the full height between the margins.
    qreal footerHeight = 0;
    if (section.frame.footer) {
        // The real page count is not known yet, so a sample for page 1 of 1 sets the height
        // reserved on every page of the section. A footer that grows with its numbers would not
        // get more room.
        const BlockPtr sample = section.frame.footer(PageContext{1, 1});
        footerHeight = sample->height(context, width);
    }
    const qreal bottom = section.frame.footer ? pageBottom - footerHeight - section.frame.footerGap : pageBottom;
    if (bottom - top <= 0)
        throw PdfLayoutError("The page has no room for content");

    auto newPage = [&] {
        LaidOutPage page;
        page.section = index;
        if (section.frame.footer)
            page.footerRect = QRectF(left, pageBottom - footerHeight, width, footerHeight);
        pages.append(page);
    };
    newPage();
    qreal y = top;
    auto place = [&](const BlockPtr &block, qreal h) {
        pages.last().blocks.append({block, QRectF(left, y, width, h)});
        y += h;
    };
    auto nextPage = [&] {
        newPage();
        y = top;
    };

    // A block that would have to be cut even at the top of an empty page is cut where it
    // stands, when the rest of this page holds at least its first line: moving it on would
    // only leave this page nearly empty.
    auto cutWhereItStands = [&](const BlockPtr &block) -> std::optional<Split> {
        const qreal pageRoom = bottom - top;
        // Gives up on an empty page, for a block that fits on a fresh page, and for one that a
        // fresh page could split without force. With 700 of page room and 200 left, a block of 900
        // that has no ordinary split within 700 is cut at 200 here.
        if (y <= top || block->height(context, width) <= pageRoom + kEpsilon ||
            block->split(context, width, pageRoom, SplitMode::Flow))
            return std::nullopt;
        return block->split(context, width, bottom - y, SplitMode::Forced);
    };

    // A copy, because remainders are pushed back to its front while the section itself must stay
    // as it is.
    std::deque<BlockPtr> queue(section.blocks.begin(), section.blocks.end());
    while (!queue.empty()) {
        BlockPtr block = queue.front();
        queue.pop_front();
        if (dynamic_cast<PageBreakBlock *>(block.get())) {
            // The page counts as empty while y is at the top, so several breaks in a row give one
            // new page and a leading break gives none.
            if (y > top)
                nextPage();
            continue;
        }
        if (auto *guard = dynamic_cast<ConditionalBreakBlock *>(block.get())) {
            if (y > top && bottom - y < guard->minFreeHeight())
                nextPage();
            continue;
        }
        const qreal h = block->height(context, width);
        if (y + h <= bottom + kEpsilon) {
            place(block, h);
            continue;
        }
        if (std::optional<Split> parts = block->split(context, width, bottom - y, SplitMode::Flow)) {
            place(parts->head, parts->head->height(context, width));
            // The tail may begin with a piece that no page can hold whole; its start can still use
            // the room left below the head.
            BlockPtr rest = parts->tail;
            if (std::optional<Split> cut = cutWhereItStands(rest)) {
                place(cut->head, cut->head->height(context, width));
                rest = cut->tail;
            }
            nextPage();
            // Put in front so that the remainder comes before the blocks that follow it.
            queue.push_front(rest);
            continue;
        }
        if (y > top) {
            if (std::optional<Split> cut = cutWhereItStands(block)) {
                place(cut->head, cut->head->height(context, width));
                nextPage();
                queue.push_front(cut->tail);
                continue;
            }
            // The block is tried again at the top of the new page. There it fits, is split or ends
            // in the error below, so it is not moved on a second time.
            nextPage();
            queue.push_front(block);
            continue;
        }
        std::optional<Split> parts = block->split(context, width, bottom - y, SplitMode::Forced);
        if (!parts)
            throw PdfLayoutError("A block is taller than a page and cannot be split");
        place(parts->head, parts->head->height(context, width));
        nextPage();
        queue.push_front(parts->tail);
    }
}

QList<LaidOutPage> PdfPageLayout::paginate(LayoutContext &context) const
{
    QList<LaidOutPage> pages;
    for (int i = 0; i < m_sections.size(); ++i)
        paginateSection(context, i, pages);
    return pages;
}

QByteArray PdfPageLayout::paintAll(const FontSet &fonts, const QString &title, JpegPassThrough *jpegs) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        // Page size and margins have to be set before the painter begins, as that opens the first
        // page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kelmor"));

        // Layout uses the writer as its device, so the text is measured for the same output that
        // it is painted on.
        LayoutContext context(&writer, fonts);
        const QList<LaidOutPage> pages = paginate(context);

        QPainter painter;
        if (!painter.begin(&writer))
            throw PdfLayoutError("The PDF writer could not start");
        painter.setRenderHint(QPainter::Antialiasing);
        PaintContext paintContext(painter, context, jpegs);
        for (int i = 0; i < pages.size(); ++i) {
            // begin() has already opened page 1, so only later pages are added here.
            if (i > 0 && !writer.newPage())
                throw PdfLayoutError("The PDF writer could not add a page");
            // Starting from a clean transform keeps the scale from multiplying from page to page;
            // block rectangles are in points.
            painter.resetTransform();
            painter.scale(context.scale(), context.scale());
            const LaidOutPage &page = pages[i];
            for (const PlacedBlock &placed : page.blocks)
                placed.block->paint(paintContext, placed.rect);
            const Section &section = m_sections[page.section];
            if (section.frame.footer) {
                // On the third of five pages the factory gets 3 and 5. Pages are counted over the
                // whole file, not per section.
                const BlockPtr footer = section.frame.footer(PageContext{i + 1, int(pages.size())});
                footer->paint(paintContext, page.footerRect);
            }
        }
        painter.end();
    }
    // The writer states its page in whole points; A4 is 595.28 by 841.89. The box is
    // written with six decimals, so the exact size takes the same bytes and no offset moves.
    bytes.replace("/MediaBox [0 0 595.000000 842.000000]", "/MediaBox [0 0 595.280000 841.890000]");
    return bytes;
}

QByteArray PdfPageLayout::render(const FontSet &fonts, const QString &title) const
{
    JpegPassThrough jpegs;
    // The list of photographs fills up during painting, so isEmpty() says something only after
    // this call.
    const QByteArray bytes = paintAll(fonts, title, &jpegs);
    if (jpegs.isEmpty())
        return bytes;
    if (std::optional<QByteArray> passed = jpegs.apply(bytes))
        return *passed;
    // The writer's file is not laid out as expected: paint once more, images and all.
    return paintAll(fonts, title, nullptr);
}

} // namespace kelmor::pdf
