#include "core/widgets/share_json_export.h"

#include "core/l10n/app_localizations.h"
#include "core/platform/share_sink.h"
#include "core/providers/core_providers.h"
#include "core/widgets/share_outcome_message.h"
#include "core/widgets/transient_message_bar.h"

namespace kelmor {

QCoro::Task<> shareJsonExport(QPointer<QWidget> screen, CoreProviders *core, QString path, QString messageKey)
{
    if (!screen)
        co_return;
    const QString message = AppLocalizations::text(messageKey);
    TransientMessageBar::showMessage(screen, message);
    auto sharing = core->shareSinkProvider.read().share({path, QStringLiteral("application/json"), message});
    const ShareOutcome outcome = co_await std::move(sharing);
    tellShareOutcome(screen, outcome, message);
}

} // namespace kelmor
