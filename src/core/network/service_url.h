#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// A service address that would send the session in the clear.
class InsecureServiceUrlError : public std::invalid_argument {
public:
    explicit InsecureServiceUrlError(const QString &url);
};

// True for an "https" address, and for an "http" one only when its host is a loopback
// address ("localhost", 127.0.0.0/8, ::1): the development server and the tests.
bool isAcceptableServiceUrl(const QString &url);

} // namespace kelmor
