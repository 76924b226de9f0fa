#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

class QPainter;
class QPaintDevice;
class QImage;

namespace kelmor::pdf {
class JpegPassThrough;
class PdfImage;
} // namespace kelmor::pdf

// A small page layout engine on QPdfWriter and QPainter. Lengths are points (1/72 inch).
// A document is a tree of blocks that measure themselves for a width; the paginator
// (pdf_page_layout.h) places them on pages, breaking tables between rows and texts
// between lines, and then paints every page knowing the page count.
namespace kelmor::pdf {

inline constexpr qreal kA4Width = 595.28;
inline constexpr qreal kA4Height = 841.89;
inline constexpr qreal kUnbounded = std::numeric_limits<qreal>::max() / 4;

// The two embedded faces: the families that the application fonts registered as.
struct FontSet {
    QString regularFamily;
    QString boldFamily;
};

struct TextStyle {
    qreal size = 12;
    bool bold = false;
    QColor color = Qt::black;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Thrown when content cannot be placed: a block that neither fits on an empty page nor
// splits.
class PdfLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fonts and metrics of the device the document is painted on. Text is measured with
// the same device fonts that paint it, so what was measured is what is drawn.
class LayoutContext {
public:
    LayoutContext(QPaintDevice *device, FontSet fonts);

    QPaintDevice *device() const { return m_device; }
    // Device units per point.
    qreal scale() const { return m_scale; }
    QFont font(const TextStyle &style) const;

private:
    QPaintDevice *m_device;
    FontSet m_fonts;
    qreal m_scale;
};

// The painter of one page, with its world transform in points.
class PaintContext {
public:
    // With `jpegs`, JPEG photographs are painted as stand-ins that the writer's output
    // later takes their bytes for.
    PaintContext(QPainter &painter, LayoutContext &layout, JpegPassThrough *jpegs = nullptr)
        : m_painter(painter), m_layout(layout), m_jpegs(jpegs)
    {
    }

    QPainter &painter() { return m_painter; }
    LayoutContext &layout() { return m_layout; }

    void fillRect(const QRectF &rect, const QColor &color);
    void strokeRect(const QRectF &rect, qreal width, const QColor &color);
    void line(const QPointF &from, const QPointF &to, qreal width, const QColor &color);
    void drawImage(const QRectF &target, const QImage &image);
    void drawImage(const QRectF &target, const PdfImage &image);

private:
    QPainter &m_painter;
    LayoutContext &m_layout;
    JpegPassThrough *m_jpegs;
};

class Block;
using BlockPtr = std::shared_ptr<Block>;

// How far a block may be cut: in the flow of a page only where the content allows it
// (between table rows, text lines, column children); forced, when it stands at the top
// of an empty page and is still taller than the page, also inside a table row.
enum class SplitMode { Flow, Forced };

// The part of a block that fits, and the rest for the next page.
struct Split {
    BlockPtr head;
    BlockPtr tail;
};

class Block {
public:
    virtual ~Block() = default;

    // The height when laid out at `width`.
    virtual qreal height(LayoutContext &context, qreal width) = 0;
    // The width the block would take if nothing limited it (kUnbounded: as wide as given).
    virtual qreal naturalWidth(LayoutContext &context) = 0;
    // Paints into `rect`; its width is the width the block was measured with.
    virtual void paint(PaintContext &context, const QRectF &rect) = 0;
    // Cuts the block so that the head is at most `available` high; none when it cannot
    // be cut there (or nothing would fit).
    virtual std::optional<Split> split(LayoutContext &context, qreal width, qreal available, SplitMode mode);
};

// The width a child takes in `available`: its natural width, at most what is there.
qreal fittedWidth(LayoutContext &context, Block &block, qreal available);
// The left edge of something `inner` wide aligned in [left, left + outer].
qreal alignedX(qreal left, qreal outer, qreal inner, HAlign align);
qreal alignedY(qreal top, qreal outer, qreal inner, VAlign align);

} // namespace kelmor::pdf
