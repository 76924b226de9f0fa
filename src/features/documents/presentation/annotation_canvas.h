#pragma once

#include "features/documents/application/annotation_edit_session.h"

#include <QImage>
#include <QSizeF>
#include <QWidget>

namespace kelmor {

// The editing surface of the annotation editor: the original picture fitted whole and
// centred, the marks over it, and the pointer and keyboard input that edit them through
// the session. The picture's rectangle comes from `pictureSize`, the size of the decoded
// picture, so marks sit where the rendered copy will burn them.
//
// Keys: Tab and Shift+Tab select the next and previous mark (past the last one focus
// moves on), Delete removes the selected mark, the arrow keys nudge it (Shift: five times
// as far).
class AnnotationCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHandleRadius = 8;

    AnnotationCanvas(AnnotationEditSession &session, QSizeF pictureSize, QWidget *parent = nullptr);

    // The displayed picture (may be reduced); a null image shows "Photo not found" where
    // the picture would be, and the marks still work over the computed rectangle.
    void setPicture(QImage picture);
    const QImage &picture() const { return m_picture; }
    // Whether the decode has ended, with a picture or without.
    bool pictureLoaded() const { return m_pictureSet; }
    QSizeF pictureSize() const { return m_pictureSize; }
    QRectF imageRect() const;

    // Colour of a mark: "#RRGGBB", anything unreadable red.
    static QColor markColor(const QString &text);
    // Draws the marks clipped to `imageRect`, each as the rendered copy of a picture of
    // `pictureSize` pixels burns it, scaled to the rectangle; the selected one with its
    // handles.
    static void paintMarks(QPainter &painter, const QList<PhotoAnnotationElement> &elements,
                           std::optional<int> selected, const QRectF &imageRect, const QSizeF &pictureSize);

    QSize sizeHint() const override { return {640, 480}; }

Q_SIGNALS:
    // The list or the selection changed.
    void edited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    AnnotationEditSession &m_session;
    QSizeF m_pictureSize;
    QImage m_picture;
    bool m_pictureSet = false;
};

} // namespace kelmor
