#include "core/contacts/contact_pick.h"

namespace kelmor {

QCoro::Task<ContactPickResult> pickContactPhone()
{
    co_return ContactPickResult{ContactPickStatus::Failed, std::nullopt};
}

std::optional<QString> contactPickMessageKey(ContactPickStatus status)
{
    switch (status) {
    case ContactPickStatus::PermissionDenied:
        return QStringLiteral("contacts_permission_denied");
    case ContactPickStatus::NoPhone:
        return QStringLiteral("contact_without_phone");
    case ContactPickStatus::Failed:
        return QStringLiteral("contacts_unavailable");
    case ContactPickStatus::Picked:
    case ContactPickStatus::Cancelled:
        break;
    }
    return std::nullopt;
}

} // namespace kelmor
