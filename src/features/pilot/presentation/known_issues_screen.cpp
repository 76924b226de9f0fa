/*
 * Builds a card for each issue the service lists, once, in the constructor, and keeps no reference
 * to the service afterwards. The text labels are also collected in m_texts, from which
 * shownTexts() reads.
 */
#include "features/pilot/presentation/known_issues_screen.h"

#include "core/theme/theme_roles.h"
#include "features/pilot/application/known_issues_service.h"
#include "features/pilot/presentation/tester_icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelmor {

KnownIssuesScreen::KnownIssuesScreen(const KnownIssuesService &issues, Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("KnownIssuesScreen"), QStringLiteral("known_issues"), navigator, parent)
{
    QVBoxLayout *layout = columnLayout();
    // An empty list is fine: the column then holds only the stretch.
    for (const KnownIssue &issue : issues.issues()) {
        auto *card = new QFrame(column());
        card->setObjectName(QStringLiteral("knownIssueCard"));
        markCard(card);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        row->addWidget(new ThemedIcon(TesterIcons::info(), 24, [](const ColorScheme &s) { return s.primary; }, card), 0,
                       Qt::AlignTop);
        auto *text = new KeyedLabel(issue.textKey, card);
        text->setObjectName(QStringLiteral("knownIssueText"));
        setTextStyle(text, TextStyle::BodyLarge);
        row->addWidget(text, 1);
        layout->addWidget(card);
        m_texts.append(text);
    }
    // Takes up the spare height, so that a few cards stay together at the top.
    layout->addStretch();
    showContent();
}

// Reads the labels rather than the issues, so the result is what the labels hold at the time of
// the call.
QStringList KnownIssuesScreen::shownTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_texts)
        texts.append(label->text());
    return texts;
}

} // namespace kelmor
