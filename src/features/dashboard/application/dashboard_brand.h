#pragma once

#include "features/company_branding/data/company_profile.h"

#include <QCoro/QCoroTask>

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace kelmor {

class CompanyProfileRepository;

// The active company as the dashboard's top bar shows it.
struct DashboardBrand {
    // The logo file: the optimised one when the company names one (even when that file is
    // gone), else the original; present only when the file exists.
    std::optional<QString> logoPath;
    CompanyLogoType logoType = CompanyLogoType::Unknown;
    std::optional<QString> companyName;
    // The logo decoded and scaled to fit its box; null without a logo or when the file
    // does not decode.
    QImage logo;
};

// The box a logo of the type is fitted into, in logical pixels: 56 x 48 for a square one,
// 48 x 64 for a vertical one, 160 x 48 for any other.
QSize dashboardLogoBox(CompanyLogoType type);

// Reads the active company (else the most recently changed one) and decodes its logo at
// the size of its box for a screen of `devicePixelRatio`, off the event loop. Never
// fails: a failure gives the empty brand (no logo, no name).
QCoro::Task<DashboardBrand> loadDashboardBrand(CompanyProfileRepository &companies, qreal devicePixelRatio);

} // namespace kelmor
