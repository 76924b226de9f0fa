#pragma once

#include <QByteArray>
#include <QHttpServerRequest>

namespace kelmor {

// The request line's method of a request our HTTP servers received ("GET", "DELETE",
// ...; "UNKNOWN" for one Qt does not name).
QByteArray httpMethodName(QHttpServerRequest::Method method);

} // namespace kelmor
