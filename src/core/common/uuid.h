#pragma once

#include <QString>
#include <QUuid>

namespace kelmor {

// A new random UUID version 4 as lower-case text without braces.
QString newUuidV4();

// The name-based UUID (version 5) of `name` in the namespace `space`, in the same form:
// the same name always gives the same id, on every device.
QString nameBasedUuid(const QUuid &space, const QString &name);

} // namespace kelmor
