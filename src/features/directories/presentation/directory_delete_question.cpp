#include "features/directories/presentation/directory_delete_question.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/confirm_dialog.h"

namespace kelmor {

void askToDeleteDirectoryRows(QWidget *parent, qsizetype count, std::function<void()> confirmed)
{
    const ConfirmRequest request{
        AppLocalizations::text(QStringLiteral("deleteSelectedTitle")),
        AppLocalizations::text(QStringLiteral("deleteSelectedBody"))
            .replace(QStringLiteral("%d"), QString::number(count)),
        AppLocalizations::text(QStringLiteral("cancel")),
        AppLocalizations::text(QStringLiteral("delete")),
    };
    askConfirmation(parent, request, [confirmed = std::move(confirmed)](ConfirmAnswer answer) {
        if (answer == ConfirmAnswer::Yes)
            confirmed();
    });
}

} // namespace kelmor
