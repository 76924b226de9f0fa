/*
 * Builds a centred page with a heading, the reason it is shown and a button that leaves through
 * the navigator. The constructor does all the work; the page is the parent of its widgets and
 * deletes them with itself.
 */
#include "core/routing/not_found_page.h"

#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

NotFoundPage::NotFoundPage(const QString &errorText, Navigator &navigator, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotFoundPage"));
    setSurfaceRole(this, SurfaceRole::Page);

    auto *title = new QLabel(QStringLiteral("Page Not Found"), this);
    title->setObjectName(QStringLiteral("notFoundTitle"));
    setTextStyle(title, TextStyle::HeadlineSmall);
    title->setAlignment(Qt::AlignCenter);

    auto *message = new QLabel(errorText, this);
    message->setObjectName(QStringLiteral("notFoundMessage"));
    setTextStyle(message, TextStyle::BodyMedium);
    message->setAlignment(Qt::AlignCenter);
    // Without wrapping, a long location in the text would force its full width on the page as a
    // minimum.
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *home = new QPushButton(QStringLiteral("Home"), this);
    home->setObjectName(QStringLiteral("notFoundHome"));
    setButtonKind(home, ButtonKind::Filled);
    // The navigator is held by reference and must outlive the page. With `this` as context the
    // connection ends with the page.
    connect(home, &QPushButton::clicked, this, [&navigator] { navigator.go(QStringLiteral("/")); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    // This stretch and the one at the end share the spare height, which keeps the group in the
    // middle.
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace kelmor
