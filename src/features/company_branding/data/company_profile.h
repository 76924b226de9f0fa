#pragma once

#include "core/database/column_map.h"

#include <QString>

#include <optional>

namespace kelmor {

// The shape class of a company logo, stored by name in `companies.logo_type`.
enum class CompanyLogoType { Square, Horizontal, Vertical, Unknown };

QString companyLogoTypeStorage(CompanyLogoType type);
// The type whose stored name equals `text` exactly; anything else (and none) is Unknown.
CompanyLogoType companyLogoTypeFromStorage(const std::optional<QString> &text);

// The colours a company is saved with when none are given.
inline constexpr auto kDefaultBrandPrimaryColor = "#071B3A";
inline constexpr auto kDefaultBrandAccentColor = "#1E88E5";

// A `companies` row as the company screens, document creation and the PDF see it.
struct CompanyProfile {
    QString id;
    QString name;
    // `inn`, or `registration_number` when `inn` is NULL (an empty text is kept).
    std::optional<QString> inn;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
    // Absolute paths; stored relative to the data root.
    std::optional<QString> logoOriginalPath;
    // `logo_optimized_path`, or `logo_path` when that is NULL.
    std::optional<QString> logoOptimizedPath;
    CompanyLogoType logoType = CompanyLogoType::Unknown;
    // `brand_primary_color` / `brand_accent_color`, or the older `primary_color` /
    // `secondary_color` when NULL.
    std::optional<QString> brandPrimaryColor;
    std::optional<QString> brandAccentColor;
    bool isActive = false;

    bool operator==(const CompanyProfile &) const = default;

    // Throws RecordReadError when `id` or `name` is missing or a column has the wrong kind.
    static CompanyProfile fromMap(const ColumnMap &row);
};

} // namespace kelmor
