#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class FeedbackExportService;
class KnownIssuesService;
class PilotReadinessService;
class TestRatingService;
class TestScenarioService;

// What the support tools offer their screens; the composition root (src/app) gives each
// provider its factory.
struct PilotProviders {
    // The checks of the readiness screen; its trial backup goes through the backup service.
    Provider<PilotReadinessService> pilotReadinessServiceProvider;
    Provider<TestScenarioService> testScenarioServiceProvider;
    Provider<TestRatingService> testRatingServiceProvider;
    // The tester's feedback file, with the diagnostics report and the journal on request.
    Provider<FeedbackExportService> feedbackExportServiceProvider;
    // The fixed list of known limitations shown to testers.
    Provider<KnownIssuesService> knownIssuesServiceProvider;
};

} // namespace kelmor
