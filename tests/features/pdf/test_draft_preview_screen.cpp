/*
 * Drives a document's preview screen through the app's own router, repositories and database,
 * while the system opener and the share sink are replaced by recorders. Tests write a document
 * through the repositories or by SQL, open its preview by route, press its buttons, and compare
 * what the screen shows with the tables, the files, the recorders or a local sync server. The
 * screen's work ends after the click has returned, so results are polled, and a load count or
 * signal spy has to be taken before the action it measures. Navigation can replace a screen, so
 * helpers answer fresh widget pointers and texts meant for a later comparison are copied first.
 * Expected texts are English unless a test sets another language.
 */
#include "../documents/document_screen_fixture.h"
#include "../documents/photo_test_support.h"
#include "core/navigation/home_shell.h"
#include "core/platform/share_sink.h"
#include "core/platform/system_opener.h"
#include "core/theme/app_colors.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "features/documents/presentation/widgets/block_card_list.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/icon_tile.h"
#include "features/pdf/application/pdf_meta_text.h"
#include "features/pdf/presentation/draft_preview_screen.h"
#include "features/pdf/presentation/send_for_approval_card.h"
#include "features/work_order/presentation/work_order_edit_screen.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/sync_controller.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/pdf_read_back.h"
#include "support/recording_opener.h"
#include "support/recording_share_sink.h"
#include "support/scoped_language.h"
#include "support/state_recorder.h"
#include "support/test_sync_server.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDialog>
#include <QPainter>
#include <QSignalSpy>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace kelmor;
using devserver::ScriptedReply;

namespace {

// The limit given to the polling waits of this file, taken from the shared fixture so that both
// agree. A wait returns as soon as its condition holds, so a larger limit costs time mainly in a
// failing test.
constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// The lines `title` shows, top to bottom: the texts its one-line labels draw (itself too,
// when it is one), left to right, joined by a blank.
QStringList shownLines(QWidget *title)
{
    // findChildren looks at descendants and leaves out the widget it is called on, so a title that
    // is itself a one-line label is added separately below. Without that, such a title would give
    // an empty list.
    QList<ElidedLabel *> labels = title->findChildren<ElidedLabel *>();
    if (auto *label = qobject_cast<ElidedLabel *>(title))
        labels.prepend(label);
    // Keyed by y and then by x, and QMap iterates in key order, so the sorting comes with the
    // insertion. Labels at (0,0) and (180,0) give one line, while a label at (0,24) starts a
    // second. The labels of one line must have exactly the same top, or they count as two lines.
    QMap<int, QMap<int, QString>> byLine;
    for (ElidedLabel *label : std::as_const(labels))
        if (label->isVisibleTo(title->window())) {
            // Positions are taken in window coordinates because the labels may have different
            // parents, and their own positions could then not be compared.
            const QPoint at = label->mapTo(title->window(), QPoint(0, 0));
            // The drawn text is collected in place of the full one, so a label that had to be cut
            // differs from the expected title and fails the comparison.
            byLine[at.y()][at.x()] = label->shownText();
        }
    QStringList lines;
    for (const QMap<int, QString> &line : std::as_const(byLine))
        lines.append(QStringList(line.values()).join(QLatin1Char(' ')));
    return lines;
}

using test::RecordingOpener;
using test::RecordingShareSink;

// Adds the two recorders and the document helpers to the shared fixture. The recorders belong to
// the providers; the pointers kept here just look at them and must not be deleted.
struct Fixture : test::DocumentScreenFixture {
    RecordingOpener *opener = nullptr;
    // Stays null when the fixture is built with desktopSharing, so tests of that kind check the
    // opener and the clipboard in place of this recorder.
    RecordingShareSink *sink = nullptr;

    // `desktopSharing`: files are shared by the desktop's own sink over the recording
    // opener (no sink records them).
    explicit Fixture(bool desktopSharing = false)
    {
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. The same order holds for the share sink below.
        auto ownOpener = std::make_unique<RecordingOpener>();
        opener = ownOpener.get();
        providers.core.systemOpenerProvider.overrideWith(std::move(ownOpener));
        if (desktopSharing) {
            // The desktop's sink is built over the recording opener, so the opener must exist by
            // now. A share then appears in opener->opened as a request to open something.
            providers.core.shareSinkProvider.overrideWith(std::make_unique<DesktopShareSink>(*opener));
            return;
        }
        auto ownSink = std::make_unique<RecordingShareSink>();
        sink = ownSink.get();
        providers.core.shareSinkProvider.overrideWith(std::move(ownSink));
    }

    // Answers the id of a document with no values beyond those the repository writes itself. The
    // tests that list missing blocks depend on this emptiness, so defaults for clients or names do
    // not belong here.
    QString create(DocumentType type) { return test::await(repositories.documents().create(type, std::nullopt)); }

    // Opens the preview by its route and waits for its first read.
    DraftPreviewScreen *open(const QString &id, const QString &query = QString())
    {
        // The query carries its own question mark: id "d1" with "?source=history" gives
        // "/documents/d1/preview?source=history", and an empty query leaves the plain path. Both
        // values are put in by one arg call, so a percent sign in the first is not taken for a
        // placeholder.
        router->go(QStringLiteral("/documents/%1/preview%2").arg(id, query));
        auto *screen = shown<DraftPreviewScreen>();
        // Either outcome of the read ends the wait, so a screen is answered for a failed load too.
        // Callers that need the document check state() as well, and the test of an unknown
        // document relies on getting the screen with its error view. Null means that no preview
        // was shown or that the read did not end in time.
        if (!screen || !QTest::qWaitFor([screen] { return screen->state() || screen->loadErrorView(); }, kWait))
            return nullptr;
        return screen;
    }

    // Opens the overview of a work order or work completion act and waits for its editor.
    WorkOrderEditScreen *openWorkOrderOverview(const QString &id)
    {
        // The detour over the dashboard leaves an editor that may be open for the same id, so the
        // second go is a change of location. Callers write rows between two openings and expect
        // the second one to show them.
        router->go(QStringLiteral("/dashboard"));
        router->go(QStringLiteral("/documents/%1/edit").arg(id));
        WorkOrderEditScreen *screen = nullptr;
        // The work order's editor can appear later than the screen around it, so both are looked
        // up afresh on each poll. Null is answered when it does not come in time, or when the
        // document's type has no such editor.
        const bool shownEditor = QTest::qWaitFor(
            [&] {
                auto *overview = shown<DocumentEditScreen>();
                screen = overview ? qobject_cast<WorkOrderEditScreen *>(overview->workOrderEditor()) : nullptr;
                return screen != nullptr;
            },
            kWait);
        return shownEditor ? screen : nullptr;
    }

    // Opens the document's overview (for the work-order types their own editor inside it)
    // and waits until it shows its cards; answers the widget that shows them.
    QWidget *openOverview(const QString &id)
    {
        // Goes over the dashboard for the same reason as openWorkOrderOverview: values written
        // since the last opening have to be read again.
        router->go(QStringLiteral("/dashboard"));
        router->go(QStringLiteral("/documents/%1/edit").arg(id));
        QWidget *cards = nullptr;
        const bool shownCards = QTest::qWaitFor(
            [&] {
                // Two shapes are accepted. A work-order type shows its cards in the nested editor,
                // which is answered itself, while the other types count as ready once overview()
                // holds data, and then the outer screen is answered. Either way the block list and
                // the progress bar can be found below the answered widget.
                auto *overview = shown<DocumentEditScreen>();
                if (overview && overview->workOrderEditor())
                    cards = overview->workOrderEditor();
                else if (overview && overview->overview())
                    cards = overview;
                return cards != nullptr;
            },
            kWait);
        return shownCards ? cards : nullptr;
    }

    // Just the name varies. The answered id goes into client_id for the acts and into
    // work_order_customer_id for the work-order types.
    QString saveClient(const QString &name)
    {
        return test::await(repositories.directories().save(
            "clients", ColumnMap{{"name", name}, {"inn", "7701234567"}, {"client_type", "organization"}}));
    }

    // An inspection act with every required block filled and a named responsible person:
    // only the signatures lack images.
    QString completeInspectionAct()
    {
        // The rows are written in the order of their references: the equipment names its client,
        // and the document names both. Each await ends before the next id is needed.
        const QString id = create(DocumentType::InspectionAct);
        const QString clientId = saveClient(QStringLiteral("ООО Альфа"));
        const QString equipmentId = test::await(repositories.directories().save(
            "equipment", ColumnMap{{"client_id", clientId}, {"brand", "Volvo"}, {"model", "EC210"}}));
        // These columns fill the blocks that an empty act is missing. Taking one out makes
        // "Generate PDF" show the list of missing blocks in place of the question about
        // signatures, which several tests wait for.
        test::await(repositories.documents().autosave(
            id, ColumnMap{{"client_id", clientId},
                          {"equipment_id", equipmentId},
                          {"employee_name", "Иван Петров"},
                          {"employee_position", "Механик"},
                          {"responsible_person_name", "Пётр Сидоров"},
                          {"conclusion", "Исправен"}}));
        // Stages are rows of their own and not a column of the document, hence the separate save.
        // The empty second argument adds a new stage; aNewReadKeepsTheFocusedCard saves a second
        // one in the same way and then reads two.
        test::await(repositories.inspectionStages().save(id, std::nullopt,
                                                         InspectionStageFields{QStringLiteral("Осмотр"), {}, {}}));
        return id;
    }

    // Counts the registered rows and not the files on disk, whether or not a row is still the
    // actual one. Zero therefore shows that a generation was not registered at all.
    qint64 generatedFileCount(const QString &id)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM generated_files WHERE document_id = ?"), {id}).toLongLong();
    }
};

QString shownMessage(QWidget *screen)
{
    // An absent bar reads as an empty string, so it simply differs from a message that is waited
    // for. Any widget of the window may be given; the delete test passes the router itself,
    // because the screen it started from is on its way out.
    TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
    return bar ? bar->message() : QString();
}

// Waits for the window's message bar to show `message`.
bool waitForMessage(QWidget *screen, const QString &message)
{
    // The whole text must match. The bar is looked at from time to time, so a message that another
    // one replaces between two looks would be missed.
    return QTest::qWaitFor([&] { return shownMessage(screen) == message; }, kWait);
}

// Finds a dialog by its object name among the screen's descendants. It runs after the click has
// returned, so it works for dialogs that leave the event loop free and not for one that blocks
// inside the click.
QDialog *waitForDialog(QWidget *screen, const QString &name)
{
    QDialog *dialog = nullptr;
    // The pointer is assigned inside the condition and so is looked up anew on each poll. A dialog
    // that exists but is still hidden at the end of the wait counts as not shown, and null is
    // answered.
    if (!QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(name)) && dialog->isVisible(); }, kWait))
        return nullptr;
    return dialog;
}

QStringList cardBlocks(const DraftPreviewScreen *screen)
{
    // The block is read from the card's dynamic "block" property, which holds its storage name,
    // such as "client" or "workOrderMachine". Names, unlike titles, do not change with the
    // language.
    QStringList blocks;
    for (BlockListTile *card : screen->blockCards())
        blocks.append(card->property("block").toString());
    return blocks;
}

// Each card as "block: status label | summary", in the order shown.
QStringList cardReadings(const QList<BlockListTile *> &cards)
{
    QStringList readings;
    // A card without a summary label gives an empty last part. A photographs card with one picture
    // reads "photos: Completed | Photos: 1". Having status and summary in one string lets two
    // screens be compared with a single list comparison, which also covers the order of the cards.
    for (BlockListTile *card : cards)
        readings.append(QStringLiteral("%1: %2 | %3")
                            .arg(card->property("block").toString(), card->statusLabel(),
                                 card->summaryLabel() ? card->summaryLabel()->text() : QString()));
    return readings;
}

// What a screen tells of the document's readiness: each card as cardReadings gives it,
// then the readiness bar's text.
QStringList shownReadiness(const QWidget *screen)
{
    // Expects a screen that has already built its cards and its bar, since both lookups are used
    // at once. The bar's text is the last entry, so a document with eight cards gives nine, and
    // callers use last() for the counts.
    QStringList readings = cardReadings(screen->findChild<BlockCardList *>()->cards());
    readings.append(screen->findChild<DocumentProgressBar *>()->progressText());
    return readings;
}

// Answers null when no card stands for the block, so callers check the result before they use it.
BlockListTile *cardOf(const QWidget *screen, const QString &block)
{
    for (BlockListTile *card : screen->findChild<BlockCardList *>()->cards())
        if (card->property("block").toString() == block)
            return card;
    return nullptr;
}

// A drawn signature as the pad stores it.
QByteArray signaturePng()
{
    // The format has an alpha channel, and a new QImage holds undefined pixels. The fill below has
    // to come before the drawing, or the picture would contain random content around the line.
    QImage ink(300, 120, QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is saved.
    QPainter(&ink).drawLine(10, 100, 290, 20);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image is saved into it; the encoded bytes
    // land in png, which the buffer refers to.
    buffer.open(QIODevice::WriteOnly);
    ink.save(&buffer, "PNG");
    return png;
}

QString pdfCardTitle(const DraftPreviewScreen *screen)
{
    // No card and no title both give an empty string, so a comparison with the expected title
    // fails cleanly in place of a crash.
    auto *title = screen->pdfCard() ? screen->pdfCard()->findChild<ElidedLabel *>(QStringLiteral("pdfCardTitle"))
                                    : nullptr;
    return title ? title->text() : QString();
}

} // namespace

// Test data columns store their values through the meta-type system, and these declarations make
// the two types known to it. The macro has to stand outside any namespace and ahead of the first
// column or fetch that uses the type.
Q_DECLARE_METATYPE(DocumentBlock)
Q_DECLARE_METATYPE(DocumentType)

class TestDraftPreviewScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the tests. The expected texts are written in English, so the language
        // must not depend on the machine; tests in another language switch it for their own
        // duration with ScopedLanguage.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    // Qt Test runs these slots in the order of their declaration and first calls the one with the
    // _data suffix to fill the table for its namesake. The two names are matched as text, so they
    // must be changed together.
    void byteSizes_data();
    void byteSizes();
    void pdfMetaFallsBackToTheDocumentsTime();
    void blockRoutes_data();
    void blockRoutes();
    void showsTheDocumentItsBlocksAndTheirReadiness_data();
    void showsTheDocumentItsBlocksAndTheirReadiness();
    void aNewReadKeepsTheFocusedCard();
    void headerNamesTheParentAndTheAgreement();
    void headerShowsTheTypeAndTheNumberWhole_data();
    void headerShowsTheTypeAndTheNumberWhole();
    void headerShowsTheTimeOnceAsTheOverviewDoes_data();
    void headerShowsTheTimeOnceAsTheOverviewDoes();
    void missingRequiredBlocksAreListedAndNothingIsWritten_data();
    void missingRequiredBlocksAreListedAndNothingIsWritten();
    void unsignedSignaturesAskBeforeGenerating();
    void saveAfterGenerationMarksThePdfOutdated();
    void failedGenerationShowsTheErrorsText();
    void openAndShareHandThePdfOver();
    void withoutTheSystemsApplicationThePreviewSaysSo_data();
    void withoutTheSystemsApplicationThePreviewSaysSo();
    void workOrderBlanksAreGeneratedAndOpened_data();
    void workOrderBlanksAreGeneratedAndOpened();
    void workOrderReadinessIsOneOnEveryScreen_data();
    void workOrderReadinessIsOneOnEveryScreen();
    void signaturesCountOnceDrawnOnEveryScreen_data();
    void signaturesCountOnceDrawnOnEveryScreen();
    void employeeIsARequiredCardThatCountsOnceNamed_data();
    void employeeIsARequiredCardThatCountsOnceNamed();
    void missingPdfFileIsReported();
    void createBasedOnOpensTheNewDocumentAboveThePreview();
    void longActionLabelsWrapInANarrowWindow();
    void approvalNeedsSyncAccountAndCompany();
    void sendForApprovalAnswers_data();
    void sendForApprovalAnswers();
    void deleteAsksThenLeavesForTheHistory_data();
    void deleteAsksThenLeavesForTheHistory();
    void failedDeleteTellsTheUser();
    void failedSaveIsJournalled();
    void backGoesWhereThePreviewWasOpenedFrom_data();
    void backGoesWhereThePreviewWasOpenedFrom();
    void unknownDocumentShowsNoData();
    void mainRoadFromSignUpToTheOpenedPdf();
};

void TestDraftPreviewScreen::byteSizes_data()
{
    // The rows sit on both sides of the points where the unit changes, 1024 and 1048576 bytes,
    // where an off-by-one comparison would show.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << qint64(0) << QStringLiteral("0 B");
    // Below 1024 the count is shown exactly and without a decimal; from the first kilobyte on
    // there is one digit after the point.
    QTest::newRow("last byte count") << qint64(1023) << QStringLiteral("1023 B");
    QTest::newRow("one kilobyte") << qint64(1024) << QStringLiteral("1.0 KB");
    QTest::newRow("a half") << qint64(1536) << QStringLiteral("1.5 KB");
    // The unit is chosen from the exact count and the rounding comes afterwards: 1048575 / 1024 is
    // 1023.999, which one decimal rounds to 1024.0, still in KB. Choosing the unit after the
    // rounding would turn this into 1.0 MB.
    QTest::newRow("just under a megabyte") << qint64(1048575) << QStringLiteral("1024.0 KB");
    QTest::newRow("one megabyte") << qint64(1048576) << QStringLiteral("1.0 MB");
    // Megabytes are the largest unit, so 5 * 1024 megabytes read as 5120.0 MB. The LL suffix makes
    // the product 64 bits wide; as a 32-bit int it would overflow before the conversion to qint64.
    QTest::newRow("large") << qint64(5LL * 1024 * 1024 * 1024) << QStringLiteral("5120.0 MB");
}

void TestDraftPreviewScreen::byteSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(formatBytes(bytes), shown);
}

void TestDraftPreviewScreen::pdfMetaFallsBackToTheDocumentsTime()
{
    test::TempDataRoot root;
    const QString path = root.filePath(QStringLiteral("generated/a.pdf"));
    // The size line comes from the file on disk, so a real file is needed: 2048 bytes are shown as
    // 2.0 KB.
    phototest::writeBytes(path, QByteArray(2048, 'x'));
    DocumentRecord document;
    document.pdfPath = path;
    // The seconds and milliseconds are there to be dropped: 09:05:07.042 must appear as 09:05,
    // with the leading zero of the hour kept.
    document.pdfGeneratedAt = QDateTime(QDate(2025, 3, 10), QTime(9, 5, 7, 42));
    // The formatter is given its translation function, so this test names English directly and
    // does not depend on the current locale.
    const Translate english = [](const QString &key) { return AppLocalizations::text(key, QStringLiteral("en")); };

    // No actual row: the document's own time.
    GeneratedFile older{QStringLiteral("generated/old.pdf"), QDateTime(QDate(2025, 1, 1), QTime(8, 0)), false};
    // The last field of the row says whether the file is the actual one. This one is not, so its
    // January time must not appear even though it is the sole row in the list.
    QCOMPARE(pdfMetaText(english, document, {older}),
             QStringLiteral("Generated: 10.03.2025 09:05\nSize: 2.0 KB"));
    // The newest actual row wins over the document's time.
    GeneratedFile actual{QStringLiteral("generated/a.pdf"), QDateTime(QDate(2025, 3, 11), QTime(10, 0)), true};
    QCOMPARE(pdfMetaText(english, document, {older, actual}),
             QStringLiteral("Generated: 11.03.2025 10:00\nSize: 2.0 KB"));
    // A removed file only loses its size line.
    QFile::remove(path);
    QCOMPARE(pdfMetaText(english, document, {}), QStringLiteral("Generated: 10.03.2025 09:05"));
    // With the file already removed, taking the time away as well leaves nothing to tell. The
    // result must then be an empty string and not a label without a value, although the document
    // still has its path.
    document.pdfGeneratedAt.reset();
    QCOMPARE(pdfMetaText(english, document, {}), QString());
}

void TestDraftPreviewScreen::blockRoutes_data()
{
    // The rows cover the different shapes of route: a page of the work order, its list of cost
    // lines, the pages of defects, stages and photographs, and the general block page. Customer
    // and owner share one address because they are edited on the main block's page. The
    // from=preview part stays on each of them, so that the editor knows where to return.
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<QString>("route");
    QTest::newRow("customer on the main block")
        << DocumentBlock::WorkOrderCustomer << QStringLiteral("/documents/d1/work-order/block/workOrderMainInfo?from=preview");
    QTest::newRow("owner on the main block")
        << DocumentBlock::WorkOrderOwner << QStringLiteral("/documents/d1/work-order/block/workOrderMainInfo?from=preview");
    QTest::newRow("machine") << DocumentBlock::WorkOrderMachine
                             << QStringLiteral("/documents/d1/work-order/block/workOrderMachine?from=preview");
    QTest::newRow("cost lines") << DocumentBlock::WorkOrderCost
                                << QStringLiteral("/documents/d1/work-order/items/cost?from=preview");
    QTest::newRow("defects") << DocumentBlock::Defects << QStringLiteral("/documents/d1/defects?from=preview");
    QTest::newRow("stages") << DocumentBlock::Stages << QStringLiteral("/documents/d1/stages?from=preview");
    QTest::newRow("photos") << DocumentBlock::Photos << QStringLiteral("/documents/d1/photos?from=preview");
    QTest::newRow("client") << DocumentBlock::Client << QStringLiteral("/documents/d1/block/client?from=preview");
}

void TestDraftPreviewScreen::blockRoutes()
{
    QFETCH(DocumentBlock, block);
    QFETCH(QString, route);
    // A plain function is tested, with no router and no document; "d1" is just text that must turn
    // up in the path.
    QCOMPARE(previewBlockRoute(QStringLiteral("d1"), block), route);
}

void TestDraftPreviewScreen::showsTheDocumentItsBlocksAndTheirReadiness_data()
{
    // The block count and the expected button text are written out by hand, so that a change in
    // the tables of blocks or of derived types shows up here. An empty createBasedOn stands for
    // "no such button", as for the work completion act, from which nothing further is made.
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<int>("blockCount");
    QTest::addColumn<QString>("createBasedOn");
    QTest::addColumn<QStringList>("signatureTypes");
    // The type's seven and the employee's card.
    QTest::newRow("defect report") << DocumentType::DefectReport << 8
                                   << QStringLiteral("Create based on this: Work order")
                                   << QStringList{"executor", "customer"};
    QTest::newRow("inspection act") << DocumentType::InspectionAct << 8
                                    << QStringLiteral("Create based on this: Defect report")
                                    << QStringList{"executor", "customer"};
    QTest::newRow("work order") << DocumentType::WorkOrder << 10
                                << QStringLiteral("Create based on this: Work completion act")
                                << QStringList{"executor", "customer"};
    QTest::newRow("work completion act") << DocumentType::WorkCompletionAct << 10 << QString()
                                         << QStringList{"executor", "customer"};
}

void TestDraftPreviewScreen::showsTheDocumentItsBlocksAndTheirReadiness()
{
    QFETCH(DocumentType, type);
    QFETCH(int, blockCount);
    QFETCH(QString, createBasedOn);
    QFETCH(QStringList, signatureTypes);
    Fixture f;
    const QString id = f.create(type);
    // Written before the opening, so that the preview's first read already holds the values and
    // the number of completed blocks is more than zero for a report or an act.
    test::await(f.repositories.documents().autosave(
        id, ColumnMap{{"conclusion", "Исправен"}, {"employee_name", "Иван Петров"}}));

    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Draft review"));
    QVERIFY(screen->appBar()->backButton());

    // Opening the preview adds the default signature slots, once.
    QStringList types;
    // The types are collected in the order of the state, so the comparison covers the order of the
    // signers as well as their number.
    for (const Signature &signature : screen->state()->signatures)
        types.append(signature.signatureType);
    QCOMPARE(types, signatureTypes);
    // The table is asked as well as the screen: slots added twice would leave four rows here, even
    // if the screen showed two of them.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM signatures WHERE document_id = ?", {id}).toInt(), 2);

    QCOMPARE(cardBlocks(screen).size(), blockCount);
    QStringList expectedBlocks;
    // The expected order is built from the domain's own list. That list does not hold the
    // employee, whose card the report and the act show in second place, right after the client;
    // the work-order types have no such card.
    for (DocumentBlock block : blocksForType(type))
        expectedBlocks.append(documentBlockStorage(block));
    if (!isWorkOrderFamily(type))
        expectedBlocks.insert(1, QStringLiteral("employee"));
    QCOMPARE(cardBlocks(screen), expectedBlocks);
    auto *progress = screen->findChild<DocumentProgressBar *>();
    QVERIFY(progress);
    // The bar reads like "1 / 8 · 13%". Split at blanks, part 0 is the number completed, part 1
    // the slash and part 2 the total, so the percentage does not matter here.
    QCOMPARE(progress->progressText().section(QLatin1Char(' '), 2, 2), QString::number(blockCount));
    const int completed = screen->state()->completedBlockCount();
    QCOMPARE(progress->progressText().section(QLatin1Char(' '), 0, 0), QString::number(completed));

    // There is no PDF yet, so the button offers a first generation; after one it reads "Regenerate
    // PDF", and neither a file card nor a warning has anything to show.
    QCOMPARE(screen->generateButton()->text(), QStringLiteral("Generate PDF"));
    QVERIFY(!screen->pdfCard());
    QVERIFY(!screen->outdatedWarning());
    if (createBasedOn.isEmpty()) {
        QVERIFY(!screen->createBasedOnButton());
    } else {
        QVERIFY(screen->createBasedOnButton());
        QCOMPARE(screen->createBasedOnButton()->text(), createBasedOn);
    }
    // Not signed in: nothing else counts.
    SendForApprovalCard *card = screen->approvalCard();
    QVERIFY(!card->sendButton()->isEnabled());
    // The document has no PDF either, yet the lack of synchronisation is the reason named, so that
    // condition is told first.
    QCOMPARE(card->reasonLabel()->text(), QStringLiteral("Configure server sync first"));
    QVERIFY(!card->notSentLabel()->isHidden());
    QVERIFY(screen->deleteButton()->isEnabled());

    // A card opens its block's editor, marked as coming from the preview.
    BlockListTile *last = screen->blockCards().last();
    QTest::mouseClick(last, Qt::LeftButton);
    // The employee's card is put in at position 1, so the last card is still the last of the
    // domain's list. The location is compared without a wait, because the click navigates before
    // it returns.
    QCOMPARE(f.router->currentLocation(), previewBlockRoute(id, blocksForType(type).last()));
}

void TestDraftPreviewScreen::aNewReadKeepsTheFocusedCard()
{
    Fixture f;
    // A widget has the keyboard focus just while its window is active, so the router must be shown
    // and activated first. In a window that is not active, setFocus would not make hasFocus()
    // true.
    f.router->show();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    const QString id = f.completeInspectionAct();
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // These are pointers, and comparing them after the read tells whether the same widgets were
    // kept. Equal texts alone would also pass with newly built cards, which would have lost the
    // focus.
    const QList<BlockListTile *> before = screen->blockCards();
    const QString stagesBlock = documentBlockStorage(DocumentBlock::Stages);
    BlockListTile *stages = nullptr;
    for (BlockListTile *card : before)
        if (card->property("block").toString() == stagesBlock)
            stages = card;
    QVERIFY(stages);
    stages->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(stages->hasFocus(), kWait);
    // Kept as a copy, since the same label is given a new text by the read.
    const QString summaryBefore = stages->summaryLabel()->text();

    // A second stage written elsewhere; the new read shows it on the same card.
    test::await(f.repositories.inspectionStages().save(id, std::nullopt,
                                                       InspectionStageFields{QStringLiteral("Испытание"), {}, {}}));
    // The count is taken before the reload is asked for. Waiting for it to grow separates the new
    // read from the first one, which would otherwise satisfy the checks below at once.
    const int loads = screen->loadCount();
    screen->reload();
    QTRY_VERIFY_WITH_TIMEOUT(screen->loadCount() > loads, kWait);
    QCOMPARE(screen->blockCards(), before);
    QVERIFY(stages->hasFocus());
    // The text must change while the widget stays, which shows that the kept card was really
    // updated.
    QVERIFY(stages->summaryLabel()->text() != summaryBefore);
    // One stage comes from completeInspectionAct and one was added here.
    QCOMPARE(screen->state()->stages.size(), 2);
}

void TestDraftPreviewScreen::headerNamesTheParentAndTheAgreement()
{
    Fixture f;
    const QString parentId = f.create(DocumentType::InspectionAct);
    const QString id = f.create(DocumentType::DefectReport);
    // The blanks around the status are deliberate: a padded value must still count as a status and
    // bring up its chip.
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"parent_document_id", parentId},
                                                                  {"agreement_status", "  approved "},
                                                                  {"agreement_comment", "Согласовано"}}));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    auto *createdFrom = screen->findChild<QLabel *>(QStringLiteral("previewCreatedFrom"));
    QVERIFY(createdFrom);
    // The parent's number is read from its row, because the repository assigned it at creation.
    QCOMPARE(createdFrom->text(), QStringLiteral("Created from: Inspection act ") +
                                      f.documentColumn(parentId, "document_number").toString());
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("previewAgreementComment"))->text(),
             QStringLiteral("Agreement comment: Согласовано"));
    // The chip and the "not sent" text exclude each other; with a status present, just the chip
    // may be seen.
    QVERIFY(screen->approvalCard()->statusChip());
    QVERIFY(screen->approvalCard()->notSentLabel()->isHidden());

    // A parent that is gone leaves the line out.
    test::await(f.repositories.documents().deleteDocument(parentId));
    // The preview is opened again so that the parent is looked up anew, and the pointer is
    // replaced because the earlier screen may have gone.
    screen = f.open(id);
    QVERIFY(screen && screen->state());
    QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("previewCreatedFrom")));
}

void TestDraftPreviewScreen::headerShowsTheTypeAndTheNumberWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("width");
    const QList<std::pair<DocumentType, QString>> documents{
        {DocumentType::DefectReport, QStringLiteral("DEMO-DV-2026-001")},
        {DocumentType::InspectionAct, QStringLiteral("DEMO-IA-2026-001")},
        {DocumentType::WorkCompletionAct, QStringLiteral("WCA-2026-000001")}};
    // Two languages, three documents and two widths make twelve rows. The narrow width can force a
    // second line, while the wide one has room for a single line in both languages.
    for (const char *language : {"ru", "en"})
        for (const auto &[type, number] : documents)
            for (const int width : {400, 1400})
                QTest::addRow("%s %s %d", language, qPrintable(number), width)
                    << QString::fromLatin1(language) << type << number << width;
}

// The type's name and the number are both shown whole: on one line where it holds them,
// else the number takes a second line.
void TestDraftPreviewScreen::headerShowsTheTypeAndTheNumberWhole()
{
    QFETCH(QString, language);
    QFETCH(DocumentType, type);
    QFETCH(QString, number);
    QFETCH(int, width);
    // Declared ahead of the fixture on purpose: the widgets are built in this language, and since
    // locals are destroyed in reverse order, they are gone before the earlier language returns.
    const test::ScopedLanguage shownLanguage(language);
    Fixture f;
    const QString id = f.create(type);
    // Set by SQL because the repository gives a new document a number of its own, and the test
    // needs one of known length.
    f.exec(QStringLiteral("UPDATE documents SET document_number = ? WHERE id = ?"), {number, id});
    f.router->resize(width, 1400);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    auto *header = screen->findChild<QWidget *>(QStringLiteral("previewHeader"));
    auto *title = header->findChild<QWidget *>(QStringLiteral("previewTitle"));
    QVERIFY(title);
    // The layout settles after the screen is shown. Measuring earlier could find labels with sizes
    // that do not belong to this window yet.
    QTRY_VERIFY_WITH_TIMEOUT(header->isVisible() && header->width() <= width, kWait);

    const QString whole = documentTitle(appTranslate(), type) + QLatin1Char(' ') + number;
    QStringList lines;
    // The lines are read again on each poll and assigned inside the condition, so the failure text
    // shows what was last on the screen. Joining them with a blank makes the one-line and the
    // two-line form equal to the same expected title.
    QTRY_VERIFY2_WITH_TIMEOUT((lines = shownLines(title)).join(QLatin1Char(' ')) == whole,
                              qPrintable(lines.join(QStringLiteral(" | "))), kWait);
    // A wide window holds them on one line; two lines at most in any.
    QVERIFY2(lines.size() <= (width >= 1400 ? 1 : 2), qPrintable(lines.join(QStringLiteral(" | "))));
    // Right content is not enough, since a label could reach past the header and be clipped. The
    // point at its full width is its right edge, measured in the header's coordinates.
    for (QLabel *label : title->findChildren<QLabel *>())
        QVERIFY(label->mapTo(header, QPoint(label->width(), 0)).x() <= header->width());
}

void TestDraftPreviewScreen::headerShowsTheTimeOnceAsTheOverviewDoes_data()
{
    // An empty updatedAt means that the document was not touched since its creation. In that row
    // both times are equal, which is the case where a header showing each of them would repeat
    // itself.
    QTest::addColumn<QString>("updatedAt");
    QTest::addColumn<int>("width");
    QTest::newRow("untouched, 400") << QString() << 400;
    QTest::newRow("changed a day later, 1400") << QStringLiteral("2026-12-19T10:30:00.000") << 1400;
}

// The header tells when the document was last changed once, in the words of the overview.
void TestDraftPreviewScreen::headerShowsTheTimeOnceAsTheOverviewDoes()
{
    QFETCH(QString, updatedAt);
    QFETCH(int, width);
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString createdAt = QStringLiteral("2026-12-18T07:55:02.980");
    // Both times are set by SQL, so that the texts do not depend on the moment at which the test
    // runs.
    f.exec(QStringLiteral("UPDATE documents SET created_at = ?, updated_at = ? WHERE id = ?"),
           {createdAt, updatedAt.isEmpty() ? createdAt : updatedAt, id});
    f.router->resize(width, 1000);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));

    f.router->go(QStringLiteral("/documents/%1/edit").arg(id));
    QLabel *overviewTime = nullptr;
    // The label is assigned inside the polled condition. The screen appears first and its label
    // may follow after the read, so either one missing just means another look.
    QTRY_VERIFY_WITH_TIMEOUT(
        f.shown<DocumentEditScreen>() &&
            (overviewTime = f.shown<DocumentEditScreen>()->findChild<QLabel *>(QStringLiteral("documentUpdatedAt"))),
        kWait);
    // Copied as text before the preview is opened, since the overview's label may be deleted by
    // that navigation.
    const QString shownByOverview = overviewTime->text();

    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // Matches a time inside a longer text, such as the "7:55" of "07:55". It picks out the labels
    // that show a time, whatever words stand around it.
    static const QRegularExpression time(QStringLiteral("\\d:\\d\\d"));
    QStringList times;
    for (QLabel *label : screen->findChild<QWidget *>(QStringLiteral("previewHeader"))->findChildren<QLabel *>())
        if (label->isVisibleTo(screen) && label->text().contains(time))
            times.append(label->text());
    // The list must hold exactly one text. A second label with a time would make it longer, and a
    // different wording would make it unequal.
    QCOMPARE(times, QStringList{shownByOverview});
    // The stored form of the date must not reach the user; "2026-12" would show that the column's
    // raw text was displayed.
    QVERIFY(!shownByOverview.contains(QStringLiteral("2026-12")));
}

void TestDraftPreviewScreen::missingRequiredBlocksAreListedAndNothingIsWritten_data()
{
    // The missing names are given in the order in which the dialog lists them, and "opened" is the
    // editor behind its first entry.
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("opened");
    QTest::newRow("empty defect report")
        << DocumentType::DefectReport
        << QStringList{"client", "employee", "conclusion", "repairObject", "defects"} << QStringLiteral("block/client");
    // The first missing block is the customer, but its editor is the main block's page, in
    // agreement with blockRoutes. The main block itself is not listed, since a new work order's
    // number and request date complete it.
    QTest::newRow("work order without customer")
        << DocumentType::WorkOrder
        << QStringList{"workOrderCustomer", "workOrderMachine", "workOrderOperations", "workOrderPeriods"}
        << QStringLiteral("work-order/block/workOrderMainInfo");
}

void TestDraftPreviewScreen::missingRequiredBlocksAreListedAndNothingIsWritten()
{
    QFETCH(DocumentType, type);
    QFETCH(QStringList, missing);
    QFETCH(QString, opened);
    Fixture f;
    const QString id = f.create(type);
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // Taken after the opening, so that whatever the opening writes is not counted against the
    // dialog.
    const QVariant updatedAt = f.documentColumn(id, "updated_at");

    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("missingBlocksDialog"));
    QVERIFY(dialog);
    QStringList listed;
    // findChildren gives widgets of one parent in the order in which they were added, so the
    // comparison with the expected list covers the order as well as the content.
    for (QPushButton *edit : dialog->findChildren<QPushButton *>(QStringLiteral("missingBlockEdit"))) {
        listed.append(edit->property("block").toString());
        QCOMPARE(edit->text(), QStringLiteral("Edit"));
    }
    QCOMPARE(listed, missing);
    // While the dialog is open nothing is being generated, so the button must not be waiting.
    QVERIFY(screen->generateButton()->isEnabled());

    // Cancel closes it and nothing was generated or written.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // A closed dialog may be deleted later by the event loop, so its absence is polled. The second
    // opening below looks for the same name and must not find the old one.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("missingBlocksDialog")), kWait);
    // Work left running in the background is let finish before the table is read. Otherwise a
    // generation started by mistake could write its row after the check had passed.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.generatedFileCount(id), 0);
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("draft"));
    // An equal time of change shows that asking for the PDF and cancelling left the document's row
    // alone.
    QCOMPARE(f.documentColumn(id, "updated_at"), updatedAt);

    // "Edit" of the first block opens its editor, which returns to the preview.
    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    // This is a new dialog; the pointer from the first round must not be used any more.
    dialog = waitForDialog(screen, QStringLiteral("missingBlocksDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChildren<QPushButton *>(QStringLiteral("missingBlockEdit")).first(), Qt::LeftButton);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/%2?from=preview").arg(id, opened));
    QCOMPARE(f.generatedFileCount(id), 0);
}

void TestDraftPreviewScreen::unsignedSignaturesAskBeforeGenerating()
{
    Fixture f;
    const QString id = f.completeInspectionAct();
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());

    // Cancel, and closing the dialog with Esc, generate nothing.
    for (const bool viaEscape : {false, true}) {
        // The same question has to come back on the second round, so an answer of "no" must not be
        // remembered.
        QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
        QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Recommended data is missing"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmText"))->text(), QStringLiteral("Signatures"));
        if (viaEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        // The next round looks for a dialog of the same name, so the old one has to be gone first,
        // or it would be taken for the new one.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        // Cancelling ends the flow in the background. The table is read after that has finished,
        // so that a late row cannot slip past the check.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(screen->generateButton()->isEnabled());
        QCOMPARE(f.generatedFileCount(id), 0);
    }

    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
    QCOMPARE(confirm->text(), QStringLiteral("Continue without signatures"));
    // The spy, the load count and the state recorder are set up while the dialog is still waiting,
    // because the confirmation starts the work they have to observe.
    QSignalSpy syncTriggers(&f.providers.sync.autoSyncCoordinatorProvider.read(), &AutoSyncCoordinator::triggered);
    const int loads = screen->loadCount();
    // Only the generate button waits; the others stay usable meanwhile.
    test::StateRecorder<QString> states(screen->generateButton(), &BusyButton::busyChanged, [screen] {
        // Evaluated at each change of the busy state, so it catches the short moment of waiting
        // that a check after the run would miss. The first entry has to read: busy "Saving...",
        // others on.
        return QStringLiteral("%1 \"%2\", others %3")
            .arg(screen->generateButton()->isBusy() ? "busy" : "idle", screen->generateButton()->text(),
                 test::enabledState({screen->saveButton(), screen->createBasedOnButton(), screen->deleteButton()}));
    });
    QTest::mouseClick(confirm, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(f.generatedFileCount(id), 1, kWait);
    // value(0) gives an empty string while nothing has been recorded, so the poll may start before
    // the first change; at(0) would fail on an empty list.
    QTRY_COMPARE_WITH_TIMEOUT(states.states().value(0), QStringLiteral("busy \"Saving...\", others on"), kWait);
    // The table keeps the path relative to the data root, so it is joined to the root here. The
    // message is expected to show the absolute path.
    const QString path = f.root.filePath(
        f.scalar("SELECT file_path FROM generated_files WHERE document_id = ?", {id}).toString());
    QVERIFY(waitForMessage(screen, QStringLiteral("PDF generated: ") + QFileInfo(path).absoluteFilePath()));
    // The PDF card and the new button text come with the read that follows the generation, so that
    // read is waited for before they are checked.
    QTRY_VERIFY_WITH_TIMEOUT(screen->loadCount() > loads, kWait);
    QVERIFY(!screen->generateButton()->isBusy());
    // One automatic synchronisation was asked for.
    QTRY_COMPARE_WITH_TIMEOUT(syncTriggers.count(), 1, kWait);
    // The first argument of the signal says why the synchronisation was asked for; a finished
    // document is a reason of its own.
    QCOMPARE(syncTriggers.first().at(0).value<SyncTrigger>(), SyncTrigger::DocumentCompleted);

    // The file itself is read back, which shows that a readable document with this number was
    // written and not merely registered.
    const test::PdfReadBack pdf(path);
    QVERIFY(pdf.allText().contains(f.documentColumn(id, "document_number").toString()));
    QCOMPARE(screen->generateButton()->text(), QStringLiteral("Regenerate PDF"));
    QCOMPARE(pdfCardTitle(screen), QStringLiteral("Actual PDF"));
    QVERIFY(!screen->outdatedWarning());
    const QString details = screen->pdfCard()->findChild<ClampedLabel *>(QStringLiteral("pdfCardDetails"))->text();
    QVERIFY2(details.startsWith(screen->state()->record.pdfPath.value()), qPrintable(details));
    // The size is computed from the file on disk with the same formatter. The leading line break
    // also checks that the size starts a line of its own, after the path and the time.
    QVERIFY2(details.contains(QStringLiteral("\nSize: ") + formatBytes(QFileInfo(path).size())), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("Generated: ")), qPrintable(details));
}

void TestDraftPreviewScreen::saveAfterGenerationMarksThePdfOutdated()
{
    Fixture f;
    const QString id = f.completeInspectionAct();
    // Generated through the repository and not by the button, which avoids the question about
    // signatures: that question belongs to the screen.
    test::await(f.repositories.pdfLifecycle().generate(id));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    QCOMPARE(screen->generateButton()->text(), QStringLiteral("Regenerate PDF"));

    const int loads = screen->loadCount();
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    QVERIFY(waitForMessage(screen, QStringLiteral("Saved")));
    QTRY_VERIFY_WITH_TIMEOUT(screen->loadCount() > loads, kWait);
    // Nothing was edited before "Save", yet the PDF counts as outdated. Saving from the preview is
    // itself the change, and approvalNeedsSyncAccountAndCompany uses this to get an outdated PDF.
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("changed_after_pdf_generation"));
    QCOMPARE(f.documentColumn(id, "is_pdf_outdated").toInt(), 1);
    // An outdated PDF is treated as none on the button, so "Regenerate" goes back to "Generate",
    // while the old file keeps its card under another title.
    QCOMPARE(screen->generateButton()->text(), QStringLiteral("Generate PDF"));
    QVERIFY(screen->outdatedWarning());
    QCOMPARE(screen->outdatedWarning()->text(), QStringLiteral("PDF is outdated after document changes"));
    QCOMPARE(pdfCardTitle(screen), QStringLiteral("Outdated PDF"));
}

void TestDraftPreviewScreen::failedGenerationShowsTheErrorsText()
{
    Fixture f;
    const QString id = f.completeInspectionAct();
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // Deleted elsewhere after the screen read it: the data as read passes the checks.
    f.exec(QStringLiteral("UPDATE documents SET deleted_at = updated_at WHERE id = ?"), {id});

    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    // Both are taken while the question is open, because they must show that nothing happens after
    // the confirmation.
    const int loads = screen->loadCount();
    QSignalSpy syncTriggers(&f.providers.sync.autoSyncCoordinatorProvider.read(), &AutoSyncCoordinator::triggered);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    QVERIFY(waitForMessage(screen, QStringLiteral("Document not found")));
    // Checked after the message has appeared, when the failure is already known, so a
    // synchronisation asked for along with it would have been counted.
    QCOMPARE(syncTriggers.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->generateButton()->isBusy(), kWait);
    QCOMPARE(f.generatedFileCount(id), 0);
    // Nothing journalled and no new read: the data stays as it was.
    QCOMPARE(screen->loadCount(), loads);
    // A refusal that the app can explain to the user leaves no journal entry. A failing database
    // does, as failedDeleteTellsTheUser and failedSaveIsJournalled show.
    QVERIFY(f.journalled(QStringLiteral("generate")).isEmpty());
}

void TestDraftPreviewScreen::openAndShareHandThePdfOver()
{
    Fixture f;
    const QString id = f.completeInspectionAct();
    const GeneratedFile file = test::await(f.repositories.pdfLifecycle().generate(id));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->pdfCard());

    auto *open = screen->pdfCard()->findChild<QToolButton *>(QStringLiteral("openPdfButton"));
    auto *share = screen->pdfCard()->findChild<QToolButton *>(QStringLiteral("sharePdfButton"));
    QCOMPARE(open->toolTip(), QStringLiteral("Open and print"));
    QCOMPARE(share->toolTip(), QStringLiteral("Share PDF"));
    QTest::mouseClick(open, Qt::LeftButton);
    // The click returns before the file has been handed over, so the recorder is polled.
    QTRY_COMPARE_WITH_TIMEOUT(f.opener->opened.size(), 1, kWait);
    // The opener receives a file URL with an absolute path, while the sink below receives the
    // plain path together with its type.
    QCOMPARE(f.opener->opened.first(), QUrl::fromLocalFile(QFileInfo(file.filePath).absoluteFilePath()));
    QTest::mouseClick(share, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.sink->shared.size(), 1, kWait);
    QCOMPARE(f.sink->shared.first().path, file.filePath);
    QCOMPARE(f.sink->shared.first().mimeType, QStringLiteral("application/pdf"));
}

void TestDraftPreviewScreen::withoutTheSystemsApplicationThePreviewSaysSo_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("open without a PDF viewer") << true;
    QTest::newRow("share without a file manager") << false;
}

// Nothing accepts the file or its folder: opening says so with the error's own text;
// sharing puts the path on the clipboard and names it.
void TestDraftPreviewScreen::withoutTheSystemsApplicationThePreviewSaysSo()
{
    QFETCH(bool, open);
    // Sharing has to run through the desktop's own sink here, so f.sink stays null and both rows
    // are judged by what the opener was asked for.
    Fixture f(true);
    // The opener still records each request but refuses it, as a system without a fitting
    // application would.
    f.opener->accept = false;
    const QString id = f.completeInspectionAct();
    const GeneratedFile file = test::await(f.repositories.pdfLifecycle().generate(id));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->pdfCard());
    // The clipboard outlives a single row. Without clearing it, text left by the other row or by
    // the desktop would spoil the check that opening copies nothing.
    QGuiApplication::clipboard()->clear();

    const QFileInfo pdf(file.filePath);
    const QString name = open ? QStringLiteral("openPdfButton") : QStringLiteral("sharePdfButton");
    QTest::mouseClick(screen->pdfCard()->findChild<QToolButton *>(name), Qt::LeftButton);
    if (open) {
        QVERIFY(waitForMessage(screen, QStringLiteral("No application is registered to open ") +
                                           screen->state()->record.pdfPath.value_or(QString())));
        // Exactly one request was made, for the file itself; opening does not fall back to the
        // folder or to the clipboard.
        QCOMPARE(f.opener->opened, QList<QUrl>{QUrl::fromLocalFile(pdf.absoluteFilePath())});
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        return;
    }
    // The path is meant for a person to paste, so it uses the platform's separators, in the
    // message as well as on the clipboard.
    const QString path = QDir::toNativeSeparators(pdf.absoluteFilePath());
    QVERIFY(waitForMessage(
        screen, QStringLiteral("The folder could not be opened. The file path is copied to the clipboard: ") + path));
    QCOMPARE(QGuiApplication::clipboard()->text(), path);
    // The request was for the folder: absolutePath leaves out the file's name, where
    // absoluteFilePath in the branch above keeps it.
    QCOMPARE(f.opener->opened, QList<QUrl>{QUrl::fromLocalFile(pdf.absolutePath())});
}

void TestDraftPreviewScreen::workOrderBlanksAreGeneratedAndOpened_data()
{
    // The heading is expected in Russian although the app runs in English here, so the printed
    // form does not follow the language of the screens.
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<QString>("title");
    QTest::newRow("work order") << DocumentType::WorkOrder << "ЗАКАЗ-НАРЯД";
    QTest::newRow("completion act") << DocumentType::WorkCompletionAct << "АКТ ВЫПОЛНЕННЫХ";
}

// "Generate PDF" on a filled work order writes and registers its blank, and "Open"
// hands that file to the system.
void TestDraftPreviewScreen::workOrderBlanksAreGeneratedAndOpened()
{
    QFETCH(DocumentType, type);
    QFETCH(QString, title);
    Fixture f;
    const QString id = f.create(type);
    // Together with the operation and the period below, these values fill the four blocks that
    // missingRequiredBlocksAreListedAndNothingIsWritten lists for an empty work order.
    test::await(f.repositories.documents().autosave(
        id, ColumnMap{{"work_order_customer_id", f.saveClient(QStringLiteral("ООО Альфа"))},
                      {"work_order_machine_type_model_article", "Экскаватор EC210"}}));
    test::await(f.repositories.workOrders().saveOperation(id, std::nullopt, QStringLiteral("2"),
                                                          QStringLiteral("Замена уплотнений")));
    test::await(f.repositories.workOrders().savePeriod(id, QStringLiteral("12.03.2025"), QStringLiteral("08:00"),
                                                       std::nullopt, std::nullopt));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());

    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    // The signatures are still undrawn, so the question comes before the blank is made. It asks
    // and does not refuse, since the required blocks are filled.
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.generatedFileCount(id), 1, kWait);
    // The row is written before the screen has read it back, so the card and the end of the
    // waiting are polled separately.
    QTRY_VERIFY_WITH_TIMEOUT(screen->pdfCard() && !screen->generateButton()->isBusy(), kWait);
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("pdf_generated"));
    const QString path = QFileInfo(f.root.filePath(f.documentColumn(id, "pdf_path").toString())).absoluteFilePath();
    const QString text = test::PdfReadBack(path).pageText(1);
    QVERIFY(text.contains(title));
    QVERIFY(text.contains(QStringLiteral("Замена уплотнений")));
    QVERIFY(text.contains(QStringLiteral("Экскаватор EC210")));

    QTest::mouseClick(screen->pdfCard()->findChild<QToolButton *>(QStringLiteral("openPdfButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.opener->opened.size(), 1, kWait);
    QCOMPARE(f.opener->opened.first(), QUrl::fromLocalFile(path));
}

void TestDraftPreviewScreen::workOrderReadinessIsOneOnEveryScreen_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::newRow("work order") << DocumentType::WorkOrder;
    QTest::newRow("work completion act") << DocumentType::WorkCompletionAct;
}

// The overview, the preview and the check before the PDF read a work order's blocks by
// one rule: one general photograph without a comment completes the photographs, and the
// signatures are done only once both are drawn.
void TestDraftPreviewScreen::workOrderReadinessIsOneOnEveryScreen()
{
    QFETCH(DocumentType, type);
    Fixture f;
    const QString id = f.create(type);
    test::await(f.repositories.documents().autosave(
        id, ColumnMap{{"work_order_customer_id", f.saveClient(QStringLiteral("ООО Альфа"))},
                      {"work_order_machine_type_model_article", "Экскаватор EC210"}}));
    test::await(f.repositories.workOrders().saveOperation(id, std::nullopt, QStringLiteral("2"),
                                                          QStringLiteral("Замена уплотнений")));
    test::await(f.repositories.workOrders().savePeriod(id, QStringLiteral("12.03.2025"), QStringLiteral("08:00"),
                                                       std::nullopt, std::nullopt));
    // A tiny picture will do, because the photographs are counted here and not looked at. It lies
    // outside the document's own data, as a camera file would.
    const QString picture = f.root.filePath(QStringLiteral("camera/site.jpg"));
    phototest::writeBytes(picture, phototest::jpegBytes(QSize(64, 48)));
    test::await(f.repositories.photos().addFromPath(id, picture, std::nullopt, std::nullopt, std::nullopt));

    // The first opening makes the executor's and the customer's rows; only the first is drawn.
    WorkOrderEditScreen *overview = f.openWorkOrderOverview(id);
    QVERIFY(overview);
    // Copied from the overview, since both ids are needed after the screens have been replaced.
    const QList<Signature> signatures = overview->overview().signatures;
    QCOMPARE(signatures.size(), 2);
    test::await(f.repositories.signatures().saveImage(signatures.at(0).id, signaturePng()));

    // Opened again so that the overview reads the drawing just saved.
    overview = f.openWorkOrderOverview(id);
    QVERIFY(overview);
    // Kept as texts and not as cards, because the cards may be gone once the preview is shown.
    const QStringList onOverview = cardReadings(overview->blockCards());
    const QString overviewProgress = overview->findChild<DocumentProgressBar *>()->progressText();
    // The summary counts the rows, two, while the status looks at the drawings. One drawn out of
    // two is therefore still a warning.
    QVERIFY2(onOverview.contains(QStringLiteral("signatures: Warning | Signers: 2")), qPrintable(onOverview.join('\n')));
    QVERIFY2(onOverview.contains(QStringLiteral("photos: Completed | Photos: 1")), qPrintable(onOverview.join('\n')));

    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // The whole lists are compared, so a block that one screen judges differently fails here even
    // if the totals happen to agree.
    QCOMPARE(cardReadings(screen->blockCards()), onOverview);
    QCOMPARE(screen->findChild<DocumentProgressBar *>()->progressText(), overviewProgress);

    // The check before the PDF misses the signatures as their card does.
    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmText"))->text(), QStringLiteral("Signatures"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
    QVERIFY(test::waitForDetachedTasks());
    // Cancelling must not leave a file behind, since the generation below expects to be the first.
    QCOMPARE(f.generatedFileCount(id), 0);

    // Both drawn: completed on both screens, and the PDF is made without a question.
    test::await(f.repositories.signatures().saveImage(signatures.at(1).id, signaturePng()));
    overview = f.openWorkOrderOverview(id);
    QVERIFY(overview);
    const QStringList signedOnOverview = cardReadings(overview->blockCards());
    QVERIFY2(signedOnOverview.contains(QStringLiteral("signatures: Completed | Signers: 2")),
             qPrintable(signedOnOverview.join('\n')));
    const QString signedProgress = overview->findChild<DocumentProgressBar *>()->progressText();
    // Guards the comparison below: if the second drawing changed nothing, both screens could agree
    // on a stale count.
    QVERIFY(signedProgress != overviewProgress);
    screen = f.open(id);
    QVERIFY(screen && screen->state());
    QCOMPARE(cardReadings(screen->blockCards()), signedOnOverview);
    QCOMPARE(screen->findChild<DocumentProgressBar *>()->progressText(), signedProgress);
    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.generatedFileCount(id), 1, kWait);
    // Searched without a name, so a dialog of any kind would be found. By now the PDF is
    // registered, which means that no question stood in its way.
    QVERIFY(!screen->findChild<QDialog *>());
    // Lets the generation and the following read end before the fixture is torn down.
    QTRY_VERIFY_WITH_TIMEOUT(screen->pdfCard() && !screen->generateButton()->isBusy(), kWait);
}

void TestDraftPreviewScreen::signaturesCountOnceDrawnOnEveryScreen_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<int>("blockCount");
    // Blocks completed by what a new document holds.
    QTest::addColumn<int>("completedWhenNew");
    // The signatures card with none, one and both of the parties drawn.
    QTest::addColumn<QStringList>("signatures");
    // The position in the list is the number of drawn parties, so the test reads at(0), at(1) and
    // at(2). With none drawn an act says "Not selected" even after its empty rows exist.
    const QStringList act{"Not started | Not selected", "Partial | Signers: 1", "Completed | Signers: 2"};
    // The employee's card is one of them, completed (the test names the employee).
    QTest::newRow("defect report") << DocumentType::DefectReport << 8 << 1 << act;
    QTest::newRow("inspection act") << DocumentType::InspectionAct << 8 << 1 << act;
    // A new work order's number and request date complete its main block. Its overview
    // makes its two rows itself; its summary counts them.
    QTest::newRow("work order") << DocumentType::WorkOrder << 10 << 1
                                << QStringList{"Warning | Signers: 2", "Warning | Signers: 2",
                                               "Completed | Signers: 2"};
}

// The default signature slots that opening the preview makes sign nothing: the overview
// and the preview read the same before and after they exist, and a party counts on both
// once its row has a drawing.
void TestDraftPreviewScreen::signaturesCountOnceDrawnOnEveryScreen()
{
    QFETCH(DocumentType, type);
    QFETCH(int, blockCount);
    QFETCH(int, completedWhenNew);
    QFETCH(QStringList, signatures);
    Fixture f;
    const QString id = f.create(type);
    // Named: the employee's card is completed from the start.
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"employee_name", "Иван Петров"}}));

    // The overview comes first on purpose. For a report or an act it shows the state before the
    // preview has added its signature rows, which is the baseline for the comparisons below.
    QWidget *overview = f.openOverview(id);
    QVERIFY(overview);
    const QStringList empty = shownReadiness(overview);
    QVERIFY2(empty.contains(QStringLiteral("signatures: ") + signatures.at(0)), qPrintable(empty.join('\n')));
    // The blank after the total is part of the pattern: "1 / 8 " cannot match a bar that reads "1
    // / 80 ".
    QVERIFY2(empty.last().startsWith(QStringLiteral("%1 / %2 ").arg(completedWhenNew).arg(blockCount)),
             qPrintable(empty.last()));

    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // A copy of the rows, because their ids are used after this screen has been left.
    const QList<Signature> rows = screen->state()->signatures;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(shownReadiness(screen), empty);
    overview = f.openOverview(id);
    QVERIFY(overview);
    // The overview is read once more now that the two empty rows exist, so a change caused by the
    // rows alone would show.
    QCOMPARE(shownReadiness(overview), empty);

    for (int drawn = 1; drawn <= 2; ++drawn) {
        // The loop counts drawings from one and the list counts from zero. Both screens are opened
        // again after each drawing, so they read it from the database.
        test::await(f.repositories.signatures().saveImage(rows.at(drawn - 1).id, signaturePng()));
        overview = f.openOverview(id);
        QVERIFY(overview);
        const QStringList onOverview = shownReadiness(overview);
        QVERIFY2(onOverview.contains(QStringLiteral("signatures: ") + signatures.at(drawn)),
                 qPrintable(onOverview.join('\n')));
        screen = f.open(id);
        QVERIFY(screen && screen->state());
        QCOMPARE(shownReadiness(screen), onOverview);
        // Only the completed block counts.
        const int completed = completedWhenNew + (drawn == 2 ? 1 : 0);
        QVERIFY2(onOverview.last().startsWith(QStringLiteral("%1 / %2 ").arg(completed).arg(blockCount)),
                 qPrintable(onOverview.last()));
    }
}

void TestDraftPreviewScreen::employeeIsARequiredCardThatCountsOnceNamed_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::newRow("defect report") << DocumentType::DefectReport;
    QTest::newRow("inspection act") << DocumentType::InspectionAct;
}

// A defect report or inspection act shows a required employee card after the client on
// both screens, counted in the readiness: red while the employee its PDF requires is not
// named, then completed, so that naming the employee raises the readiness.
void TestDraftPreviewScreen::employeeIsARequiredCardThatCountsOnceNamed()
{
    QFETCH(DocumentType, type);
    Fixture f;
    const QString id = f.create(type);

    QWidget *overview = f.openOverview(id);
    QVERIFY(overview);
    const QStringList onOverview = shownReadiness(overview);
    // The first two entries are the client and the employee, so the order of the cards is checked
    // along with their readings.
    QCOMPARE(onOverview.mid(0, 2),
             QStringList({"client: Warning | Not selected", "employee: Warning | Not selected"}));
    // The document is left unnamed in this test, which is why it starts at zero here and not at
    // one as in the signature test.
    QCOMPARE(onOverview.last(), QStringLiteral("0 / 8 · 0%"));
    BlockListTile *card = cardOf(overview, QStringLiteral("employee"));
    BlockListTile *client = cardOf(overview, QStringLiteral("client"));
    BlockListTile *basis = cardOf(overview, QStringLiteral("inspectionBasis"));
    QVERIFY(card && client && basis);
    QCOMPARE(card->titleLabel()->text(), QStringLiteral("Employee"));
    // Red as the empty client, not neutral as an empty optional block.
    QCOMPARE(card->statusTile()->iconColor(), client->statusTile()->iconColor());
    // The basis is empty too but optional. The differing colour shows that the employee is treated
    // as required and not merely as not filled in.
    QVERIFY(card->statusTile()->iconColor() != basis->statusTile()->iconColor());

    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    QCOMPARE(shownReadiness(screen), onOverview);
    // The check before the PDF names it too.
    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("missingBlocksDialog"));
    QVERIFY(dialog);
    // The entry's object name ends in the block's storage name, so one block can be looked for
    // without reading the whole list.
    QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("missingBlock_employee")));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("missingBlocksDialog")), kWait);

    // The card opens the employee's fields; once the name is written it shows as done.
    QTest::mouseClick(cardOf(screen, QStringLiteral("employee")), Qt::LeftButton);
    QCOMPARE(f.router->currentLocation(), previewBlockRoute(id, DocumentBlock::Employee));
    auto *editor = f.shown<DocumentBlockEditScreen>();
    QVERIFY(editor);
    // The fields must have taken over the document's values first, or the read could replace the
    // text set below.
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLoaded(), kWait);
    editor->fields().setText(QStringLiteral("employee_name"), QStringLiteral("Иван Петров"));
    // Nothing is pressed: the editor stores the change on its own after it is made, so the column
    // is polled until the name arrives.
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("employee_name")).toString(),
                              QStringLiteral("Иван Петров"), kWait);

    overview = f.openOverview(id);
    QVERIFY(overview);
    const QStringList named = shownReadiness(overview);
    QCOMPARE(named.mid(0, 2), QStringList({"client: Warning | Not selected", "employee: Completed | Иван Петров"}));
    // Eight cards and the bar; naming the employee adds no further card.
    QCOMPARE(named.size(), 9);
    // One of eight is 12.5 percent, which the bar rounds up to 13.
    QCOMPARE(named.last(), QStringLiteral("1 / 8 · 13%"));
    // Ticked in the completed colour, as every completed card.
    card = cardOf(overview, QStringLiteral("employee"));
    QVERIFY(card);
    QVERIFY(card->statusTile()->iconFilled());
    QCOMPARE(card->statusTile()->iconColor(), AppColors::of(card).blockCompleted);
    screen = f.open(id);
    QVERIFY(screen && screen->state());
    QCOMPARE(shownReadiness(screen), named);
    card = cardOf(screen, QStringLiteral("employee"));
    QVERIFY(card);
    QCOMPARE(card->statusTile()->iconColor(), AppColors::of(card).blockCompleted);
}

void TestDraftPreviewScreen::missingPdfFileIsReported()
{
    Fixture f;
    const QString id = f.completeInspectionAct();
    const GeneratedFile file = test::await(f.repositories.pdfLifecycle().generate(id));
    // The file goes but its row stays, so the preview still shows the card and the button that
    // leads into the error.
    QVERIFY(QFile::remove(file.filePath));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->pdfCard());
    QTest::mouseClick(screen->pdfCard()->findChild<QToolButton *>(QStringLiteral("openPdfButton")), Qt::LeftButton);
    // Looked for as a part of the message, since the path is in it as well and is checked on its
    // own below.
    QTRY_VERIFY_WITH_TIMEOUT(shownMessage(screen).contains(QStringLiteral("PDF file not found")), kWait);
    QVERIFY(shownMessage(screen).contains(file.filePath));
    // The missing file is noticed before the system is asked, so the opener has recorded nothing.
    QVERIFY(f.opener->opened.isEmpty());
}

void TestDraftPreviewScreen::createBasedOnOpensTheNewDocumentAboveThePreview()
{
    Fixture f;
    f.activeCompanyWithEmployee();
    const QString actId = f.completeInspectionAct();
    // Counted after the act exists, so the increase by one is the derived document alone.
    const qint64 before = f.documentCount();
    DraftPreviewScreen *screen = f.open(actId);
    QVERIFY(screen && screen->createBasedOnButton());
    QTest::mouseClick(screen->createBasedOnButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.documentCount(), before + 1, kWait);
    // The new id is not handed to the test, so it is found through the link to its parent, which
    // shows at the same time that the link was written.
    const QString newId =
        f.scalar("SELECT id FROM documents WHERE parent_document_id = ?", {actId}).toString();
    QVERIFY(!newId.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(newId), kWait);
    QCOMPARE(f.documentColumn(newId, "document_type").toString(), QStringLiteral("defect_report"));
    // The client, the equipment and the responsible person are carried over from the act; the
    // comparison is with the act's own columns and not with constants.
    QCOMPARE(f.documentColumn(newId, "client_id"), f.documentColumn(actId, "client_id"));
    QCOMPARE(f.documentColumn(newId, "equipment_id"), f.documentColumn(actId, "equipment_id"));
    QCOMPARE(f.documentColumn(newId, "responsible_person_name"), f.documentColumn(actId, "responsible_person_name"));
    // The editor was put above the preview and did not replace it. That is why going back is
    // possible, and why the comparison after the pop expects the very same screen object.
    QVERIFY(f.router->canPop());
    f.router->pop();
    QCOMPARE(f.shown<DraftPreviewScreen>(), screen);
    QVERIFY(!screen->createBasedOnButton()->isBusy());

    // The new document's preview names the act it came from.
    DraftPreviewScreen *derived = f.open(newId);
    QVERIFY(derived && derived->state());
    QCOMPARE(derived->findChild<QLabel *>(QStringLiteral("previewCreatedFrom"))->text(),
             QStringLiteral("Created from: Inspection act ") + f.documentColumn(actId, "document_number").toString());
}

// At 400 px the long labels of the actions take a second line inside the screen and show
// whole; no button grows past the screen's sides.
void TestDraftPreviewScreen::longActionLabelsWrapInANarrowWindow()
{
    // The Russian label is the long one. As in the header test, the language is set before the
    // fixture builds its widgets.
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    Fixture f;
    f.router->resize(400, 720);
    f.router->show();
    const QString actId = f.completeInspectionAct();
    DraftPreviewScreen *screen = f.open(actId);
    QVERIFY(screen && screen->createBasedOnButton());
    BusyButton *button = screen->createBasedOnButton();
    QCOMPARE(button->label(), QStringLiteral("Создать на основе: Дефектная ведомость"));
    // A line break in the drawn text is the sign that the label was wrapped. The wait is needed
    // because wrapping depends on the width that the layout gives the button.
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->shownText().contains(QLatin1Char('\n')), kWait);
    QVERIFY2(button->showsWholeLabel(), qPrintable(button->shownText()));
    QVERIFY(button->toolTip().isEmpty());
    // The accessible name keeps the label as one line; the break belongs to the drawing alone.
    QCOMPARE(button->accessibleName(), button->label());
    // The cast gives both entries of the list the same type, without which the loop's type could
    // not be deduced.
    for (QPushButton *action : {static_cast<QPushButton *>(button), screen->findChild<QPushButton *>(
                                                                         QStringLiteral("backToDocumentButton"))}) {
        QVERIFY(action);
        const QRect shown(action->mapTo(screen, QPoint(0, 0)), action->size());
        // QRect::right() is the last pixel inside, left + width - 1. A button across a full
        // 400-pixel screen has 399, hence "less than" and not "at most".
        QVERIFY2(shown.left() >= 0 && shown.right() < screen->width(),
                 qPrintable(QStringLiteral("%1 spans %2..%3 of %4")
                                .arg(action->objectName())
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(screen->width())));
    }
}

void TestDraftPreviewScreen::approvalNeedsSyncAccountAndCompany()
{
    Fixture f;
    test::TestSyncServer server;
    const QString id = f.completeInspectionAct();
    // An up-to-date PDF is made first, so that the synchronisation is the one condition left
    // unmet.
    test::await(f.repositories.pdfLifecycle().generate(id));
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    SendForApprovalCard *card = screen->approvalCard();
    QCOMPARE(card->reasonLabel()->text(), QStringLiteral("Configure server sync first"));

    // Pressed anyway (through the keyboard of a stale card): the reason as a message.
    screen->sendForApproval();
    // The call goes past the disabled button, and the screen must check the condition itself and
    // name the same reason.
    QVERIFY(waitForMessage(screen, QStringLiteral("Configure server sync first")));

    // Signing in to an account without a company is not enough.
    const QString token = server.createAccount(QStringLiteral("owner@example.com"), QStringLiteral("password-1"));
    SyncController &sync = f.providers.sync.syncControllerProvider.read();
    test::await(sync.signIn(server.baseUrl(), QStringLiteral("owner@example.com"), QStringLiteral("password-1")));
    // The card has read the new account.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->canSync());
    QCOMPARE(card->reasonLabel()->text(), QStringLiteral("Configure server sync first"));

    // Once the account has a company, the binding makes it the device's active company.
    server.createCompanyFor(token, QStringLiteral("Acme"));
    test::await(sync.ensureSyncReady());
    // The open screen notices the company by itself: there is no navigation and no reload between
    // the binding and this wait.
    QTRY_VERIFY_WITH_TIMEOUT(screen->canSync(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(card->sendButton()->isEnabled(), kWait);
    QVERIFY(card->reasonLabel()->isHidden());

    // An outdated PDF blocks it again.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    QVERIFY(waitForMessage(screen, QStringLiteral("Saved")));
    // The card is asked for again, because the read after the save may have built another one. The
    // account is in order by now, so the next reason in line appears.
    QTRY_COMPARE_WITH_TIMEOUT(screen->approvalCard()->reasonLabel()->text(),
                              QStringLiteral("Generate an up-to-date PDF first"), kWait);
    QVERIFY(!screen->approvalCard()->sendButton()->isEnabled());
}

void TestDraftPreviewScreen::sendForApprovalAnswers_data()
{
    // Zero is not an HTTP status: it leaves the request to the server's own handling, while the
    // other values are sent as a scripted refusal.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("sent") << 0 << QStringLiteral("Документ отправлен клиенту на согласование");
    QTest::newRow("422") << 422 << QStringLiteral("Укажите клиента в документе");
    QTest::newRow("404") << 404 << QStringLiteral("Документ не найден на сервере. Проверьте синхронизацию и компанию.");
    // The two refusals above have explanations of their own; this row stands for a status without
    // one, where the number itself is shown.
    QTest::newRow("500") << 500 << QStringLiteral("Не удалось отправить на согласование (HTTP 500)");
}

void TestDraftPreviewScreen::sendForApprovalAnswers()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    Fixture f;
    test::TestSyncServer server;
    // Unlike the test above, the account has its company from the start, so signing in is enough
    // to make the card usable.
    server.createCompanyAccount(QStringLiteral("owner@example.com"), QStringLiteral("password-1"),
                                QStringLiteral("Acme"));
    SyncController &sync = f.providers.sync.syncControllerProvider.read();
    test::await(sync.signIn(server.baseUrl(), QStringLiteral("owner@example.com"), QStringLiteral("password-1")));
    f.activeCompanyWithEmployee();
    const QString id = f.completeInspectionAct();
    test::await(f.repositories.pdfLifecycle().generate(id));
    const QString path = QStringLiteral("/auth/documents/%1/send-for-approval").arg(id);
    if (status != 0) {
        ScriptedReply reply;
        reply.status = status;
        // The server's detail does not occur in any of the expected messages, so the texts are the
        // app's own and are chosen by the status.
        reply.body = R"({"detail":"refused"})";
        // The reply is registered before the preview is opened, so it is in place when the button
        // sends the request.
        server.script("POST", path, reply);
    }

    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    QTRY_VERIFY_WITH_TIMEOUT(screen->approvalCard()->sendButton()->isEnabled(), kWait);
    const int loads = screen->loadCount();
    QTest::mouseClick(screen->approvalCard()->sendButton(), Qt::LeftButton);
    QVERIFY2(waitForMessage(screen, message), qPrintable(shownMessage(screen)));
    QVERIFY(!screen->approvalCard()->sendButton()->isBusy());
    // One press makes one request; a refusal is not sent again behind the user's back.
    QCOMPARE(server.requestsTo(path).size(), 1);
    if (status == 0) {
        // Read again: the run brought the server's "pending" back, so it cannot go twice.
        QTRY_VERIFY_WITH_TIMEOUT(screen->loadCount() > loads, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen->approvalCard()->reasonLabel()->text(),
                                  QStringLiteral("Документ уже на согласовании"), kWait);
        QVERIFY(!screen->approvalCard()->sendButton()->isEnabled());
        QVERIFY(screen->approvalCard()->statusChip());
        QVERIFY(screen->approvalCard()->notSentLabel()->isHidden());
    } else {
        // After a refusal nothing has changed on the document, so it is not read again and the
        // button stays usable for another try.
        QCOMPARE(screen->loadCount(), loads);
        QVERIFY(screen->approvalCard()->sendButton()->isEnabled());
    }
}

void TestDraftPreviewScreen::deleteAsksThenLeavesForTheHistory_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::newRow("route") << false;
    QTest::newRow("history pane") << true;
}

void TestDraftPreviewScreen::deleteAsksThenLeavesForTheHistory()
{
    QFETCH(bool, embedded);
    Fixture f;
    const QString id = f.completeInspectionAct();
    test::await(f.repositories.pdfLifecycle().generate(id));
    // Read now and kept, since the file's place is checked again after the delete.
    const QString pdf = f.documentColumn(id, "pdf_path").toString();
    QVERIFY(QFileInfo::exists(f.root.filePath(pdf)));

    DraftPreviewScreen *screen = nullptr;
    // The first shell is destroyed when the history is shown again. A QPointer turns null then,
    // while a plain pointer could hold an address that the new shell happens to be given, and the
    // comparison below would fail by chance.
    QPointer<HomeShell> shellBefore;
    // The width matters for the embedded row: the history shows its preview beside the list just
    // when the window is wide enough.
    f.router->resize(1280, 720);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    if (embedded) {
        // The history tab beside its preview, as on a wide window.
        f.router->go(QStringLiteral("/dashboard?tab=history"));
        shellBefore = f.shown<HomeShell>();
        QVERIFY(shellBefore);
        auto *history = qobject_cast<DocumentsHistoryScreen *>(shellBefore->tabScreen(NavTab::History));
        QVERIFY(history);
        // The row must have been loaded before openRow(0) can mean this document.
        QTRY_VERIFY_WITH_TIMEOUT(!history->isLoading() && history->model()->rowCount() == 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(history->isWide(), kWait);
        history->openRow(0);
        screen = qobject_cast<DraftPreviewScreen *>(history->preview());
        QVERIFY(screen && screen->isEmbedded());
        // A pane beside the list has nowhere to go back to, so it has no arrow, unlike the preview
        // opened by its route.
        QVERIFY(!screen->appBar()->backButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen->state(), kWait);
    } else {
        screen = f.open(id);
    }
    QVERIFY(screen && screen->state());

    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Delete record?"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
    QVERIFY(test::waitForDetachedTasks());
    // The column is still empty, which the fixture answers as an invalid value; a cancelled
    // question must not have marked the document.
    QVERIFY(!f.documentColumn(id, "deleted_at").isValid());

    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->text(), QStringLiteral("Delete"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    // The message comes once the delete has ended; beside the history the location is the
    // history tab's from the start, so it alone says nothing: the home shell is a new one,
    // whose history is read without the document.
    QVERIFY(waitForMessage(f.router.get(), QStringLiteral("Draft deleted")));
    QTRY_VERIFY_WITH_TIMEOUT(f.shown<HomeShell>() && f.shown<HomeShell>() != shellBefore.data(), kWait);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard?tab=history"));
    // A depth of one means that the history is the bottom page, so going back cannot lead to the
    // deleted document.
    QCOMPARE(f.router->depth(), 1);
    auto *shell = f.shown<HomeShell>();
    QCOMPARE(shell->selectedTab(), NavTab::History);
    auto *history = qobject_cast<DocumentsHistoryScreen *>(shell->tabScreen(NavTab::History));
    QVERIFY(history);
    QTRY_VERIFY_WITH_TIMEOUT(!history->isLoading() && history->model()->rowCount() == 0, kWait);
    // The row is kept and just marked as deleted, while the PDF is removed from the disk.
    QVERIFY(f.documentColumn(id, "deleted_at").isValid());
    QVERIFY(!QFileInfo::exists(f.root.filePath(pdf)));
}

void TestDraftPreviewScreen::failedDeleteTellsTheUser()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // Installed after the preview is open, so that the opening itself is not disturbed. From here
    // on each update of a document is aborted with the wording of a full disk, which the app turns
    // into its message about storage.
    f.exec(QStringLiteral("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, "
                          "'database or disk is full'); END"));

    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    QVERIFY(waitForMessage(screen, QStringLiteral("Not enough device storage. Free space and try again.")));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->deleteButton()->isBusy(), kWait);
    // The failure leaves the user on the same screen, with the document unmarked.
    QCOMPARE(f.shown<DraftPreviewScreen>(), screen);
    QVERIFY(!f.documentColumn(id, "deleted_at").isValid());
    // The journal entry can arrive later than the message, so its number is polled.
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("delete")).size(), 1, kWait);
    QCOMPARE(f.journalled(QStringLiteral("delete")).first().screen, QStringLiteral("draft_preview"));
}

void TestDraftPreviewScreen::failedSaveIsJournalled()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    // The same trigger as in the delete test but with another text, one that the app has no
    // explanation for, so the general "Save error" is expected.
    f.exec(QStringLiteral("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, "
                          "'constraint refused'); END"));
    const int loads = screen->loadCount();
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    QVERIFY(waitForMessage(screen, QStringLiteral("Save error")));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->saveButton()->isBusy(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("save")).size(), 1, kWait);
    QCOMPARE(f.journalled(QStringLiteral("save")).first().screen, QStringLiteral("draft_preview"));
    // A failed save changes nothing, so the screen keeps its data and does not read again.
    QCOMPARE(screen->loadCount(), loads);
}

void TestDraftPreviewScreen::backGoesWhereThePreviewWasOpenedFrom_data()
{
    QTest::addColumn<QString>("start"); // the page the preview was opened over, none when empty
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("escape"); // Esc under the router in place of the arrow
    QTest::addColumn<QString>("target");
    // Four ways of arriving, each left by the arrow and by Esc, give eight rows. The two rows
    // after the loop are the case where arrow and Esc lead to different places.
    for (const bool escape : {false, true}) {
        const char *way = escape ? "Esc " : "arrow ";
        QTest::addRow("%sfrom the history tab", way) << QStringLiteral("/dashboard?tab=history")
                                                     << QStringLiteral("?source=history") << escape
                                                     << QStringLiteral("/dashboard?tab=history");
        QTest::addRow("%sfrom the editor", way) << QStringLiteral("/dashboard") << QString() << escape
                                                << QStringLiteral("/documents/%1/edit");
        // Any source other than the history is treated like none, so this row expects the same
        // target as the one above it.
        QTest::addRow("%sanother source", way) << QStringLiteral("/dashboard") << QStringLiteral("?source=dashboard")
                                               << escape << QStringLiteral("/documents/%1/edit");
        // The review-and-save step replaces the stack with the preview: nothing lies under it.
        QTest::addRow("%safter review and save", way) << QString() << QString() << escape
                                                      << QStringLiteral("/documents/%1/edit");
    }
    // The arrow shows the history; Esc returns to the home tab the preview was opened over.
    QTest::newRow("arrow from the home tab's recent documents")
        << QStringLiteral("/dashboard") << QStringLiteral("?source=history") << false
        << QStringLiteral("/dashboard?tab=history");
    QTest::newRow("Esc from the home tab's recent documents")
        << QStringLiteral("/dashboard") << QStringLiteral("?source=history") << true << QStringLiteral("/dashboard");
}

void TestDraftPreviewScreen::backGoesWhereThePreviewWasOpenedFrom()
{
    QFETCH(QString, start);
    QFETCH(QString, query);
    QFETCH(bool, escape);
    QFETCH(QString, target);
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    const QString preview = QStringLiteral("/documents/%1/preview%2").arg(id, query);
    // go replaces the stack, while push lays the preview over the page below. An empty start
    // therefore gives a preview with nothing to return to, and the screen has to choose its target
    // itself.
    if (start.isEmpty()) {
        f.router->go(preview);
    } else {
        f.router->go(start);
        f.router->push(preview);
    }
    auto *screen = f.shown<DraftPreviewScreen>();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->state(), kWait);
    if (escape)
        QTest::keyClick(f.router->currentScreen(), Qt::Key_Escape);
    else
        QTest::mouseClick(screen->appBar()->backButton(), Qt::LeftButton);
    // The id is filled in just where the target has a place for it, because QString::arg prints a
    // warning for a text without a placeholder.
    QCOMPARE(f.router->currentLocation(), target.contains(QLatin1String("%1")) ? target.arg(id) : target);
    // Going back must not leave the preview underneath, or the next step back would return to it.
    QVERIFY(!f.router->canPop());
    // The history comes back as the home shell's tab, with the shell's navigation.
    if (target == QLatin1String("/dashboard?tab=history")) {
        auto *shell = f.shown<HomeShell>();
        QVERIFY(shell);
        QCOMPARE(shell->selectedTab(), NavTab::History);
        QVERIFY(qobject_cast<DocumentsHistoryScreen *>(shell->tabScreen(NavTab::History)));
    }

    // "Back to document" always opens the overview.
    screen = f.open(id, query);
    QVERIFY(screen);
    QTest::mouseClick(screen->backToDocumentButton(), Qt::LeftButton);
    // This holds for the rows with source=history too: the source decides about the arrow and not
    // about this button.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(id));
}

void TestDraftPreviewScreen::unknownDocumentShowsNoData()
{
    Fixture f;
    DraftPreviewScreen *screen = f.open(QStringLiteral("missing"));
    QVERIFY(screen);
    // The helper answers a screen here because the error view ended its wait; the missing state
    // tells a failed read from a good one.
    QVERIFY(!screen->state());
    QVERIFY(screen->loadErrorView());
    QCOMPARE(screen->loadErrorView()->messageLabel()->text(), QStringLiteral("Record not found"));
    QVERIFY(screen->appBar()->backButton());
    // The default signature slots are added when a document is opened, so for an id without a
    // document there must be none.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM signatures").toInt(), 0);
}

void TestDraftPreviewScreen::mainRoadFromSignUpToTheOpenedPdf()
{
    Fixture f;
    test::TestSyncServer server;
    // The development server is the service address, as the run script builds it.
    f.providers.setServiceBaseUrl(server.baseUrl());
    // Sign up on the server, sign in with the temporary password and choose one's own.
    SyncController &sync = f.providers.sync.syncControllerProvider.read();
    // The temporary password comes in the server's answer and is an optional value, so its
    // presence is checked before it is used to sign in.
    const SignupResponse signup = test::await(sync.signup(QStringLiteral("engineer@example.com")));
    QVERIFY(signup.tempPassword);
    test::await(sync.signIn(server.baseUrl(), QStringLiteral("engineer@example.com"), *signup.tempPassword));
    test::await(sync.changePassword(QStringLiteral("engineer-password-1")));
    QVERIFY(test::await(sync.account()).signedIn);

    // A new inspection act from its direct link opens on its overview.
    f.activeCompanyWithEmployee();
    f.router->go(QStringLiteral("/documents/new/inspection-act"));
    QTRY_VERIFY_WITH_TIMEOUT(f.shown<DocumentEditScreen>(), kWait);
    // The route created the document, so its id has to be taken from the screen that shows it.
    const QString id = f.shown<DocumentEditScreen>()->documentId();
    QCOMPARE(f.documentColumn(id, "document_type").toString(), QStringLiteral("inspection_act"));

    // Filled, with a general photograph marked with an arrow and both parties' signatures.
    const QString clientId = f.saveClient(QStringLiteral("ООО Альфа"));
    const QString equipmentId = test::await(f.repositories.directories().save(
        "equipment", ColumnMap{{"client_id", clientId}, {"brand", "Volvo"}, {"model", "EC210"}}));
    // The employee is not written here, unlike in completeInspectionAct. Since no block is
    // reported missing later, the name must have been filled in at creation from the company set
    // up above.
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"client_id", clientId},
                                                                  {"equipment_id", equipmentId},
                                                                  {"responsible_person_name", "Пётр Сидоров"},
                                                                  {"conclusion", "Исправен"}}));
    test::await(f.repositories.inspectionStages().save(id, std::nullopt,
                                                       InspectionStageFields{QStringLiteral("Осмотр"), {}, {}}));
    const QString picture = f.root.filePath(QStringLiteral("camera/site.jpg"));
    // The picture is large enough to be drawn into the PDF as a photograph, in contrast to the
    // tiny one of the readiness test.
    phototest::writeBytes(picture, phototest::jpegBytes(QSize(1600, 1200), QColor(40, 90, 160)));
    const QString photoId =
        test::await(f.repositories.photos().addFromPath(id, picture, std::nullopt, std::nullopt, std::nullopt));
    QVERIFY(test::await(f.repositories.photoAnnotationService().save(
        id, {PhotoAnnotationElement::arrow(QStringLiteral("#FF0000"), {0.2, 0.3}, {0.7, 0.6}, 4.0)}, photoId)));

    // This first opening is needed for its effect: it creates the two signature slots, and only
    // then are there ids to save the drawings under.
    DraftPreviewScreen *screen = f.open(id);
    QVERIFY(screen && screen->state());
    QCOMPARE(screen->state()->generalPhotoCount, 1);
    for (const Signature &slot : screen->state()->signatures)
        test::await(f.repositories.signatures().saveImage(slot.id, signaturePng()));

    // Generate from the preview: nothing is missing, so no dialog; then open the file.
    screen = f.open(id);
    // Opened a second time so that the check before the PDF sees the drawings; the state read
    // earlier still has empty slots.
    QVERIFY(screen && screen->state());
    // Both spies start before the click, because the synchronisation may begin as soon as the PDF
    // is registered.
    QSignalSpy syncTriggers(&f.providers.sync.autoSyncCoordinatorProvider.read(), &AutoSyncCoordinator::triggered);
    QSignalSpy syncRunsEnded(&sync, &SyncController::visibleRunFinished);
    QTest::mouseClick(screen->generateButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.generatedFileCount(id), 1, kWait);
    QVERIFY(!screen->findChild<QDialog *>());
    QTRY_VERIFY_WITH_TIMEOUT(screen->pdfCard(), kWait);
    const QString path = screen->state()->record.pdfPath.value();
    QVERIFY(waitForMessage(screen, QStringLiteral("PDF generated: ") + path));
    const test::PdfReadBack pdf(path);
    QVERIFY(pdf.allText().contains(QStringLiteral("ООО Альфа")));
    // The marked photograph is in the file.
    QVERIFY(!pdf.imageSizes().isEmpty());
    // The reader took the file in without complaint, so its structure is sound as well as its
    // text.
    QVERIFY(pdf.readerWarnings().isEmpty());

    QTest::mouseClick(screen->pdfCard()->findChild<QToolButton *>(QStringLiteral("openPdfButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.opener->opened.size(), 1, kWait);
    QCOMPARE(f.opener->opened.first(), QUrl::fromLocalFile(path));

    // The automatic run the new PDF asked for talks to this server: it ends before the
    // server and the event loop go, or its requests would wait forever.
    QTRY_COMPARE_WITH_TIMEOUT(syncTriggers.size(), 1, kWait);
    // The second argument of the signal says whether a run was really started. Waiting without
    // that condition would time out when the request was not followed by a run.
    if (syncTriggers.first().at(1).toBool())
        QTRY_VERIFY_WITH_TIMEOUT(!syncRunsEnded.isEmpty(), kWait);
}

// Creates the application object and runs the tests. The class is declared in a source file, so
// the moc output has to be included at its end.
QTEST_MAIN(TestDraftPreviewScreen)
#include "test_draft_preview_screen.moc"
