#include "features/directories/presentation/bound_company_refusal.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/transient_message_bar.h"

namespace kelmor {
namespace {

// The refusal is two sentences: long enough to read them.
constexpr int kRefusalDurationMs = 9000;

} // namespace

void showBoundCompanyRefusal(QWidget *anchor)
{
    TransientMessageBar::showMessage(anchor, AppLocalizations::text(QStringLiteral("delete_organisation_company_refused")),
                                     kRefusalDurationMs);
}

} // namespace kelmor
