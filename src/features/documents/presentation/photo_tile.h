#pragma once

#include "features/documents/domain/child_records.h"

#include <QAbstractButton>
#include <QImage>

namespace kelmor {

// One square tile of a photo group: the photograph's picture cropped to fill it, round
// corners, and a badge in the top-right corner when it is annotated. The picture is
// decoded reduced, off the event loop; until it arrives the tile is an empty card. A
// missing or undecodable file shows the missing-photo stand-in. Click, Space or Return
// activates it.
class PhotoTile : public QAbstractButton {
    Q_OBJECT
public:
    // Longest side the tile's picture is decoded to: enough to cover 160 logical pixels
    // on a 2x screen.
    static constexpr int kDecodeSide = 480;

    explicit PhotoTile(DocumentPhoto photo, QWidget *parent = nullptr);

    const DocumentPhoto &photo() const { return m_photo; }
    bool isAnnotated() const { return m_annotated; }
    // True once the decode has ended (with a picture or without one).
    bool isPictureLoaded() const { return m_loaded; }
    bool showsMissingPhoto() const { return m_loaded && m_picture.isNull(); }

    QSize sizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DocumentPhoto m_photo;
    bool m_annotated = false;
    bool m_loaded = false;
    QImage m_picture;
};

} // namespace kelmor
