#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

namespace kelmor {

// The strokes drawn on a signature pad, in logical pixels from the pad's top-left corner.
using SignatureStroke = QList<QPointF>;

// Whether the strokes would draw anything: a stroke of one point draws nothing.
bool hasDrawnSignature(const QList<SignatureStroke> &strokes);

// The signature as stored: the white pad of `size` logical pixels with its border and
// rounded corners (transparent outside them), the strokes in black, 3 px, round caps and
// joins, and the guide line, at `pixelRatio` (an area of W x H gives ceil(ratio * W) x
// ceil(ratio * H) pixels).
QImage renderSignature(const QList<SignatureStroke> &strokes, const QSizeF &size, const QColor &border,
                       qreal pixelRatio = 3.0);

// A white box that takes strokes from the mouse and from a tablet pen. Every press
// starts a stroke, every move extends it, and both report a change.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    explicit SignaturePad(QWidget *parent = nullptr);

    const QList<SignatureStroke> &strokes() const { return m_strokes; }
    void clear();
    // The box as stored, at three times its logical size, encoded as PNG.
    QByteArray toPng() const;

    // Drag steps, as the mouse and the pen deliver them.
    void beginStroke(const QPointF &point);
    void extendStroke(const QPointF &point);
    void endStroke();

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    QColor borderColor() const;

    QList<SignatureStroke> m_strokes;
    bool m_drawing = false;
};

} // namespace kelmor
