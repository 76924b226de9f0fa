#include "features/company_branding/data/logo_analyzer_service.h"

#include <cmath>

namespace kelmor {
namespace {

CompanyLogoType classify(double ratio)
{
    // A ratio that is not a number fails every comparison and ends as unknown.
    if (ratio >= 2.2)
        return CompanyLogoType::Horizontal;
    if (ratio <= 0.83)
        return CompanyLogoType::Vertical;
    if (ratio >= 0.85 && ratio <= 1.15)
        return CompanyLogoType::Square;
    return CompanyLogoType::Unknown;
}

bool tooSmall(CompanyLogoType type, int w, int h)
{
    switch (type) {
    case CompanyLogoType::Square:
        return w < 512 || h < 512;
    case CompanyLogoType::Horizontal:
        return w < 800 || h < 250;
    case CompanyLogoType::Vertical:
        return w < 600 || h < 800;
    case CompanyLogoType::Unknown:
        break;
    }
    return w < 512 || h < 250;
}

} // namespace

LogoAnalysis LogoAnalyzerService::analyze(const QImage &image) const
{
    return analyze(image.width(), image.height());
}

LogoAnalysis LogoAnalyzerService::analyze(int width, int height) const
{
    const double ratio = height == 0 ? (width == 0 ? std::nan("") : INFINITY) : double(width) / double(height);
    const CompanyLogoType type = classify(ratio);
    return {type, tooSmall(type, width, height)};
}

} // namespace kelmor
