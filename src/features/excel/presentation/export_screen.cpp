/*
 * Offers one card per Excel kind and turns a press into a workbook that is written and then
 * shared. A press goes through exportType, which marks the screen busy and starts a detached
 * coroutine; the coroutine awaits the shared helper and clears the busy state, if the screen still
 * exists. m_busy is the only gate, and setBusy is the only place that changes it, together with
 * the bar, the cards and the focus. Texts and accents are set anew from changeEvent.
 */
#include "features/excel/presentation/export_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/excel/data/excel_export_service.h"
#include "features/excel/excel_providers.h"
#include "features/excel/presentation/excel_screen_parts.h"

#include <QEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kelmor {

// Friend of the screen, so that a coroutine outside the class can call the private setBusy. The
// coroutine is static and holds a QPointer instead of `this`, because the screen may be destroyed
// while the export is still running.
struct ExportSteps {
    static QCoro::Task<> exportAndShare(QPointer<ExportScreen> screen, ExcelProviders *excel, ExcelDataType type)
    {
        // `excel` is a plain pointer kept across the wait, so the providers must outlive the
        // export even when the screen does not.
        auto sharing = shareWrittenWorkbook(screen.data(), excel->excelExportServiceProvider.read().exportData(type),
                                            excel);
        co_await std::move(sharing);
        // The QPointer is null once the screen has been destroyed; then there is nothing left to
        // reset.
        if (screen)
            screen->setBusy(false);
    }
};

ExportScreen::ExportScreen(ExcelProviders &excel, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_excel(excel)
{
    setObjectName(QStringLiteral("ExportScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {QString(), QStringLiteral("/excel"), {}, true, true, {}}, this);
    m_busyBar = makeExcelBusyBar(QStringLiteral("exportBusy"), this);

    // Made without a parent: makeExcelPage puts it into the scrolling page.
    auto *column = new QWidget;
    QVBoxLayout *layout = makeExcelPage(this, m_appBar, column, m_busyBar);
    for (ExcelDataType type : allExcelDataTypes()) {
        // The lambda captures its own copy of `type`, since the loop variable is gone by the time
        // the card is pressed.
        auto *card = makeExcelActionCard(AppIcons::download(), excelTypeLabel(type),
                                         AppLocalizations::text(QStringLiteral("exportExcelSubtitle")),
                                         [this, type] { exportType(type); }, column);
        card->setObjectName(QStringLiteral("excelExport_") + excelDataTypeStorage(type));
        layout->addWidget(card);
        m_cards.insert(type, card);
    }
    layout->addStretch();

    retranslate();
}

void ExportScreen::exportType(ExcelDataType type)
{
    if (m_busy)
        return;
    // Must come before the task starts: a QCoro task runs at once up to its first suspension, so
    // an export that ended without suspending would otherwise clear the flag before it was set.
    setBusy(true);
    runDetached(ExportSteps::exportAndShare(this, &m_excel, type));
}

void ExportScreen::setBusy(bool busy)
{
    // Compared before the assignment, so that the signal below goes out only on a real change.
    const bool changed = m_busy != busy;
    m_busy = busy;
    m_busyBar->setVisible(busy);
    // Read before the cards are disabled, because Qt moves the focus away from a widget that
    // becomes disabled.
    if (busy)
        m_focusAfterBusy = focusWidget();
    for (AppListCard *card : std::as_const(m_cards))
        card->setEnabled(!busy);
    // The card that started the export takes the focus back when it ends.
    if (!busy && m_focusAfterBusy)
        m_focusAfterBusy->setFocus();
    if (changed)
        Q_EMIT busyChanged(busy);
}

void ExportScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events can arrive before the app bar exists. Once it does, an empty m_cards is harmless to
    // the loop in retranslate.
    if (!m_appBar)
        return;
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        refreshExcelCardAccents(this);
    }
}

void ExportScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("exportData")));
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        it.value()->titleLabel()->setText(excelTypeLabel(it.key()));
        it.value()->setSubtitle(AppLocalizations::text(QStringLiteral("exportExcelSubtitle")));
    }
}

} // namespace kelmor
