#include "features/documents/application/pdf_meta_text.h"

#include <QFileInfo>
#include <QStringList>

namespace kelmor {

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const double kilobytes = double(bytes) / 1024.0;
    if (kilobytes >= 1024.0)
        return QString::number(kilobytes / 1024.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(kilobytes, 'f', 1) + QStringLiteral(" KB");
}

QString standardDateTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString pdfMetaText(const Translate &translate, const DocumentRecord &document, const QList<GeneratedFile> &files)
{
    QStringList lines;
    std::optional<QDateTime> generatedAt = document.pdfGeneratedAt;
    for (const GeneratedFile &file : files) {
        if (file.isActual) {
            generatedAt = file.createdAt;
            break;
        }
    }
    if (generatedAt)
        lines.append(translate(QStringLiteral("pdfGeneratedAt")) + QStringLiteral(": ") +
                     standardDateTimeText(*generatedAt));
    if (document.pdfPath && !document.pdfPath->isEmpty()) {
        const QFileInfo file(*document.pdfPath);
        if (file.isFile())
            lines.append(translate(QStringLiteral("pdfSize")) + QStringLiteral(": ") + formatBytes(file.size()));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kelmor
