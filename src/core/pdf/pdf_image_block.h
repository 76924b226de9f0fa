#pragma once

#include "core/pdf/pdf_block.h"

#include <QImage>

namespace kelmor::pdf {

// An image for the writer: decoded already, or encoded bytes of a known pixel size that
// are decoded only while they are painted (so a document of many photographs holds one
// decoded picture at a time).
class PdfImage {
public:
    PdfImage() = default;
    explicit PdfImage(QImage image) : m_image(std::move(image)), m_size(m_image.size()) {}
    PdfImage(QByteArray encoded, QSize size) : m_encoded(std::move(encoded)), m_size(size) {}
    // Baseline JPEG bytes with three components (RGB): the writer can take them as they are.
    static PdfImage jpeg(QByteArray bytes, QSize size)
    {
        PdfImage image(std::move(bytes), size);
        image.m_jpeg = true;
        return image;
    }

    bool isNull() const { return m_size.isEmpty(); }
    bool isJpeg() const { return m_jpeg; }
    QSize size() const { return m_size; }
    const QByteArray &encoded() const { return m_encoded; }
    QImage decode() const;

private:
    QImage m_image;
    QByteArray m_encoded;
    QSize m_size;
    bool m_jpeg = false;
};

// An image scaled to fit a box with its aspect kept. The box is `width` wide (0: as wide
// as given) and `height` high; the image stands in it by the alignment.
class ImageBlock : public Block {
public:
    ImageBlock(PdfImage image, qreal width, qreal height, HAlign hAlign = HAlign::Center,
               VAlign vAlign = VAlign::Center);

    qreal height(LayoutContext &, qreal) override { return m_height; }
    qreal naturalWidth(LayoutContext &) override { return m_width > 0 ? m_width : kUnbounded; }
    void paint(PaintContext &context, const QRectF &rect) override;

    // Where the image lands in a box of `box` size at the origin.
    QRectF imageRect(const QRectF &box) const;

private:
    PdfImage m_image;
    qreal m_width;
    qreal m_height;
    HAlign m_hAlign;
    VAlign m_vAlign;
};

enum class QrErrorCorrection { Low, Medium, Quartile, High };

// A QR code of `text`, black modules on nothing, `size` by `size`.
class QrBlock : public Block {
public:
    QrBlock(QString text, qreal size, QrErrorCorrection correction = QrErrorCorrection::Low);

    qreal height(LayoutContext &, qreal) override { return m_size; }
    qreal naturalWidth(LayoutContext &) override { return m_size; }
    void paint(PaintContext &context, const QRectF &rect) override;

private:
    QString m_text;
    qreal m_size;
    QrErrorCorrection m_correction;
};

BlockPtr image(PdfImage image, qreal width, qreal height, HAlign hAlign = HAlign::Center,
               VAlign vAlign = VAlign::Center);

} // namespace kelmor::pdf
