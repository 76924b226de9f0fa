#include "features/directories/presentation/directory_form_fields.h"

namespace kelmor {

namespace {

bool isPrivatePerson(const QString &clientType)
{
    return clientType.trimmed() == QLatin1String("private_person");
}

} // namespace

DirectoryFieldControl directoryFieldControl(const QString &table, const QString &column)
{
    if (table == QLatin1String("employees") && column == QLatin1String("company_id"))
        return DirectoryFieldControl::CompanyDropdown;
    if ((table == QLatin1String("responsibles") || table == QLatin1String("equipment")) &&
        column == QLatin1String("client_id"))
        return DirectoryFieldControl::ClientDropdown;
    if (table == QLatin1String("defect_templates") && column == QLatin1String("severity"))
        return DirectoryFieldControl::SeverityDropdown;
    if (table == QLatin1String("employees") && column == QLatin1String("is_primary"))
        return DirectoryFieldControl::PrimarySwitch;
    if (table == QLatin1String("employees") && column == QLatin1String("registration_code"))
        return DirectoryFieldControl::RegistrationCode;
    if (table == QLatin1String("clients") && column == QLatin1String("client_type"))
        return DirectoryFieldControl::ClientTypeSwitch;
    return DirectoryFieldControl::Text;
}

QList<DirectoryField> visibleDirectoryFields(const DirectoryDefinition &definition, const QString &clientType)
{
    if (definition.table != QLatin1String("clients"))
        return definition.fields;
    const bool privatePerson = isPrivatePerson(clientType);
    const QStringList columns =
        privatePerson ? QStringList{QStringLiteral("client_type"), QStringLiteral("name"), QStringLiteral("phone"),
                                    QStringLiteral("email"), QStringLiteral("comment")}
                      : QStringList{QStringLiteral("client_type"), QStringLiteral("name"), QStringLiteral("inn"),
                                    QStringLiteral("phone"), QStringLiteral("email"), QStringLiteral("contact_person"),
                                    QStringLiteral("comment")};
    QList<DirectoryField> shown;
    for (const QString &column : columns) {
        for (DirectoryField field : definition.fields) {
            if (field.key != column)
                continue;
            if (column == QLatin1String("name"))
                field.label = privatePerson ? QStringLiteral("fullName") : QStringLiteral("organizationName");
            else if (column == QLatin1String("inn"))
                field.label = QStringLiteral("taxId");
            shown.append(field);
        }
    }
    return shown;
}

KelmorTextInputProfile directoryFieldProfile(const QString &table, const DirectoryField &field,
                                             const QString &clientType)
{
    if (table == QLatin1String("clients") && field.key == QLatin1String("name"))
        return isPrivatePerson(clientType) ? KelmorTextInputProfile::Name : KelmorTextInputProfile::Organization;
    return kelmorProfileForField(field.key, field.lines, table);
}

} // namespace kelmor
