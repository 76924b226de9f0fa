#pragma once

#include "core/widgets/text_input_profile.h"
#include "features/directories/domain/directory_definition.h"

#include <QList>
#include <QString>

namespace kelmor {

// The control the directory form gives a column, in the order the form decides it.
enum class DirectoryFieldControl {
    CompanyDropdown,  // employees.company_id
    ClientDropdown,   // client_id of responsibles and equipment
    SeverityDropdown, // defect_templates.severity
    PrimarySwitch,    // employees.is_primary
    RegistrationCode, // employees.registration_code, read-only
    ClientTypeSwitch, // clients.client_type
    Text,
};
DirectoryFieldControl directoryFieldControl(const QString &table, const QString &column);

// The fields the form shows, in order. Every table but clients shows its definition's
// fields. A private person shows client type, name (as "Full name"), phone, email and
// comment; an organisation client type, name (as "Organization name"), INN (as "Tax ID"),
// phone, email, contact person and comment. A relabelled field keeps its required flag
// and lines; address and contact position are never shown.
QList<DirectoryField> visibleDirectoryFields(const DirectoryDefinition &definition, const QString &clientType);

// The input profile of a text field: a client's name is "name" for a private person and
// "organization" otherwise; every other field takes kelmorProfileForField.
KelmorTextInputProfile directoryFieldProfile(const QString &table, const DirectoryField &field,
                                             const QString &clientType);

} // namespace kelmor
