#include "features/documents/application/photo_file_names.h"

#include <QFileInfo>

namespace kelmor::photo_file_names {

QString safeSegment(const QString &value)
{
    QString safe;
    safe.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                             u == '.' || u == '-';
        safe.append(allowed ? c : QLatin1Char('_'));
    }
    return safe;
}

QString safeExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral(".jpg");
    const QString extension = name.mid(dot).toLower();
    if (extension.size() < 2 || extension.size() > 8)
        return QStringLiteral(".jpg");
    return extension;
}

} // namespace kelmor::photo_file_names
