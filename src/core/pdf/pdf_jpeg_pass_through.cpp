#include "core/pdf/pdf_jpeg_pass_through.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace kelmor::pdf {
namespace {

// The stand-in of photograph k is 1 pixel wide and k + 1 high: its image object names it.
const QRegularExpression kStandInObject(QStringLiteral(
    "^(\\d+) 0 obj\\s*<<\\s*/Type /XObject\\s*/Subtype /Image\\s*/Width 1\\s*/Height (\\d+)\\s"));
const QRegularExpression kObjectHeader(QStringLiteral("^(\\d+) 0 obj\\s"));

QByteArray imageObject(int number, const PdfImage &image)
{
    // The object keeps its number, so the pages' references to it still hold. /Length counts the
    // JPEG bytes alone, without the line break before endstream.
    QByteArray object = QByteArray::number(number) + " 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width " +
                        QByteArray::number(image.size().width()) + "\n/Height " +
                        QByteArray::number(image.size().height()) +
                        "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Length " +
                        QByteArray::number(image.encoded().size()) + "\n/Filter /DCTDecode\n>>\nstream\n";
    object += image.encoded();
    object += "\nendstream\nendobj\n";
    return object;
}

} // namespace

QImage JpegPassThrough::standIn(const PdfImage &image)
{
    const char *key = image.encoded().constData();
    if (auto found = m_indexByData.constFind(key); found != m_indexByData.constEnd())
        return m_standIns[*found];
    const int index = int(m_jpegs.size());
    // The first photograph gets height 1, the fifth height 5; apply() subtracts the 1 again.
    QImage standIn(1, index + 1, QImage::Format_RGB32);
    standIn.fill(QColor(255, 0, 255));
    m_jpegs.append(image);
    m_standIns.append(standIn);
    m_indexByData.insert(key, index);
    return standIn;
}

std::optional<QByteArray> JpegPassThrough::apply(const QByteArray &pdf) const
{
    // The cross-reference table: "xref", "0 N", then N entries of "offset generation n|f".
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype xrefOffset = pdf.mid(startxref + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xrefOffset <= 0 || xrefOffset >= startxref || !pdf.mid(xrefOffset).startsWith("xref"))
        return std::nullopt;
    const qsizetype trailer = pdf.indexOf("trailer", xrefOffset);
    if (trailer < 0)
        return std::nullopt;
    const QList<QByteArray> lines = pdf.mid(xrefOffset, trailer - xrefOffset).split('\n');
    if (lines.size() < 3)
        return std::nullopt;
    const QList<QByteArray> range = lines[1].trimmed().split(' ');
    if (range.size() != 2 || range[0] != "0")
        return std::nullopt;
    const int count = range[1].toInt(&ok);
    if (!ok || lines.size() < count + 2)
        return std::nullopt;
    // Sorted by offset, because an object's end is known only from where the next one starts; the
    // last ends at the table.
    QMap<qsizetype, int> objectsByOffset;
    QHash<int, QByteArray> freeEntries;
    for (int number = 1; number < count; ++number) {
        const QList<QByteArray> entry = lines[number + 2].trimmed().split(' ');
        if (entry.size() != 3)
            return std::nullopt;
        if (entry[2] != "n") {
            freeEntries.insert(number, lines[number + 2].trimmed() + " \n");
            continue;
        }
        objectsByOffset.insert(entry[0].toLongLong(), number);
    }
    if (objectsByOffset.isEmpty())
        return std::nullopt;

    QByteArray out = pdf.left(objectsByOffset.firstKey());
    QList<qsizetype> newOffsets(count, -1);
    int replaced = 0;
    for (auto it = objectsByOffset.constBegin(); it != objectsByOffset.constEnd(); ++it) {
        const auto next = std::next(it);
        const qsizetype end = next == objectsByOffset.constEnd() ? xrefOffset : next.key();
        const QByteArray object = pdf.mid(it.key(), end - it.key());
        const QString head = QString::fromLatin1(object.left(200));
        const QRegularExpressionMatch header = kObjectHeader.match(head);
        // An offset that does not lead to its own object number means the table was misread.
        if (!header.hasMatch() || header.captured(1).toInt() != it.value())
            return std::nullopt;
        newOffsets[it.value()] = out.size();
        const QRegularExpressionMatch standIn = kStandInObject.match(head);
        // An index outside the list belongs to some other image one pixel wide, which is copied as
        // it is.
        const int index = standIn.hasMatch() ? standIn.captured(2).toInt() - 1 : -1;
        if (index >= 0 && index < m_jpegs.size()) {
            out += imageObject(it.value(), m_jpegs[index]);
            ++replaced;
        } else {
            out += object;
        }
    }
    if (replaced < m_jpegs.size())
        return std::nullopt;

    const qsizetype newXref = out.size();
    out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    for (int number = 1; number < count; ++number) {
        if (freeEntries.contains(number)) {
            out += freeEntries.value(number);
            continue;
        }
        // Still -1 when two entries named the same offset, as the map keeps just one of them.
        if (newOffsets[number] < 0)
            return std::nullopt;
        // Entries have a fixed length of 20 bytes: offset 1234 becomes "0000001234 00000 n" with a
        // space and a line break.
        out += QByteArray::number(newOffsets[number]).rightJustified(10, '0') + " 00000 n \n";
    }
    // The trailer can be copied because it refers to objects by number, and no number has changed.
    out += pdf.mid(trailer, startxref - trailer);
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

} // namespace kelmor::pdf
