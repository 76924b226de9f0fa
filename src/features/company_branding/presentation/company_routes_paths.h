#pragma once

#include <QString>

namespace kelmor {

// "/settings/companies/<id>/edit": the form of one company.
inline QString companyEditPath(const QString &id)
{
    return QStringLiteral("/settings/companies/") + id + QStringLiteral("/edit");
}

} // namespace kelmor
