#include "core/widgets/share_outcome_message.h"

#include "core/l10n/app_localizations.h"
#include "core/platform/share_sink.h"
#include "core/widgets/transient_message_bar.h"

namespace kelmor {

QString shareOutcomeNotice(const ShareOutcome &outcome)
{
    if (outcome.folderOpened)
        return QString();
    return AppLocalizations::text(QStringLiteral("shareFolderNotOpened"))
        .replace(QLatin1String("{path}"), outcome.copiedPath);
}

void tellShareOutcome(QWidget *anchor, const ShareOutcome &outcome, const QString &shownBefore)
{
    const QString notice = shareOutcomeNotice(outcome);
    if (!anchor || notice.isEmpty())
        return;
    const QString message = shownBefore.isEmpty() ? notice : shownBefore + QLatin1Char('\n') + notice;
    TransientMessageBar::showMessage(anchor, message, kShareNoticeDurationMs);
}

} // namespace kelmor
