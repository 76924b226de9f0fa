#pragma once

#include <QString>

namespace kelmor {

// A new random UUID version 4 as lower-case text without braces.
QString newUuidV4();

} // namespace kelmor
