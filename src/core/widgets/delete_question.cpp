#include "core/widgets/delete_question.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/confirm_dialog.h"

#include <QPointer>
#include <QWidget>

namespace kelmor {

void askToDelete(QWidget *parent, const QString &title, const QString &text, std::function<void()> confirmed)
{
    const QPointer<QWidget> guard(parent);
    askConfirmation(parent,
                    {title, text, AppLocalizations::text(QStringLiteral("cancel")),
                     AppLocalizations::text(QStringLiteral("delete"))},
                    [guard, confirmed = std::move(confirmed)](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes && guard)
                            confirmed();
                    });
}

void askToDeleteRecord(QWidget *parent, std::function<void()> confirmed)
{
    askToDelete(parent, AppLocalizations::text(QStringLiteral("confirmDelete")), QString(), std::move(confirmed));
}

void askToDeleteSelected(QWidget *parent, qsizetype count, std::function<void()> confirmed)
{
    askToDelete(parent, AppLocalizations::text(QStringLiteral("deleteSelectedTitle")),
                AppLocalizations::text(QStringLiteral("deleteSelectedBody"))
                    .replace(QStringLiteral("%d"), QString::number(count)),
                std::move(confirmed));
}

} // namespace kelmor
