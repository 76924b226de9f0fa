#include "core/common/uuid.h"

#include <QUuid>

namespace kelmor {

QString newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace kelmor
