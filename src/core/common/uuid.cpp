#include "core/common/uuid.h"

#include <QUuid>

namespace kelmor {

QString newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString nameBasedUuid(const QUuid &space, const QString &name)
{
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

} // namespace kelmor
