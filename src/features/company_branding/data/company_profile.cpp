#include "features/company_branding/data/company_profile.h"

#include "core/database/column_reading.h"
#include "core/storage/app_paths.h"

namespace kelmor {
namespace {

// The first column's text, or the second's when the first is NULL.
std::optional<QString> textOrFallback(const ColumnMap &row, const QString &column, const QString &fallback)
{
    const auto value = columns::optionalText(row, column);
    return value ? value : columns::optionalText(row, fallback);
}

} // namespace

QString companyLogoTypeStorage(CompanyLogoType type)
{
    switch (type) {
    case CompanyLogoType::Square:
        return QStringLiteral("square");
    case CompanyLogoType::Horizontal:
        return QStringLiteral("horizontal");
    case CompanyLogoType::Vertical:
        return QStringLiteral("vertical");
    case CompanyLogoType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

CompanyLogoType companyLogoTypeFromStorage(const std::optional<QString> &text)
{
    if (!text)
        return CompanyLogoType::Unknown;
    for (CompanyLogoType type : {CompanyLogoType::Square, CompanyLogoType::Horizontal, CompanyLogoType::Vertical}) {
        if (companyLogoTypeStorage(type) == *text)
            return type;
    }
    return CompanyLogoType::Unknown;
}

CompanyProfile CompanyProfile::fromMap(const ColumnMap &row)
{
    CompanyProfile profile;
    profile.id = columns::requiredText(row, QStringLiteral("id"));
    profile.name = columns::requiredText(row, QStringLiteral("name"));
    profile.inn = textOrFallback(row, QStringLiteral("inn"), QStringLiteral("registration_number"));
    profile.address = columns::optionalText(row, QStringLiteral("address"));
    profile.phone = columns::optionalText(row, QStringLiteral("phone"));
    profile.email = columns::optionalText(row, QStringLiteral("email"));
    profile.website = columns::optionalText(row, QStringLiteral("website"));
    profile.logoOriginalPath =
        AppPaths::resolveOrNull(columns::optionalText(row, QStringLiteral("logo_original_path")));
    profile.logoOptimizedPath = AppPaths::resolveOrNull(
        textOrFallback(row, QStringLiteral("logo_optimized_path"), QStringLiteral("logo_path")));
    profile.logoType = companyLogoTypeFromStorage(columns::optionalText(row, QStringLiteral("logo_type")));
    profile.brandPrimaryColor =
        textOrFallback(row, QStringLiteral("brand_primary_color"), QStringLiteral("primary_color"));
    profile.brandAccentColor =
        textOrFallback(row, QStringLiteral("brand_accent_color"), QStringLiteral("secondary_color"));
    profile.isActive = columns::flag(row, QStringLiteral("is_active"));
    return profile;
}

} // namespace kelmor
