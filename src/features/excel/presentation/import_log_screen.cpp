/*
 * Reads the list of past imports once, when the screen is made, and turns it into a page of cards
 * or a label saying there are none. The constructor sets up the loading page first and then starts
 * the read; its success callback goes to showEntries, its failure callback to the error journal.
 * showEntries calls makeCard for each entry and keeps the cards in m_cards in the same order,
 * which reportButton relies on to find a card by index. Sharing a report runs as a detached task
 * holding a guarded pointer to the screen.
 */
#include "features/excel/presentation/import_log_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "features/excel/data/import_log_repository.h"
#include "features/excel/excel_providers.h"
#include "features/excel/presentation/excel_screen_parts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Gives one line such as "<text of rowsTotal>: 12" for the value 12. `key` must name a localized
// text and is read as Latin-1. The number is written without group separators, so 1200 stays
// "1200".
QString counterLine(const char *key, int value)
{
    return AppLocalizations::text(QString::fromLatin1(key)) + QStringLiteral(": ") + QString::number(value);
}

} // namespace

ImportLogScreen::ImportLogScreen(CoreProviders &core, ExcelProviders &excel, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_core(core), m_excel(excel)
{
    setObjectName(QStringLiteral("ImportLogScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(
        navigator, {AppLocalizations::text(QStringLiteral("importLog")), QStringLiteral("/excel"), {}, true, true, {}},
        this);
    // Must exist before the read is started below, since showEntries puts its result into these
    // pages.
    m_pages = new LoadStatePages(this);
    m_pages->loadingPage()->setObjectName(QStringLiteral("importLogLoading"));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_appBar);
    // The stretch of 1 gives the pages all the height the app bar leaves.
    page->addWidget(m_pages, 1);
    // A failed read keeps the ring; the journal keeps the cause.
    m_read.start<QList<ImportLogEntry>>(
        this, m_excel.importLogRepositoryProvider.read().list(),
        [this](QList<ImportLogEntry> entries) { showEntries(entries); },
        [this](std::exception_ptr error) {
            // Logging is a task of its own, started detached because this callback cannot await
            // it. m_loaded stays false on this path.
            runDetached(m_core.errorReportingProvider.read().logError(errorText(error), std::nullopt,
                                                                      QStringLiteral("load"),
                                                                      QStringLiteral("ImportLogScreen")));
        });
}

// Runs at most once per screen, because only the constructor starts a read. It adds to m_cards
// without clearing it, so a second read would need to remove the old cards first.
void ImportLogScreen::showEntries(const QList<ImportLogEntry> &entries)
{
    // Set for an empty log as well: it says that the read succeeded, not that there are cards.
    m_loaded = true;
    if (entries.isEmpty()) {
        auto *empty = new QLabel(AppLocalizations::text(QStringLiteral("empty")));
        empty->setObjectName(QStringLiteral("importLogEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        setTextStyle(empty, TextStyle::BodyMediumMuted);
        m_pages->addContent(empty);
        m_pages->showContent(empty);
        // m_cards stays empty here, so reportButton gives null for every index.
        return;
    }
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    for (const ImportLogEntry &entry : entries) {
        QWidget *card = makeCard(entry, column);
        layout->addWidget(card);
        // Added in the order of the entries, so that index i here is entry i of the log.
        m_cards.append(card);
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // page.
    layout->addStretch();
    QScrollArea *list = centredScrollColumn(column, kExcelColumnWidth, this);
    list->setObjectName(QStringLiteral("importLogList"));
    m_pages->addContent(list);
    m_pages->showContent(list);
}

// Builds the card for one entry: icon, column of texts and, if there is a report, its button.
// Every widget gets a parent, so the card is deleted with the column and takes its children with
// it.
QWidget *ImportLogScreen::makeCard(const ImportLogEntry &entry, QWidget *parent)
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("importLogCard"));
    markCard(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(AppIcons::receiptLong().pixmap(24, scheme.primary));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(excelTypeLabel(entry.type), card);
    title->setObjectName(QStringLiteral("importLogTitle"));
    // Shown as plain text, so that characters such as "<" are not taken for markup; this matters
    // most for the file names below.
    title->setTextFormat(Qt::PlainText);
    setTextStyle(title, TextStyle::TitleSmall);
    texts->addWidget(title);
    QStringList lines;
    // A missing name and an empty one are treated alike. The dereference that follows is valid
    // because a non-empty result can only come from a set value. With a name the card has six
    // lines, without one five.
    if (!entry.fileName.value_or(QString()).isEmpty())
        lines.append(*entry.fileName);
    // The counters always appear, zeros included, and in this order. The count of successful rows
    // goes under the "rowsImported" text.
    lines += {counterLine("rowsTotal", entry.rowsTotal), counterLine("rowsImported", entry.rowsSuccess),
              counterLine("rowsUpdated", entry.rowsUpdated), counterLine("rowsSkipped", entry.rowsSkipped),
              counterLine("rowsFailed", entry.rowsFailed)};
    for (const QString &line : std::as_const(lines)) {
        auto *label = new ElidedLabel(line, card);
        label->setObjectName(QStringLiteral("importLogLine"));
        label->setTextFormat(Qt::PlainText);
        setTextStyle(label, TextStyle::BodySmall);
        texts->addWidget(label);
    }
    // The texts take all the width left by the icon and the button; longer ones are shortened by
    // the elided labels.
    row->addLayout(texts, 1);

    // A copy, because the button's callback may run long after `entry` is gone. No path and an
    // empty path both mean no button.
    const QString report = entry.errorReportPath.value_or(QString());
    if (!report.isEmpty()) {
        // The object name given here is the one reportButton searches for, so the two must stay
        // the same.
        QToolButton *button = makeIconToolButton(AppIcons::errorOutline(),
                                                 AppLocalizations::text(QStringLiteral("openErrorReport")),
                                                 QStringLiteral("importLogReport"), card);
        // A report that is gone fails the share; the journal of uncaught errors keeps it.
        connect(button, &QToolButton::clicked, this,
                [this, report] { runDetached(shareErrorReport(this, &m_excel, report)); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return card;
}

QToolButton *ImportLogScreen::reportButton(int index) const
{
    // QList::value gives null for an index out of range, negative ones included, so such an index
    // ends in null instead of a failed assertion.
    QWidget *card = m_cards.value(index);
    return card ? card->findChild<QToolButton *>(QStringLiteral("importLogReport")) : nullptr;
}

void ImportLogScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The app bar is still null while the first lines of the constructor run, and a change event
    // may already arrive then.
    if (m_appBar && event->type() == QEvent::LanguageChange)
        m_appBar->setTitle(AppLocalizations::text(QStringLiteral("importLog")));
}

} // namespace kelmor
