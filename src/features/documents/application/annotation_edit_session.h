#pragma once

#include "features/documents/domain/photo_annotation_element.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace kelmor {

// What a drag that starts on a mark does to it.
enum class AnnotationDragMode { None, Move, ArrowStart, ArrowEnd, RectResize };

// The mark a point falls on and what a drag from there does.
struct AnnotationHit {
    int index = -1;
    AnnotationDragMode mode = AnnotationDragMode::None;
    friend bool operator==(const AnnotationHit &, const AnnotationHit &) = default;
};

// One colour of the editor's palette: the stored text and its label key.
struct AnnotationPaletteColor {
    QString value;
    QString labelKey;
};

// The editing state of a photograph's marks, apart from any widget: the working list,
// the selection, the current colour, the drag under way and whether anything changed.
// Points are fractions of the picture (0..1 on both axes); positions on the canvas are
// turned into them with the picture's rectangle there.
class AnnotationEditSession {
public:
    static constexpr double kEndZone = 0.05;     // around an arrow's ends
    static constexpr double kCornerZone = 0.05;  // square zone at a rectangle's bottom-right corner
    static constexpr double kLineZone = 0.035;   // along an arrow's shaft
    static constexpr double kMinSide = 0.03;     // while a rectangle is resized
    static constexpr double kNudgeStep = 0.01;   // an arrow key moves the selected mark this far

    static const QList<AnnotationPaletteColor> &palette();
    // The label key of a colour text; anything outside the palette reads as red.
    static QString colorLabelKey(const QString &color);

    // The loaded marks; the session starts clean with nothing selected.
    explicit AnnotationEditSession(QList<PhotoAnnotationElement> elements = {});

    const QList<PhotoAnnotationElement> &elements() const { return m_elements; }
    std::optional<int> selected() const { return m_selected; }
    const QString &currentColor() const { return m_color; }
    bool isDirty() const { return m_dirty; }
    AnnotationDragMode dragMode() const { return m_dragMode; }

    // The last mark in drawing order that `p` falls on.
    std::optional<AnnotationHit> hitTest(const AnnotationPoint &p) const;
    static double distance(const AnnotationPoint &a, const AnnotationPoint &b);
    // From `p` to the segment from `start` to `end`.
    static double distanceToLine(const AnnotationPoint &p, const AnnotationPoint &start, const AnnotationPoint &end);

    // Pointer input in canvas coordinates. Outside the picture (its right and bottom
    // edges excluded) a press changes nothing.
    void selectAt(const QPointF &position, const QRectF &imageRect);
    void panStart(const QPointF &position, const QRectF &imageRect);
    void panUpdate(const QPointF &position, const QRectF &imageRect);
    void panEnd();

    void addArrow();
    void addRectangle();
    // Recolours the selected mark (a change) and the marks added later (no change).
    void setColor(const QString &color);
    void deleteSelected();
    // Empties the list (a change); nothing is stored until the owner saves.
    void clear();

    // Keyboard: the next (or previous) mark, wrapping; none when there is none. Answers
    // false when the selection ran past the last (or first) mark and was cleared.
    bool selectNext(bool backwards);
    // Moves the selected mark by fractions, as a drag would.
    void nudgeSelected(double dx, double dy);

private:
    void replaceSelected(const PhotoAnnotationElement &element);
    static bool inside(const QPointF &position, const QRectF &imageRect);

    QList<PhotoAnnotationElement> m_elements;
    std::optional<int> m_selected;
    QString m_color = QStringLiteral("#FF0000");
    bool m_dirty = false;
    AnnotationDragMode m_dragMode = AnnotationDragMode::None;
    std::optional<AnnotationPoint> m_lastDrag;
};

} // namespace kelmor
