#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class PdfLifecycleService;
class PdfShareService;

// What the PDF output offers the features above it; the composition root (src/app)
// gives each provider its factory.
struct PdfProviders {
    // Generates a document's PDF and registers it.
    Provider<PdfLifecycleService> pdfLifecycleServiceProvider;
    // Opens and shares PDFs inside the data root.
    Provider<PdfShareService> pdfShareServiceProvider;
};

} // namespace kelmor
