/*
 * Runs the pilot readiness checks and shows each result as a card with an icon, a title and, for a
 * failed check, a hint. The constructor lays out the page and starts the first run; the retry
 * button starts further ones through the same runChecks(). Results arrive in showChecks(), which
 * stores them in m_checks and rebuilds the cards from there. A language change rebuilds the cards
 * from the stored checks without running them again, while a palette or style change only redraws
 * the icons.
 */
#include "features/pilot/presentation/pilot_readiness_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scroll_column.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/pilot/pilot_providers.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kReadinessColumnWidth = 720;
constexpr int kReadinessIconSize = 24;
// makeCard() stores the outcome on the icon label under this name, so the icon can be redrawn
// later without finding its check again.
const char *const kReadinessOkProperty = "readinessOk";

// The property must be set before this is called; an unset one reads as false and gives the error
// icon. The pixmap has its colour and pixel density baked in, so it has to be made anew when the
// theme changes.
void paintReadinessIcon(QLabel *icon)
{
    const bool ok = icon->property(kReadinessOkProperty).toBool();
    const AppColors colors = AppColors::of(icon);
    const AppIcon glyph = ok ? DocumentIcons::checkCircle() : AppIcons::errorOutline();
    icon->setPixmap(glyph.pixmap(kReadinessIconSize, ok ? colors.success.main : colors.danger.main, true,
                                 icon->devicePixelRatioF()));
}

} // namespace

PilotReadinessScreen::PilotReadinessScreen(PilotProviders &pilot, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_pilot(pilot)
{
    setObjectName(QStringLiteral("PilotReadinessScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(
        navigator,
        {AppLocalizations::text(QStringLiteral("pilot_readiness")), QStringLiteral("/dashboard"), {}, true, true, {}},
        this);
    m_pages = new LoadStatePages(this);
    m_pages->loadingPage()->setObjectName(QStringLiteral("pilotReadinessLoading"));

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->setSpacing(8);
    // The cards get a widget and layout of their own, so rebuildCards() can empty that layout
    // completely without touching the retry row.
    auto *cards = new QWidget(column);
    cards->setObjectName(QStringLiteral("pilotReadinessCards"));
    m_cardList = new QVBoxLayout(cards);
    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(8);
    columnLayout->addWidget(cards);

    auto *retryRow = new QHBoxLayout;
    retryRow->setContentsMargins(0, 8, 0, 0);
    retryRow->setSpacing(12);
    m_retry = new ElidedButton(AppLocalizations::text(QStringLiteral("retry")), column);
    m_retry->setObjectName(QStringLiteral("pilotReadinessRetry"));
    setButtonKind(m_retry, ButtonKind::Tonal);
    activateOnReturn(m_retry);
    connect(m_retry, &QPushButton::clicked, this, &PilotReadinessScreen::runChecks);
    m_retryRing = new ProgressRing(20, 2, column);
    m_retryRing->setObjectName(QStringLiteral("pilotReadinessRunning"));
    m_retryRing->hide();
    retryRow->addWidget(m_retry, 1);
    retryRow->addWidget(m_retryRing, 0, Qt::AlignVCenter);
    columnLayout->addLayout(retryRow);
    columnLayout->addStretch();
    m_results = centredScrollColumn(column, kReadinessColumnWidth, m_pages);
    m_results->setObjectName(QStringLiteral("pilotReadinessList"));
    m_pages->addContent(m_results);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_appBar);
    page->addWidget(m_pages, 1);
    retranslate();
    runChecks();
}

// May be called while a run is still going, as the retry button is not disabled here. Two quick
// clicks after a finished run add 2 to m_runsStarted but emit runningChanged(true) once, matched
// by the single runningChanged(false) from showChecks().
void PilotReadinessScreen::runChecks()
{
    const bool wasRunning = m_running;
    m_running = true;
    ++m_runsStarted;
    m_retryRing->show();
    if (!wasRunning)
        Q_EMIT runningChanged(true);
    // An earlier run that answers late changes nothing: only the last one started counts.
    m_read.start<QList<PilotReadinessCheck>>(this, m_pilot.pilotReadinessServiceProvider.read().runChecks(),
                                             [this](QList<PilotReadinessCheck> checks) { showChecks(checks); });
}

// The state, the cards and the page are all up to date before the signals go out, so a listener
// can read the new results at once.
void PilotReadinessScreen::showChecks(const QList<PilotReadinessCheck> &checks)
{
    m_running = false;
    m_retryRing->hide();
    m_checks = checks;
    rebuildCards();
    m_pages->showContent();
    Q_EMIT runningChanged(false);
    Q_EMIT checksShown();
}

// Also works before the first result: m_checks is then empty and no card is made.
void PilotReadinessScreen::rebuildCards()
{
    const bool retryHadFocus = m_retry->hasFocus();
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so both have to be deleted.
    while (QLayoutItem *item = m_cardList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PilotReadinessCheck &check : std::as_const(m_checks))
        m_cardList->addWidget(makeCard(check));
    if (retryHadFocus)
        m_retry->setFocus();
}

// The card is created without a parent; adding it to m_cardList gives it one, and with it an
// owner. The hint appears only when the check failed and has a hint key.
QWidget *PilotReadinessScreen::makeCard(const PilotReadinessCheck &check)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("pilotReadinessCard"));
    markCard(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("pilotReadinessIcon"));
    icon->setProperty(kReadinessOkProperty, check.ok);
    icon->setFixedSize(kReadinessIconSize, kReadinessIconSize);
    paintReadinessIcon(icon);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(AppLocalizations::text(check.key), card);
    title->setObjectName(QStringLiteral("pilotReadinessTitle"));
    title->setTextFormat(Qt::PlainText);
    setTextStyle(title, TextStyle::TitleSmall);
    texts->addWidget(title);
    if (!check.ok && check.hintKey) {
        auto *hint = new QLabel(AppLocalizations::text(*check.hintKey), card);
        hint->setObjectName(QStringLiteral("pilotReadinessHint"));
        hint->setTextFormat(Qt::PlainText);
        hint->setWordWrap(true);
        setTextStyle(hint, TextStyle::BodyMediumMuted);
        texts->addWidget(hint);
    }
    row->addLayout(texts, 1);
    card->setAccessibleName(title->text());
    return card;
}

// Also called once by the constructor, which is where the retry button first gets its icon.
void PilotReadinessScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("pilot_readiness")));
    m_retry->setLabel(AppLocalizations::text(QStringLiteral("retry")));
    m_retry->setIcon(DocumentIcons::refresh().icon(18, palette().color(QPalette::ButtonText)));
}

void PilotReadinessScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_appBar)
        return;
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuildCards(); // their texts come from the tables too
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The icon was drawn in the old text colour, so it is made again from the current palette.
        m_retry->setIcon(DocumentIcons::refresh().icon(18, palette().color(QPalette::ButtonText)));
        // Finds the icons by the object name that makeCard() gives them; the two names must stay
        // the same.
        for (QLabel *icon : findChildren<QLabel *>(QStringLiteral("pilotReadinessIcon")))
            paintReadinessIcon(icon);
    }
}

} // namespace kelmor
