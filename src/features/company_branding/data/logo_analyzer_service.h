#pragma once

#include "features/company_branding/data/company_profile.h"

#include <QImage>

namespace kelmor {

// The shape class of a logo and whether it is smaller than recommended for that shape.
struct LogoAnalysis {
    CompanyLogoType type = CompanyLogoType::Unknown;
    bool isTooSmall = false;
};

// Classifies a logo by its aspect ratio: wide (at least 2.2) is horizontal, tall (at most
// 0.83) vertical, near 1 (0.85 to 1.15) square, anything between unknown.
class LogoAnalyzerService {
public:
    LogoAnalysis analyze(const QImage &image) const;
    LogoAnalysis analyze(int width, int height) const;
};

} // namespace kelmor
