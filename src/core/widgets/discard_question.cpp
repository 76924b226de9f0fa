#include "core/widgets/discard_question.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/confirm_dialog.h"

#include <QPointer>
#include <QWidget>

namespace kelmor {

void leaveOrAskToDiscard(QWidget *screen, bool changed, const QString &questionKey, std::function<void()> leave,
                         std::function<void()> stay)
{
    if (!changed) {
        leave();
        return;
    }
    const QPointer<QWidget> guard(screen);
    askConfirmation(screen,
                    {AppLocalizations::text(questionKey), QString(), AppLocalizations::text(QStringLiteral("cancel")),
                     AppLocalizations::text(QStringLiteral("discardChanges"))},
                    [guard, leave = std::move(leave), stay = std::move(stay)](ConfirmAnswer answer) {
                        if (!guard)
                            return;
                        if (answer == ConfirmAnswer::Yes)
                            leave();
                        else if (stay)
                            stay();
                    });
}

} // namespace kelmor
