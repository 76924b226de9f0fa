/*
 * Checks the helpers behind the work order forms: reading dates and yes/no texts, the date and
 * time picker dialogs, and the rules that turn a block's texts and selections into columns to
 * save. Most tests are pairs, where a data function supplies named rows and the test function runs
 * once for each of them. The parsing and column tests call plain functions and need neither a
 * window nor a database. The dialog tests show a parent widget, start a picker that returns at
 * once, look the dialog up among the parent's children and act on it. Language and theme are set
 * once at the start, and tests that need another language switch it for their own duration.
 */
#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/date_picker_dialog.h"
#include "features/documents/domain/block_edit_fields.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/work_order/presentation/work_order_dates.h"
#include "features/work_order/presentation/work_order_times.h"
#include "support/scoped_language.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kelmor;

class TestWorkOrderInputs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        // Sizes as the application shows them: its style sheet sets fonts and insets.
        ThemeApplier::apply(AppTheme::light());
    }

    void datesReadOnlyTheirOwnForm_data();
    void datesReadOnlyTheirOwnForm();
    void pickerRangesAndStart_data();
    void pickerRangesAndStart();
    void yesNoTexts_data();
    void yesNoTexts();
    void calendarAnswersOnlyAChosenDay_data();
    void calendarAnswersOnlyAChosenDay();
    void calendarSpeaksTheApplicationsLanguage_data();
    void calendarSpeaksTheApplicationsLanguage();
    void pickerButtonsStayWhole_data();
    void pickerButtonsStayWhole();

    void fieldsFollowTheType_data();
    void fieldsFollowTheType();
    void mainInfoWritesTheCustomerAsTheClient();
    void customerFallsBackToTheClientOnlyWhenNull_data();
    void customerFallsBackToTheClientOnlyWhenNull();

};

void TestWorkOrderInputs::datesReadOnlyTheirOwnForm_data()
{
    QTest::addColumn<QString>("text");
    // An invalid QDate stands for a text that is not accepted, which lets accepted and rejected
    // inputs share one column.
    QTest::addColumn<QDate>("expected");
    QTest::newRow("stored form") << "05.03.2026" << QDate(2026, 3, 5);
    QTest::newRow("spaces around") << "  31.12.2025 " << QDate(2025, 12, 31);
    QTest::newRow("year first, as a new work order stores it") << "2026-03-05" << QDate();
    QTest::newRow("single-digit day") << "5.3.2026" << QDate();
    QTest::newRow("no such day") << "30.02.2026" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestWorkOrderInputs::datesReadOnlyTheirOwnForm()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // An empty optional becomes an invalid QDate here, and two invalid dates compare equal, so the
    // rejected rows need no separate branch.
    QCOMPARE(tryParseWorkOrderDate(text).value_or(QDate()), expected);
    // The way back is checked only for accepted texts: "  31.12.2025 " is read as a date and
    // formatted again as "31.12.2025", the input without its outer spaces.
    if (expected.isValid())
        QCOMPARE(expected.toString(workOrderDateFormat()), text.trimmed());
}

void TestWorkOrderInputs::pickerRangesAndStart_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("start");
    // A fixed day instead of the clock keeps the rows valid in any year. The test function has its
    // own copy of this date, and the two must be changed together.
    const QDate today(2026, 6, 15);
    QTest::newRow("this year, no date") << false << "" << QDate(2026, 1, 1) << QDate(2026, 12, 31) << today;
    QTest::newRow("this year, unreadable date opens at today")
        << false << "2026-03-05" << QDate(2026, 1, 1) << QDate(2026, 12, 31) << today;
    QTest::newRow("this year, stored date") << false << "05.03.2026" << QDate(2026, 1, 1) << QDate(2026, 12, 31)
                                            << QDate(2026, 3, 5);
    // A readable date outside the range moves to the nearer end: 20.11.2025 lies before 1 January
    // 2026, so the picker opens there. This differs from an unreadable text, which opens at today.
    QTest::newRow("last year's date opens at the first day")
        << false << "20.11.2025" << QDate(2026, 1, 1) << QDate(2026, 12, 31) << QDate(2026, 1, 1);
    // The wide range runs from the start of 2000 to the end of the tenth year after today's, here
    // 2036. The date 01.02.2031 lies inside and is kept; the two rows below fall off either end.
    QTest::newRow("wide, ten years ahead") << true << "01.02.2031" << QDate(2000, 1, 1) << QDate(2036, 12, 31)
                                           << QDate(2031, 2, 1);
    QTest::newRow("wide, before 2000") << true << "01.01.1990" << QDate(2000, 1, 1) << QDate(2036, 12, 31)
                                       << QDate(2000, 1, 1);
    QTest::newRow("wide, past the end") << true << "01.01.2040" << QDate(2000, 1, 1) << QDate(2036, 12, 31)
                                        << QDate(2036, 12, 31);
}

void TestWorkOrderInputs::pickerRangesAndStart()
{
    QFETCH(bool, wide);
    QFETCH(QString, text);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QDate, start);
    const QDate today(2026, 6, 15);
    // The computed range is passed on to workOrderPickerStart, so the start is tested together
    // with the limits it is clamped to. A wrong range fails first, at its own comparison.
    const WorkOrderDateRange range = workOrderDateRange(wide, today);
    QCOMPARE(range.first, first);
    QCOMPARE(range.last, last);
    QCOMPARE(workOrderPickerStart(text, range, today), start);
}

void TestWorkOrderInputs::yesNoTexts_data()
{
    QTest::addColumn<QString>("text");
    // Outer spaces and letter case do not matter, in Cyrillic as well as in Latin. A text outside
    // the known words, such as "maybe", counts as no and is not an error.
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("TRUE with spaces") << " TRUE " << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("да") << "да" << true;
    QTest::newRow("Да") << "Да" << true;
    QTest::newRow("нет") << "нет" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("anything else") << "maybe" << false;
}

void TestWorkOrderInputs::yesNoTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, yes);
    QCOMPARE(isYesText(text), yes);
}

void TestWorkOrderInputs::calendarAnswersOnlyAChosenDay_data()
{
    QTest::addColumn<QString>("how");
    // An invalid date means the callback must not run at all. It does not mean that the callback
    // runs with an invalid date.
    QTest::addColumn<QDate>("answer");
    QTest::newRow("confirm button") << "confirm" << QDate(2026, 3, 9);
    QTest::newRow("Return on the day") << "return" << QDate(2026, 3, 9);
    QTest::newRow("cancel button") << "cancel" << QDate();
    QTest::newRow("Esc") << "escape" << QDate();
}

void TestWorkOrderInputs::calendarAnswersOnlyAChosenDay()
{
    QFETCH(QString, how);
    QFETCH(QDate, answer);
    QWidget parent;
    parent.resize(600, 600);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    std::optional<QDate> picked;
    // Kept apart from the picked date so that "never called" and "called with an invalid date"
    // remain different outcomes.
    bool answered = false;
    // The call does not wait for an answer. The dialog is already a child of the parent on the
    // next statement, and the result arrives later through the lambda, which writes to the two
    // locals above.
    askForDate(&parent, {QStringLiteral("Date"), QDate(2026, 3, 9), QDate(2026, 1, 1), QDate(2026, 12, 31),
                         QStringLiteral("Cancel"), QStringLiteral("Confirm")},
               [&](const QDate &date) {
                   picked = date;
                   answered = true;
               });
    auto *dialog = parent.findChild<QDialog *>(QStringLiteral("datePickerDialog"));
    QVERIFY(dialog);
    auto *calendar = dialog->findChild<QCalendarWidget *>();
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 9));
    QCOMPARE(calendar->minimumDate(), QDate(2026, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2026, 12, 31));
    // Keys go to the widget with focus, so the dialog has to be on screen first. If the
    // application has no focus widget at that moment, the key is sent to the dialog itself.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    if (how == QLatin1String("confirm"))
        dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
    else if (how == QLatin1String("cancel"))
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    else
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                        how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);
    // The answer is checked only after the dialog has gone from the parent's children. An answer
    // given late, while closing, would otherwise be missed in the cancel and Esc rows.
    QTRY_VERIFY(!parent.findChild<QDialog *>(QStringLiteral("datePickerDialog")));
    QCOMPARE(answered, answer.isValid());
    if (answer.isValid())
        QCOMPARE(*picked, answer);
}

void TestWorkOrderInputs::calendarSpeaksTheApplicationsLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QStringList>("weekdays");
    // The order of the weekdays is part of the expectation: the Russian week begins on Monday, the
    // English one on Sunday. The names are the short forms in lower case, matching how the test
    // reads them from the grid.
    QTest::newRow("ru") << "ru" << QString::fromUtf8("Март")
                        << QString::fromUtf8("пн вт ср чт пт сб вс").split(QLatin1Char(' '));
    QTest::newRow("en") << "en" << "March" << QStringLiteral("sun mon tue wed thu fri sat").split(QLatin1Char(' '));
}

// The month and weekday names are the application's language, not the system's, and the
// whole month shows over a window of 1024 by 720.
void TestWorkOrderInputs::calendarSpeaksTheApplicationsLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, month);
    QFETCH(QStringList, weekdays);
    const test::ScopedLanguage language(locale);
    // The default QLocale is set to American English after the application's language. In the "ru"
    // row the two disagree, so a calendar that took its names from the default locale would show
    // "March" and fail.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget parent;
    parent.resize(1024, 720);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    askForDate(&parent, {QStringLiteral("Date"), QDate(2026, 3, 9), QDate(2026, 1, 1), QDate(2026, 12, 31),
                         QStringLiteral("Cancel"), QStringLiteral("Confirm")},
               [](const QDate &) {});
    auto *dialog = parent.findChild<QDialog *>(QStringLiteral("datePickerDialog"));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *calendar = dialog->findChild<QCalendarWidget *>();
    // This name and the one of the grid below are given by QCalendarWidget to its inner widgets
    // and are not part of its documented interface. The null checks turn a rename in Qt into a
    // clear failure.
    auto *monthButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(monthButton);
    QCOMPARE(monthButton->text(), month);
    auto *grid = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(grid);
    // Row 0 of the calendar's model holds the weekday names. They start at column 0 only while
    // week numbers are hidden, because Qt puts those in a column of their own in front.
    QStringList shown;
    for (int column = 0; column < 7; ++column)
        shown.append(grid->model()->index(0, column).data().toString().toLower());
    QCOMPARE(shown, weekdays);
    // The next month is named in the same language.
    calendar->showNextMonth();
    // The shown month was March, so the next one is number 4. Russian month names are lower case
    // in QLocale, hence the first letter is raised: "апрель" becomes "Апрель".
    QCOMPARE(monthButton->text(), QLocale(locale).standaloneMonthName(4).left(1).toUpper() +
                                      QLocale(locale).standaloneMonthName(4).mid(1));
    // Every week row whole inside the grid, and the dialog inside the window.
    const int last = grid->model()->rowCount() - 1;
    // The last row's top edge plus its height is its bottom edge. If that lies within the
    // viewport, the rows above it do too, so checking the one row covers the month.
    QVERIFY2(grid->rowViewportPosition(last) + grid->rowHeight(last) <= grid->viewport()->height(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(grid->rowViewportPosition(last))
                            .arg(grid->rowHeight(last))
                            .arg(grid->viewport()->height())));
    QVERIFY(dialog->height() <= 720);
    dialog->reject();
}

void TestWorkOrderInputs::pickerButtonsStayWhole_data()
{
    // Both pickers go through the same size checks, the date picker with the caller's button texts
    // and the time picker with its own.
    QTest::addColumn<bool>("date");
    QTest::newRow("date") << true;
    QTest::newRow("time") << false;
}

// A picker cannot be made narrower than its content: on a small screen a window is held
// to two thirds of it, which cut "Подтвердить" at 400 px.
void TestWorkOrderInputs::pickerButtonsStayWhole()
{
    QFETCH(bool, date);
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    QWidget parent;
    parent.resize(400, 720);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    if (date)
        askForDate(&parent, {QStringLiteral("Дата заявки"), QDate(2026, 3, 9), QDate(2026, 1, 1), QDate(2026, 12, 31),
                             QStringLiteral("Отмена"), QStringLiteral("Подтвердить")},
                   [](const QDate &) {});
    else
        pickWorkOrderTime(&parent, QStringLiteral("Время начала"), QStringLiteral("08:30"), [](const QString &) {});
    auto *dialog = parent.findChild<QDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // A top-level widget cannot be sized below its minimum, so asking for one pixel brings the
    // dialog to the narrowest size it allows. The comparison below waits until that size is
    // reached.
    dialog->resize(1, 1);
    QTRY_COMPARE(dialog->size(), dialog->minimumSize());
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    // At the minimum size each button must still be as wide as its size hint, the width its full
    // text needs. On failure the message is the text that was cut.
    for (const QPushButton *button : buttons)
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    dialog->reject();
}

void TestWorkOrderInputs::fieldsFollowTheType_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("columns");
    // These five columns end the main information of both types. The rows append them, so the
    // expected order is the type's own fields first and the responsible person last.
    const QStringList responsible{"responsible_person_name", "responsible_person_position", "responsible_person_phone",
                                  "responsible_person_email", "responsible_person_comment"};
    QTest::newRow("work order main info")
        << "workOrderMainInfo" << int(DocumentType::WorkOrder)
        << (QStringList{"document_number", "work_order_request_date"} + responsible);
    // An act adds four columns between the request date and the responsible person. The same block
    // for a work order must neither show them nor, as the test function checks, save them.
    QTest::newRow("act main info") << "workOrderMainInfo" << int(DocumentType::WorkCompletionAct)
                                   << (QStringList{"document_number", "work_order_request_date", "act_warranty_work",
                                                   "act_paid_work", "act_start_date", "act_end_date"} +
                                       responsible);
    const QStringList machine{"work_order_brand", "work_order_machine_type_model_article",
                              "work_order_chassis_or_serial_number", "work_order_operating_hours"};
    QTest::newRow("work order machine") << "workOrderMachine" << int(DocumentType::WorkOrder) << machine;
    QTest::newRow("act machine") << "workOrderMachine" << int(DocumentType::WorkCompletionAct)
                                 << (machine + QStringList{"act_commissioning_date", "act_warranty_period_from",
                                                           "act_warranty_period_to"});
    QTest::newRow("client info") << "workOrderClientInfo" << int(DocumentType::WorkOrder)
                                 << QStringList{"work_order_client_reported_issue"};
    QTest::newRow("note") << "workOrderNote" << int(DocumentType::WorkCompletionAct)
                          << QStringList{"work_order_note"};
    // Blocks made of line items keep their data in rows of other tables, so they have no fields
    // here. With an empty column list the loops over columns do nothing, and only the emptiness is
    // checked.
    QTest::newRow("a line-item block has none") << "workOrderOperations" << int(DocumentType::WorkOrder)
                                                << QStringList{};
}

void TestWorkOrderInputs::fieldsFollowTheType()
{
    QFETCH(QString, block);
    QFETCH(int, type);
    QFETCH(QStringList, columns);
    const DocumentBlock b = documentBlockFromStorage(block);
    QStringList shown;
    for (const BlockFieldSpec &spec : blockFieldSpecs(b, DocumentType(type)))
        shown.append(spec.column);
    // The lists are compared in order, so this fixes the sequence of the fields on the form as
    // well as their presence.
    QCOMPARE(shown, columns);
    // What a save writes of the texts is exactly the type's columns, trimmed.
    QHash<QString, QString> texts;
    // Every column the block can have receives a text, including those the given type does not
    // show. The save has to drop the surplus: for a work order's machine block, a text for
    // act_commissioning_date must not appear among the values.
    for (const QString &column : blockEditColumns(b))
        texts.insert(column, QStringLiteral("  x "));
    const ColumnMap values = blockSaveValues(b, texts, {}, DocumentType(type));
    for (const QString &column : columns)
        QCOMPARE(values.value(column).toString(), QStringLiteral("x"));
    // Both directions are tested: a column of the type must be present, and one that belongs to
    // the other type must be absent.
    for (const QString &column : blockEditColumns(b))
        QCOMPARE(values.contains(column), columns.contains(column));
}

void TestWorkOrderInputs::mainInfoWritesTheCustomerAsTheClient()
{
    // One selection is used for two blocks. What recordId means depends on the block: in the main
    // information it is the customer, in the machine block the equipment.
    BlockSelection selection;
    selection.recordId = QStringLiteral("c1");
    selection.ownerId = QStringLiteral("o1");
    selection.responsibleId = QStringLiteral("r1");
    const ColumnMap values =
        blockSaveValues(DocumentBlock::WorkOrderMainInfo, {}, selection, DocumentType::WorkOrder);
    QCOMPARE(values.value(QStringLiteral("work_order_customer_id")).toString(), QStringLiteral("c1"));
    // The customer's id is written twice, as work_order_customer_id and as client_id, so that both
    // columns name the same record.
    QCOMPARE(values.value(QStringLiteral("client_id")).toString(), QStringLiteral("c1"));
    QCOMPARE(values.value(QStringLiteral("work_order_owner_id")).toString(), QStringLiteral("o1"));
    QCOMPARE(values.value(QStringLiteral("responsible_id")).toString(), QStringLiteral("r1"));
    const ColumnMap machine =
        blockSaveValues(DocumentBlock::WorkOrderMachine, {}, selection, DocumentType::WorkCompletionAct);
    QCOMPARE(machine.value(QStringLiteral("equipment_id")).toString(), QStringLiteral("c1"));
    // The machine block must leave client_id alone. With this selection it would otherwise
    // overwrite the document's client with an equipment id.
    QVERIFY(!machine.contains(QStringLiteral("client_id")));
}

void TestWorkOrderInputs::customerFallsBackToTheClientOnlyWhenNull_data()
{
    QTest::addColumn<QVariant>("customer");
    QTest::addColumn<QVariant>("client");
    QTest::addColumn<QString>("shown");
    // The columns whose stored ids do not yet match what the main information should hold, in the
    // order blockIdsToComplete reports them.
    QTest::addColumn<QStringList>("toComplete");
    QTest::newRow("customer set") << QVariant("c1") << QVariant("c1") << "c1" << QStringList{};
    // NULL and empty text are different here. With NULL the client k1 is shown and only the
    // customer column needs filling. With empty text, in the next row, nothing is shown and both
    // columns are listed.
    QTest::newRow("customer NULL: the client") << QVariant() << QVariant("k1") << "k1"
                                               << QStringList{"work_order_customer_id"};
    QTest::newRow("customer empty stays empty") << QVariant("") << QVariant("k1") << ""
                                                << QStringList{"work_order_customer_id", "client_id"};
    // When both are set and differ, the customer wins: c1 is shown, and client_id is the column to
    // bring into line.
    QTest::newRow("client differs from customer") << QVariant("c1") << QVariant("k1") << "c1"
                                                  << QStringList{"client_id"};
}

void TestWorkOrderInputs::customerFallsBackToTheClientOnlyWhenNull()
{
    QFETCH(QVariant, customer);
    QFETCH(QVariant, client);
    QFETCH(QString, shown);
    QFETCH(QStringList, toComplete);
    DocumentRecord record;
    record.documentType = DocumentType::WorkOrder;
    // An invalid QVariant leaves the optional unset, which represents NULL. QVariant("") is valid
    // and therefore sets an empty string, keeping the two cases apart.
    if (customer.isValid())
        record.workOrderCustomerId = customer.toString();
    if (client.isValid())
        record.clientId = client.toString();
    QCOMPARE(blockSelectionOf(DocumentBlock::WorkOrderMainInfo, record).recordId.value_or(QString()), shown);
    QCOMPARE(blockIdsToComplete(DocumentBlock::WorkOrderMainInfo, record).columns(), toComplete);
    // Checked for every row, since customer and client belong to the main information and must
    // never give the machine block anything to complete.
    QVERIFY(blockIdsToComplete(DocumentBlock::WorkOrderMachine, record).isEmpty());
}

QTEST_MAIN(TestWorkOrderInputs)
#include "test_work_order_inputs.moc"
