#include "features/directories/presentation/directory_delete_question.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/confirm_dialog.h"

namespace kelmor {

namespace {

void askToDelete(QWidget *parent, const QString &title, const QString &text, std::function<void()> confirmed)
{
    const ConfirmRequest request{title, text, AppLocalizations::text(QStringLiteral("cancel")),
                                 AppLocalizations::text(QStringLiteral("delete"))};
    askConfirmation(parent, request, [confirmed = std::move(confirmed)](ConfirmAnswer answer) {
        if (answer == ConfirmAnswer::Yes)
            confirmed();
    });
}

} // namespace

void askToDeleteDirectoryRows(QWidget *parent, qsizetype count, std::function<void()> confirmed)
{
    askToDelete(parent, AppLocalizations::text(QStringLiteral("deleteSelectedTitle")),
                AppLocalizations::text(QStringLiteral("deleteSelectedBody"))
                    .replace(QStringLiteral("%d"), QString::number(count)),
                std::move(confirmed));
}

void askToDeleteDirectoryRow(QWidget *parent, std::function<void()> confirmed)
{
    askToDelete(parent, AppLocalizations::text(QStringLiteral("confirmDelete")), QString(), std::move(confirmed));
}

} // namespace kelmor
