#include "features/directories/application/directory_card_text.h"

#include "core/l10n/app_localizations.h"

#include <QStringList>

namespace kelmor {

namespace {

bool isClients(const QString &table)
{
    return table == QLatin1String("clients");
}

// The value's text when it is not blank after trimming; the text itself keeps its blanks.
std::optional<QString> presentText(const DirectoryEntity &row, const char *column)
{
    const QVariant value = row.values.value(QLatin1String(column));
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString directoryItemTitle(const QString &table, const DirectoryEntity &row)
{
    if (isClients(table)) {
        if (const std::optional<QString> name = presentText(row, "name"))
            return name->trimmed();
    }
    return row.title;
}

std::optional<QString> directoryItemSubtitle(const QString &table, const DirectoryEntity &row)
{
    if (!isClients(table))
        return row.subtitle;
    const bool privatePerson = row.values.value(QStringLiteral("client_type")).toString() ==
                               QLatin1String("private_person");
    QStringList parts{AppLocalizations::text(privatePerson ? QStringLiteral("privateClient")
                                                           : QStringLiteral("organization"))};
    if (privatePerson) {
        if (const std::optional<QString> phone = presentText(row, "phone"))
            parts.append(*phone);
    } else {
        if (const std::optional<QString> inn = presentText(row, "inn"))
            parts.append(AppLocalizations::text(QStringLiteral("taxId")) + QLatin1Char(' ') + *inn);
        if (const std::optional<QString> contact = presentText(row, "contact_person"))
            parts.append(*contact);
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace kelmor
