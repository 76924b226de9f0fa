#pragma once

#include <QString>

#include <exception>

namespace kelmor {

// The text form of a caught error, as the error journal stores it and as
// UserFriendlyErrorService reads it: the message of a std::exception, or a fixed text
// for anything else that was thrown.
QString errorText(const std::exception &error);
QString errorText(const std::exception_ptr &error);

} // namespace kelmor
