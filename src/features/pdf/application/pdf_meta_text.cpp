#include "features/pdf/application/pdf_meta_text.h"

#include <QFileInfo>
#include <QStringList>

namespace kelmor {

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
                     dateTimeText(*generatedAt));
    if (document.pdfPath && !document.pdfPath->isEmpty()) {
        const QFileInfo file(*document.pdfPath);
        if (file.isFile())
            lines.append(translate(QStringLiteral("pdfSize")) + QStringLiteral(": ") + formatBytes(file.size()));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kelmor
