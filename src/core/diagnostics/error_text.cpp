/*
 * Turns a caught error into text, with one fixed text for null pointers and thrown non-standard
 * types.
 */
#include "core/diagnostics/error_text.h"

namespace kelmor {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr &error)
{
    // Checked first, as `std::rethrow_exception` requires a non-null pointer.
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace kelmor
