#include "core/common/url_segment.h"

#include <QUrl>

namespace kelmor {

QString urlSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace kelmor
