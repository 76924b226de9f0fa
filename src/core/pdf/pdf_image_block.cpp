/*
 * Paints pictures and QR codes as blocks of a fixed height. An image is fitted into its box first
 * and then handed to the paint context, which gets the PdfImage itself and not decoded pixels. A
 * QR code is encoded anew on each paint and drawn as one vector path.
 */
#include "core/pdf/pdf_image_block.h"

#include <QPainter>
#include <QPainterPath>

#include <qrcodegen.hpp>

namespace kelmor::pdf {

ImageBlock::ImageBlock(PdfImage image, qreal width, qreal height, HAlign hAlign, VAlign vAlign)
    : m_image(std::move(image)), m_width(width), m_height(height), m_hAlign(hAlign), m_vAlign(vAlign)
{
}

QRectF ImageBlock::imageRect(const QRectF &box) const
{
    if (m_image.isNull() || box.isEmpty())
        return {};
    // The tighter side decides: an image of 400 by 200 in a box of 100 by 100 becomes 100 by 50,
    // and the vertical alignment places the spare 50.
    QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(alignedX(box.left(), box.width(), size.width(), m_hAlign),
                  alignedY(box.top(), box.height(), size.height(), m_vAlign), size.width(), size.height());
}

void ImageBlock::paint(PaintContext &context, const QRectF &rect)
{
    const qreal w = m_width > 0 ? std::min(m_width, rect.width()) : rect.width();
    const QRectF target = imageRect(QRectF(rect.left(), rect.top(), w, m_height));
    if (!target.isEmpty())
        context.drawImage(target, m_image);
}

QImage PdfImage::decode() const
{
    // With neither pixels nor bytes this returns a null image, as it does when the bytes cannot be
    // decoded.
    if (!m_image.isNull() || m_encoded.isEmpty())
        return m_image;
    return QImage::fromData(m_encoded);
}

QrBlock::QrBlock(QString text, qreal size, QrErrorCorrection correction)
    : m_text(std::move(text)), m_size(size), m_correction(correction)
{
}

void QrBlock::paint(PaintContext &context, const QRectF &rect)
{
    qrcodegen::QrCode::Ecc ecc = qrcodegen::QrCode::Ecc::LOW;
    switch (m_correction) {
    case QrErrorCorrection::Low:
        ecc = qrcodegen::QrCode::Ecc::LOW;
        break;
    case QrErrorCorrection::Medium:
        ecc = qrcodegen::QrCode::Ecc::MEDIUM;
        break;
    case QrErrorCorrection::Quartile:
        ecc = qrcodegen::QrCode::Ecc::QUARTILE;
        break;
    case QrErrorCorrection::High:
        ecc = qrcodegen::QrCode::Ecc::HIGH;
        break;
    }
    // Held in a variable because encodeText() reads through the bare pointer.
    const QByteArray utf8 = m_text.toUtf8();
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(utf8.constData(), ecc);
    const int modules = code.getSize();
    // A code of 21 modules at size 63 gets modules of 3. The count includes no quiet zone.
    const qreal module = m_size / modules;
    QPainterPath path;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (code.getModule(x, y))
                path.addRect(QRectF(rect.left() + x * module, rect.top() + y * module, module, module));
        }
    }
    // Modules that overlap slightly through rounding stay filled; the default odd-even rule would
    // leave holes there.
    path.setFillRule(Qt::WindingFill);
    context.painter().fillPath(path, Qt::black);
}

BlockPtr image(PdfImage value, qreal width, qreal height, HAlign hAlign, VAlign vAlign)
{
    return std::make_shared<ImageBlock>(std::move(value), width, height, hAlign, vAlign);
}

} // namespace kelmor::pdf
