/*
 * A filled button that runs a given callback when clicked and takes its texts and icon from the
 * current language and theme. The constructor calls refresh() once, and changeEvent() calls it
 * again on a language or palette change. Switching to busy and back is left to the owner.
 */
#include "features/documents/presentation/widgets/document_review_save_button.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>

namespace kelmor {

DocumentReviewSaveButton::DocumentReviewSaveButton(std::function<void()> onPressed, QWidget *parent)
    : BusyButton(parent)
{
    setObjectName(QStringLiteral("DocumentReviewSaveButton"));
    setButtonKind(this, ButtonKind::Filled);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The callback is moved into the connection and lives as long as it does. An empty one makes a
    // click do nothing.
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    refresh();
}

void DocumentReviewSaveButton::changeEvent(QEvent *event)
{
    BusyButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void DocumentReviewSaveButton::refresh()
{
    // The icon is made in the theme's current colour, so a palette change needs a new one.
    setIdleContent(AppLocalizations::text(QStringLiteral("reviewAndSave")),
                   DocumentIcons::factCheck().icon(20, shownTheme(this).scheme.onPrimary));
    setBusyText(AppLocalizations::text(QStringLiteral("saving")));
}

} // namespace kelmor
