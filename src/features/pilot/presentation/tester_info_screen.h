#pragma once

#include "features/pilot/presentation/tester_screen_parts.h"

namespace kelmor {

class Navigator;

// The tester information ("/settings/tester-info"): what to test, what to report and the
// smoke test, each a card of "- " items, then the ways to the test scenario, the feedback
// form and the known issues (each pushed on top).
class TesterInfoScreen : public TesterScreen {
    Q_OBJECT
public:
    explicit TesterInfoScreen(Navigator &navigator, QWidget *parent = nullptr);

    // A section's title key and its item keys, in the order shown.
    struct Section {
        const char *titleKey;
        QList<const char *> itemKeys;
    };
    static const QList<Section> &sections();
};

} // namespace kelmor
