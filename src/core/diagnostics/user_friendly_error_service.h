#pragma once

#include <QString>

namespace kelmor {

// Picks the localisation key of the message that the user sees for a failure.
class UserFriendlyErrorService {
public:
    // `error` is the error's text form (see errorText); `operation` names what failed
    // ("backup", "restore", "database", "open_pdf", "share_pdf", "pdf", "import",
    // "photo", "camera", "gallery", "signature") or is empty. The operation is matched
    // whole and case-sensitively, the text by case-insensitive substrings; the first
    // rule that matches wins.
    QString messageKey(const QString &error, const QString &operation = {}) const;
};

} // namespace kelmor
