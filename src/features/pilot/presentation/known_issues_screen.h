#pragma once

#include "features/pilot/presentation/tester_screen_parts.h"

#include <QList>

namespace kelmor {

class KnownIssuesService;
class Navigator;

// The known issues ("/settings/known-issues"): one card per known limitation, an info
// icon and its text, in the service's order.
class KnownIssuesScreen : public TesterScreen {
    Q_OBJECT
public:
    KnownIssuesScreen(const KnownIssuesService &issues, Navigator &navigator, QWidget *parent = nullptr);

    // The texts shown, in order.
    QStringList shownTexts() const;

private:
    QList<QLabel *> m_texts;
};

} // namespace kelmor
