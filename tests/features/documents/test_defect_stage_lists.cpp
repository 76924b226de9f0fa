/*
 * Checks the ordered list screen that documents use for defects and for inspection stages, from
 * its empty state to deleting, moving, card contents and links. Test functions build their own
 * Fixture, write rows through the repositories or plain SQL, and only then open the screen, so
 * that it loads what was written. They act through real widgets (menu entries, buttons, a key
 * press) and compare the cards with the database rows or the router's location. Most of them run
 * from data rows whose bool picks defects or stages, so one body covers both tables.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/kelmor_app_bar.h"
#include "document_screen_fixture.h"
#include "features/documents/presentation/ordered_child_list_screen.h"
#include "features/documents/presentation/widgets/add_item_button.h"
#include "features/documents/presentation/widgets/child_list_card.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/document_child_list.h"
#include "features/documents/presentation/widgets/list_card_pill.h"
#include "photo_test_support.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace kelmor;

namespace {

// Upper limit in milliseconds for the polling checks below; a poll ends as soon as its condition
// holds, so a passing run seldom uses it up.
constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// Blocking helpers over the repositories: they wait for the asynchronous result through
// test::await, so a test can use the returned id on its next line.
struct Fixture : test::DocumentScreenFixture {
    QString document(DocumentType type) { return test::await(repositories.documentCreation().create(type)); }

    // Saves with no existing id, which makes a new defect, and answers its id. The optional texts
    // left out stay nullopt, which is a different input from a string of spaces. There is no
    // category parameter; tests that need one set the column with SQL before opening the screen.
    QString addDefect(const QString &doc, const QString &description, std::optional<QString> severity = {},
                      std::optional<QString> comment = {}, std::optional<QString> recommendation = {})
    {
        DefectFields fields;
        fields.description = description;
        fields.severity = std::move(severity);
        fields.comment = std::move(comment);
        fields.recommendation = std::move(recommendation);
        return test::await(repositories.defects().save(doc, std::nullopt, fields));
    }

    QString addStage(const QString &doc, const QString &title)
    {
        InspectionStageFields fields;
        fields.title = title;
        return test::await(repositories.inspectionStages().save(doc, std::nullopt, fields));
    }

    // A photo of the defect or stage; answers the stored file's path.
    QString addPhoto(const QString &doc, bool defect, const QString &owner)
    {
        // The source file is named after the owner, so a second photo of the same owner writes the
        // same source again. The path answered at the end is that of the stored photo, not of this
        // source.
        const QString source = root.filePath(QStringLiteral("source-%1.jpg").arg(owner));
        phototest::writeBytes(source, phototest::jpegBytes(QSize(64, 48)));
        // Exactly one of the two owner ids is set: the defect's when the flag is true, the stage's
        // otherwise.
        const QString id = test::await(repositories.photos().addFromPath(
            doc, source, defect ? std::optional(owner) : std::nullopt, defect ? std::nullopt : std::optional(owner),
            std::nullopt));
        return *test::await(repositories.photos().byId(id))->originalPath;
    }

    // Goes to the list's route, for example /documents/<doc>/stages?from=preview, and waits until
    // the screen has loaded its rows. Answers nullptr if the screen is not shown or does not load
    // in time, so callers check the pointer before using it.
    OrderedChildListScreen *open(const QString &doc, bool defects, bool fromPreview = false)
    {
        router->go(QStringLiteral("/documents/%1/%2%3")
                       .arg(doc, defects ? "defects" : "stages", fromPreview ? "?from=preview" : ""));
        auto *screen = shown<OrderedChildListScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
            return nullptr;
        return screen;
    }

    // Reads (number, sort_order) of the document's rows that are not marked deleted, in sort
    // order. Three untouched rows give (1,1), (2,2), (3,3). The pairs carry no id, so they prove
    // the numbering has no gaps but not which row holds which place.
    QList<QPair<qint64, qint64>> positions(bool defects, const QString &doc)
    {
        QList<QPair<qint64, qint64>> result;
        // A table name cannot be a bound parameter, so it is put into the text from two fixed
        // words, while the document id is bound.
        const auto rows = test::await(db.run([defects, doc](SqlConnection &c) {
            return c.query(QStringLiteral("SELECT number, sort_order FROM %1 WHERE document_id = ? AND deleted_at "
                                          "IS NULL ORDER BY sort_order")
                               .arg(defects ? "defects" : "inspection_stages"),
                           {doc});
        }));
        for (const SqlRow &row : rows)
            result.append({row.at(0).toLongLong(), row.at(1).toLongLong()});
        return result;
    }
};

// Collects the text of the label with this object name from the cards, in card order. A card
// without such a label adds nothing, so the result gets shorter and a comparison with the full
// expected list fails.
QStringList cardTexts(const OrderedChildListScreen *screen, const char *name)
{
    QStringList texts;
    for (ChildListCard *card : screen->cards()) {
        if (auto *label = card->findChild<QLabel *>(QLatin1String(name)))
            texts.append(label->text());
    }
    return texts;
}

// Turns the card's pills into comparable strings, marking the muted ones: a card without photos
// gives "Photos: 0 (muted)". The category chip is not part of pills(); tests look it up among the
// card's children instead.
QStringList pillLabels(const ChildListCard *card)
{
    QStringList labels;
    for (ListCardPill *pill : card->pills())
        labels.append(pill->label() + (pill->isMuted() ? QStringLiteral(" (muted)") : QString()));
    return labels;
}

// Triggers the action found by object name in the card's menu, without opening the menu on screen.
// QVERIFY2 returns from this helper only: the failure is recorded, but the calling test goes on to
// its next line.
void runMenuEntry(ChildListCard *card, const char *name)
{
    auto *action = card->actionsMenu()->entriesMenu()->findChild<QAction *>(QLatin1String(name));
    QVERIFY2(action, name);
    action->trigger();
}

// Confirms the dialog that a delete brings up. The dialog is polled for as a child of the screen,
// since it need not exist yet when the menu action returns; the lambda stores the pointer that the
// click then uses.
void answerYes(QWidget *screen)
{
    QDialog *dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))); },
                            kWait));
    dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with a new Fixture each time.
class TestDefectStageLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The expected strings, such as "Defect #1", are the English ones,
    // and the colour checks read the applied theme, so both must be set before a screen is built.
    void initTestCase()
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void emptyListShowsTheAddButton_data();
    void emptyListShowsTheAddButton();
    void deletingTheSecondOfThreeRenumbers_data();
    void deletingTheSecondOfThreeRenumbers();
    void movingTheLastUpMakesItSecond_data();
    void movingTheLastUpMakesItSecond();
    void defectCardsShowWhatTheDefectHolds();
    void categoryChipTakesASecondLine_data();
    void categoryChipTakesASecondLine();
    void stageCardsShowWhatTheStageHolds();
    void linksKeepTheWayBackToThePreview_data();
    void linksKeepTheWayBackToThePreview();
};

void TestDefectStageLists::emptyListShowsTheAddButton_data()
{
    QTest::addColumn<bool>("defects");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("empty");
    QTest::newRow("defects") << true << "Defects" << "Add defect" << "No defects yet";
    QTest::newRow("stages") << false << "Inspection stages" << "Add stage" << "No stages yet";
}

// Opens the list of a document that has no rows and checks its title, add button and empty text.
// The navigation bar is polled for separately, because open() waits only for the list screen
// itself to load.
void TestDefectStageLists::emptyListShowsTheAddButton()
{
    QFETCH(bool, defects);
    QFETCH(QString, title);
    QFETCH(QString, add);
    QFETCH(QString, empty);
    Fixture f;
    const QString doc = f.document(defects ? DocumentType::DefectReport : DocumentType::InspectionAct);
    OrderedChildListScreen *screen = f.open(doc, defects);
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), title);
    QCOMPARE(screen->list()->addButton()->button()->text(), add);
    QVERIFY(screen->cards().isEmpty());
    // isVisibleTo asks whether the label would show if the screen were shown, so the check does
    // not need a window on the display.
    QVERIFY(screen->list()->emptyLabel()->isVisibleTo(screen));
    QCOMPARE(screen->list()->emptyLabel()->text(), empty);
    // The block's Back / Next bar is under the list.
    QTRY_VERIFY_WITH_TIMEOUT(screen->navBar()->bar(), kWait);
}

void TestDefectStageLists::deletingTheSecondOfThreeRenumbers_data()
{
    QTest::addColumn<bool>("defects");
    QTest::newRow("defects") << true;
    QTest::newRow("stages") << false;
}

// Deletes the middle row of three and follows the effect through the cards, the numbering, the
// photos and the row itself. The third row, at (3,3) before, must end at (2,2).
void TestDefectStageLists::deletingTheSecondOfThreeRenumbers()
{
    QFETCH(bool, defects);
    Fixture f;
    const QString doc = f.document(defects ? DocumentType::DefectReport : DocumentType::InspectionAct);
    QStringList ids;
    for (const char *name : {"Трещина", "Износ", "Течь"})
        ids.append(defects ? f.addDefect(doc, QString::fromUtf8(name)) : f.addStage(doc, QString::fromUtf8(name)));
    // The second and third rows both get a photo, so the test can tell removing the deleted row's
    // file from removing the files of the whole document.
    const QString photo = f.addPhoto(doc, defects, ids.at(1));
    const QString kept = f.addPhoto(doc, defects, ids.at(2));
    QVERIFY(QFile::exists(photo));

    OrderedChildListScreen *screen = f.open(doc, defects);
    QVERIFY(screen);
    QCOMPARE(screen->cards().size(), 3);
    runMenuEntry(screen->cards().at(1), "menu_delete");
    answerYes(screen);
    // The deletion finishes after the click, so the card count is polled first; the checks below
    // read the state it leaves.
    QTRY_COMPARE_WITH_TIMEOUT(screen->cards().size(), 2, kWait);

    const QString label = defects ? QStringLiteral("Defect #%1") : QStringLiteral("Stage #%1");
    QCOMPARE(cardTexts(screen, "cardNumber"), (QStringList{label.arg(1), label.arg(2)}));
    QCOMPARE(cardTexts(screen, "cardTitle"), (QStringList{"Трещина", "Течь"}));
    QCOMPARE(f.positions(defects, doc), (QList<QPair<qint64, qint64>>{{1, 1}, {2, 2}}));
    // Its photographs went with it, row and file; the others stay.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM document_photos WHERE %1 = ? AND deleted_at IS NULL")
                          .arg(defects ? "defect_id" : "inspection_stage_id"),
                      {ids.at(1)})
                 .toInt(),
             0);
    QVERIFY(!QFile::exists(photo));
    QVERIFY(QFile::exists(kept));
    // The deleted row is still in its table with deleted_at set, which is why positions() has to
    // filter on that column.
    QCOMPARE(f.scalar(QStringLiteral("SELECT deleted_at IS NOT NULL FROM %1 WHERE id = ?")
                          .arg(defects ? "defects" : "inspection_stages"),
                      {ids.at(1)})
                 .toBool(),
             true);
}

void TestDefectStageLists::movingTheLastUpMakesItSecond_data()
{
    QTest::addColumn<bool>("defects");
    QTest::newRow("defects") << true;
    QTest::newRow("stages") << false;
}

// Moves C up in A, B, C and expects A, C, B, then checks which move entries the menus offer at the
// ends of the list and on a lone card.
void TestDefectStageLists::movingTheLastUpMakesItSecond()
{
    QFETCH(bool, defects);
    Fixture f;
    const QString doc = f.document(defects ? DocumentType::DefectReport : DocumentType::InspectionAct);
    QStringList ids;
    for (const char *name : {"A", "B", "C"})
        ids.append(defects ? f.addDefect(doc, QString::fromUtf8(name)) : f.addStage(doc, QString::fromUtf8(name)));
    OrderedChildListScreen *screen = f.open(doc, defects);
    QVERIFY(screen);
    // The first card cannot move up, the last cannot move down.
    QCOMPARE(screen->cards().first()->actionsMenu()->entries().contains(ListCardAction::MoveUp), false);
    QCOMPARE(screen->cards().last()->actionsMenu()->entries().contains(ListCardAction::MoveDown), false);

    runMenuEntry(screen->cards().at(2), "menu_move_up");
    // The card count stays at three throughout a move, so the titles are what shows that it has
    // finished.
    QTRY_COMPARE_WITH_TIMEOUT(cardTexts(screen, "cardTitle"), (QStringList{"A", "C", "B"}), kWait);
    const QString label = defects ? QStringLiteral("Defect #%1") : QStringLiteral("Stage #%1");
    QCOMPARE(cardTexts(screen, "cardNumber"), (QStringList{label.arg(1), label.arg(2), label.arg(3)}));
    QCOMPARE(f.positions(defects, doc), (QList<QPair<qint64, qint64>>{{1, 1}, {2, 2}, {3, 3}}));
    // The pairs above read (1,1), (2,2), (3,3) before the move as well. Only looking up C by its
    // id shows that it went from number 3 to number 2.
    QCOMPARE(f.scalar(QStringLiteral("SELECT number FROM %1 WHERE id = ?").arg(defects ? "defects" : "inspection_stages"),
                      {ids.at(2)})
                 .toInt(),
             2);

    // A single row has neither move.
    const QString single = f.document(defects ? DocumentType::DefectReport : DocumentType::InspectionAct);
    defects ? f.addDefect(single, QStringLiteral("X")) : f.addStage(single, QStringLiteral("X"));
    screen = f.open(single, defects);
    QVERIFY(screen);
    // Compares the whole list, so the order of the entries counts too, and an entry added to the
    // menu needs a change here.
    QCOMPARE(screen->cards().first()->actionsMenu()->entries(),
             (QList<ListCardAction>{ListCardAction::Edit, ListCardAction::Photos, ListCardAction::Delete}));
}

// Three defects cover a full card, one whose texts hold nothing visible, and one with a
// description alone.
void TestDefectStageLists::defectCardsShowWhatTheDefectHolds()
{
    Fixture f;
    const QString doc = f.document(DocumentType::DefectReport);
    const QString high = f.addDefect(doc, QStringLiteral("Скол"), QStringLiteral("Высокая"), QStringLiteral("см. фото"),
                                     QStringLiteral("Заменить"));
    // Spaces and the word "none" must read as not filled in: the card shows the title "Not
    // filled", no severity pill and no Comment pill.
    f.addDefect(doc, QStringLiteral("  "), QStringLiteral("none"), QStringLiteral("  "));
    f.addDefect(doc, QStringLiteral("Люфт"));
    f.addPhoto(doc, true, high);
    // Written before open(), so the category is already there when the screen loads its rows.
    f.exec(QStringLiteral("UPDATE defects SET category = 'Гидравлика' WHERE id = ?"), {high});

    OrderedChildListScreen *screen = f.open(doc, true);
    QVERIFY(screen);
    const QList<ChildListCard *> cards = screen->cards();
    QCOMPARE(cards.size(), 3);

    // The cast is unchecked and relies on a defects list building DefectCard objects.
    auto *first = static_cast<DefectCard *>(cards.at(0));
    QVERIFY(first->showsSeverity());
    QCOMPARE(first->findChild<SeverityPill *>()->label(), QStringLiteral("Высокая"));
    // A defect with a severity takes the report's main colour for its bar; the blank one below
    // falls back to the neutral outline colour.
    QCOMPARE(first->barColor(), AppColors::of(first).defectReport.main);
    // Relies on the category chip being the first ListCardPill among the card's children.
    QCOMPARE(first->findChildren<ListCardPill *>().first()->label(), QStringLiteral("Гидравлика"));
    QCOMPARE(pillLabels(first), (QStringList{"Photos: 1", "Comment", "Recommendations"}));

    auto *blank = static_cast<DefectCard *>(cards.at(1));
    QVERIFY(!blank->showsSeverity());
    QVERIFY(!blank->findChild<SeverityPill *>());
    QCOMPARE(blank->barColor(), shownTheme(blank).scheme.outlineVariant);
    QCOMPARE(blank->titleLabel()->text(), QStringLiteral("Not filled"));
    QCOMPARE(blank->findChildren<ListCardPill *>().first()->label(), QStringLiteral("No category"));
    QCOMPARE(pillLabels(blank), (QStringList{"Photos: 0 (muted)"}));

    auto *plain = static_cast<DefectCard *>(cards.at(2));
    QVERIFY(!plain->showsSeverity());
    QCOMPARE(pillLabels(plain), (QStringList{"Photos: 0 (muted)"}));
}

// The width is that of the window. At 400 the longer category needs two lines and at 1400 it fits
// on one; the longest does not fit whole even on two lines at 400, so it is the row that reaches
// the ellipsis.
void TestDefectStageLists::categoryChipTakesASecondLine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("twoLines");
    const QString mechanical = QStringLiteral("Механическое повреждение");
    const QString longer = QStringLiteral("Механическое повреждение рамы и узлов крепления");
    const QString endless =
        QStringLiteral("Механическое повреждение рамы, подрамника и узлов крепления навесного оборудования "
                       "и гидравлических магистралей");
    QTest::newRow("400") << 400 << mechanical << true << false;
    QTest::newRow("1400") << 1400 << mechanical << true << false;
    QTest::newRow("wider than the row, 400") << 400 << longer << true << true;
    QTest::newRow("wider than the row, 1400") << 1400 << longer << true << false;
    QTest::newRow("longer than two lines, 400") << 400 << endless << false << true;
}

// A category chip is as wide as its label where its row holds it; in a narrower row the
// label takes a second line before it elides, and the chip grows to hold both, inside its
// card and clear of the severity beside it.
void TestDefectStageLists::categoryChipTakesASecondLine()
{
    QFETCH(int, width);
    QFETCH(QString, category);
    QFETCH(bool, whole);
    QFETCH(bool, twoLines);
    Fixture f;
    const QString doc = f.document(DocumentType::DefectReport);
    // The severity puts a second pill beside the chip, which the overlap check at the end needs.
    const QString id = f.addDefect(doc, QStringLiteral("Скол"), QStringLiteral("Критическая"));
    f.exec(QStringLiteral("UPDATE defects SET category = ? WHERE id = ?"), {category, id});
    f.router->resize(width, 720);
    // The chip's lines depend on real widths, so the window is sized, shown and exposed before the
    // list opens in it.
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    OrderedChildListScreen *screen = f.open(doc, true);
    QVERIFY(screen);
    ChildListCard *card = screen->cards().value(0);
    QVERIFY(card);
    // value(0) gives a null pointer for an empty list, which the next check reports, where first()
    // would assert.
    ListCardPill *chip = card->findChildren<ListCardPill *>().value(0);
    QVERIFY(chip);
    QCOMPARE(chip->label(), category);
    // Waits for the layout to settle: the chip has a width, and its height is the one that width
    // calls for. Measuring earlier could catch a size from an unfinished layout.
    QTRY_VERIFY_WITH_TIMEOUT(chip->width() > 0 && chip->height() == chip->heightForWidth(chip->width()), kWait);

    const QString shown = chip->shownText();
    QVERIFY2(showsWholeText(shown, category) == whole, qPrintable(shown));
    // One line where the chip has its label's width, else two: never one line cut.
    const bool narrowed = chip->width() < chip->sizeHint().width();
    // The rows see both: a label its row holds and one it does not.
    QCOMPARE(narrowed, twoLines);
    // A second line shows up as a newline in the shown text, so the count is 1 for a narrowed chip
    // and 0 for one at its full width.
    QCOMPARE(shown.count(QLatin1Char('\n')), narrowed ? 1 : 0);
    QCOMPARE(chip->height() > chip->sizeHint().height(), narrowed);
    if (!whole)
        QVERIFY(shown.endsWith(QChar(0x2026)));
    // Both pills are mapped to the card's coordinates, because their own positions are relative to
    // their parents and could not be compared directly.
    const QRect inCard(chip->mapTo(card, QPoint()), chip->size());
    QVERIFY(card->rect().contains(inCard));
    auto *severity = card->findChild<SeverityPill *>();
    QVERIFY(severity);
    // The severity must keep its full text; the chip is the one that gives way in a narrow row.
    QCOMPARE(severity->shownText(), severity->label());
    QVERIFY(!inCard.intersects(QRect(severity->mapTo(card, QPoint()), severity->size())));
}

// Two photos give "Photos: 2" without the muted mark, the comment gives a pill, and the conclusion
// made of spaces gives none.
void TestDefectStageLists::stageCardsShowWhatTheStageHolds()
{
    Fixture f;
    const QString doc = f.document(DocumentType::InspectionAct);
    const QString id = f.addStage(doc, QStringLiteral("Осмотр рамы"));
    f.exec(QStringLiteral("UPDATE inspection_stages SET comment = 'ok', conclusion = '  ' WHERE id = ?"), {id});
    f.addPhoto(doc, false, id);
    f.addPhoto(doc, false, id);
    OrderedChildListScreen *screen = f.open(doc, false);
    QVERIFY(screen);
    ChildListCard *card = screen->cards().first();
    QCOMPARE(pillLabels(card), (QStringList{"Photos: 2", "Comment"}));
    QCOMPARE(card->barColor(), AppColors::of(card).inspectionAct.main);
}

void TestDefectStageLists::linksKeepTheWayBackToThePreview_data()
{
    QTest::addColumn<bool>("defects");
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("defects") << true << false;
    QTest::newRow("defects from the preview") << true << true;
    QTest::newRow("stages from the preview") << false << true;
}

// Follows three ways out of the list: Return on a card, the Photos entry and the add button.
// Opened from the preview, the marker must travel along, as in
// /documents/<doc>/defects/<id>/edit?from=preview. The list is opened again before the second and
// third, since the link before has left it.
void TestDefectStageLists::linksKeepTheWayBackToThePreview()
{
    QFETCH(bool, defects);
    QFETCH(bool, fromPreview);
    Fixture f;
    const QString doc = f.document(defects ? DocumentType::DefectReport : DocumentType::InspectionAct);
    const QString id = defects ? f.addDefect(doc, QStringLiteral("A")) : f.addStage(doc, QStringLiteral("A"));
    const QString segment = defects ? QStringLiteral("defects") : QStringLiteral("stages");
    const QString suffix = fromPreview ? QStringLiteral("?from=preview") : QString();

    OrderedChildListScreen *screen = f.open(doc, defects, fromPreview);
    QVERIFY(screen);
    // The app bar's fallback route leads to the preview when the list was opened from there, and
    // to the document's edit page otherwise.
    QCOMPARE(screen->appBar()->fallbackRoute(),
             QStringLiteral("/documents/%1/%2").arg(doc, fromPreview ? "preview" : "edit"));
    QTest::keyClick(screen->cards().first(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/%2/%3/edit%4").arg(doc, segment, id, suffix));

    screen = f.open(doc, defects, fromPreview);
    QVERIFY(screen);
    runMenuEntry(screen->cards().first(), "menu_photos");
    // Here the marker comes before the owner id: photos?from=preview&defectId=<id> from the
    // preview, and photos?defectId=<id> without it.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/photos?%2%3=%4")
                                  .arg(doc, fromPreview ? "from=preview&" : "", defects ? "defectId" : "stageId", id),
                              kWait);

    screen = f.open(doc, defects, fromPreview);
    QVERIFY(screen);
    screen->list()->addButton()->button()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/%2/new%3").arg(doc, segment, suffix));
}

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDefectStageLists)
#include "test_defect_stage_lists.moc"
