#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kelmor {

// A picture fitted whole and centred that the user can zoom (wheel, + and -, double
// click) and pan (drag, arrow keys) once zoomed; 0 fits it again. Without a picture it
// shows the missing-photo stand-in.
class PhotoZoomView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxZoom = 8.0;

    explicit PhotoZoomView(QWidget *parent = nullptr);

    // A null image shows the missing-photo stand-in.
    void setPicture(QImage picture);
    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // 1 fits the picture whole.
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom, const QPointF &anchor);
    void fit();
    // Where the picture is drawn now, in widget coordinates.
    QRectF pictureRect() const;

    QSize sizeHint() const override { return {400, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void panBy(const QPointF &delta);
    void keepInside();

    QImage m_picture;
    qreal m_zoom = 1.0;
    QPointF m_offset; // of the picture's centre from the widget's centre
    QPointF m_lastDrag;
    bool m_dragging = false;
};

} // namespace kelmor
