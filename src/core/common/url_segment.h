#pragma once

#include <QString>

namespace kelmor {

// A text made safe to stand as one segment of an in-app location or a request path:
// everything but unreserved characters is percent-encoded, "/" included.
QString urlSegment(const QString &text);

} // namespace kelmor
