/*
 * Qt Test cases for the document history screen, which run it in a router window over documents
 * written to the test database. A test that needs the screen builds its own Fixture, adds
 * documents, opens the screen and then compares the model, the filters, the router's location and
 * the row geometry with what it expects. Documents go in before the screen opens, because a later
 * change shows up only after a reload. Loading and resizing finish in the event loop, so their
 * results are polled with a time limit. The helpers in the unnamed namespace recompute row layouts
 * through the row delegate, so that heights and chip positions are checked against one source.
 */
#include "core/database/local_data_revision.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/list_card_painting.h"
#include "core/widgets/status_chip.h"
#include "document_screen_fixture.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "features/documents/presentation/history_filters.h"
#include "features/documents/presentation/history_row_delegate.h"
#include "features/pdf/presentation/draft_preview_screen.h"
#include "support/detached_work.h"
#include "support/scoped_language.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using namespace kelmor;

namespace {

using Body = DocumentsHistoryScreen::Body;

// Adds to the shared screen fixture what the history needs: documents with a chosen time of
// change, and an opened screen that has finished its first load.
struct Fixture : test::DocumentScreenFixture {
    // A document of the type and status, last changed at `updatedAt`; answers its number.
    QString addDocument(DocumentType type, DocumentStatus status, const QString &updatedAt, ColumnMap extra = {})
    {
        // The status goes into the by-value copy of `extra`, so the caller's map stays as it was
        // and a status already in it would be replaced.
        extra.set(QStringLiteral("status"), documentStatusStorageValue(status));
        const QString id = test::await(repositories.documents().create(type, std::nullopt, extra));
        // The time is written by SQL after the creation, so the order of the list depends on the
        // test's dates and not on the moment the rows were made.
        exec(QStringLiteral("UPDATE documents SET updated_at = ? WHERE id = ?"), {updatedAt, id});
        // The number is assigned during creation, while create() answers the id, so the number has
        // to be read back from the row.
        return documentColumn(id, QStringLiteral("document_number")).toString();
    }

    // The way back from addDocument(): tests hold numbers, while preview locations and the
    // selection are expressed in ids.
    QString idOf(const QString &number)
    {
        return scalar(QStringLiteral("SELECT id FROM documents WHERE document_number = ?"), {number}).toString();
    }

    // Shows the screen at the given width and waits for its load. Answers null when the window is
    // not exposed or the load does not end in time, so callers must verify the result before using
    // it.
    DocumentsHistoryScreen *open(int width = 900, const QString &location = QStringLiteral("/documents/history"))
    {
        router->resize(width, 720);
        // The dashboard is put under the pushed location, which gives the back button and Escape
        // somewhere to return to; keyboardOpensRowsAndLeaves() ends there.
        router->go(QStringLiteral("/dashboard"));
        router->push(location);
        router->show();
        if (!QTest::qWaitForWindowExposed(router.get()))
            return nullptr;
        auto *screen = shown<DocumentsHistoryScreen>();
        if (screen && !waitLoaded(screen))
            return nullptr;
        return screen;
    }

    // A load counts as ended when the flag is down and the body has left Loading. An empty or
    // failed result counts too, so callers that expect rows must still check body().
    static bool waitLoaded(DocumentsHistoryScreen *screen)
    {
        return QTest::qWaitFor([screen] { return !screen->isLoading() && screen->body() != Body::Loading; },
                               kWaitMs);
    }

    // Reads the display value of each row in model order, so one comparison covers both which
    // documents are shown and how they are sorted.
    static QStringList shownNumbers(DocumentsHistoryScreen *screen)
    {
        QStringList numbers;
        for (int row = 0; row < screen->model()->rowCount(); ++row)
            numbers.append(screen->model()->index(row).data().toString());
        return numbers;
    }
};

// Counts the reads of its rows' values.
class CountingHistoryModel : public DocumentHistoryModel {
public:
    using DocumentHistoryModel::DocumentHistoryModel;

    // Counts a call whatever the role or the row, so a single row asked for three roles adds
    // three.
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++reads;
        return DocumentHistoryModel::data(index, role);
    }

    // Mutable because data() is const. A test sets it to zero just before the step it measures.
    mutable int reads = 0;
};

// Where each shown row's height disagrees with where its chips go (a row whose chips go
// under its texts is taller than the usual one) or a chip leaves its card; empty when none.
QStringList misplacedRows(const QListView &list)
{
    QStringList wrong;
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        const QModelIndex index = list.model()->index(i, 0);
        const QRect rowRect = list.visualRect(index);
        // The layout is computed again from the rectangle the view gave the row, so a height left
        // over from an earlier width or another document shows up as a mismatch.
        const auto row = HistoryRowDelegate::layoutRow(rowRect, list.font(), index);
        // The card is the row less its side margins and 4 px above and below: a row 100 high holds
        // a card 92 high.
        const QRect card = rowRect.adjusted(HistoryRowDelegate::kSideMargin, 4, -HistoryRowDelegate::kSideMargin, -4);
        // The two sides must agree both ways: a tall row with its chips beside the texts is as
        // wrong as a usual row with them below. Only the status chip is tested against the card
        // here.
        if ((rowRect.height() > HistoryRowDelegate::kRowHeight) != row.chipsBelow || !card.contains(row.statusChip))
            wrong.append(index.data().toString() + QStringLiteral(": %1 high").arg(rowRect.height()));
    }
    return wrong;
}

// Which shown rows have their chips under their texts, by number.
QMap<QString, bool> chipsBelowByNumber(const QListView &list)
{
    // Keyed by number, so comparisons do not depend on the order of rows; two rows with the same
    // number would fall together into one entry.
    QMap<QString, bool> below;
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        const QModelIndex index = list.model()->index(i, 0);
        below.insert(index.data().toString(),
                     HistoryRowDelegate::layoutRow(list.visualRect(index), list.font(), index).chipsBelow);
    }
    return below;
}

} // namespace

class TestDocumentsHistoryScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so the widgets of all tests are measured and painted under
    // the same theme.
    void initTestCase() { ThemeApplier::apply(AppTheme::light()); }
    // Runs before each test and each data row, so the English texts expected below hold even after
    // a row that switched to Russian.
    void init() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    void listsNewestFirstWithSubtitles();
    void filtersNarrowTheList_data();
    void filtersNarrowTheList();
    void filteredEmptyViewResetsEverything();
    void noDocumentsOffersCreation();
    void layoutFollowsTheWidth_data();
    void layoutFollowsTheWidth();
    void listWidensWithTheWindow_data();
    void listWidensWithTheWindow();
    void filterRowStacksWhenNarrow_data();
    void filterRowStacksWhenNarrow();
    void keyboardOpensRowsAndLeaves();
    void revisionBumpReloads();
    void failedLoadOffersRetry();
    void historyTabHasNoBackArrow();
    void rowsKeepNumbersAndChipsWhole_data();
    void rowsKeepNumbersAndChipsWhole();
    void rowsOfTwoHeightsFollowFiltersReloadsAndWidth();
    void layoutReadsNoRow_data();
    void layoutReadsNoRow();
};

// The documents are added oldest, newest, middle, so neither the order of insertion nor its
// reverse would pass for the order by time of change.
void TestDocumentsHistoryScreen::listsNewestFirstWithSubtitles()
{
    Fixture f;
    const QString client = test::await(f.repositories.directories().save(
        QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
    const QString old = f.addDocument(DocumentType::InspectionAct, DocumentStatus::Draft, "2025-01-01T10:00:00.000",
                                      {{QStringLiteral("client_id"), client}});
    // Has an object (the brand) and a PDF path but no client, which makes the subtitle show a
    // placeholder in the client's place and the PDF mark at the end.
    const QString newest =
        f.addDocument(DocumentType::WorkOrder, DocumentStatus::Sent, "2025-03-01T10:00:00.000",
                      {{QStringLiteral("work_order_brand"), QStringLiteral("Volvo")},
                       {QStringLiteral("pdf_path"), QStringLiteral("a.pdf")}});
    const QString middle = f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-02-01T10:00:00.000");

    DocumentsHistoryScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Document history"));
    QVERIFY(screen->appBar()->backButton()->isVisible());
    QCOMPARE(screen->body(), Body::List);
    QCOMPARE(Fixture::shownNumbers(screen), QStringList({newest, middle, old}));
    const auto subtitle = [screen](int row) {
        return screen->model()->index(row).data(DocumentHistoryModel::SubtitleRole).toString();
    };
    const Translate translate = appTranslate();
    // The parts come as title, client, object and PDF mark. Row 0 lacks the client and row 2 lacks
    // the object, so the placeholder is checked in both positions.
    QCOMPARE(subtitle(0), documentTitle(translate, DocumentType::WorkOrder) +
                              QStringLiteral(" · Not selected · Volvo · Actual PDF"));
    QCOMPARE(subtitle(2), documentTitle(translate, DocumentType::InspectionAct) +
                              QStringLiteral(" · Alfa Trade · Not selected"));
    QCOMPARE(screen->filters()->typeDropdown()->currentText(), QStringLiteral("All types"));
    QCOMPARE(screen->filters()->statusDropdown()->currentText(), QStringLiteral("All statuses"));
    // Both counts include the "All" entry at index 0, which leaves four types and seven statuses
    // to choose from.
    QCOMPARE(screen->filters()->typeDropdown()->count(), 5);
    QCOMPARE(screen->filters()->statusDropdown()->count(), 8);
    QCOMPARE(screen->filters()->typeDropdown()->itemText(1), documentTitle(appTranslate(), DocumentType::DefectReport));
}

// Index 0 of either dropdown means no restriction. Expected positions are listed newest first, as
// the screen shows them, so {2, 1, 0} is the whole list.
void TestDocumentsHistoryScreen::filtersNarrowTheList_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("statusIndex");
    QTest::addColumn<QList<int>>("expected"); // indexes into the added documents

    // Added: 0 defect report draft (a crane), 1 work order sent (a Volvo), 2 inspection act draft.
    QTest::newRow("nothing chosen") << QString() << 0 << 0 << QList<int>{2, 1, 0};
    // The blanks around the word and its odd capitals must not matter: only the Volvo work order
    // remains.
    QTest::newRow("search in the subtitle, any case") << QStringLiteral("  vOLVO ") << 0 << 0 << QList<int>{1};
    QTest::newRow("type only") << QString() << 3 << 0 << QList<int>{1};
    // Status 1 is the draft, which documents 0 and 2 have and the sent work order does not.
    QTest::newRow("status only") << QString() << 0 << 1 << QList<int>{2, 0};
    QTest::newRow("type and status") << QString() << 2 << 1 << QList<int>{2};
    // The one row that expects nothing, which makes the test look for Body::Empty instead of the
    // list.
    QTest::newRow("search and status") << QStringLiteral("inspection") << 0 << 5 << QList<int>{};
}

void TestDocumentsHistoryScreen::filtersNarrowTheList()
{
    QFETCH(QString, search);
    QFETCH(int, typeIndex);
    QFETCH(int, statusIndex);
    QFETCH(QList<int>, expected);

    Fixture f;
    const QStringList numbers{
        f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000",
                      {{QStringLiteral("repair_object_name"), QStringLiteral("Crane")}}),
        f.addDocument(DocumentType::WorkOrder, DocumentStatus::Sent, "2025-01-02T10:00:00.000",
                      {{QStringLiteral("work_order_brand"), QStringLiteral("Volvo")}}),
        f.addDocument(DocumentType::InspectionAct, DocumentStatus::Draft, "2025-01-03T10:00:00.000"),
    };
    DocumentsHistoryScreen *screen = f.open();
    QVERIFY(screen);
    HistoryFilters *filters = screen->filters();
    // Typed key by key, so the list is filtered again through the same path as a user's typing.
    QTest::keyClicks(filters->searchField(), search);
    filters->typeDropdown()->setCurrentIndex(typeIndex);
    // QComboBox emits activated only when the user picks an entry, not from setCurrentIndex(), so
    // the test emits it itself after moving the index.
    emit filters->typeDropdown()->activated(typeIndex);
    filters->statusDropdown()->setCurrentIndex(statusIndex);
    emit filters->statusDropdown()->activated(statusIndex);

    // The numbers are assigned when the documents are created, so the expected positions are
    // turned into numbers only here.
    QStringList wanted;
    for (int index : expected)
        wanted.append(numbers.at(index));
    QCOMPARE(Fixture::shownNumbers(screen), wanted);
    // The same model feeds both bodies: a filter that leaves no rows must swap the list for the
    // empty view.
    QCOMPARE(screen->body(), expected.isEmpty() ? Body::Empty : Body::List);
    // The clear action follows the trimmed text, so blanks alone would not bring it up.
    QCOMPARE(filters->clearAction()->isVisible(), !search.trimmed().isEmpty());
}

// Two drafts are hidden by a status they do not have and by a text they do not contain, so the
// reset has to undo both before the rows come back.
void TestDocumentsHistoryScreen::filteredEmptyViewResetsEverything()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    f.addDocument(DocumentType::WorkOrder, DocumentStatus::Draft, "2025-01-02T10:00:00.000");
    DocumentsHistoryScreen *screen = f.open();
    QVERIFY(screen);
    screen->filters()->statusDropdown()->setCurrentIndex(2);
    emit screen->filters()->statusDropdown()->activated(2);
    QTest::keyClicks(screen->filters()->searchField(), QStringLiteral("no such text"));

    QCOMPARE(screen->body(), Body::Empty);
    EmptyState *empty = screen->emptyView();
    QVERIFY(empty);
    QCOMPARE(empty->messageLabel()->text(), QStringLiteral("Nothing matches the current filters"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("Reset filters"));
    // One click must restore the rows and also put the filter controls back; otherwise they would
    // show a restriction that no longer applies.
    empty->actionButton()->click();
    QCOMPARE(screen->body(), Body::List);
    QCOMPARE(screen->model()->rowCount(), 2);
    QVERIFY(screen->filters()->searchText().isEmpty());
    QCOMPARE(screen->filters()->statusDropdown()->currentIndex(), 0);
    QVERIFY(!screen->filters()->clearAction()->isVisible());

    // The clear button of the search field resets the dropdowns as well.
    screen->filters()->typeDropdown()->setCurrentIndex(1);
    emit screen->filters()->typeDropdown()->activated(1);
    QTest::keyClicks(screen->filters()->searchField(), QStringLiteral("x"));
    // Type 1 keeps only the defect report, so two rows afterwards show that the type was dropped
    // together with the text.
    screen->filters()->clearAction()->trigger();
    QCOMPARE(screen->filters()->typeDropdown()->currentIndex(), 0);
    QCOMPARE(screen->model()->rowCount(), 2);
}

// With no documents at all the body is Empty as it is for filters that match nothing, but the
// message and the button differ: this one leads to creation instead of a reset.
void TestDocumentsHistoryScreen::noDocumentsOffersCreation()
{
    Fixture f;
    DocumentsHistoryScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::Empty);
    EmptyState *empty = screen->emptyView();
    QVERIFY(empty);
    QCOMPARE(empty->messageLabel()->text(),
             QStringLiteral("No documents yet\nCreate your first document from the home screen."));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("Create document"));
    empty->actionButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/new"));
}

// The two widths lie on either side of the limit: 1200 is the first width with the preview beside
// the list.
void TestDocumentsHistoryScreen::layoutFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("1199: preview on top") << 1199 << false;
    QTest::newRow("1200: preview beside") << 1200 << true;
}

// The same click on a row has two outcomes. In the wide layout it fills the pane and the location
// stays; in the narrow one it navigates to the preview's own location.
void TestDocumentsHistoryScreen::layoutFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, wide);
    Fixture f;
    const QString number = f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    const QString id = f.idOf(number);
    DocumentsHistoryScreen *screen = f.open(width);
    QVERIFY(screen);
    // The layout is chosen once the resize has been delivered, so the flag is polled instead of
    // read once.
    QTRY_COMPARE_WITH_TIMEOUT(screen->isWide(), wide, Fixture::kWaitMs);
    QCOMPARE(screen->detailPane()->isVisible(), wide);
    // For a screen 1200 wide the list is expected at max(420, 600) = 600, so at this width it is
    // the half that decides and not the minimum.
    if (wide) {
        // The list beside the preview takes half the screen, 420 at the least.
        QTRY_COMPARE_WITH_TIMEOUT(screen->filters()->width(),
                                  std::max(DocumentsHistoryScreen::kListWidth, screen->width() / 2), Fixture::kWaitMs);
        // The pane is visible from the start, but no preview exists until a row is chosen.
        QVERIFY(!screen->preview());
    }

    // visualRect() answers in the coordinates of the viewport, so the click has to be sent to the
    // viewport and not to the list itself.
    const QRect row = screen->list()->visualRect(screen->model()->index(0));
    QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, row.center());
    if (wide) {
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/history"));
        QCOMPARE(screen->selectedId(), id);
        auto *preview = qobject_cast<DraftPreviewScreen *>(screen->preview());
        QVERIFY(preview);
        QCOMPARE(preview->documentId(), id);
        QCOMPARE(preview->source(), QStringLiteral("history"));
        QVERIFY(preview->isEmbedded());
        // An embedded preview has no back button at all, hence the check for null rather than for
        // visibility.
        QVERIFY(!preview->appBar()->backButton());
        // The preview loads its document asynchronously, so its state appears some time after the
        // click.
        QTRY_VERIFY_WITH_TIMEOUT(preview->state(), Fixture::kWaitMs);
        // The selection survives a reload.
        screen->reload();
        QVERIFY(Fixture::waitLoaded(screen));
        // The id alone is not enough: the list's current row must be restored as well, or the
        // preview would stand beside a list with nothing marked.
        QCOMPARE(screen->selectedId(), id);
        QCOMPARE(screen->list()->currentIndex().row(), 0);
    } else {
        // The source in the query tells the preview that it was opened from the history; the
        // embedded one gets the same value through source().
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/") + id + QStringLiteral("/preview?source=history"));
    }
}

// The same list is reached in two ways, as the dashboard's tab and as a pushed location, and both
// must widen.
void TestDocumentsHistoryScreen::listWidensWithTheWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("asTab");
    QTest::newRow("ru, the history tab") << "ru" << true;
    QTest::newRow("ru, pushed") << "ru" << false;
    QTest::newRow("en, the history tab") << "en" << true;
}

// Beside the preview the list takes its share of a wide window, not a fixed 420: wider at
// 1400 than at 1200, and there the rows of documents that name no client or object show
// their subtitles whole ("Акт выполненных работ · Не выбрано · Не выбрано"), which 420 px
// cut next to an empty pane.
void TestDocumentsHistoryScreen::listWidensWithTheWindow()
{
    QFETCH(QString, language);
    QFETCH(bool, asTab);
    // Declared before the fixture, so it is destroyed after it and outlives the screen.
    test::ScopedLanguage shownLanguage;
    Fixture f;
    f.addDocument(DocumentType::WorkCompletionAct, DocumentStatus::Draft, "2025-01-02T10:00:00.000");
    const QString order = f.addDocument(DocumentType::WorkOrder, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    // A pending agreement gives the work order a second chip, so its subtitle has to fit whole
    // beside or above more chips than the other row has.
    f.exec(QStringLiteral("UPDATE documents SET agreement_status = 'pending' WHERE document_number = ?"), {order});
    // Set before the screen is created, so its texts are built in this language from the start.
    shownLanguage.set(language);

    DocumentsHistoryScreen *screen = nullptr;
    if (asTab) {
        f.router->resize(1200, 720);
        f.router->go(QStringLiteral("/dashboard?tab=history"));
        f.router->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
        // As a tab the history screen is a child of the dashboard, not the router's current
        // screen, so it has to be searched for.
        screen = f.router->currentScreen()->findChild<DocumentsHistoryScreen *>();
        QVERIFY(screen && Fixture::waitLoaded(screen));
    } else {
        screen = f.open(1200);
        QVERIFY(screen);
    }
    QCOMPARE(screen->model()->rowCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(screen->isWide() && screen->detailPane()->isVisible(), Fixture::kWaitMs);
    QVERIFY(!screen->preview());
    QListView *list = screen->list();
    // The first layout must have settled before the width is recorded, or an early small value
    // would make the later comparison pass by itself.
    QTRY_VERIFY_WITH_TIMEOUT(list->width() >= DocumentsHistoryScreen::kListWidth, Fixture::kWaitMs);
    const int at1200 = list->width();

    f.router->resize(1400, 720);
    // Strictly wider: a list held at a fixed width would run into the time limit here.
    QTRY_VERIFY_WITH_TIMEOUT(list->width() > at1200, Fixture::kWaitMs);
    // The preview's pane keeps the rest beside it.
    QVERIFY(screen->detailPane()->isVisible());
    QVERIFY(screen->detailPane()->width() >= DocumentsHistoryScreen::kListWidth);
    // The delegate's size hint needs the list and its font in the option to measure the row as the
    // view does.
    QStyleOptionViewItem option;
    option.widget = list;
    option.font = list->font();
    const QModelIndex first = screen->model()->index(0);
    // Waits until the view has laid the rows out for the new width; before that visualRect() still
    // answers the old rectangles and the texts would be cut for them.
    QTRY_VERIFY_WITH_TIMEOUT(list->visualRect(first).width() == list->viewport()->width() &&
                                 list->visualRect(first).height() ==
                                     list->itemDelegate()->sizeHint(option, first).height(),
                             Fixture::kWaitMs);
    for (int i = 0; i < screen->model()->rowCount(); ++i) {
        const QModelIndex index = screen->model()->index(i);
        const auto row = HistoryRowDelegate::layoutRow(list->visualRect(index), list->font(), index);
        const QString subtitle = index.data(DocumentHistoryModel::SubtitleRole).toString();
        // Makes sure the rows are of the kind in question, with a placeholder in the subtitle,
        // before their texts are compared.
        QVERIFY(subtitle.contains(l10n("notSelected")));
        // The layout holds the text as it is drawn, after shortening, so equality with the model's
        // value means nothing was cut.
        QCOMPARE(row.texts.subtitle, subtitle);
        QCOMPARE(row.texts.title, index.data().toString());
    }
}

// 519 and 520 are neighbours on either side of the limit; the outer widths check that the
// arrangement holds away from it.
void TestDocumentsHistoryScreen::filterRowStacksWhenNarrow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("400") << 400 << false;
    QTest::newRow("519") << 519 << false;
    QTest::newRow("520") << 520 << true;
    QTest::newRow("1000") << 1000 << true;
}

// The filters are shown on their own, without a screen or a database, since the arrangement
// depends only on their own width.
void TestDocumentsHistoryScreen::filterRowStacksWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    HistoryFilters filters;
    filters.resize(width, 200);
    filters.show();
    QVERIFY(QTest::qWaitForWindowExposed(&filters));
    QCOMPARE(filters.dropdownsSideBySide(), sideBySide);
    // geometry() is relative to the parent widget. Adding the parent's position brings both
    // dropdowns into coordinates that can be compared even if their parents differ.
    const QRect type = filters.typeDropdown()->geometry().translated(filters.typeDropdown()->parentWidget()->pos());
    const QRect status =
        filters.statusDropdown()->geometry().translated(filters.statusDropdown()->parentWidget()->pos());
    if (sideBySide) {
        QCOMPARE(type.top(), status.top());
        QVERIFY(type.right() < status.left());
        // An odd number of pixels cannot be halved evenly, so a difference of one is accepted.
        QVERIFY(qAbs(type.width() - status.width()) <= 1);
    } else {
        QVERIFY(type.bottom() < status.top());
    }
}

// Goes through the screen without a mouse: the order of Tab, Return on a row, and Escape back to
// the dashboard.
void TestDocumentsHistoryScreen::keyboardOpensRowsAndLeaves()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    const QString second = f.addDocument(DocumentType::WorkOrder, DocumentStatus::Draft, "2025-01-02T10:00:00.000");
    DocumentsHistoryScreen *screen = f.open();
    QVERIFY(screen);
    screen->activateWindow();
    // Tab goes from the search through both dropdowns and the reset button to the list.
    screen->filters()->searchField()->setFocus();
    QList<QWidget *> order;
    QWidget *widget = screen->filters()->searchField();
    // The focus chain also holds widgets that take no focus or are hidden; the inner loop steps
    // over them, so four rounds give the four stops that follow the search field.
    for (int i = 0; i < 4; ++i) {
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
            widget = widget->nextInFocusChain();
        order.append(widget);
    }
    QCOMPARE(order, (QList<QWidget *>{screen->filters()->typeDropdown(), screen->filters()->statusDropdown(),
                                      screen->filters()->resetButton(), screen->list()}));

    screen->list()->setFocus();
    // Row 0 is the work order, as it has the later date, so Return must open the second document
    // added.
    screen->list()->setCurrentIndex(screen->model()->index(0));
    QTest::keyClick(screen->list(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/documents/") + f.idOf(second) + QStringLiteral("/preview?source=history"));
    f.router->pop();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/history"));
    // Escape pops the history itself and uncovers the dashboard that open() placed below it.
    QTest::keyClick(screen->list(), Qt::Key_Escape);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
}

// Checks both halves of the rule: a new document alone does not change the list, and a raised data
// revision does.
void TestDocumentsHistoryScreen::revisionBumpReloads()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    DocumentsHistoryScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->model()->rowCount(), 1);
    const QString arrived = f.addDocument(DocumentType::WorkOrder, DocumentStatus::Synced, "2025-05-01T10:00:00.000");
    // Not shown until the data revision changes.
    QVERIFY(test::waitForDetachedTasks());
    // Checked after background work has ended, so a reload set off by the insertion itself would
    // already be visible.
    QCOMPARE(screen->model()->rowCount(), 1);
    // bump() answers the new revision; 1 means that nothing, including the insertion above, had
    // raised it before.
    QCOMPARE(f.providers.core.localDataRevisionProvider.read().bump(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(screen->model()->rowCount(), 2, Fixture::kWaitMs);
    QCOMPARE(Fixture::shownNumbers(screen).first(), arrived);
    // The rows may appear before the loading flag is down, so the load is allowed to end before
    // the fixture is destroyed.
    QVERIFY(Fixture::waitLoaded(screen));
}

// A renamed table makes the query for the history fail, and renaming it back lets the retry
// succeed with the same document.
void TestDocumentsHistoryScreen::failedLoadOffersRetry()
{
    Fixture f;
    const QString number = f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    f.exec(QStringLiteral("ALTER TABLE documents RENAME TO documents_away"));
    DocumentsHistoryScreen *screen = f.open();
    // open() still answers a screen here, because waitLoaded() takes an error as the end of a
    // load.
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::Error);
    QVERIFY(screen->errorView()->actionButton());
    QCOMPARE(screen->errorView()->actionButton()->text(), QStringLiteral("Retry"));
    // The failure must also reach the journal; the entry may be written later than the error is
    // shown, so it is polled.
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("load_history")).isEmpty(), Fixture::kWaitMs);

    f.exec(QStringLiteral("ALTER TABLE documents_away RENAME TO documents"));
    screen->errorView()->actionButton()->click();
    QVERIFY(Fixture::waitLoaded(screen));
    // waitLoaded() would be content with another error, so the list is asked for explicitly.
    QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::List, Fixture::kWaitMs);
    QCOMPARE(Fixture::shownNumbers(screen), QStringList({number}));
}

// As a tab there is nothing to go back to. The location is opened with go() rather than open(),
// which would push it above a dashboard and show the arrow.
void TestDocumentsHistoryScreen::historyTabHasNoBackArrow()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2025-01-01T10:00:00.000");
    f.router->resize(900, 720);
    f.router->go(QStringLiteral("/dashboard?tab=history"));
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    auto *screen = f.router->currentScreen()->findChild<DocumentsHistoryScreen *>();
    QVERIFY(screen);
    QVERIFY(screen->property("embedded").toBool());
    // Either no button or a hidden one will do; the null check comes first so that visibility is
    // not asked of a missing button.
    QVERIFY(!screen->appBar()->backButton() || !screen->appBar()->backButton()->isVisible());
    QVERIFY(Fixture::waitLoaded(screen));
    QCOMPARE(screen->model()->rowCount(), 1);
}

// The two widths differ in the second row only: there the window opens at 1100 and shrinks to 400,
// so rows laid out for a wide list must be laid out again.
void TestDocumentsHistoryScreen::rowsKeepNumbersAndChipsWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("openedAt");
    QTest::addColumn<int>("width");
    QTest::newRow("ru, 400") << "ru" << 400 << 400;
    QTest::newRow("en, narrowed to 400") << "en" << 1100 << 400;
    QTest::newRow("ru, 900") << "ru" << 900 << 900;
}

// The client's name is far too long for a narrow row, so something has to be shortened, and it
// must be the subtitle and not the number or a chip.
void TestDocumentsHistoryScreen::rowsKeepNumbersAndChipsWhole()
{
    QFETCH(QString, language);
    QFETCH(int, openedAt);
    QFETCH(int, width);
    test::ScopedLanguage shownLanguage;
    Fixture f;
    const QString client = test::await(f.repositories.directories().save(
        QStringLiteral("clients"),
        {{QStringLiteral("name"), QStringLiteral("ООО «Северный горно-обогатительный сервис и ремонт»")}}));
    // Long numbers, the longest status labels, one document with an agreement chip too.
    const QList<std::tuple<DocumentType, DocumentStatus, QString>> documents{
        {DocumentType::WorkCompletionAct, DocumentStatus::PdfGenerated, QStringLiteral("WCA-2026-000123")},
        {DocumentType::WorkOrder, DocumentStatus::WaitingForSync, QStringLiteral("WO-2026-0000456")},
        {DocumentType::InspectionAct, DocumentStatus::ReadyForReview, QStringLiteral("IA-2026-0000789")}};
    int day = 0;
    // The day is padded to two digits, giving 2025-01-01 to 2025-01-03, so the document added last
    // becomes row 0.
    for (const auto &[type, status, number] : documents) {
        const QString created = f.addDocument(type, status, QStringLiteral("2025-01-%1T10:00:00.000").arg(++day, 2, 10, QChar(u'0')),
                                              {{QStringLiteral("client_id"), client}});
        // Replaces the assigned number with a long one of known length; the assigned number serves
        // as the key to find the row.
        f.exec(QStringLiteral("UPDATE documents SET document_number = ? WHERE document_number = ?"), {number, created});
    }
    f.exec(QStringLiteral("UPDATE documents SET agreement_status = 'pending' WHERE document_number = ?"),
           {QStringLiteral("WO-2026-0000456")});
    shownLanguage.set(language);
    DocumentsHistoryScreen *screen = f.open(openedAt);
    QVERIFY(screen);
    f.router->resize(width, 720);
    QListView *list = screen->list();
    QCOMPARE(screen->model()->rowCount(), 3);
    const QModelIndex first = screen->model()->index(0);
    QStyleOptionViewItem option;
    option.widget = list;
    option.font = list->font();
    // The rows are laid out anew for the width.
    QTRY_VERIFY_WITH_TIMEOUT(list->visualRect(first).width() <= width &&
                                 list->visualRect(first).height() ==
                                     list->itemDelegate()->sizeHint(option, first).height(),
                             Fixture::kWaitMs);

    for (int i = 0; i < screen->model()->rowCount(); ++i) {
        const QModelIndex index = screen->model()->index(i);
        const QString number = index.data().toString();
        const QRect rowRect = list->visualRect(index);
        const auto row = HistoryRowDelegate::layoutRow(rowRect, list->font(), index);
        // The number whole; the subtitle gives way.
        QCOMPARE(row.texts.title, number);
        // Guards the test's own data: the numbers set above have 15 characters, so a short
        // assigned number would be noticed here.
        QVERIFY(number.size() >= 14);
        // Where the chips go follows from the widths in the row's own fonts: under the
        // texts when the number and the widest chip are wider together than the texts'
        // room, beside the number when they fit with more than the gap between them to
        // spare. The room is what the texts and the chips span.
        const bool chipsBelow = row.chipsBelow;
        // Measured in the title font, because that is what the number is drawn in; the list's
        // plain font would give another width.
        const int numberNeed = wholeTextWidth(ListCardPainting::titleFont(list->font()), number);
        // The need is that of the widest chip and not the sum of both, so a second chip counts
        // only when it is the wider one.
        int chipsNeed = StatusChip::pillSize(list->font(), row.statusText).width();
        int chipsRight = row.statusChip.right();
        if (row.agreementText) {
            chipsNeed = std::max(chipsNeed, StatusChip::pillSize(list->font(), *row.agreementText).width());
            chipsRight = std::max(chipsRight, row.agreementChip.right());
        }
        // QRect::right() is the last pixel inside, hence the + 1: from 20 to 379 there are 360
        // pixels.
        const int room = std::max(row.texts.titleRect.right(), chipsRight) - row.texts.titleRect.left() + 1;
        constexpr int kMoreThanTheGap = 24;
        // Only the clear cases are decided. With a room of 300, a need of 301 or more puts the
        // chips below and one of 276 or less leaves them beside; from 277 to 300 the gap decides
        // and either is accepted.
        if (numberNeed + chipsNeed > room)
            QVERIFY2(chipsBelow, qPrintable(QStringLiteral("%1 + %2 > %3").arg(numberNeed).arg(chipsNeed).arg(room)));
        else if (numberNeed + chipsNeed + kMoreThanTheGap <= room)
            QVERIFY2(!chipsBelow, qPrintable(QStringLiteral("%1 + %2 < %3").arg(numberNeed).arg(chipsNeed).arg(room)));
        // Chips below go with a taller row, start at the left edge of the title and lie under the
        // subtitle, which is still too long and ends in an ellipsis.
        if (chipsBelow) {
            QVERIFY(row.texts.subtitle.endsWith(QChar(0x2026)));
            QVERIFY(rowRect.height() > HistoryRowDelegate::kRowHeight);
            QVERIFY(row.statusChip.top() > row.texts.subtitleRect.bottom());
            QCOMPARE(row.statusChip.left(), row.texts.titleRect.left());
        } else {
            // With the chips beside the texts the row keeps exactly its usual height.
            QCOMPARE(rowRect.height(), HistoryRowDelegate::kRowHeight);
            QVERIFY(row.statusChip.left() > row.texts.titleRect.right());
        }
        const QRect card = rowRect.adjusted(HistoryRowDelegate::kSideMargin, 4, -HistoryRowDelegate::kSideMargin, -4);
        QList<std::pair<QRect, QString>> chips{{row.statusChip, row.statusText}};
        if (row.agreementText)
            chips.append({row.agreementChip, *row.agreementText});
        // Only the work order was given a pending agreement, so it alone has two chips.
        QCOMPARE(chips.size(), number.startsWith(QStringLiteral("WO")) ? 2 : 1);
        for (const auto &[chip, label] : chips) {
            // Each chip whole, on the card, clear of the texts and of the other chip.
            QCOMPARE(chip.width(), StatusChip::pillSize(list->font(), label).width());
            // The width being right does not show that the text fits, so the label is also
            // shortened to the chip's width and must come back unchanged.
            QCOMPARE(StatusChip::shownLabel(list->font(), label, chip.width()), label);
            QVERIFY2(card.contains(chip), qPrintable(label));
            QVERIFY(!chip.intersects(row.texts.titleRect) && !chip.intersects(row.texts.subtitleRect));
        }
        if (row.agreementText)
            QVERIFY(!row.statusChip.intersects(row.agreementChip));
    }
}

void TestDocumentsHistoryScreen::rowsOfTwoHeightsFollowFiltersReloadsAndWidth()
{
    Fixture f;
    // At 400 wide a long number sends its chips under the texts, a short one leaves them
    // beside: the rows are of two heights, and filters and reloads move them about.
    const QList<std::pair<DocumentStatus, QString>> documents{
        {DocumentStatus::PdfGenerated, QStringLiteral("WCA-2026-000123")},
        {DocumentStatus::Draft, QStringLiteral("D-1")},
        {DocumentStatus::PdfGenerated, QStringLiteral("WCA-2026-000456")},
        {DocumentStatus::Draft, QStringLiteral("D-2")}};
    int day = 0;
    // One date per document, in order of adding, so the screen shows D-2, WCA-2026-000456, D-1,
    // WCA-2026-000123: tall and usual rows alternate.
    for (const auto &[status, number] : documents) {
        const QString created = f.addDocument(DocumentType::WorkCompletionAct, status,
                                              QStringLiteral("2025-01-%1T10:00:00.000").arg(++day, 2, 10, QChar(u'0')));
        f.exec(QStringLiteral("UPDATE documents SET document_number = ? WHERE document_number = ?"), {number, created});
    }
    DocumentsHistoryScreen *screen = f.open(400);
    QVERIFY(screen);
    QListView *list = screen->list();
    using Below = QMap<QString, bool>;
    // misplacedRows() answers the offending numbers and heights, so a failed comparison names the
    // rows instead of only saying that something is wrong.
    QTRY_COMPARE_WITH_TIMEOUT(misplacedRows(*list), QStringList(), Fixture::kWaitMs);
    QCOMPARE(chipsBelowByNumber(*list), Below({{QStringLiteral("WCA-2026-000123"), true},
                                               {QStringLiteral("D-1"), false},
                                               {QStringLiteral("WCA-2026-000456"), true},
                                               {QStringLiteral("D-2"), false}}));

    // The drafts alone: the first rows now hold what were the second and the fourth.
    QComboBox *status = screen->filters()->statusDropdown();
    // findText() answers -1 for a missing label and 0 is the "All" entry, so only a positive index
    // is a real status.
    const int drafts = status->findText(statusLabel(appTranslate(), DocumentStatus::Draft));
    QVERIFY(drafts > 0);
    status->setCurrentIndex(drafts);
    emit status->activated(drafts);
    // Row 1 was the tall WCA-2026-000456 and is now D-1, so a height remembered by position would
    // be wrong for it.
    QCOMPARE(Fixture::shownNumbers(screen), QStringList({QStringLiteral("D-2"), QStringLiteral("D-1")}));
    QTRY_COMPARE_WITH_TIMEOUT(misplacedRows(*list), QStringList(), Fixture::kWaitMs);

    // Reloaded, the filters reset, with a draft become a generated PDF of a long number: its
    // row grows.
    screen->resetFilters();
    // Number and status change while the time of change does not, so the document stays where it
    // was and only its height has to follow.
    f.exec(QStringLiteral("UPDATE documents SET document_number = 'WCA-2026-000789', status = 'pdf_generated' "
                          "WHERE document_number = 'D-1'"));
    // SQL written behind the screen's back goes unnoticed until the revision is raised.
    f.providers.core.localDataRevisionProvider.read().bump();
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::shownNumbers(screen).contains(QStringLiteral("WCA-2026-000789")),
                             Fixture::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(misplacedRows(*list), QStringList(), Fixture::kWaitMs);
    QCOMPARE(chipsBelowByNumber(*list), Below({{QStringLiteral("WCA-2026-000123"), true},
                                               {QStringLiteral("WCA-2026-000789"), true},
                                               {QStringLiteral("WCA-2026-000456"), true},
                                               {QStringLiteral("D-2"), false}}));

    // Wide enough for every number beside its chips.
    f.router->resize(900, 720);
    // Four values are expected, all false, so a missing row fails as well as one whose chips are
    // still below.
    QTRY_COMPARE_WITH_TIMEOUT(chipsBelowByNumber(*list).values(), QList<bool>(4, false), Fixture::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(misplacedRows(*list), QStringList(), Fixture::kWaitMs);
}

// Three ways to make the view lay its rows out again: the same rows, fewer rows, and the same rows
// at another width.
void TestDocumentsHistoryScreen::layoutReadsNoRow_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a search that keeps every row") << "search";
    QTest::newRow("a status filter") << "status";
    QTest::newRow("a wider list") << "wider";
}

void TestDocumentsHistoryScreen::layoutReadsNoRow()
{
    QFETCH(QString, change);
    // Long numbers with their chips under the texts at 400 wide, short ones with their chips
    // beside: rows of two heights, as a history of thousands may have. Each search keystroke
    // lays every kept row out again; one that read each row's values as it went was what
    // made a keystroke over ten thousand rows slow.
    constexpr int kRows = 400;
    QList<DocumentHistoryItem> items;
    for (int i = 0; i < kRows; ++i) {
        DocumentHistoryItem item;
        // Even rows get long numbers and odd rows short ones, so any two neighbours differ in
        // height.
        const bool longNumber = i % 2 == 0;
        item.document.id = QString::number(i);
        item.document.documentType = DocumentType::WorkCompletionAct;
        item.document.documentNumber =
            longNumber ? QStringLiteral("WCA-2026-%1").arg(i, 6, 10, QChar(u'0')) : QStringLiteral("D-%1").arg(i);
        item.document.status = longNumber ? DocumentStatus::PdfGenerated : DocumentStatus::Draft;
        items.append(item);
    }
    CountingHistoryModel model(appTranslate());
    model.setItems(items);
    QListView list;
    HistoryRowDelegate delegate;
    // Neither setModel() nor setItemDelegate() takes ownership. The model is declared before the
    // list and so outlives it.
    list.setModel(&model);
    list.setItemDelegate(&delegate);
    list.resize(400, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Lays the rows out at once rather than when the event loop gets to it, so this first layout
    // is over before the counting starts.
    list.doItemsLayout();
    // Without two heights among the rows the measurement below would prove little, so this is
    // checked first.
    QVERIFY(list.visualRect(model.index(0)).height() > list.visualRect(model.index(1)).height());

    model.reads = 0;
    // Each number contains a hyphen, so the search keeps all 400 rows; the draft filter keeps the
    // 200 odd ones.
    if (change == QLatin1String("search"))
        model.setQuery(QStringLiteral("-"));
    else if (change == QLatin1String("status"))
        model.setStatusFilter(DocumentStatus::Draft);
    else
        list.resize(900, 600);
    list.doItemsLayout();
    // The bound is the number of rows left: one read per row would already give 400 of 400, or 200
    // of 200 for the filter, and fail. Fewer reads, such as those for painting the visible rows,
    // are allowed.
    QVERIFY2(model.reads < model.rowCount(), qPrintable(QStringLiteral("%1 reads laying out %2 rows")
                                                             .arg(model.reads)
                                                             .arg(model.rowCount())));
    // Comes after the count because misplacedRows() reads the rows itself. It shows that the
    // layout saved its reads without leaving wrong heights behind.
    QCOMPARE(misplacedRows(list), QStringList());
}

// Supplies main() with an application object and runs the private slots. The generated file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestDocumentsHistoryScreen)
#include "test_documents_history_screen.moc"
