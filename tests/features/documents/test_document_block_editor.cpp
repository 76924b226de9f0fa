/*
 * Opens the block edit screen through the router on documents stored by a shared fixture, and
 * checks when a typed text reaches the database, in what form, and what the user sees when it
 * cannot. A change makes a save due; it runs after a pause in typing, or sooner when the user
 * leaves by the router or the navigation bar. Two tests need no screen and check how texts and
 * selected ids become column values, and which of these differ from the stored ones. Tests that
 * expect no write read the revision or updated_at as a baseline before the screen acts.
 */
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "block_editor_fixture.h"
#include "features/documents/domain/block_edit_fields.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "support/detached_work.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kelmor;
using test::fieldOf;
using test::inputOf;
using test::typeInto;
using test::kWait;
using Fixture = test::BlockEditorFixture;

class TestDocumentBlockEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The expected labels and messages below are English
    // literals, so the locale has to be fixed before a screen is built.
    void initTestCase()
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void saveValuesFollowTheBlock_data();
    void saveValuesFollowTheBlock();
    void onlyDifferingValuesAreWritten();

    void openingAndLeavingWritesNothing();
    void aBurstOfKeystrokesGivesOneSaveAfterTheLast();
    void leavingSoonAfterTypingStoresTheTextBeforeTheNextScreenReads();
    void textsAreStoredTrimmed_data();
    void textsAreStoredTrimmed();
    void unchangedSavesKeepTheGeneratedPdfCurrent();
    void failedSaveKeepsTheTextAndTellsTheUser();
    void navigationBarSavesBeforeItMoves();
    void failedSaveKeepsTheScreen();
    void titlesAndLabelsFollowTheDocumentType_data();
    void titlesAndLabelsFollowTheDocumentType();
    void missingDocumentKeepsWaiting();
    void listBlockShowsNothingAndWritesNothing();
    void typingRunsNothingBeforeItsSave();
};

// Once the client block shows its document, the client's persons and the picker's
// clients, typing reads nothing: the first statement after it is the save.
void TestDocumentBlockEditor::typingRunsNothingBeforeItsSave()
{
    Fixture f;
    const QString client = f.clientWithPersonAndMachine();
    const QString id = f.create(DocumentType::InspectionAct);
    // The client is stored before the screen opens, so the block starts with a client chosen and
    // has that client's persons to load.
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"client_id", client}}));
    auto *screen = f.openReady(QStringLiteral("/documents/%1/block/client").arg(id));
    QVERIFY(screen);
    // The load of the client's persons must have been requested by now. If it were still to come,
    // its read could fall after the typing and be taken for one that the typing caused.
    QVERIFY(screen->responsibles().requested);
    f.showWindow();
    f.checkTypingRunsNothingBeforeItsSave(screen, id, QStringLiteral("responsible_person_name"));
}

// A row gives the block, the texts in its fields, whether the external employee is shown, and the
// columns expected. The ids co-1, resp-1 and emp-1 in the expected maps come from the fixed
// selection in the test itself.
void TestDocumentBlockEditor::saveValuesFollowTheBlock_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QVariantMap>("texts");
    QTest::addColumn<bool>("externalShown");
    QTest::addColumn<QVariantMap>("expected");

    const QVariant null;
    // The selection also holds a responsible person and an employee, yet the company block must
    // write neither: a block writes its own columns and leaves those of other blocks alone.
    QTest::newRow("company writes only its id") << "company" << QVariantMap{} << false
                                                << QVariantMap{{"company_id", "co-1"}};
    QTest::newRow("equipment writes only its id") << "equipment" << QVariantMap{} << false
                                                  << QVariantMap{{"equipment_id", "co-1"}};
    // The name loses its blanks, the phone of three blanks becomes "", and the fields without a
    // text, such as the position, are written as "" too rather than left out.
    QTest::newRow("client with id, responsible and trimmed texts")
        << "client" << QVariantMap{{"responsible_person_name", "  Anna  "}, {"responsible_person_phone", "   "}}
        << false
        << QVariantMap{{"client_id", "co-1"},
                       {"responsible_id", "resp-1"},
                       {"responsible_person_name", "Anna"},
                       {"responsible_person_position", ""},
                       {"responsible_person_phone", ""},
                       {"responsible_person_email", ""},
                       {"responsible_person_comment", ""}};
    // "Winch" is still in the field for the custom name, but the kind is "gearbox", so the name is
    // stored as "". Otherwise a name left over from an earlier choice would stay with the
    // document.
    QTest::newRow("built-in repair kind drops the custom name")
        << "repairObject"
        << QVariantMap{{"repair_object_type", "gearbox"}, {"repair_object_custom_type", "Winch"}} << false
        << QVariantMap{{"repair_object_type", "gearbox"},
                       {"repair_object_custom_type", ""},
                       {"repair_object_name", ""},
                       {"repair_object_comment", ""}};
    // The kind is trimmed before it is compared: " custom " counts as "custom", and so the name is
    // kept, itself trimmed to "Winch".
    QTest::newRow("custom repair kind keeps its name")
        << "repairObject" << QVariantMap{{"repair_object_type", " custom "}, {"repair_object_custom_type", "Winch "}}
        << false
        << QVariantMap{{"repair_object_type", "custom"},
                       {"repair_object_custom_type", "Winch"},
                       {"repair_object_name", ""},
                       {"repair_object_comment", ""}};
    // Shared by the next two rows, which differ in the externalShown flag alone. The difference in
    // the result, "" or "Oleg", is therefore due to the flag.
    const QVariantMap employeeTexts{{"employee_name", "Ivan"}, {"external_employee_name", "Oleg"}};
    QTest::newRow("hidden external employee is emptied")
        << "employee" << employeeTexts << false
        << QVariantMap{{"employee_id", "emp-1"},         {"employee_name", "Ivan"},
                       {"employee_position", ""},        {"employee_phone", ""},
                       {"employee_email", ""},           {"employee_comment", ""},
                       {"external_employee_name", ""},   {"external_employee_position", ""},
                       {"external_employee_phone", ""},  {"external_employee_comment", ""}};
    QTest::newRow("shown external employee is kept")
        << "employee" << employeeTexts << true
        << QVariantMap{{"employee_id", "emp-1"},         {"employee_name", "Ivan"},
                       {"employee_position", ""},        {"employee_phone", ""},
                       {"employee_email", ""},           {"employee_comment", ""},
                       {"external_employee_name", "Oleg"}, {"external_employee_position", ""},
                       {"external_employee_phone", ""},  {"external_employee_comment", ""}};
    QTest::newRow("a list block writes nothing") << "defects" << QVariantMap{} << false << QVariantMap{};
}

void TestDocumentBlockEditor::saveValuesFollowTheBlock()
{
    QFETCH(QString, block);
    QFETCH(QVariantMap, texts);
    QFETCH(bool, externalShown);
    QFETCH(QVariantMap, expected);

    QHash<QString, QString> textHash;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        textHash.insert(it.key(), it.value().toString());
    // One selection serves all rows. Its first id ends up in company_id, equipment_id or
    // client_id, depending on the block.
    const BlockSelection selection{QStringLiteral("co-1"), QStringLiteral("resp-1"), QStringLiteral("emp-1"),
                                   externalShown};
    const ColumnMap values = blockSaveValues(documentBlockFromStorage(block), textHash, selection);
    QVariantMap actual;
    for (const auto &[column, value] : values.entries()) {
        // Collected in a map so that the comparison below does not depend on the order of the
        // columns. That comparison cannot tell a null string from an empty one, since Qt treats
        // the two as equal; the isNull check in this loop does.
        actual.insert(column, value);
        // A stored text is never NULL: the database would store a null string as NULL.
        if (!column.endsWith(QStringLiteral("_id")))
            QVERIFY2(!value.toString().isNull(), qPrintable(column));
    }
    QCOMPARE(actual, expected);
}

void TestDocumentBlockEditor::onlyDifferingValuesAreWritten()
{
    const ColumnMap saved{{"client_id", QVariant(QStringLiteral("c1"))},
                          {"responsible_id", QVariant()},
                          {"responsible_person_name", QStringLiteral("Anna")}};
    // Values compared with themselves give no change, and that includes the NULL in
    // responsible_id.
    QVERIFY(changedBlockValues(saved, saved).isEmpty());

    // Covers one case per column: an id cleared from "c1" to NULL, "" where NULL is stored, an
    // equal name, and an email that the saved map does not have. The equal name is the one that
    // must drop out.
    const ColumnMap values{{"client_id", QVariant()},
                           {"responsible_id", QStringLiteral("")},
                           {"responsible_person_name", QStringLiteral("Anna")},
                           {"responsible_person_email", QStringLiteral("")}};
    const ColumnMap changed = changedBlockValues(values, saved);
    // A cleared id and "" in place of NULL both reach the row; a column never stored too.
    QCOMPARE(changed.columns(), (QStringList{"client_id", "responsible_id", "responsible_person_email"}));
    // The change has to carry the invalid QVariant itself. It stands for NULL, and that is what
    // clears the id in the row.
    QVERIFY(!changed.value(QStringLiteral("client_id")).isValid());
}

void TestDocumentBlockEditor::openingAndLeavingWritesNothing()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    // The blanks around the text are the point: trimmed, it would differ from the stored one, so a
    // save run just for opening or leaving would show up as a write.
    f.exec(QStringLiteral("UPDATE documents SET inspection_basis = '  Letter 12  ' WHERE id = ?"), {id});
    // Both baselines are read after the direct UPDATE above, so they describe the row as the
    // screen finds it.
    const QVariant updatedAt = f.documentColumn(id, QStringLiteral("updated_at"));
    const qint64 rev = f.rev(id);

    auto *screen = f.open(id, QStringLiteral("inspectionBasis"));
    QVERIFY(screen);
    QCOMPARE(screen->fields().text(QStringLiteral("inspection_basis")), QStringLiteral("  Letter 12  "));
    QVERIFY(!screen->isSavePending());
    QCOMPARE(screen->indicator()->text(), QStringLiteral("Draft saved"));

    // Leaving may delete the screen. QPointer then turns null, and the wait below accepts either
    // that or a screen with no save due.
    const QPointer<DocumentBlockEditScreen> left(screen);
    screen->appBar()->backButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(id));
    // No save is due on the screen left, and none runs.
    QTRY_VERIFY_WITH_TIMEOUT(!left || !left->isSavePending(), kWait);
    // A write may go on apart from the screen that started it. Comparing the revision before such
    // work has ended could miss it.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.rev(id), rev);
    QCOMPARE(f.documentColumn(id, QStringLiteral("updated_at")), updatedAt);
}

void TestDocumentBlockEditor::aBurstOfKeystrokesGivesOneSaveAfterTheLast()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("inspectionLocation"));
    QVERIFY(screen);
    f.showWindow();
    QWidget *input = inputOf(screen, QStringLiteral("inspection_location"));
    QVERIFY(input);
    // The baseline for both checks of the revision: unchanged during the burst, and exactly one
    // higher after it.
    const qint64 rev = f.rev(id);

    input->setFocus();
    // This test measures time: 200 ms pass between the keys while the event loop stands
    // still, so no timer fires in between, and how long after the last key the save
    // comes tells whether each key started the wait anew.
    QElapsedTimer sinceLast;
    for (const QChar letter : QStringLiteral("abc")) {
        // The timer is not valid before the first key, so the pause falls between keys and not
        // before "a": two pauses, 400 ms in all.
        if (sinceLast.isValid())
            QThread::msleep(200);
        QTest::keyClick(input, letter.toLatin1());
        // Restarted after each key, so in the end it measures from the "c".
        sinceLast.start();
    }
    // 200 + 200 ms after the first letters nothing was written yet.
    QCOMPARE(f.rev(id), rev);
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("inspection_location")).toString(),
                              QStringLiteral("abc"), kWait);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(sinceLast.elapsed() >= DocumentBlockEditScreen::kAutosaveDelayMs * 95 / 100,
             qPrintable(QString::number(sinceLast.elapsed())));
    // No other save is due or runs: the burst gave one.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isSaving() && !screen->isSavePending(), kWait);
    QVERIFY(test::waitForDetachedTasks());
    // The text alone would also be right after three saves. The revision shows that there was one.
    QCOMPARE(f.rev(id), rev + 1);
    QCOMPARE(screen->indicator()->text(), QStringLiteral("Draft saved"));
}

void TestDocumentBlockEditor::leavingSoonAfterTypingStoresTheTextBeforeTheNextScreenReads()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("conclusion"));
    QVERIFY(screen);
    f.showWindow();
    // Left at once, before the event loop runs again: the save is still due.
    typeInto(inputOf(screen, QStringLiteral("conclusion")), QStringLiteral("Worn seals"));
    QVERIFY(screen->isSavePending());

    // The overview reads the document as it is built: it must see the text.
    f.router->go(QStringLiteral("/documents/%1/edit").arg(id));
    // The overview screen must be in place as soon as the router has moved; what may take time is
    // its data, which is waited for below.
    auto *overview = f.shown<DocumentEditScreen>();
    QVERIFY(overview);
    QTRY_VERIFY_WITH_TIMEOUT(overview->overview(), kWait);
    // Compared once, without a retry. The wait above ends with the first overview that is loaded,
    // so a read that ran ahead of the save would show here as a missing text, even if a later
    // reload put it right.
    QCOMPARE(overview->overview()->record.conclusion, std::optional<QString>(QStringLiteral("Worn seals")));
}

// The second row is the edge case: a text made of blanks alone is stored as "", not as NULL.
void TestDocumentBlockEditor::textsAreStoredTrimmed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks around") << "  Yard 3 \t" << "Yard 3";
    QTest::newRow("blanks only") << "    " << "";
}

void TestDocumentBlockEditor::textsAreStoredTrimmed()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    // Starts from a text that neither row expects. With an empty column at the start, the row of
    // blanks could pass before a save had run.
    f.exec(QStringLiteral("UPDATE documents SET inspection_location = 'old' WHERE id = ?"), {id});
    auto *screen = f.open(id, QStringLiteral("inspectionLocation"));
    QVERIFY(screen);
    screen->fields().setText(QStringLiteral("inspection_location"), typed);
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("inspection_location")), QVariant(stored), kWait);
    // Needed beside the comparison above to hold apart "" and NULL, which read as the same text
    // once converted.
    QVERIFY(!f.documentColumn(id, QStringLiteral("inspection_location")).isNull());
    // The field keeps what was typed.
    QCOMPARE(fieldOf(screen, QStringLiteral("inspection_location"))->text(), typed);
}

void TestDocumentBlockEditor::unchangedSavesKeepTheGeneratedPdfCurrent()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    f.exec(QStringLiteral("UPDATE documents SET conclusion = 'Fit for use' WHERE id = ?"), {id});
    // The text is stored before the PDF is made current, and updated_at is read after both, so
    // neither step of the preparation counts as a change by the screen.
    f.giveCurrentPdf(id);
    const QVariant updatedAt = f.documentColumn(id, QStringLiteral("updated_at"));
    auto *screen = f.open(id, QStringLiteral("conclusion"));
    QVERIFY(screen);
    f.showWindow();

    // Moving the caret, and a letter typed and taken back, change nothing.
    auto *input = qobject_cast<QPlainTextEdit *>(inputOf(screen, QStringLiteral("conclusion")));
    QVERIFY(input);
    input->setFocus();
    // End and Left put the caret before the last letter: "Fit for us|e". The x goes in there and
    // Backspace takes it out again, so the text ends as it began although it changed twice on the
    // way.
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClick(input, Qt::Key_Left);
    QTest::keyClick(input, 'x');
    QTest::keyClick(input, Qt::Key_Backspace);
    // The save those keys made due has run.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isSaving() && !screen->isSavePending(), kWait);
    QVERIFY(test::waitForDetachedTasks());
    // The Next button saves before it moves, so this is a second chance for a needless write,
    // after the one from the keys.
    screen->navBar()->nextButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.router->currentLocation() != QStringLiteral("/documents/%1/block/conclusion").arg(id),
                             kWait);
    // A write of equal values would be enough to harm the document: it would move updated_at or
    // mark the PDF as outdated, and the user would be asked to generate it again for nothing.
    QCOMPARE(f.documentColumn(id, QStringLiteral("status")).toString(), QStringLiteral("pdf_generated"));
    QCOMPARE(f.documentColumn(id, QStringLiteral("is_pdf_outdated")).toInt(), 0);
    QCOMPARE(f.documentColumn(id, QStringLiteral("updated_at")), updatedAt);
}

void TestDocumentBlockEditor::failedSaveKeepsTheTextAndTellsTheUser()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("inspectionBasis"));
    QVERIFY(screen);
    f.showWindow();
    // Set after the screen has opened, so the document loads as usual and the failure hits the
    // save.
    f.failDocumentUpdates();

    typeInto(inputOf(screen, QStringLiteral("inspection_basis")), QStringLiteral("Claim 7"));
    QTRY_COMPARE_WITH_TIMEOUT(screen->indicator()->state(), AutosaveIndicator::State::Error, kWait);
    // The screen must not stay in the saving state after a failure, or the next change could wait
    // for a save that has already ended.
    QVERIFY(!screen->isSaving());
    // The bar is checked for null first, because the next line reads its message.
    QVERIFY(TransientMessageBar::shownIn(screen));
    QCOMPARE(TransientMessageBar::shownIn(screen)->message(), QStringLiteral("Save error"));
    QCOMPARE(fieldOf(screen, QStringLiteral("inspection_basis"))->text(), QStringLiteral("Claim 7"));
    // Waited for rather than checked at once, since the journal entry may come after the indicator
    // has changed.
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("autosave")).isEmpty(), kWait);

    // The next save stores everything not stored yet.
    f.allowDocumentUpdates();
    // One more key is typed, but the row must get "Claim 7!" as a whole. If the failed text had
    // been taken for stored, the two would no longer agree.
    typeInto(inputOf(screen, QStringLiteral("inspection_basis")), QStringLiteral("!"));
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("inspection_basis")).toString(),
                              QStringLiteral("Claim 7!"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(screen->indicator()->state(), AutosaveIndicator::State::Saved, kWait);
}

// Checks the order of save and move, and that the "from=preview" part is carried on to the next
// block.
void TestDocumentBlockEditor::navigationBarSavesBeforeItMoves()
{
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    auto *screen = f.open(id, QStringLiteral("inspectionBasis"), true);
    QVERIFY(screen);
    // Back leads to the client block, Next to the inspection location, both from the preview.
    QCOMPARE(screen->navBar()->backRoute(), QStringLiteral("/documents/%1/block/client?from=preview").arg(id));
    screen->fields().setText(QStringLiteral("inspection_basis"), QStringLiteral("Order 5"));
    // Clicked right after the text was set, while its save is still waiting for the pause, so the
    // button itself has to bring the save forward.
    screen->navBar()->nextButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/block/inspectionLocation?from=preview").arg(id), kWait);
    // Compared without a retry: once the route has changed, the text must already be in the row.
    QCOMPARE(f.documentColumn(id, QStringLiteral("inspection_basis")).toString(), QStringLiteral("Order 5"));

    // The agreement block belongs to no type: both buttons lead to the overview.
    screen = f.open(id, QStringLiteral("agreement"), true);
    QVERIFY(screen);
    QCOMPARE(screen->navBar()->backRoute(), QStringLiteral("/documents/%1/preview").arg(id));
    QCOMPARE(screen->navBar()->nextRoute(), QStringLiteral("/documents/%1/preview").arg(id));
}

void TestDocumentBlockEditor::failedSaveKeepsTheScreen()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("conclusion"));
    QVERIFY(screen);
    f.failDocumentUpdates();
    screen->fields().setText(QStringLiteral("conclusion"), QStringLiteral("Replace pump"));
    screen->navBar()->nextButton()->click();
    // The wait has to come before the check of the current screen. Right after the click the
    // screen would still be there in any case; after the error it is there because the move was
    // given up.
    QTRY_COMPARE_WITH_TIMEOUT(screen->indicator()->state(), AutosaveIndicator::State::Error, kWait);
    QCOMPARE(f.router->currentScreen(), screen);
    QCOMPARE(screen->fields().text(QStringLiteral("conclusion")), QStringLiteral("Replace pump"));
}

// The conclusion and the basis have a label for the type of document, while the number of lines
// belongs to the field: 4 for the conclusion, 3 for the basis, 2 for the location.
void TestDocumentBlockEditor::titlesAndLabelsFollowTheDocumentType_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("lines");
    QTest::newRow("inspection act conclusion") << DocumentType::InspectionAct << "conclusion" << "conclusion"
                                               << "General conclusion" << 4;
    QTest::newRow("defect report conclusion") << DocumentType::DefectReport << "conclusion" << "conclusion"
                                              << "Conclusion" << 4;
    QTest::newRow("defect report basis") << DocumentType::DefectReport << "inspectionBasis" << "inspection_basis"
                                         << "Defect inspection basis" << 3;
    QTest::newRow("work completion basis") << DocumentType::WorkCompletionAct << "inspectionBasis"
                                           << "inspection_basis" << "Work basis" << 3;
    QTest::newRow("inspection act basis") << DocumentType::InspectionAct << "inspectionBasis" << "inspection_basis"
                                          << "Inspection basis" << 3;
    QTest::newRow("location") << DocumentType::InspectionAct << "inspectionLocation" << "inspection_location"
                              << "Inspection location" << 2;
    // A block name that is not known, as a route may hold, must still open a usable page; it falls
    // back to the inspection basis.
    QTest::newRow("unknown block opens the basis") << DocumentType::InspectionAct << "nonsense"
                                                   << "inspection_basis" << "Inspection basis" << 3;
}

void TestDocumentBlockEditor::titlesAndLabelsFollowTheDocumentType()
{
    QFETCH(DocumentType, type);
    QFETCH(QString, block);
    QFETCH(QString, column);
    QFETCH(QString, label);
    QFETCH(int, lines);
    Fixture f;
    const QString id = f.create(type);
    auto *screen = f.open(id, block);
    QVERIFY(screen);
    LabeledTextField *field = fieldOf(screen, column);
    QVERIFY(field);
    QCOMPARE(field->label(), label);
    QCOMPARE(field->lines(), lines);
    // Exactly that many lines are visible.
    f.showWindow();
    auto *input = field->plainTextEdit();
    QVERIFY(input);
    // The line height comes from the editor's own font, so the check holds whatever font the
    // platform picks.
    const int lineHeight = QFontMetrics(input->font()).lineSpacing();
    // The document margin lies above and below the text, so it is taken off twice to leave the
    // height that lines can use.
    const int shown = input->viewport()->contentsRect().height() - 2 * int(input->document()->documentMargin());
    // The height must hold all the lines but not one more. With 3 lines of 16 px, 48 to 63 px
    // pass; 47 would cut off the last line and 64 would show a fourth.
    QVERIFY2(shown >= lines * lineHeight && shown < (lines + 1) * lineHeight,
             qPrintable(QStringLiteral("%1 px for lines of %2 px").arg(shown).arg(lineHeight)));
    // The label stays right above its editor, however much free height the page has.
    auto *caption = field->findChild<QLabel *>();
    QVERIFY(caption);
    // mapTo gives the top of the editor in the coordinates of the field, the same ones the
    // caption's geometry uses. QRect::bottom() is the last row inside the caption, so two widgets
    // that touch have a gap of 1, not 0.
    const int gap = input->mapTo(field, QPoint()).y() - caption->geometry().bottom();
    QVERIFY2(gap <= 8, qPrintable(QStringLiteral("%1 px between the label and its editor").arg(gap)));
    // The title is compared with the label for screen->block(), the block the screen settled on,
    // so the row with the unknown name is covered as well.
    QCOMPARE(screen->appBar()->title(),
             DocumentBlockLabels::label(screen->block(), appTranslate(), type));
}

void TestDocumentBlockEditor::missingDocumentKeepsWaiting()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    // The document is deleted before the screen opens, so the screen has an id in its route but no
    // document to load.
    test::await(f.repositories.documents().deleteDocument(id));
    auto *screen = f.open(id, QStringLiteral("conclusion"));
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Edit"));
    // Without a document its type is unknown, and with it the neighbouring blocks, so neither the
    // navigation bar nor the body is built.
    QVERIFY(!screen->navBar());
    QVERIFY(!screen->body());
    // The fields take a text even now. It must not make a save due, since there is no loaded
    // document to write it to.
    screen->fields().setText(QStringLiteral("conclusion"), QStringLiteral("late"));
    QVERIFY(!screen->isSavePending());
    // The way back does not depend on the load: the user can still leave for the edit page.
    QCOMPARE(screen->appBar()->fallbackRoute(), QStringLiteral("/documents/%1/edit").arg(id));
}

void TestDocumentBlockEditor::listBlockShowsNothingAndWritesNothing()
{
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    const qint64 rev = f.rev(id);
    auto *screen = f.open(id, QStringLiteral("stages"));
    QVERIFY(screen);
    // Unlike a missing document, a list block does get a body; it just holds no text fields.
    QVERIFY(screen->body());
    QVERIFY(screen->body()->findChildren<LabeledTextField *>().isEmpty());
    screen->navBar()->nextButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.router->currentScreen() != screen, kWait);
    // The Next button runs its usual save step here too. With no columns to write, the revision
    // must stay as it was.
    QCOMPARE(f.rev(id), rev);
}

// Widgets need a full QApplication, hence QTEST_MAIN and not the variant without a GUI.
QTEST_MAIN(TestDocumentBlockEditor)
#include "test_document_block_editor.moc"
