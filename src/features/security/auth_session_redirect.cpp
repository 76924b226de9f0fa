#include "features/security/auth_session_redirect.h"

#include <QStringList>

namespace kelmor {

std::optional<QString> authSessionRedirect(const QString &path, std::optional<bool> mustChangePassword,
                                           std::optional<bool> hasSession)
{
    static const QStringList openPaths{
        QStringLiteral("/"), QStringLiteral("/auth/welcome"), QStringLiteral("/auth/change-password"),
        QStringLiteral("/startup-error"), QStringLiteral("/settings/error-log"),
    };
    if (openPaths.contains(path))
        return std::nullopt;
    if (!hasSession.has_value())
        return QStringLiteral("/");
    if (!*hasSession) {
        // Registering an organisation signs in by itself: its screen opens over the form
        // that offered it, which keeps what was typed there.
        if (path == QLatin1String("/settings/sync/register"))
            return std::nullopt;
        return QStringLiteral("/auth/welcome");
    }
    if (mustChangePassword.value_or(false))
        return QStringLiteral("/auth/change-password");
    return std::nullopt;
}

} // namespace kelmor
