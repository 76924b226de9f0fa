#include "features/pdf/data/pdf_file_naming_service.h"

#include "core/common/local_time.h"

#include <QRegularExpression>

namespace kelmor {

QString PdfFileNamingService::buildFileName(const DocumentRecord &document, const std::optional<QString> &clientName,
                                            std::optional<QDate> day) const
{
    const QString date = (day ? *day : localNow().date()).toString(QStringLiteral("yyyy-MM-dd"));
    QStringList parts{QStringLiteral("Kelmor"), sanitize(document.documentNumber)};
    const QString client = sanitize(clientName.value_or(QString()));
    if (!client.isEmpty())
        parts.append(client);
    parts.append(date);
    return parts.join(QLatin1Char('_')) + QStringLiteral(".pdf");
}

QString PdfFileNamingService::sanitize(const QString &text)
{
    static const QRegularExpression reserved(QStringLiteral(R"([\\/:*?"<>|]+)"));
    static const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9А-Яа-яЁё._-]"));
    QString result = text.trimmed();
    result.replace(reserved, QStringLiteral(" "));
    result.replace(whiteSpace, QStringLiteral("_"));
    result.remove(disallowed);
    return result.left(48);
}

} // namespace kelmor
