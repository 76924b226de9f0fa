/*
 * Maps the method value of a received request to the upper-case word of its request line, through
 * one switch without state.
 */
#include "core/network/http_method_name.h"

namespace kelmor {

QByteArray httpMethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    // Qt's own Unknown value ends here too, so the caller gets a printable word and not an empty
    // array.
    default:
        return "UNKNOWN";
    }
}

} // namespace kelmor
