/*
 * Drives the screens that edit one block of a work order or completion act, and checks what they
 * show against what reaches the database. A test creates a document through its own fixture, often
 * sets columns by SQL, opens a block by its route, acts on the widgets and then waits for the
 * stored column. Saves and list reads run behind the screen, so results are polled up to a time
 * limit. The screen may rebuild its body when rows arrive, so the tests look up pickers, sections
 * and fields again after a wait instead of keeping old pointers.
 */
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/party_sections.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "core/widgets/clamped_label.h"
#include "features/work_order/presentation/work_order_inputs.h"
#include "support/scoped_language.h"
#include "work_order_fixture.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

using namespace kelmor;
using test::inputOf;
using test::kWait;
using test::typeInto;
using Fixture = test::WorkOrderFixture;

namespace {

// Returns null while the screen has no body, or when the body has no child of that type and name.
// The pointer holds until the body is rebuilt, so it should be used at once.
template <typename Widget>
Widget *bodyChild(DocumentBlockEditScreen *screen, const QString &name)
{
    return screen->body() ? screen->body()->findChild<Widget *>(name) : nullptr;
}

// Chooses the entry as the user does: the combo box reports it activated.
void activate(QComboBox *combo, const QString &id)
{
    // The entry is found by the row id stored as its data, so the order of the list does not
    // matter.
    const int index = combo->findData(id);
    QVERIFY(index >= 0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is emitted by hand. Without it the screen would not take the change as a choice.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// The picker once its own read has arrived.
DirectoryRecordPicker *readPicker(WorkOrderBlockEditScreen *screen, DirectoryRecordPicker *(WorkOrderBlockEditScreen::*
                                                                                              which)() const)
{
    // The accessor is passed as a member pointer and called anew on every poll, because the screen
    // may replace the picker while this waits. Returns null if no picker has its rows within
    // kWait.
    DirectoryRecordPicker *picker = nullptr;
    const bool read = QTest::qWaitFor(
        [&] {
            picker = (screen->*which)();
            return picker && picker->hasRead();
        },
        kWait);
    return read ? picker : nullptr;
}

// Polls for the dialog by its object name among the screen's children and returns null if it does
// not appear in time. The assignment inside the condition keeps the dialog that ended the wait.
QDialog *waitForCalendar(QWidget *screen)
{
    QDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("datePickerDialog"))) != nullptr; }, kWait);
    return shown ? dialog : nullptr;
}

// Lists the columns the block has inputs for, taken from the widgets' object names. The result is
// sorted, so expected lists have to be sorted as well.
QStringList shownColumns(DocumentBlockEditScreen *screen)
{
    QStringList columns;
    for (QWidget *widget : screen->body()->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        // The type is checked along with the name, so other widgets with this prefix are not
        // counted. Both prefixes are six characters long: "field_document_number" gives
        // "document_number" and "yesNo_act_paid_work" gives "act_paid_work".
        if (name.startsWith(QLatin1String("field_")) && qobject_cast<LabeledTextField *>(widget))
            columns.append(name.mid(6));
        else if (name.startsWith(QLatin1String("yesNo_")))
            columns.append(name.mid(6));
    }
    columns.sort();
    return columns;
}

} // namespace

// Every test creates its own fixture, so documents, directory rows and number counters do not
// carry over from one test to the next. Language and theme are shared by the whole run.
class TestWorkOrderBlockEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Messages and labels are compared as English text. A test that needs Russian switches
        // through ScopedLanguage.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void inputsFollowTheType_data();
    void inputsFollowTheType();
    void datesArePickedFromTheirRange_data();
    void datesArePickedFromTheirRange();
    void calendarOpensFromTheKeyboardAndEscCancels();
    void yesNoShowsTheStoredFlagAndStoresOnlyAChange_data();
    void yesNoShowsTheStoredFlagAndStoresOnlyAChange();

    void choosingACustomerWritesTheClientAndClearsTheResponsible();
    void aChoiceMadeWhileASaveRunsIsWrittenWhole();
    void customerFallsBackToTheClientWithoutWritingOnALook();
    void copyingAMissingCustomerClearsTheOwner();
    void machineFormBelongsToTheOwnerAndOpensAfterTheSave_data();
    void machineFormBelongsToTheOwnerAndOpensAfterTheSave();
    void chosenEquipmentFillsTheMachine();
    void responsibleNeedsAName();
    void contactsAreUnavailable();

    void leavingSoonAfterTypingShowsOnTheOverview();
    void failedAutosaveIsToldAndKeepsTheText();
    void multiLineFieldsGrowWithTheirText_data();
    void multiLineFieldsGrowWithTheirText();
    void everyMainInfoFieldMovesOn();
    void typedNumberIsNeverGivenAgain();
    void titleIsTheBlocksWhileTheDocumentLoads();
    void typingRunsNothingBeforeItsSave_data();
    void typingRunsNothingBeforeItsSave();
};

// Once the block shows its document, persons and pickers, typing reads nothing: the
// first statement after it is the save.
void TestWorkOrderBlockEditor::typingRunsNothingBeforeItsSave_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("column");
    QTest::newRow("main information") << QStringLiteral("workOrderMainInfo") << QStringLiteral("document_number");
    QTest::newRow("machine") << QStringLiteral("workOrderMachine") << QStringLiteral("work_order_brand");
}

// The client comes with a person and a machine, so the lists of both blocks have something to read
// before the typing starts. Any read that came late would then show up ahead of the save.
void TestWorkOrderBlockEditor::typingRunsNothingBeforeItsSave()
{
    QFETCH(QString, block);
    QFETCH(QString, column);
    Fixture f;
    const QString client = f.clientWithPersonAndMachine();
    const QString id = f.create(DocumentType::WorkOrder);
    // Customer, client and owner are all set before the block opens, so the person list and the
    // pickers have a client to work with.
    test::await(f.repositories.documents().autosave(
        id, ColumnMap{{"work_order_customer_id", client}, {"client_id", client}, {"work_order_owner_id", client}}));
    // Waits until the block is ready. The check below depends on it, since a list still loading
    // would count as a statement caused by typing.
    auto *screen = f.openReady(QStringLiteral("/documents/%1/work-order/block/%2").arg(id, block));
    QVERIFY(screen);
    f.showWindow();
    f.checkTypingRunsNothingBeforeItsSave(screen, id, column);
}

// The expected lists are built up in steps: the act's main information is the work order's plus
// four columns, and its machine block is the work order's plus three. After each addition the list
// is sorted again to match shownColumns().
void TestWorkOrderBlockEditor::inputsFollowTheType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("columns");
    const QStringList responsible{"responsible_person_comment", "responsible_person_email", "responsible_person_name",
                                  "responsible_person_phone", "responsible_person_position"};
    QStringList order = QStringList{"document_number", "work_order_request_date"} + responsible;
    order.sort();
    QTest::newRow("work order main info") << int(DocumentType::WorkOrder) << "workOrderMainInfo" << order;
    order += QStringList{"act_warranty_work", "act_paid_work", "act_start_date", "act_end_date"};
    order.sort();
    QTest::newRow("act main info") << int(DocumentType::WorkCompletionAct) << "workOrderMainInfo" << order;
    QStringList machine{"work_order_brand", "work_order_chassis_or_serial_number", "work_order_machine_type_model_article",
                        "work_order_operating_hours"};
    QTest::newRow("work order machine") << int(DocumentType::WorkOrder) << "workOrderMachine" << machine;
    machine += QStringList{"act_commissioning_date", "act_warranty_period_from", "act_warranty_period_to"};
    machine.sort();
    QTest::newRow("act machine") << int(DocumentType::WorkCompletionAct) << "workOrderMachine" << machine;
    QTest::newRow("note") << int(DocumentType::WorkOrder) << "workOrderNote" << QStringList{"work_order_note"};
    // The cost block has no inputs of this kind, so its list is empty.
    QTest::newRow("a line-item block shows nothing") << int(DocumentType::WorkOrder) << "workOrderCost"
                                                     << QStringList{};
}

// The document type travels through the table as an int and is turned back into the enum here.
void TestWorkOrderBlockEditor::inputsFollowTheType()
{
    QFETCH(int, type);
    QFETCH(QString, block);
    QFETCH(QStringList, columns);
    Fixture f;
    const QString id = f.create(DocumentType(type));
    auto *screen = f.openBlock(id, block);
    QVERIFY(screen);
    QCOMPARE(shownColumns(screen), columns);
    QVERIFY(screen->navBar());
    // Without a history to go back to, the bar leads to the document's own edit screen.
    QCOMPARE(screen->appBar()->fallbackRoute(), QStringLiteral("/documents/%1/edit").arg(id));
}

// The stored text has to be in day.month.year form to be taken as a date. "2026-03-05" is not, so
// the calendar opens at today. "05.03.2001" is, but it lies before the narrow range and is moved
// to 1 January of this year; the wide range contains it.
void TestWorkOrderBlockEditor::datesArePickedFromTheirRange_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QDate>("opensAt");
    const QDate today = QDate::currentDate();
    QTest::newRow("request date stored year first opens at today")
        << "workOrderMainInfo" << "work_order_request_date" << "2026-03-05" << false << today;
    QTest::newRow("work end of an earlier year opens at the year's first day")
        << "workOrderMainInfo" << "act_end_date" << "05.03.2001" << false << QDate(today.year(), 1, 1);
    QTest::newRow("commissioning in the wide range")
        << "workOrderMachine" << "act_commissioning_date" << "05.03.2001" << true << QDate(2001, 3, 5);
}

// Checks the whole path of a date: shown as stored, offered within its range, picked in the
// calendar, shown in the new form and saved.
void TestWorkOrderBlockEditor::datesArePickedFromTheirRange()
{
    QFETCH(QString, block);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(bool, wide);
    QFETCH(QDate, opensAt);
    Fixture f;
    const QString id = f.create(DocumentType::WorkCompletionAct);
    // A column name cannot be bound as a parameter, so it is put into the text, while the values
    // are bound. Plain SQL also lets the test store a form the editor itself does not write.
    f.exec(QStringLiteral("UPDATE documents SET %1 = ? WHERE id = ?").arg(column), {stored, id});
    auto *screen = f.openBlock(id, block);
    QVERIFY(screen);
    auto *date = bodyChild<WorkOrderDateField>(screen, QStringLiteral("dateField_") + column);
    QVERIFY(date);
    // Shown as stored, and it cannot be typed into.
    QCOMPARE(date->field()->text(), stored);
    QVERIFY(date->field()->lineEdit()->isReadOnly());

    // The field is read-only, so a click on the calendar button is how this test changes the date.
    date->calendarButton()->click();
    QDialog *dialog = waitForCalendar(screen);
    QVERIFY(dialog);
    auto *calendar = dialog->findChild<QCalendarWidget *>();
    const QDate today = QDate::currentDate();
    QCOMPARE(calendar->selectedDate(), opensAt);
    // The narrow range is the current year. The wide one runs from 2000 to the end of the tenth
    // year from now.
    QCOMPARE(calendar->minimumDate(), wide ? QDate(2000, 1, 1) : QDate(today.year(), 1, 1));
    QCOMPARE(calendar->maximumDate(), wide ? QDate(today.year() + 10, 12, 31) : QDate(today.year(), 12, 31));
    // 5 March of this year lies in both ranges, so one date serves every row.
    const QDate picked(today.year(), 3, 5);
    calendar->setSelectedDate(picked);
    // Selecting a day is not enough: the date is taken over when the dialog is confirmed.
    dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
    const QString expected = QStringLiteral("05.03.%1").arg(today.year());
    QCOMPARE(date->field()->text(), expected);
    QVERIFY(f.waitForColumn(id, column, expected));
}

// Opens the calendar with Return and then with Space, and leaves it with Escape both times. The
// value must stay as it was and no save may be scheduled.
void TestWorkOrderBlockEditor::calendarOpensFromTheKeyboardAndEscCancels()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The date the new work order came with is the value that has to survive both cancels.
    const QString stored = f.documentColumn(id, QStringLiteral("work_order_request_date")).toString();
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    // Keyboard focus needs a window that is shown.
    f.showWindow();
    // The number takes the focus first; Tab moves to the date.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), inputOf(screen, QStringLiteral("document_number")), kWait);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *date = inputOf(screen, QStringLiteral("work_order_request_date"));
    QCOMPARE(QApplication::focusWidget(), date);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(date, key);
        QDialog *dialog = waitForCalendar(screen);
        QVERIFY(dialog);
        // The Escape below goes to whatever has the focus. Sent before the dialog took it, the key
        // would reach the field behind.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isAncestorOf(QApplication::focusWidget()), kWait);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Waits until the dialog is gone from the screen. Otherwise the second round could find
        // the first dialog by its name.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("datePickerDialog")), kWait);
        // The field has the focus again.
        QCOMPARE(f.router->focusWidget(), date);
    }
    // Read from the screen's fields and not from the database, so a change that was not saved yet
    // would be noticed too.
    QCOMPARE(screen->fields().text(QStringLiteral("work_order_request_date")), stored);
    QVERIFY(!screen->isSavePending());
}

// The stored flag may come in several spellings. Spaces and letter case do not matter, "1" and
// "да" mean yes, and "нет" and NULL both show as no.
void TestWorkOrderBlockEditor::yesNoShowsTheStoredFlagAndStoresOnlyAChange_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("yes");
    QTest::newRow("untouched") << QVariant() << false;
    QTest::newRow("TRUE with spaces") << QVariant(" TRUE ") << true;
    QTest::newRow("1") << QVariant("1") << true;
    QTest::newRow("да") << QVariant("да") << true;
    QTest::newRow("нет") << QVariant("нет") << false;
}

// Checks three things in turn: how a stored flag is shown, that confirming it leaves the stored
// spelling alone, and that the opposite answer replaces it.
void TestWorkOrderBlockEditor::yesNoShowsTheStoredFlagAndStoresOnlyAChange()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, yes);
    Fixture f;
    const QString id = f.create(DocumentType::WorkCompletionAct);
    f.exec(QStringLiteral("UPDATE documents SET act_warranty_work = ? WHERE id = ?"), {stored, id});
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    auto *flag = bodyChild<YesNoField>(screen, QStringLiteral("yesNo_act_warranty_work"));
    QVERIFY(flag);
    // Both buttons are checked, so a flag that was never answered must show No as chosen and not
    // leave the question open.
    QCOMPARE(flag->yesButton()->isChecked(), yes);
    QCOMPARE(flag->noButton()->isChecked(), !yes);

    // Choosing the answer already shown changes nothing: Next stores nothing.
    (yes ? flag->yesButton() : flag->noButton())->click();
    QVERIFY(!screen->isSavePending());
    screen->navBar()->nextButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/work-order/block/workOrderMachine").arg(id), kWait);
    // The value must still be exactly as stored, so " TRUE " keeps its spaces and is not rewritten
    // as "yes".
    QVERIFY(f.waitForColumn(id, QStringLiteral("act_warranty_work"), stored));

    // The other answer is stored as "yes" or "no".
    screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    flag = bodyChild<YesNoField>(screen, QStringLiteral("yesNo_act_warranty_work"));
    (yes ? flag->noButton() : flag->yesButton())->click();
    QCOMPARE(flag->yesButton()->isChecked(), !yes);
    // The new value is the opposite of what was shown: " TRUE " becomes "no", and a NULL becomes
    // "yes".
    QVERIFY(f.waitForColumn(id, QStringLiteral("act_warranty_work"), yes ? QStringLiteral("no") : QStringLiteral("yes")));
    // The neighbouring flag was not touched, so it stays NULL and is not filled with the "no" it
    // shows.
    QVERIFY(f.documentColumn(id, QStringLiteral("act_paid_work")).isNull());
}

// A responsible person belongs to a customer, so a new customer must let the old one's person go.
// The test then shows that choosing the same customer again does this too.
void TestWorkOrderBlockEditor::choosingACustomerWritesTheClientAndClearsTheResponsible()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString first = f.saveRow(QStringLiteral("clients"), {{"name", "First"}});
    const QString second = f.saveRow(QStringLiteral("clients"), {{"name", "Second"}});
    // Each client has one person of its own, so the title in the list tells whose list is shown.
    const QString anna = f.saveRow(QStringLiteral("responsibles"), {{"client_id", first}, {"full_name", "Anna"}});
    f.saveRow(QStringLiteral("responsibles"), {{"client_id", second}, {"full_name", "Boris"}});
    f.exec(QStringLiteral("UPDATE documents SET work_order_customer_id = ?, client_id = ?, responsible_id = ?, "
                          "responsible_person_name = 'Anna' WHERE id = ?"),
           {first, first, anna, id});

    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    auto *picker = readPicker(screen, &WorkOrderBlockEditScreen::customerPicker);
    QVERIFY(picker);
    QCOMPARE(picker->comboBox()->currentData().toString(), first);
    activate(picker->comboBox(), second);
    // Waits for the customer, then reads the other columns at once: the test expects one save to
    // have written them together.
    QVERIFY(f.waitForColumn(id, QStringLiteral("work_order_customer_id"), second));
    QCOMPARE(f.documentColumn(id, QStringLiteral("client_id")).toString(), second);
    // The link to the person becomes NULL, while the copied name becomes empty text.
    QVERIFY(f.documentColumn(id, QStringLiteral("responsible_id")).isNull());
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_person_name")).toString(), QString());
    // The person list is now the new customer's.
    QTRY_VERIFY_WITH_TIMEOUT(screen->responsibles().answered, kWait);
    QCOMPARE(screen->responsibles().rows.size(), 1);
    QCOMPARE(screen->responsibles().rows.first().title, QStringLiteral("Boris"));

    // Choosing the shown customer again also lets the chosen person go.
    auto *section = bodyChild<PartySection>(screen, QStringLiteral("ResponsibleSection"));
    // The section is looked up on every poll, because the body may be rebuilt when the person list
    // arrives. The wait ends when the list has its one person.
    QTRY_VERIFY_WITH_TIMEOUT((section = bodyChild<PartySection>(screen, QStringLiteral("ResponsibleSection"))) &&
                                 section->directoryCombo() && section->directoryCombo()->count() == 1,
                             kWait);
    // Boris is the single entry, at index 0. Once his name is stored there is something for the
    // next choice to clear.
    Q_EMIT section->directoryCombo()->activated(0);
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("responsible_person_name")).toString(),
                              QStringLiteral("Boris"), kWait);
    // The picker is fetched again, since the one used before may have gone with an older body.
    picker = readPicker(screen, &WorkOrderBlockEditScreen::customerPicker);
    activate(picker->comboBox(), second);
    // An empty string is expected here and not NULL, because the name was written as empty text.
    QVERIFY(f.waitForColumn(id, QStringLiteral("responsible_person_name"), QStringLiteral("")));
    QVERIFY(f.documentColumn(id, QStringLiteral("responsible_id")).isNull());
}

// A save that starts while the previous one is still under way writes what differs from
// that one, not from the last save that finished: choosing the customer again right after
// a person clears the person's id too.
void TestWorkOrderBlockEditor::aChoiceMadeWhileASaveRunsIsWrittenWhole()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString client = f.saveRow(QStringLiteral("clients"), {{"name", "Client"}});
    // One person is enough: index 0 is then Boris for certain.
    f.saveRow(QStringLiteral("responsibles"), {{"client_id", client}, {"full_name", "Boris"}});
    f.exec(QStringLiteral("UPDATE documents SET work_order_customer_id = ?, client_id = ? WHERE id = ?"),
           {client, client, id});

    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    // The section and the picker are taken in the same wait, right before the choice: the
    // screen may rebuild its body while it waits, which deletes the widgets found before.
    PartySection *section = nullptr;
    DirectoryRecordPicker *picker = nullptr;
    // One condition finds the section and the picker and requires both to have their rows, so both
    // pointers belong to the same body when the wait ends.
    QTRY_VERIFY_WITH_TIMEOUT((section = bodyChild<PartySection>(screen, QStringLiteral("ResponsibleSection"))) &&
                                 section->directoryCombo() && section->directoryCombo()->count() == 1 &&
                                 (picker = screen->customerPicker()) && picker->hasRead(),
                             kWait);

    // The database keeps the first choice's save waiting until the second choice is made.
    test::await(f.db.hold());
    // Choosing Boris starts a save at once, and the held database keeps it from finishing. The
    // indicator therefore shows Saving.
    Q_EMIT section->directoryCombo()->activated(0);
    QCOMPARE(screen->indicator()->state(), AutosaveIndicator::State::Saving);
    // readPicker() lets events run while it waits, so the state is checked again afterwards: the
    // first save must still be under way when the second choice is made.
    picker = readPicker(screen, &WorkOrderBlockEditScreen::customerPicker);
    QVERIFY(picker);
    QCOMPARE(screen->indicator()->state(), AutosaveIndicator::State::Saving);
    // The first save carries Boris's id, while the last finished state has none. Compared with
    // that state, the second save would see no change in the id and leave it out, and Boris's id
    // would stay in the row.
    activate(picker->comboBox(), client);
    f.db.releaseHold();

    // No document column is read until the indicator says Saved, because a read in between could
    // see the first save's values.
    QTRY_COMPARE_WITH_TIMEOUT(screen->indicator()->state(), AutosaveIndicator::State::Saved, kWait);
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_person_name")).toString(), QString());
    QVERIFY(f.documentColumn(id, QStringLiteral("responsible_id")).isNull());
}

// A document with a client but no customer shows the client as the customer. Showing it is not an
// edit, so the fallback is stored with the first real change and not before.
void TestWorkOrderBlockEditor::customerFallsBackToTheClientWithoutWritingOnALook()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString client = f.saveRow(QStringLiteral("clients"), {{"name", "Stroy"}});
    f.exec(QStringLiteral("UPDATE documents SET work_order_customer_id = NULL, client_id = ? WHERE id = ?"),
           {client, id});
    // The time of the last update is the witness: any write to the document while it is merely
    // looked at would be expected to move it.
    const QString updatedAt = f.documentColumn(id, QStringLiteral("updated_at")).toString();

    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    auto *picker = readPicker(screen, &WorkOrderBlockEditScreen::customerPicker);
    QVERIFY(picker);
    QCOMPARE(picker->comboBox()->currentData().toString(), client);
    // A look writes nothing.
    screen->navBar()->nextButton()->click();
    // Next would store pending changes before moving on. Once the next block is shown, the row can
    // be compared.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/work-order/block/workOrderMachine").arg(id), kWait);
    QCOMPARE(f.documentColumn(id, QStringLiteral("updated_at")).toString(), updatedAt);
    QVERIFY(f.documentColumn(id, QStringLiteral("work_order_customer_id")).isNull());

    // The first edit also stores the customer.
    screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    // Changes a field that has nothing to do with the customer, so the customer found below can
    // come only from the fallback being saved along with it.
    screen->fields().setText(QStringLiteral("document_number"), QStringLiteral("WO-77"));
    QVERIFY(f.waitForColumn(id, QStringLiteral("document_number"), QStringLiteral("WO-77")));
    QCOMPARE(f.documentColumn(id, QStringLiteral("work_order_customer_id")).toString(), client);
}

// The copy button takes over whatever the customer is, and that includes none. The owner set
// before must then be removed and not kept.
void TestWorkOrderBlockEditor::copyingAMissingCustomerClearsTheOwner()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString owner = f.saveRow(QStringLiteral("clients"), {{"name", "Owner"}});
    f.exec(QStringLiteral("UPDATE documents SET work_order_owner_id = ?, work_order_customer_id = NULL, "
                          "client_id = NULL WHERE id = ?"),
           {owner, id});
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    auto *picker = readPicker(screen, &WorkOrderBlockEditScreen::ownerPicker);
    QVERIFY(picker);
    QCOMPARE(picker->comboBox()->currentData().toString(), owner);
    // The edit button exists while a record is chosen. It is gone at the end of the test, once the
    // owner is empty.
    QVERIFY(picker->editButton());
    // Without a customer there is no list of persons, only the hint.
    QVERIFY(bodyChild<QLabel>(screen, QStringLiteral("selectClientHint")));

    screen->copyFromCustomerButton()->click();
    // An invalid QVariant stands for NULL, so this waits until the owner column is emptied.
    QVERIFY(f.waitForColumn(id, QStringLiteral("work_order_owner_id"), QVariant()));
    picker = readPicker(screen, &WorkOrderBlockEditScreen::ownerPicker);
    // Index -1 means that no entry of the combo box is selected.
    QCOMPARE(picker->comboBox()->currentIndex(), -1);
    QVERIFY(!picker->editButton());
}

void TestWorkOrderBlockEditor::machineFormBelongsToTheOwnerAndOpensAfterTheSave_data()
{
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("the owner's machine") << true << false;
    QTest::newRow("no owner: the customer's, from the preview") << false << true;
}

// Pressing Create leaves for the form of a new machine. The test checks which client the form is
// opened for, where it returns to, and that pending text is stored before leaving.
void TestWorkOrderBlockEditor::machineFormBelongsToTheOwnerAndOpensAfterTheSave()
{
    QFETCH(bool, withOwner);
    QFETCH(bool, fromPreview);
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString customer = f.saveRow(QStringLiteral("clients"), {{"name", "Customer"}});
    const QString owner = f.saveRow(QStringLiteral("clients"), {{"name", "Owner"}});
    // Customer and owner are different clients, so the id in the route shows which one was used.
    f.exec(QStringLiteral("UPDATE documents SET work_order_customer_id = ?, client_id = ?, work_order_owner_id = ? "
                          "WHERE id = ?"),
           {customer, customer, withOwner ? QVariant(owner) : QVariant(), id});
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMachine"), fromPreview);
    QVERIFY(screen);
    auto *picker = readPicker(screen, &WorkOrderBlockEditScreen::equipmentPicker);
    QVERIFY(picker);
    // No machine is chosen yet, so there is none to edit.
    QVERIFY(!picker->editButton());
    // What was typed just before is stored first.
    screen->fields().setText(QStringLiteral("work_order_brand"), QStringLiteral("Volvo"));
    // The brand's save is still pending when the button is pressed, so the screen has to finish it
    // before it navigates.
    picker->createButton()->click();
    // The second placeholder is filled by the preview marker or by nothing. Without an owner and
    // from the preview the route ends in "returnBlock=workOrderMachine&from=preview&clientId=" and
    // the customer's id.
    QTRY_COMPARE_WITH_TIMEOUT(
        f.router->currentLocation(),
        QStringLiteral("/directory/equipment/new?returnDocumentId=%1&returnBlock=workOrderMachine%2&clientId=%3")
            .arg(id, fromPreview ? QStringLiteral("&from=preview") : QString(), withOwner ? owner : customer),
        kWait);
    // Read without waiting: when the form is shown, the brand must already be in the row.
    QCOMPARE(f.documentColumn(id, QStringLiteral("work_order_brand")).toString(), QStringLiteral("Volvo"));
}

// Choosing a machine copies its data into the document's own columns, so the block is filled from
// the directory row and replaces what was typed.
void TestWorkOrderBlockEditor::chosenEquipmentFillsTheMachine()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The row has a VIN but no chassis or serial number, which makes the document's number column
    // fall back to the VIN.
    const QString machine = f.saveRow(QStringLiteral("equipment"), {{"brand", "Komatsu"},
                                                                     {"equipment_type", "Excavator"},
                                                                     {"model", "PC200"},
                                                                     {"vin", "VIN-42"},
                                                                     {"operating_hours", "1200"}});
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMachine"));
    QVERIFY(screen);
    // This text is there to be replaced. If the choice filled empty fields alone, "typed" would
    // still be found at the end.
    screen->fields().setText(QStringLiteral("work_order_chassis_or_serial_number"), QStringLiteral("typed"));
    auto *picker = readPicker(screen, &WorkOrderBlockEditScreen::equipmentPicker);
    QVERIFY(picker);
    activate(picker->comboBox(), machine);
    QVERIFY(f.waitForColumn(id, QStringLiteral("equipment_id"), machine));
    QCOMPARE(f.documentColumn(id, QStringLiteral("work_order_brand")).toString(), QStringLiteral("Komatsu"));
    // Type and model are joined with a space: "Excavator" and "PC200" give "Excavator PC200".
    QCOMPARE(f.documentColumn(id, QStringLiteral("work_order_machine_type_model_article")).toString(),
             QStringLiteral("Excavator PC200"));
    // Without chassis and serial numbers, the VIN.
    QCOMPARE(f.documentColumn(id, QStringLiteral("work_order_chassis_or_serial_number")).toString(),
             QStringLiteral("VIN-42"));
    QCOMPARE(f.documentColumn(id, QStringLiteral("work_order_operating_hours")).toString(), QStringLiteral("1200"));
    // The field on the screen must follow the row. Otherwise it would go on showing the old text,
    // which a later save could write back.
    QCOMPARE(screen->fields().text(QStringLiteral("work_order_chassis_or_serial_number")), QStringLiteral("VIN-42"));
    // The edit button appears with the chosen machine. The picker is asked for on every poll,
    // since it may be rebuilt.
    QTRY_VERIFY_WITH_TIMEOUT(screen->equipmentPicker() && screen->equipmentPicker()->editButton(), kWait);
}

// Adding a person from the typed fields needs a name. Without one nothing is stored; with one the
// directory gets a row and the document a link to it.
void TestWorkOrderBlockEditor::responsibleNeedsAName()
{
    // The refusal is checked in its Russian wording. The test switches to English below, before it
    // checks the message of success.
    test::ScopedLanguage language(QStringLiteral("ru"));
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString client = f.saveRow(QStringLiteral("clients"), {{"name", "Stroy"}});
    f.exec(QStringLiteral("UPDATE documents SET work_order_customer_id = ?, client_id = ? WHERE id = ?"),
           {client, client, id});
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    auto *section = bodyChild<PartySection>(screen, QStringLiteral("ResponsibleSection"));
    QVERIFY(section);
    // A position alone is filled in, so the section is not empty and the missing name is the
    // reason for the refusal.
    screen->fields().setText(QStringLiteral("responsible_person_position"), QStringLiteral("Прораб"));
    section->addButton()->click();
    QVERIFY(test::waitForMessage(screen, QStringLiteral("Сначала укажите ФИО")));
    language.set(QStringLiteral("en"));
    // The refused attempt must not have left a row behind. This also makes the later queries
    // certain, as the one row they find is the new one.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM responsibles")).toInt(), 0);

    // With a name the row is the customer's and the document points at it.
    screen->fields().setText(QStringLiteral("responsible_person_name"), QStringLiteral(" Anna "));
    // Looked up again, because the body may have been rebuilt since the first attempt.
    section = bodyChild<PartySection>(screen, QStringLiteral("ResponsibleSection"));
    section->addButton()->click();
    QVERIFY(test::waitForMessage(screen, QStringLiteral("Added to responsibles list")));
    // The two columns are joined into one value, so a single query checks both. The name typed as
    // " Anna " is stored without its spaces, and a missing client would make the whole value NULL.
    QCOMPARE(f.scalar(QStringLiteral("SELECT client_id || '|' || full_name FROM responsibles")).toString(),
             client + QStringLiteral("|Anna"));
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_id")),
             f.scalar(QStringLiteral("SELECT id FROM responsibles")));
}

// The contact button is present beside the phone even where contacts cannot be read. Pressing it
// has to answer with a message and not do nothing.
void TestWorkOrderBlockEditor::contactsAreUnavailable()
{
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    auto *button = screen->body()->findChild<QToolButton *>(QStringLiteral("pickContact_responsible_person_phone"));
    QVERIFY(button);
    button->click();
    QVERIFY(test::waitForMessage(screen, QStringLiteral("Контакты недоступны")));
}

void TestWorkOrderBlockEditor::leavingSoonAfterTypingShowsOnTheOverview()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMachine"));
    QVERIFY(screen);
    f.showWindow();
    // The text is typed with spaces around it, and the overview below shows it without them.
    typeInto(inputOf(screen, QStringLiteral("work_order_brand")), QStringLiteral(" Volvo "));
    // The save must still be pending here, or leaving the screen would not be put to the test.
    QVERIFY(screen->isSavePending());
    // Back within the 450 ms: the overview built by the same navigation reads the brand.
    screen->appBar()->backButton()->click();
    WorkOrderEditScreen *overview = nullptr;
    // The overview sits inside the document screen, which may not be shown yet. Until it is, a
    // null pointer goes through the cast and the wait goes on.
    QTRY_VERIFY_WITH_TIMEOUT((overview = qobject_cast<WorkOrderEditScreen *>(
                                  f.shown<DocumentEditScreen>() ? f.shown<DocumentEditScreen>()->workOrderEditor()
                                                                : nullptr)),
                             kWait);
    BlockListTile *machine = nullptr;
    // The card is recognised by its block property and not by its place in the list.
    for (BlockListTile *card : overview->blockCards())
        if (card->property("block").toString() == QLatin1String("workOrderMachine"))
            machine = card;
    QVERIFY(machine && machine->summaryLabel());
    // The brand is the one thing typed in this block, so it is the whole summary.
    QCOMPARE(machine->summaryLabel()->text(), QStringLiteral("Volvo"));
    QCOMPARE(machine->statusLabel(), QStringLiteral("Warning"));
}

// While the row refuses updates, the user is told, the text stays in the field and the failure is
// journalled. Once updates work again, the next keystroke brings the lost text along.
void TestWorkOrderBlockEditor::failedAutosaveIsToldAndKeepsTheText()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    auto *screen = f.openBlock(id, QStringLiteral("workOrderNote"));
    QVERIFY(screen);
    f.showWindow();
    // Updates are blocked after the block is open, so loading succeeds and the autosave is what
    // fails.
    f.failDocumentUpdates();
    typeInto(inputOf(screen, QStringLiteral("work_order_note")), QStringLiteral("Leak"));
    QVERIFY(test::waitForMessage(screen, QStringLiteral("Save error")));
    QCOMPARE(screen->fields().text(QStringLiteral("work_order_note")), QStringLiteral("Leak"));
    // The failed save must not have left anything in the row.
    QVERIFY(f.documentColumn(id, QStringLiteral("work_order_note")).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("autosave")).isEmpty(), kWait);

    // The next change writes everything the row lacks.
    f.allowDocumentUpdates();
    // One letter is typed after the text that is still there. The stored value has to be "Leaks",
    // so the save must carry the whole field and not just what was added since the failure.
    typeInto(inputOf(screen, QStringLiteral("work_order_note")), QStringLiteral("s"));
    QVERIFY(f.waitForColumn(id, QStringLiteral("work_order_note"), QStringLiteral("Leaks")));
}

// The last column is the number of lines an empty field shows, which differs between fields.
void TestWorkOrderBlockEditor::multiLineFieldsGrowWithTheirText_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("lines");
    QTest::newRow("reported issue") << "workOrderClientInfo" << "work_order_client_reported_issue" << 4;
    QTest::newRow("note") << "workOrderNote" << "work_order_note" << 4;
    QTest::newRow("responsible comment") << "workOrderMainInfo" << "responsible_person_comment" << 3;
}

// A many-line field shows at least its lines and as many more as its text takes, never
// scrolling inside: the page scrolls.
void TestWorkOrderBlockEditor::multiLineFieldsGrowWithTheirText()
{
    QFETCH(QString, block);
    QFETCH(QString, column);
    QFETCH(int, lines);
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    auto *screen = f.openBlock(id, block);
    QVERIFY(screen);
    // The size is set because the wrapping below depends on the width.
    f.router->resize(1024, 720);
    f.showWindow();
    // Found anew each time: the body is rebuilt when the pickers' rows arrive.
    const auto field = [&] { return test::fieldOf(screen, column); };
    QTRY_VERIFY_WITH_TIMEOUT(field() && field()->isVisible(), kWait);
    QVERIFY(field()->plainTextEdit());
    QCOMPARE(field()->shownLines(), lines);
    // The height of the empty field is measured and not calculated, so frame and margins are
    // included whatever the style.
    const int emptyHeight = field()->plainTextEdit()->height();
    // Each line is the font's line spacing rounded up to whole pixels.
    const int lineHeight = int(std::ceil(QFontMetricsF(field()->plainTextEdit()->font()).lineSpacing()));
    // Adds one line height for each line beyond the minimum. A field of 4 lines that shows 10 is 6
    // line heights taller than when empty; one of 3 lines is 7 taller.
    const auto heightFor = [&](int shown) { return emptyHeight + (shown - lines) * lineHeight; };

    // Ten paragraphs typed: ten lines, all of them shown.
    field()->input()->setFocus();
    for (int i = 1; i <= 10; ++i) {
        // Return comes between paragraphs and not before the first, so ten numbers make exactly
        // ten lines.
        if (i > 1)
            QTest::keyClick(field()->input(), Qt::Key_Return);
        QTest::keyClicks(field()->input(), QString::number(i));
    }
    QTRY_COMPARE_WITH_TIMEOUT(field()->shownLines(), 10, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(field()->plainTextEdit()->height(), heightFor(10), kWait);
    // A scroll bar maximum of 0 means that all the text fits and there is nothing to scroll inside
    // the field.
    QCOMPARE(field()->plainTextEdit()->verticalScrollBar()->maximum(), 0);

    // One long paragraph wraps at the field's width, and the field follows it.
    QString paragraph;
    // Sixty long words make one paragraph without a line break, so any further line comes from
    // wrapping.
    for (int i = 0; i < 60; ++i)
        paragraph += QStringLiteral("гидроцилиндр ");
    screen->fields().setText(column, paragraph.trimmed());
    QTRY_VERIFY_WITH_TIMEOUT(field()->shownLines() > lines, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(field()->plainTextEdit()->verticalScrollBar()->maximum(), 0, kWait);
    // The number of wrapped lines depends on the font, so it is read from the field, and the
    // height is checked against it.
    const int wrapped = field()->shownLines();
    QCOMPARE(field()->plainTextEdit()->height(), heightFor(wrapped));
    // Narrower, it wraps onto more lines.
    f.router->resize(400, 720);
    // The field is checked for null first, because resizing the window may leave the screen
    // between two bodies.
    QTRY_VERIFY_WITH_TIMEOUT(field() && field()->shownLines() > wrapped, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(field()->plainTextEdit()->verticalScrollBar()->maximum(), 0, kWait);

    // Emptied, it has its own lines again.
    screen->fields().setText(column, QString());
    // The field has to shrink as well as grow, back to the very height measured at the start.
    QTRY_COMPARE_WITH_TIMEOUT(field()->shownLines(), lines, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(field()->plainTextEdit()->height(), emptyHeight, kWait);
}

// On the main information Return moves on from every text field, the phone included;
// the comment carries the same action.
void TestWorkOrderBlockEditor::everyMainInfoFieldMovesOn()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    f.showWindow();
    const QList<LabeledTextField *> fields = screen->body()->findChildren<LabeledTextField *>();
    // Guards the loop below, which would pass without checking anything if no field were found.
    QVERIFY(fields.size() >= 6);
    // The object name is given as the message, so a failure tells which field has the wrong
    // action.
    for (LabeledTextField *field : fields)
        QVERIFY2(field->keyboardAction() == TextInputAction::Next, qPrintable(field->objectName()));

    QWidget *phone = nullptr;
    // The input is looked up until it is visible, since a hidden widget cannot take the focus.
    QTRY_VERIFY_WITH_TIMEOUT((phone = inputOf(screen, QStringLiteral("responsible_person_phone"))) &&
                                 phone->isVisible(),
                             kWait);
    phone->setFocus();
    // Past the phone's contact picker to the next input.
    QTest::keyClick(phone, Qt::Key_Return);
    // The contact button lies between the two inputs, so plain Tab order could have stopped there.
    // Return has to land on the e-mail.
    QCOMPARE(QApplication::focusWidget(), inputOf(screen, QStringLiteral("responsible_person_email")));
}

// A number typed over the one given counts as the device's own: the next work order takes
// the number after it.
void TestWorkOrderBlockEditor::typedNumberIsNeverGivenAgain()
{
    // Goes through the whole round: the first number is given, a higher one is typed over it and
    // saved, and a second document shows where the counter stands.
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString given = f.documentColumn(id, QStringLiteral("document_number")).toString();
    QVERIFY(given.endsWith(QLatin1String("-000001")));
    // Cuts off the six digits and keeps what stands before them, so the test does not depend on
    // how the head of the number is made.
    const QString head = given.chopped(6);
    auto *screen = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(screen);
    f.showWindow();
    QWidget *number = inputOf(screen, QStringLiteral("document_number"));
    QVERIFY(number);
    number->setFocus();
    // Selects the old number, so that the typing replaces it and is not added to its end.
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, head + QStringLiteral("000002"));
    // The typed number has to be in the database before the next document is created, because the
    // new number is expected to follow it.
    QVERIFY(f.waitForColumn(id, QStringLiteral("document_number"), head + QStringLiteral("000002")));

    // Counting from the number given would yield 000002 a second time. Counting from the one typed
    // yields 000003.
    const QString next = f.create(DocumentType::WorkOrder);
    QCOMPARE(f.documentColumn(next, QStringLiteral("document_number")).toString(), head + QStringLiteral("000003"));
}

// Until the document is read the bar names the block (as a work order's); then the
// loaded type's name stays.
void TestWorkOrderBlockEditor::titleIsTheBlocksWhileTheDocumentLoads()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkCompletionAct);
    // Starts from another screen, so that the block is built anew while the database is held.
    f.router->go(QStringLiteral("/dashboard"));
    // Keeps the document from being read, which stretches the loading state until the title has
    // been checked.
    test::await(f.db.hold());
    f.router->go(QStringLiteral("/documents/%1/work-order/block/workOrderMachine").arg(id));
    auto *screen = f.shown<WorkOrderBlockEditScreen>();
    QVERIFY(screen);
    QVERIFY(!screen->isLoaded());
    // The document is an act, but its type is not known before it is read, so the title at first
    // is the one for a work order.
    const QString label =
        DocumentBlockLabels::label(DocumentBlock::WorkOrderMachine, appTranslate(), DocumentType::WorkOrder);
    QCOMPARE(screen->appBar()->title(), label);
    // Makes sure the label is a name of its own. If it were the general word for editing, the
    // comparison above would prove little.
    QVERIFY(label != AppLocalizations::text(QStringLiteral("edit")));
    f.db.releaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded(), kWait);
    // Once the document is read, the title is taken from its real type.
    QCOMPARE(screen->appBar()->title(), DocumentBlockLabels::label(DocumentBlock::WorkOrderMachine, appTranslate(),
                                                                   DocumentType::WorkCompletionAct));
}

// The test class is declared in this source file, so its moc output is included below, as Q_OBJECT
// requires.
QTEST_MAIN(TestWorkOrderBlockEditor)
#include "test_work_order_block_editor.moc"
