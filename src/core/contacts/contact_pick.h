#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

enum class ContactPickStatus { Picked, PermissionDenied, NoPhone, Cancelled, Failed };

struct ContactPickResult {
    ContactPickStatus status = ContactPickStatus::Failed;
    std::optional<QString> phone;
};

// Lets the user choose a phone number from the address book. A desktop has no address
// book to reach, so this completes at once with Failed and no phone.
QCoro::Task<ContactPickResult> pickContactPhone();

// The message key a phone field shows for a pick's status; none for a picked number and
// for a cancelled pick.
std::optional<QString> contactPickMessageKey(ContactPickStatus status);

} // namespace kelmor
