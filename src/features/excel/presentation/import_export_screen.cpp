/*
 * Builds the Excel hub: cards that navigate to other routes and buttons that write a template and
 * share it. The import cards and the template buttons come from the same list of kinds, and each
 * map keeps its widgets by kind so that texts and icons can be set again later. Navigation goes
 * straight from a card's callback to the navigator, while a template press starts a detached task
 * that holds only a guarded pointer to the screen. The constructor leaves the section and button
 * texts empty and ends with retranslate, which also serves language changes.
 */
#include "features/excel/presentation/import_export_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/excel/data/excel_template_service.h"
#include "features/excel/excel_providers.h"
#include "features/excel/presentation/excel_screen_parts.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// The kinds that can be imported, in the order shown. Both the cards and the template buttons loop
// over this list, so a kind added here gets a card, a route and a template button together; the
// import route and the template service must then accept it.
const QList<ExcelDataType> kImportable{ExcelDataType::Clients, ExcelDataType::Equipment,
                                       ExcelDataType::DefectTemplates};

// Writes the template and shares it; the screen, while still shown, tells the path or
// the failure.
QCoro::Task<> writeAndShareTemplate(QPointer<QWidget> screen, ExcelProviders *excel, ExcelDataType type)
{
    // Not a coroutine itself: it calls createTemplate at once and passes the resulting task on, so
    // the caller awaits the sharing task directly. The `excel` pointer must stay valid until that
    // task ends.
    return shareWrittenWorkbook(std::move(screen), excel->excelTemplateServiceProvider.read().createTemplate(type),
                                excel);
}

} // namespace

ImportExportScreen::ImportExportScreen(ExcelProviders &excel, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_excel(excel)
{
    setObjectName(QStringLiteral("ImportExportScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {QString(), QStringLiteral("/dashboard"), {}, true, true, {}}, this);

    auto *column = new QWidget;
    QVBoxLayout *layout = makeExcelPage(this, m_appBar, column);

    // Empty for now; retranslate at the end of the constructor gives it its text.
    m_importSection = makeExcelSection(QString(), column);
    layout->addWidget(m_importSection);
    for (ExcelDataType type : kImportable) {
        // The storage name of the kind is the last part of the route, and the same name ends the
        // card's object name below. Changing it means changing whatever reads the route.
        const QString route = QStringLiteral("/excel/import/") + excelDataTypeStorage(type);
        // The callback holds the navigator by reference, so the navigator must outlive this
        // screen; the route is captured as a copy because it is local to the loop.
        auto *card = makeExcelActionCard(AppIcons::uploadFile(), excelTypeLabel(type),
                                         AppLocalizations::text(QStringLiteral("importExcelSubtitle")),
                                         [&navigator, route] { navigator.push(route); }, column);
        card->setObjectName(QStringLiteral("excelImport_") + excelDataTypeStorage(type));
        layout->addWidget(card);
        m_importCards.insert(type, card);
    }

    // Adds to the layout's own spacing of 8 px, so the gap before a new group is 8 + 8 = 16 px.
    layout->addSpacing(8);
    m_templateSection = makeExcelSection(QString(), column);
    layout->addWidget(m_templateSection);
    auto *buttons = new QWidget(column);
    auto *wrap = new WrapLayout(buttons);
    // The column already has its 16 px margins; margins of its own would indent the buttons
    // against the cards.
    wrap->setContentsMargins(0, 0, 0, 0);
    for (ExcelDataType type : kImportable) {
        auto *button = new QPushButton(buttons);
        button->setObjectName(QStringLiteral("excelTemplate_") + excelDataTypeStorage(type));
        // The icon is drawn in the primary colour of the current theme, so it does not follow a
        // later palette by itself; changeEvent sets it again.
        button->setIcon(AppIcons::download().icon(18, shownTheme(this).scheme.primary));
        setButtonKind(button, ButtonKind::Outlined);
        activateOnReturn(button);
        // With `this` as the context object, Qt drops the connection when the screen is destroyed.
        connect(button, &QPushButton::clicked, this, [this, type] { createTemplate(type); });
        wrap->addWidget(button);
        m_templateButtons.insert(type, button);
    }
    layout->addWidget(buttons);

    layout->addSpacing(8);
    m_exportCard = makeExcelActionCard(AppIcons::tableChart(), AppLocalizations::text(QStringLiteral("exportData")),
                                       AppLocalizations::text(QStringLiteral("exportExcelSubtitle")),
                                       [&navigator] { navigator.push(QStringLiteral("/excel/export")); }, column);
    m_exportCard->setObjectName(QStringLiteral("excelExportCard"));
    layout->addWidget(m_exportCard);
    // The last control to be made, which is why changeEvent tests this pointer: when it is set,
    // all the others are set too. A control added after it that retranslate uses would need the
    // test moved to it.
    m_logCard = makeExcelActionCard(AppIcons::receiptLong(), AppLocalizations::text(QStringLiteral("importLog")),
                                    AppLocalizations::text(QStringLiteral("importLogSubtitle")),
                                    [&navigator] { navigator.push(QStringLiteral("/excel/log")); }, column);
    m_logCard->setObjectName(QStringLiteral("excelLogCard"));
    layout->addWidget(m_logCard);
    layout->addStretch();

    retranslate();
}

void ImportExportScreen::createTemplate(ExcelDataType type)
{
    // The buttons stay enabled: each press writes and shares its template anew.
    runDetached(writeAndShareTemplate(this, &m_excel, type));
}

void ImportExportScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme applied while the screen is built reaches it before its cards exist.
    if (!m_logCard)
        return;
    // A language change touches only texts and a palette change only colours, so each branch
    // renews just what depends on it.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        refreshExcelCardAccents(this);
        // The buttons are not cards, so the accent refresh above does not renew their icons.
        for (QPushButton *button : std::as_const(m_templateButtons))
            button->setIcon(AppIcons::download().icon(18, shownTheme(this).scheme.primary));
    }
}

// Changes the texts of existing widgets and makes none, so it can run any number of times and the
// pointers handed out by the accessors stay valid. It needs every control to exist, which the
// constructor and the test in changeEvent ensure.
void ImportExportScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("importExport")));
    m_importSection->setText(AppLocalizations::text(QStringLiteral("importData")));
    m_templateSection->setText(AppLocalizations::text(QStringLiteral("downloadTemplates")));
    for (auto it = m_importCards.cbegin(); it != m_importCards.cend(); ++it) {
        it.value()->titleLabel()->setText(excelTypeLabel(it.key()));
        it.value()->setSubtitle(AppLocalizations::text(QStringLiteral("importExcelSubtitle")));
    }
    for (auto it = m_templateButtons.cbegin(); it != m_templateButtons.cend(); ++it)
        it.value()->setText(excelTypeLabel(it.key()));
    m_exportCard->titleLabel()->setText(AppLocalizations::text(QStringLiteral("exportData")));
    m_exportCard->setSubtitle(AppLocalizations::text(QStringLiteral("exportExcelSubtitle")));
    m_logCard->titleLabel()->setText(AppLocalizations::text(QStringLiteral("importLog")));
    m_logCard->setSubtitle(AppLocalizations::text(QStringLiteral("importLogSubtitle")));
}

} // namespace kelmor
