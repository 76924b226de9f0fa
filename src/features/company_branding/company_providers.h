#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class CompanyFormService;
class CompanyProfileRepository;
class ImagePicker;
class LogoStorageService;

// What the company profiles offer the features above them; the composition root
// (src/app) gives each provider its factory.
struct CompanyProviders {
    Provider<CompanyProfileRepository> companyProfileRepositoryProvider;
    // The logo files beside the profiles; change them only through company_logo_changes.h.
    Provider<LogoStorageService> logoStorageServiceProvider;
    // Chooses one image file and hands its path over untouched (a company logo keeps its
    // format and transparency).
    Provider<ImagePicker> logoPickerProvider;
    // The company form's reads, saves and logo changes; its publications go through the
    // server link the composition root gives it (sync's CompanyPublisher).
    Provider<CompanyFormService> companyFormServiceProvider;
};

} // namespace kelmor
