/*
 * Runs Qt Test cases over the document widgets: progress bar, status chips, header, block tiles,
 * navigation bar and save controls. The simpler cases build a widget on the stack and compare its
 * texts, colours, geometry or painted pixels with expected values. The loader and save bar cases
 * use a DocumentScreenFixture instead, so a press travels through repository and router, and its
 * effect is read back from the database or the current route. All cases share the locale and theme
 * set once before the first of them, which is why English strings and light colours can be
 * compared directly.
 */
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/transient_message_bar.h"
#include "document_screen_fixture.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/add_item_button.h"
#include "features/documents/presentation/widgets/block_card_list.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/document_edit_header.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_review_save_bar.h"
#include "features/documents/presentation/widgets/document_review_save_button.h"
#include "features/documents/presentation/widgets/document_status_chip.h"
#include "features/documents/presentation/widgets/icon_tile.h"
#include "support/detached_work.h"
#include "support/scoped_language.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kelmor;

// QTest::addColumn and QFETCH carry values through QVariant, so the two enum types used as columns
// in blockNavBar_data need a metatype. The macro specialises a Qt template and has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(DocumentBlock)
Q_DECLARE_METATYPE(DocumentType)

namespace {

// Expected colour of finished work: a full progress bar and a completed block are both compared
// with it.
const QColor kGreen700(0x38, 0x8E, 0x3C);

// Builds the record from a column map, so the header can be tested without a database. Only the
// type varies; the number keeps its value whichever type is passed.
DocumentRecord record(DocumentType type)
{
    return DocumentRecord::fromMap(ColumnMap{{"id", "d1"},
                                             {"document_type", documentTypeStorage(type)},
                                             {"document_number", "IA-2025-000007"},
                                             {"status", "draft"},
                                             {"created_at", "2025-03-01T10:00:00.000"},
                                             {"updated_at", "2025-03-01T10:00:00.000"}});
}

// The colour drawn at a fraction of a widget's width, halfway down.
QColor pixelAt(QWidget *widget, double fraction)
{
    // The position is taken from the image's own width, not the widget's, so it also holds when
    // the grab is scaled for a high-density screen. The fraction must stay below 1.0, since 1.0
    // would address the column just past the last one.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(int(image.width() * fraction), image.height() / 2);
}

} // namespace

// Qt Test calls the private slots in the order of declaration. A slot ending in _data is not a
// test: it fills the table for the slot of the same name, which then runs once per row.
class TestDocumentControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before any widget is built, because the cases expect English labels and
        // colours from AppTheme::light().
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void progressBar_data();
    void progressBar();
    void statusChips();
    void agreementChip_data();
    void agreementChip();
    void compactColours();
    void header();
    void blockTile();
    void blockCardsShowNewDataInPlace();
    void reviewSaveButtonBusy();
    void blockNavBar_data();
    void blockNavBar();
    void navBarLoader();
    void reviewSaveBar();
    void reviewSaveBarFailure();
    void addItemButton();
};

// Rows fix the rounding and the end cases of the readiness text, together with the fill colour.
// Green is expected only when there are blocks and all of them are done, so 0 of 0 is not green.
void TestDocumentControls::progressBar_data()
{
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("green");
    // A total of zero has to give 0% and not a division by zero.
    QTest::newRow("no blocks") << 0 << 0 << "0 / 0 · 0%" << false;
    // 1 of 8 is 12.5%, which must round up to 13; the next rows show 33.3 going down to 33 and
    // 66.7 going up to 67.
    QTest::newRow("half up") << 1 << 8 << "1 / 8 · 13%" << false;
    QTest::newRow("a third") << 1 << 3 << "1 / 3 · 33%" << false;
    QTest::newRow("two thirds") << 2 << 3 << "2 / 3 · 67%" << false;
    QTest::newRow("all") << 3 << 3 << "3 / 3 · 100%" << true;
}

void TestDocumentControls::progressBar()
{
    QFETCH(int, completed);
    QFETCH(int, total);
    QFETCH(QString, text);
    QFETCH(bool, green);
    DocumentProgressBar bar(completed, total);
    bar.resize(400, bar.sizeHint().height());
    QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("readinessProgress"))->text(), text);
    QCOMPARE(bar.findChild<ElidedLabel *>(QStringLiteral("readinessTitle"))->text(),
             QStringLiteral("Document readiness"));
    const QColor fill = green ? kGreen700 : AppTheme::light().scheme.primary;
    QCOMPARE(bar.barColor(), fill);

    // The track shows where the bar is not filled.
    QWidget *track = bar.findChild<QWidget *>(QStringLiteral("readinessBar"));
    bar.show();
    // The layout gives the track its final width once the window is shown, so pixels are sampled
    // only after exposure.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QColor empty = AppTheme::light().scheme.surfaceContainerHighest;
    // The middle is filled once at least half the blocks are done: 1 of 3 gives 2 >= 3, so the
    // track shows; 2 of 3 gives 4 >= 3, so the fill shows. The check on total is needed because 0
    // of 0 would also pass 0 >= 0.
    QCOMPARE(pixelAt(track, 0.5), 2 * completed >= total && total > 0 ? fill : empty);
    // The smallest non-zero share in the table is 1 of 8, or 12.5% of the width, so a point at 4%
    // lies inside the fill as soon as one block is done.
    QCOMPARE(pixelAt(track, 0.04), completed > 0 ? fill : empty);
}

void TestDocumentControls::statusChips()
{
    const AppColors &colors = AppColors::light();
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    for (DocumentStatus status : allDocumentStatuses()) {
        auto *chip = new DocumentStatusChip(status, &host);
        layout->addWidget(chip);
        QVERIFY(chip->hasLabel());
        QCOMPARE(chip->label(), statusLabel(appTranslate(), status));
        // The chip must show a translated label and not the raw value kept in storage.
        QVERIFY(chip->label() != documentStatusStorageValue(status));
        // The size hint has to leave room beyond the bare text width.
        QVERIFY(chip->sizeHint().width() > chip->fontMetrics().horizontalAdvance(chip->label()));
    }
    // findChildren returns children in the order they were added, so index i is the i-th entry of
    // allDocumentStatuses(). Reordering that list shifts the accents expected below.
    auto chip = [&host](int i) { return host.findChildren<DocumentStatusChip *>().at(i); };
    QCOMPARE(chip(0)->accent(), colors.neutral);
    QCOMPARE(chip(1)->accent(), colors.warning);
    QCOMPARE(chip(2)->accent(), colors.success);
    QCOMPARE(chip(3)->accent(), colors.warning);

    // A change of language relabels the chips.
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    // sendEvent delivers before it returns, so the new label can be compared at once. Only the
    // first chip receives the event here.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(chip(0), &change);
    QCOMPARE(chip(0)->label(), QStringLiteral("Черновик"));
}

void TestDocumentControls::agreementChip_data()
{
    QTest::addColumn<QString>("language");
    // A QVariant column can tell three inputs apart: no value at all, a blank string and a real
    // text.
    QTest::addColumn<QVariant>("agreement");
    QTest::addColumn<QString>("label"); // empty: no chip
    QTest::addColumn<QString>("accent");
    QTest::newRow("absent") << "en" << QVariant() << ""
                            << "neutral";
    // Whitespace alone counts as no agreement, so the chip stays hidden just as for an absent
    // value.
    QTest::newRow("blank") << "en" << QVariant("  ") << ""
                           << "neutral";
    QTest::newRow("pending") << "en" << QVariant("pending") << "Pending approval"
                             << "warning";
    QTest::newRow("approved") << "en" << QVariant("approved") << "Approved"
                              << "success";
    // A rejected approval stays neutral, whereas "disagreed" below is drawn as danger; the two are
    // not interchangeable.
    QTest::newRow("rejected") << "en" << QVariant("rejected") << "Needs revision"
                              << "neutral";
    // A value that is not a known code is shown word for word with the neutral accent.
    QTest::newRow("other") << "en" << QVariant("ждёт звонка") << "ждёт звонка"
                           << "neutral";
    QTest::newRow("agreed") << "en" << QVariant("agreed") << "Agreed"
                            << "success";
    QTest::newRow("disagreed") << "en" << QVariant("disagreed") << "Disagreed"
                               << "danger";
    QTest::newRow("ru pending") << "ru" << QVariant("pending") << "На согласовании"
                                << "warning";
    QTest::newRow("ru agreed") << "ru" << QVariant("agreed") << "Согласен"
                               << "success";
    QTest::newRow("ru disagreed") << "ru" << QVariant("disagreed") << "Не согласен"
                                  << "danger";
}

void TestDocumentControls::agreementChip()
{
    QFETCH(QString, language);
    QFETCH(QVariant, agreement);
    QFETCH(QString, label);
    QFETCH(QString, accent);
    const test::ScopedLanguage shownLanguage(language);
    // An invalid variant becomes nullopt, while the blank row still reaches the chip as a string
    // of two spaces. Calling toString() alone would turn the absent value into an empty string and
    // lose that difference.
    const std::optional<QString> value = agreement.isValid() ? std::optional(agreement.toString()) : std::nullopt;
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *chip = new AgreementStatusChip(value, &host);
    // Serves as a probe: with margins and spacing at zero, its x position equals the width the
    // chip takes in the layout.
    auto *after = new QWidget(&host);
    after->setFixedSize(10, 10);
    layout->addWidget(chip);
    layout->addWidget(after);
    // The stretch absorbs the spare width, so the probe stays right against the chip.
    layout->addStretch();
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const AppColors &colors = AppColors::light();
    // The table stores accent names because the rows are plain strings; they are resolved to the
    // light palette here. A misspelt name would yield a default-constructed accent.
    const QHash<QString, AppAccent> accents{{"neutral", colors.neutral},
                                            {"warning", colors.warning},
                                            {"success", colors.success},
                                            {"danger", colors.danger}};
    QCOMPARE(chip->accent(), accents.value(accent));
    if (label.isEmpty()) {
        // isVisible() is false for any child of a hidden window, so this check has meaning only
        // because the host has already been shown.
        QVERIFY(!chip->isVisible());
        QCOMPARE(after->x(), 0); // takes no space
    } else {
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->label(), label);
        QVERIFY(after->x() >= chip->sizeHint().width());
    }
}

// The compact colour depends on status, block and document type together, while blockStatusColor
// sees the status alone. The loops cover what holds for every type; the checks after them cover a
// block whose colour changes with the type.
void TestDocumentControls::compactColours()
{
    QWidget context;
    const ColorScheme &scheme = AppTheme::light().scheme;
    for (DocumentType type : allDocumentTypes()) {
        // NotStarted and Warning must look the same. For both, Conclusion is drawn in the error
        // colour and ResponsiblePerson only in the outline colour, whatever the type.
        for (BlockStatus empty : {BlockStatus::NotStarted, BlockStatus::Warning}) {
            QCOMPARE(compactBlockStatusColor(&context, empty, DocumentBlock::Conclusion, type), scheme.error);
            QCOMPARE(compactBlockStatusColor(&context, empty, DocumentBlock::ResponsiblePerson, type), scheme.outline);
            QCOMPARE(blockStatusColor(&context, empty), scheme.error);
        }
        QCOMPARE(compactBlockStatusColor(&context, BlockStatus::Partial, DocumentBlock::Photos, type),
                 QColor(0xFF, 0x8F, 0x00));
        QCOMPARE(compactBlockStatusColor(&context, BlockStatus::Completed, DocumentBlock::Photos, type), kGreen700);
    }
    // The same status and block give error for an inspection act but outline for a defect report,
    // so the type cannot be dropped from the call.
    QCOMPARE(
        compactBlockStatusColor(&context, BlockStatus::Warning, DocumentBlock::Stages, DocumentType::InspectionAct),
        scheme.error);
    QCOMPARE(compactBlockStatusColor(&context, BlockStatus::Warning, DocumentBlock::Stages, DocumentType::DefectReport),
             scheme.outline);
    QCOMPARE(documentTypeAccent(&context, DocumentType::WorkOrder), AppColors::light().workOrder);
}

void TestDocumentControls::header()
{
    DocumentEditHeader plain(record(DocumentType::InspectionAct), {});
    QCOMPARE(plain.typeTitleLabel()->text(), QStringLiteral("Inspection act"));
    QCOMPARE(plain.numberLabel()->text(), QStringLiteral("IA-2025-000007"));
    // With an empty chip list no row is built, so callers have to expect a null chipRow().
    QVERIFY(!plain.chipRow());

    // The chips are created without a parent. They are found further down as direct children of
    // the chip row, so the header takes them over and they are destroyed with it.
    DocumentEditHeader withChips(record(DocumentType::InspectionAct),
                                 {new DocumentStatusChip(DocumentStatus::Draft), new QLabel("01.03.2025 10:00")});
    QVERIFY(withChips.chipRow());
    // Without chips the card ends under the number: it is lower by the row and its gap.
    QVERIFY(withChips.sizeHint().height() >= plain.sizeHint().height() + 24);

    // Chips wrap onto a second row when the card is narrow.
    withChips.resize(900, withChips.heightForWidth(900));
    withChips.show();
    QVERIFY(QTest::qWaitForWindowExposed(&withChips));
    // Direct children only: widgets nested inside a chip would otherwise shift the indexes.
    const QList<QWidget *> chips = withChips.chipRow()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Centres are compared rather than tops because a chip and a plain label may differ in height.
    // One pixel of slack allows for rounding, and the retry gives the layout time to settle.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(chips.at(0)->geometry().center().y() - chips.at(1)->geometry().center().y()) <= 1,
                             test::DocumentScreenFixture::kWaitMs);
    // At 150 pixels the two chips no longer fit side by side, so the second must start below the
    // bottom edge of the first.
    withChips.resize(150, 400);
    QTRY_VERIFY_WITH_TIMEOUT(chips.at(1)->y() > chips.at(0)->y() + chips.at(0)->height(),
                             test::DocumentScreenFixture::kWaitMs);
}

void TestDocumentControls::blockTile()
{
    int taps = 0;
    // The empty string is the summary. It leaves summaryLabel() null, so code that reads the label
    // must check for that.
    BlockListTile plain(
        {kGreen700, DocumentIcons::checkCircle(), true, "Completed", "Conclusion", "", [&] { ++taps; }});
    QVERIFY(!plain.summaryLabel());
    plain.resize(360, 72);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    // The title alone sits in the middle of the card.
    const QRect title = plain.titleLabel()->geometry();
    QVERIFY(qAbs(title.center().y() - plain.height() / 2) <= 2);
    QCOMPARE(plain.statusTile()->accessibleName(), QStringLiteral("Completed"));
    // QColor keeps alpha as an integer, so 0.14 need not come back exactly; 36 of 255, for
    // example, reads as 0.141.
    QVERIFY(qAbs(plain.statusTile()->fillColor().alphaF() - 0.14) < 0.01);

    // The mouse click, Return and Space each count as one tap and Tab counts as none, which gives
    // the 3 expected below.
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(300, 30));
    plain.setFocus();
    QTest::keyClick(&plain, Qt::Key_Return);
    QTest::keyClick(&plain, Qt::Key_Space);
    QTest::keyClick(&plain, Qt::Key_Tab);
    QCOMPARE(taps, 3);

    // The repeated part alone is 30 times 14 characters, or 420, far more than two lines can hold
    // at a width of 360.
    const QString longSummary = QStringLiteral("Defects added: 9 · ") + QString("#1 Photos: 3; ").repeated(30);
    BlockListTile clamped({kGreen700, DocumentIcons::emptyCircle(), false, "Partial", "Defects", longSummary, {}});
    // heightForWidth() returns a negative value when the height does not depend on the width; 120
    // is the fallback for that case.
    clamped.resize(360, clamped.heightForWidth(360) > 0 ? clamped.heightForWidth(360) : 120);
    clamped.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clamped));
    const QStringList lines = clamped.summaryLabel()->shownLines();
    QCOMPARE(lines.size(), 2);
    // U+2026 is the ellipsis: the cut must be visible at the end of the second line.
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    // Staying below three line spacings shows that the label reserves no height for the text it
    // hides.
    QVERIFY(clamped.summaryLabel()->height() < 3 * clamped.summaryLabel()->fontMetrics().lineSpacing());
}

void TestDocumentControls::blockCardsShowNewDataInPlace()
{
    QStringList opened;
    // Builds a card whose tap records the storage name of its block. The block is captured by
    // value because the parameter is gone by the time of the tap; the list is captured by
    // reference and has to outlive the cards, so it is declared first.
    const auto card = [&opened](DocumentBlock block, const QString &status, const QString &summary) {
        return BlockCardList::Card{block,
                                   {kGreen700, DocumentIcons::emptyCircle(), false, status,
                                    documentBlockStorage(block), summary,
                                    [&opened, block] { opened.append(documentBlockStorage(block)); }}};
    };
    BlockCardList list;
    list.showCards({card(DocumentBlock::Client, "Not started", ""),
                    card(DocumentBlock::Defects, "Partial", "Defects: 1"),
                    card(DocumentBlock::Conclusion, "Not started", "")});
    list.resize(360, 300);
    list.show();
    // Waits for an active window, not just an exposed one, because a widget gets keyboard focus
    // only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&list));
    // Copies the tile pointers, so the comparison after the second showCards() tests identity: the
    // same widgets, not equal new ones.
    const QList<BlockListTile *> before = list.cards();
    QCOMPARE(before.size(), 3);
    QCOMPARE(before.at(1)->property("block").toString(), documentBlockStorage(DocumentBlock::Defects));
    before.at(1)->setFocus();
    QTRY_VERIFY(before.at(1)->hasFocus());

    // The same blocks read again: the cards stay, the focus with them, the texts change.
    list.showCards({card(DocumentBlock::Client, "Completed", "ООО Альфа"),
                    card(DocumentBlock::Defects, "Completed", "Defects: 2"),
                    card(DocumentBlock::Conclusion, "Not started", "")});
    QCOMPARE(list.cards(), before);
    QVERIFY(before.at(1)->hasFocus());
    QCOMPARE(before.at(1)->summaryLabel()->text(), QStringLiteral("Defects: 2"));
    QCOMPARE(before.at(1)->statusLabel(), QStringLiteral("Completed"));
    // This card began with an empty summary, so a reused tile has to gain a summary label when
    // text arrives. The third card stays empty and still has none.
    QCOMPARE(before.at(0)->summaryLabel()->text(), QStringLiteral("ООО Альфа"));
    QVERIFY(!before.at(2)->summaryLabel());
    // One key press must add exactly one entry; a callback added on top of the old one during the
    // update would show up as a second.
    QTest::keyClick(before.at(1), Qt::Key_Return);
    QCOMPARE(opened, QStringList{documentBlockStorage(DocumentBlock::Defects)});

    // Other blocks: other cards.
    list.showCards({card(DocumentBlock::Client, "Completed", "")});
    QCOMPARE(list.cards().size(), 1);
    // Only addresses are compared. The old tiles must not be dereferenced once their cards have
    // been replaced.
    QVERIFY(!before.contains(list.cards().first()));
}

void TestDocumentControls::reviewSaveButtonBusy()
{
    int presses = 0;
    DocumentReviewSaveButton button([&] { ++presses; });
    QCOMPARE(button.text(), QStringLiteral("Review and save"));
    QVERIFY(button.minimumHeight() >= 56);
    button.click();
    QCOMPARE(presses, 1);
    button.setBusy(true);
    QCOMPARE(button.text(), QStringLiteral("Saving..."));
    QVERIFY(!button.isEnabled());
    // click() does nothing on a disabled button, so the count stays at 1 and a save in progress
    // cannot be started twice.
    button.click();
    QCOMPARE(presses, 1);
    button.setBusy(false);
    QCOMPARE(button.text(), QStringLiteral("Review and save"));
    QVERIFY(button.isEnabled());
}

// Each row gives the routes expected from Back and Next. The target depends on the block's place
// in the order for its document type and on whether the user came from the preview.
void TestDocumentControls::blockNavBar_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("next");
    using B = DocumentBlock;
    using T = DocumentType;
    QTest::newRow("first block") << T::DefectReport << B::Client << false << "/documents/d1/edit"
                                 << "/documents/d1/block/inspectionBasis";
    // Coming from the preview, Back on the first block returns there instead of to the edit
    // screen, and Next carries from=preview along so that the following block knows the origin
    // too.
    QTest::newRow("first block from preview") << T::DefectReport << B::Client << true << "/documents/d1/preview"
                                              << "/documents/d1/block/inspectionBasis?from=preview";
    // Defects has a route of its own, without the /block/ part used by its neighbours.
    QTest::newRow("middle") << T::DefectReport << B::Photos << false << "/documents/d1/block/repairObject"
                            << "/documents/d1/defects";
    // Work order blocks live under their own path prefix, and after the last block Next leads to
    // the preview.
    QTest::newRow("last block") << T::WorkOrder << B::Signatures << true
                                << "/documents/d1/work-order/block/workOrderNote?from=preview"
                                << "/documents/d1/preview";
    // A block outside the order for its type has no neighbours, so both buttons fall back to the
    // edit screen.
    QTest::newRow("unlisted block") << T::InspectionAct << B::Agreement << false << "/documents/d1/edit"
                                    << "/documents/d1/edit";
}

void TestDocumentControls::blockNavBar()
{
    QFETCH(DocumentType, type);
    QFETCH(DocumentBlock, block);
    QFETCH(bool, fromPreview);
    QFETCH(QString, back);
    QFETCH(QString, next);
    QStringList routes;
    // The callback only collects the routes, so no router or screen is needed. Back is pressed
    // before Next, matching the order of the expected list.
    DocumentBlockNavBar bar(QStringLiteral("d1"), type, block, fromPreview,
                            [&routes](const QString &route) { routes.append(route); });
    QVERIFY(bar.backButton()->isEnabled() && bar.nextButton()->isEnabled());
    QCOMPARE(bar.backButton()->text(), QStringLiteral("Back"));
    QCOMPARE(bar.nextButton()->text(), QStringLiteral("Next"));
    bar.backButton()->click();
    bar.nextButton()->click();
    QCOMPARE(routes, QStringList({back, next}));
}

// The loader gets only a document id and must read the document before it can build the bar. Two
// loaders run side by side, one for a real document and one for an id that does not exist.
void TestDocumentControls::navBarLoader()
{
    test::DocumentScreenFixture f;
    const QString id = test::await(f.repositories.documentCreation().create(DocumentType::InspectionAct));
    f.router->go(QStringLiteral("/documents/%1/block/equipment").arg(id));

    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *loader = new DocumentBlockNavBarLoader(
        id, DocumentBlock::Equipment, false, f.providers.documents.documentRepositoryProvider.read(), *f.router, &host);
    auto *missing =
        new DocumentBlockNavBarLoader(QStringLiteral("gone"), DocumentBlock::Equipment, false,
                                      f.providers.documents.documentRepositoryProvider.read(), *f.router, &host);
    layout->addWidget(loader);
    layout->addWidget(missing);
    host.show();
    // bar() stays null until the read has ended, hence the wait before it is used.
    QTRY_VERIFY_WITH_TIMEOUT(loader->bar(), test::DocumentScreenFixture::kWaitMs);
    QVERIFY(loader->isVisible());
    QCOMPARE(loader->bar()->nextRoute(), QStringLiteral("/documents/%1/stages").arg(id));
    // The missing document's read has ended too.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!missing->bar());
    QVERIFY(!missing->isVisible());

    loader->bar()->backButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/block/inspectionLocation").arg(id));
    // A depth of 1 shows that Back replaced the current location instead of stacking a second one
    // on top.
    QCOMPARE(f.router->depth(), 1);
}

void TestDocumentControls::reviewSaveBar()
{
    test::DocumentScreenFixture f;
    const QString id = test::await(f.repositories.documentCreation().create(DocumentType::DefectReport));
    // Puts the document in the state of a finished PDF. Setting pdf_generated_at equal to
    // updated_at means that no edit is newer than the PDF.
    f.exec(QStringLiteral("UPDATE documents SET status = 'pdf_generated', pdf_path = 'generated/x.pdf', "
                          "pdf_generated_at = updated_at WHERE id = ?"),
           {id});
    f.router->go(QStringLiteral("/documents/%1/defects").arg(id));
    // The current screen is the parent and owns the bar. After the navigation the old pointer is
    // not used again; a new bar is made for the second half.
    auto *bar = new DocumentReviewSaveBar(id, f.providers.documents.documentRepositoryProvider.read(), *f.router,
                                          f.router->currentScreen());
    QCOMPARE(bar->button()->text(), QStringLiteral("Save"));
    // Pressed at once: the save waits for the bar's read of the document.
    bar->button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id),
                              test::DocumentScreenFixture::kWaitMs);
    // Nothing changed since the list was opened: the PDF stays current.
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("pdf_generated"));
    QCOMPARE(f.documentColumn(id, "is_pdf_outdated").toInt(), 0);

    // A change made while the list was open is stamped once more.
    f.router->go(QStringLiteral("/documents/%1/defects").arg(id));
    bar = new DocumentReviewSaveBar(id, f.providers.documents.documentRepositoryProvider.read(), *f.router,
                                    f.router->currentScreen());
    // The bar must have read its baseline before the row is altered. Otherwise it would take the
    // 2020 time as its starting point and see no change.
    QTRY_VERIFY_WITH_TIMEOUT(bar->documentRead(), test::DocumentScreenFixture::kWaitMs);
    // The new time is earlier than the baseline, yet it must count as a change: what matters is
    // that the two differ, not which is later.
    f.exec(QStringLiteral("UPDATE documents SET updated_at = '2020-01-01T00:00:00.000' WHERE id = ?"), {id});
    bar->button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id),
                              test::DocumentScreenFixture::kWaitMs);
    // Timestamps in this fixed-width form sort as text in the order of time, so a string
    // comparison is enough.
    QVERIFY(f.documentColumn(id, "updated_at").toString() > QStringLiteral("2020-01-01T00:00:00.000"));
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("changed_after_pdf_generation"));
}

void TestDocumentControls::reviewSaveBarFailure()
{
    test::DocumentScreenFixture f;
    const QString id = test::await(f.repositories.documentCreation().create(DocumentType::DefectReport));
    f.router->go(QStringLiteral("/documents/%1/signatures").arg(id));
    // The store fails from the start: without a baseline the bar touches, and that fails.
    f.exec(QStringLiteral("ALTER TABLE documents RENAME TO documents_gone"));
    // Created after the table is renamed, so the very first read of this bar already fails.
    auto *bar = new DocumentReviewSaveBar(id, f.providers.documents.documentRepositoryProvider.read(), *f.router,
                                          f.router->currentScreen());
    bar->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(TransientMessageBar::shownIn(bar), test::DocumentScreenFixture::kWaitMs);
    // After a failed save the button must leave its busy state and the route must stay as it was,
    // so the user can try again from the same screen.
    QVERIFY(bar->button()->isEnabled());
    QCOMPARE(bar->button()->text(), QStringLiteral("Save"));
    QCOMPARE(TransientMessageBar::shownIn(bar)->message(), QStringLiteral("Save error"));
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(id));
}

void TestDocumentControls::addItemButton()
{
    int presses = 0;
    AddItemButton add(QStringLiteral("Add defect"), [&] { ++presses; });
    QCOMPARE(add.button()->text(), QStringLiteral("Add defect"));
    QVERIFY(add.button()->minimumHeight() >= 48);
    add.show();
    QVERIFY(QTest::qWaitForWindowExposed(&add));
    // Focus is set on the outer widget but must land on the inner button, so that Tab order and
    // keyboard presses reach the part that reacts.
    add.setFocus();
    QCOMPARE(QApplication::focusWidget(), add.button());
    QTest::keyClick(add.button(), Qt::Key_Space);
    QCOMPARE(presses, 1);
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestDocumentControls)
#include "test_document_controls.moc"
