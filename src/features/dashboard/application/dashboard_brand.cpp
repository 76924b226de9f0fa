/*
 * Reads the active company and turns it into a DashboardBrand: its name, its logo type and the
 * decoded logo. loadDashboardBrand awaits the repository first, because the type it returns
 * selects the box from dashboardLogoBox, and only then hands decodeLogo to runOffLoop.
 */
#include "features/dashboard/application/dashboard_brand.h"

#include "core/common/image_reading.h"
#include "core/common/off_loop.h"
#include "features/company_branding/data/company_profile_repository.h"

#include <QFileInfo>
#include <QImageReader>

namespace kelmor {

namespace {

// The picture fitted into `box` (scaled up or down, proportions kept), drawn at `ratio`.
QImage decodeLogo(QString path, QSize box, qreal ratio)
{
    // Logical size to device pixels: 160 x 48 at a ratio of 1.5 becomes 240 x 72.
    const QSize pixels(qRound(box.width() * ratio), qRound(box.height() * ratio));
    QImageReader reader(path);
    // Decoded no larger than the box needs: a huge logo never costs its full size.
    const QImage image = readUprightImage(reader, {std::max(pixels.width(), pixels.height()), true});
    if (image.isNull())
        return {};
    QImage fitted = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Makes Qt draw the picture at its logical size: a square logo fitted to 72 x 72 pixels at 1.5
    // takes up 48 x 48.
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

} // namespace

QSize dashboardLogoBox(CompanyLogoType type)
{
    switch (type) {
    case CompanyLogoType::Square:
        return {56, 48};
    case CompanyLogoType::Vertical:
        return {48, 64};
    case CompanyLogoType::Horizontal:
    case CompanyLogoType::Unknown:
        break;
    }
    return {160, 48};
}

// The repository is held by reference across the first await, so it must live until that read
// ends.
QCoro::Task<DashboardBrand> loadDashboardBrand(CompanyProfileRepository &companies, qreal devicePixelRatio)
{
    DashboardBrand brand;
    try {
        auto reading = companies.active();
        const std::optional<CompanyProfile> company = co_await std::move(reading);
        if (!company)
            co_return brand;
        // Set before the logo is looked at, so a company without a logo file still gives its name.
        brand.logoType = company->logoType;
        brand.companyName = company->name;
        const std::optional<QString> candidate =
            company->logoOptimizedPath ? company->logoOptimizedPath : company->logoOriginalPath;
        if (candidate && !candidate->isEmpty() && QFileInfo(*candidate).isFile()) {
            brand.logoPath = candidate;
            auto decoding = runOffLoop(decodeLogo, *candidate, dashboardLogoBox(brand.logoType), devicePixelRatio);
            brand.logo = co_await std::move(decoding);
        }
    } catch (...) {
        // Also drops what was already filled in: if the decoding throws, the name goes too.
        co_return DashboardBrand();
    }
    co_return brand;
}

} // namespace kelmor
