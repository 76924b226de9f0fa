// The company form through the application's router on a real database and data root,
// and against the development sync server on 127.0.0.1: saving (a blank name, the tax
// number kept as its digits and its warning, the default colours), the primary employee
// and the other employees, the logo (format, transparency, a small picture, delete, a
// replacement whose row write fails), a failed save before the employee form, the
// publication of the profile, what a save that keeps the form shows and a value stored
// meanwhile, and the question before edits are dropped.

#include "company_screen_fixture.h"
#include "core/database/local_data_revision.h"
#include "core/navigation/home_shell.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/stored_row_notice.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_edit_screen.h"
#include "features/company_branding/presentation/company_employees_section.h"
#include "features/company_branding/presentation/company_logo_preview.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/sync/application/company_admin_state.h"
#include "features/sync/data/sync_config_store.h"
#include "support/test_sync_server.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <nlohmann/json.hpp>

using namespace kelmor;
using Fixture = test::CompanyScreenFixture;
using devserver::ScriptedReply;

namespace {

// The one timeout for the waits in this file, taken from the fixture so that it is changed in one
// place.
constexpr int kWait = Fixture::kWait;
// Spelled out here, not looked up by key like the texts that go through keyText: a change of the
// wording on screen must be repeated here. The checks that expect no warning compare with this
// same text, so a stale copy would let them pass without testing anything.
const QString kInnWarning = QStringLiteral("ИНН, похоже, введён с ошибкой — проверьте номер.");
const QString kProfileNotice =
    QStringLiteral("Компания сохранена на устройстве, но не отправлена на сервер — попробуйте синхронизацию позже.");

// Looks the text up in the application's own localizations, so a check names the key and goes on
// working when the wording of that key changes.
QString keyText(const char *key)
{
    return AppLocalizations::text(QLatin1String(key));
}

// A save leaves for the company list as the home shell's tab, with the shell's navigation.
bool showsCompanyTab(Fixture &f)
{
    // Depth 1 means that nothing is stacked over the shell: the form was replaced, not covered.
    // The cast on the tab's screen then tells that the company tab holds the real list and not
    // some other widget.
    auto *shell = f.shown<HomeShell>();
    return f.router->depth() == 1 && shell && shell->selectedTab() == NavTab::Company &&
           qobject_cast<CompaniesScreen *>(shell->tabScreen(NavTab::Company));
}

// Opens the form for a new company, or for the stored one when an id is given. Returns null when
// the screen does not appear or has not loaded within kWait, so each caller checks the pointer
// before using it.
CompanyEditScreen *openForm(Fixture &f, const std::optional<QString> &id = std::nullopt)
{
    // The list goes in first and the form is pushed over it. Leaving the form then has a place to
    // return to, which the tests of Esc and of the leave question compare with
    // /settings/companies.
    f.router->go(QStringLiteral("/settings/companies"));
    f.router->push(id ? QStringLiteral("/settings/companies/%1/edit").arg(*id) : QStringLiteral("/settings/companies/new"));
    auto *screen = f.shown<CompanyEditScreen>();
    if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
        return nullptr;
    return screen;
}

// Types as the user would: the field reports the edit.
void type(CompanyEditScreen *screen, const QString &key, const QString &text)
{
    // QVERIFY2 returns from this helper alone: with an unknown key the test is marked as failed,
    // but the calling function still goes on to its next line.
    LabeledTextField *field = screen->field(key);
    QVERIFY2(field, qPrintable(key));
    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for the user's own
    // typing, so the signal is sent by hand. A multi-line field has no such signal, and
    // setPlainText reports the change itself.
    if (QLineEdit *line = field->lineEdit()) {
        line->setText(text);
        Q_EMIT line->textEdited(text);
    } else {
        field->plainTextEdit()->setPlainText(text);
    }
}

bool waitIdle(CompanyEditScreen *screen)
{
    // A save may leave the form and destroy it during the wait, so the pointer is guarded and a
    // vanished screen counts as idle. True therefore means that nothing is running any more, not
    // that the save succeeded.
    QPointer<CompanyEditScreen> guard(screen);
    return QTest::qWaitFor([&] { return !guard || !guard->isBusy(); }, kWait);
}

// Reads the stored row and not the screen, so a check tells what was really written. An unset
// column comes back as a null QVariant.
QVariant companyColumn(Fixture &f, const QString &id, const QString &column)
{
    return f.column(QStringLiteral("companies"), id, column);
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, and a slot ending in _data
// fills the table for the test of the same name. Each test builds its own Fixture, so no rows,
// files or routes pass from one to the next.
class TestCompanyEditScreen : public QObject {
    Q_OBJECT

private slots:
    void blankNameIsASaveError();
    void newCompanyReturnsToTheListAndGetsEmployees();
    void recommendedSizesAreCentred();
    void taxNumberOnlyWarns_data();
    void taxNumberOnlyWarns();
    void clearedColoursStoreTheDefaults();
    void primaryEmployeeIsWrittenOnlyWithAName();
    void saveWritesOnlyWhatTheUserChanged();
    void formShowsWhatItsSaveStored();
    void valueStoredDuringASaveComesAfterIt();
    void employeesLeaveThePrimaryOut();
    void addEmployeeSavesFirstAndComesBack();
    void failedSaveStaysBeforeTheEmployeeForm();
    void logoKeepsTheUsersFile_data();
    void logoKeepsTheUsersFile();
    void smallLogoIsStoredWithAWarning();
    void deleteLogoAsksNothing();
    void failedLogoRowKeepsTheOldLogo();
    void profileIsPublishedOnlyByAnAdministrator_data();
    void profileIsPublishedOnlyByAnAdministrator();
    void keyboardWalksTheForm();
    void leavingWithEditsAsksFirst_data();
    void leavingWithEditsAsksFirst();
    void savedEditsLeaveWithoutAQuestion();
};

void TestCompanyEditScreen::blankNameIsASaveError()
{
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    // While the company has no id the form shows the "save first" label in place of the employees
    // section, because an employee row needs a company to point to. The same pair is checked the
    // other way round once a company is stored.
    QVERIFY(screen->saveFirstLabel()->isVisibleTo(screen));
    QVERIFY(!screen->employeesSection()->isVisibleTo(screen));
    // The address gives the save something to write, so it is the blank name that makes it fail
    // and not an untouched form.
    type(screen, QStringLiteral("address"), QStringLiteral("Kazan"));
    screen->save();
    QCOMPARE(f.awaitMessage(screen), keyText("saveError"));
    QVERIFY(waitIdle(screen));
    QCOMPARE(f.router->currentScreen(), screen);
    // A failed save must not give the form an id: the next attempt would then update a row that
    // does not exist instead of creating one.
    QVERIFY(!screen->companyId());
    QVERIFY(screen->saveFirstLabel()->isVisibleTo(screen));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM companies")).toInt(), 0);
}

void TestCompanyEditScreen::newCompanyReturnsToTheListAndGetsEmployees()
{
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), keyText("myCompany"));
    QCOMPARE(screen->field(QStringLiteral("website"))->label(), QStringLiteral("website"));
    QCOMPARE(screen->logoTypeLabel()->text(), keyText("unknown_logo_type"));
    QVERIFY(screen->recommendedSizesLabel()->isVisibleTo(screen));
    QCOMPARE(screen->logoButton()->text(), keyText("upload_logo"));
    QVERIFY(!screen->deleteLogoButton()->isVisibleTo(screen));
    // The blanks around the name must not reach the database; the phone is compared exactly as
    // typed.
    type(screen, QStringLiteral("name"), QStringLiteral("  Сервис  "));
    type(screen, QStringLiteral("phone"), QStringLiteral("+7 900 000-00-00"));
    screen->save();
    // save() leaves the form when it succeeds, while "Make active" keeps it open. From here on the
    // first screen pointer is not used again, and the id is read from the table, which holds this
    // one row.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard?tab=company"), kWait);
    QVERIFY(showsCompanyTab(f));
    const QString id = f.scalar(QStringLiteral("SELECT id FROM companies")).toString();
    QCOMPARE(companyColumn(f, id, "name").toString(), QStringLiteral("Сервис"));
    QCOMPARE(companyColumn(f, id, "phone").toString(), QStringLiteral("+7 900 000-00-00"));
    // A field left empty is stored as NULL and not as an empty string.
    QVERIFY(companyColumn(f, id, "inn").isNull());

    // The form is opened again by id to check the other half of its state: the stored name is read
    // back, the label is gone and the employees section has taken its place.
    CompanyEditScreen *again = openForm(f, id);
    QVERIFY(again);
    QCOMPARE(again->field(QStringLiteral("name"))->text(), QStringLiteral("Сервис"));
    QVERIFY(!again->saveFirstLabel()->isVisibleTo(again));
    QVERIFY(again->employeesSection()->isVisibleTo(again));
    QCOMPARE(again->employeesSection()->addButton()->text(), keyText("add_company_employee"));
}

void TestCompanyEditScreen::recommendedSizesAreCentred()
{
    Fixture f;
    // The window is wide so that the text is narrower than its label. In a narrow one the lines
    // could fill the whole width, and centred text would look the same as left-aligned text.
    f.showWindow(1400, 900);
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    ClampedLabel *label = qobject_cast<ClampedLabel *>(screen->recommendedSizesLabel());
    QVERIFY(label);
    // The lines exist only after the label has been laid out, so grabbing it earlier could give an
    // empty picture.
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible() && !label->shownLines().isEmpty(), kWait);
    // The painted text stands as far from the label's left edge as from its right one.
    const QImage image = label->grab().toImage();
    // The corner pixel is taken as the background, and every pixel of another colour counts as
    // text.
    const QColor background = image.pixelColor(0, 0);
    // The bounds start crossed, left past the last column and right before the first. If no pixel
    // differs they stay that way, and the check right >= left reports an empty label instead of
    // comparing meaningless margins.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right >= left, "the label painted nothing");
    // Counts the free columns after the last painted one: with a width of 100 and right at 89 that
    // is 100 - 1 - 89 = 10.
    const int rightMargin = image.width() - 1 - right;
    // The grabbed image is measured in device pixels, so the tolerance grows with the screen's
    // ratio: 3 pixels at ratio 1, 5 at ratio 2. It leaves room for rounding and for the uneven
    // edges of glyphs.
    QVERIFY2(std::abs(left - rightMargin) <= 2 * image.devicePixelRatio() + 1,
             qPrintable(QStringLiteral("left %1, right %2 of %3").arg(left).arg(rightMargin).arg(image.width())));
    // Text that fills the label also has equal margins, close to zero, and would pass the check
    // above. A real margin on the left shows that the text was moved to the middle.
    QVERIFY(left > 8);
}

void TestCompanyEditScreen::taxNumberOnlyWarns_data()
{
    // Each row gives the text typed, whether the warning is due and the value expected in the
    // table. An empty "stored" stands for NULL.
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("stored"); // empty: none
    // The first nine digits weighted by 2, 4, 10, 3, 5, 9, 4, 6, 8 add up to 267, and 267 mod 11 =
    // 3. The tenth digit must therefore be 3, and this number ends in 4. It is stored all the
    // same: the warning does not stop the save.
    QTest::newRow("wrong check digit") << QStringLiteral("7707083894") << true << QStringLiteral("7707083894");
    QTest::newRow("valid 10 digits") << QStringLiteral("7707083893") << false << QStringLiteral("7707083893");
    // Twelve digits carry two check digits. The first ten give 148 mod 11 = 5 and the first eleven
    // give 141 mod 11 = 9, which match the final 59. The blanks around the number are dropped
    // before it is stored.
    QTest::newRow("valid 12 digits") << QStringLiteral(" 500100732259 ") << false << QStringLiteral("500100732259");
    QTest::newRow("empty") << QString() << false << QString();
    // Spaces and dashes group the digits: kept as the digits, checked without them.
    QTest::newRow("valid, typed with spaces")
        << QStringLiteral("77 07 08 38 93") << false << QStringLiteral("7707083893");
    QTest::newRow("valid 12, dashes and a no-break space")
        << QStringLiteral("5001-0073 2259") << false << QStringLiteral("500100732259");
    QTest::newRow("wrong check digit, with spaces")
        << QStringLiteral("77 07 08 38 94") << true << QStringLiteral("7707083894");
    // The number has 11 digits once the spaces are gone, and a tax number has 10 or 12, so the
    // length alone brings the warning.
    QTest::newRow("eleven digits, with spaces")
        << QStringLiteral("77 07 08 38 931") << true << QStringLiteral("77070838931");
    // The spaces go but the letter stays, so the user finds the mistake again in the stored value;
    // dropping it would silently make a shorter number.
    QTest::newRow("a letter among them") << QStringLiteral("77 O7 08 38 93") << true << QStringLiteral("77O7083893");
    // Nothing is left once the blank and the dash are removed, so this counts as an empty field:
    // no warning, and NULL in the table.
    QTest::newRow("blanks and dashes only") << QStringLiteral(" - ") << false << QString();
}

void TestCompanyEditScreen::taxNumberOnlyWarns()
{
    QFETCH(QString, inn);
    QFETCH(bool, warned);
    QFETCH(QString, stored);
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Сервис"));
    type(screen, QStringLiteral("inn"), inn);
    // Make active keeps the form, so what it showed can be read.
    screen->makeActiveButton()->click();
    // The message is awaited before the id, because the warning belongs to a save that still goes
    // through: the checks after it expect a stored and active company in the warned rows too.
    if (warned)
        QCOMPARE(f.awaitMessage(screen), kInnWarning);
    QTRY_VERIFY_WITH_TIMEOUT(screen->companyId().has_value(), kWait);
    QVERIFY(waitIdle(screen));
    // The absence is checked after the save has ended, when a warning would already have been
    // shown. Some other message may be on screen, so the text is compared and not the mere
    // presence of a bar.
    if (!warned) {
        TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
        QVERIFY(!bar || bar->message() != kInnWarning);
    }
    QCOMPARE(f.router->currentScreen(), screen);
    // The number is kept in two columns, and both must hold the same normalised value.
    for (const char *column : {"inn", "registration_number"}) {
        const QVariant kept = companyColumn(f, *screen->companyId(), column);
        QCOMPARE(kept.isNull() ? QString() : kept.toString(), stored);
        // The comparison above turns NULL into an empty string, so it cannot tell the two apart.
        // This one can: it fails if an empty field was stored as ''.
        QCOMPARE(kept.isNull(), stored.isEmpty());
    }
    QVERIFY(f.company(*screen->companyId()).isActive);
}

void TestCompanyEditScreen::clearedColoursStoreTheDefaults()
{
    Fixture f;
    // The stored colours differ from the defaults, so a save that ignored the cleared fields would
    // leave #112233 and #445566 in the row and be noticed.
    const QString id = test::await(f.repositories.companyProfiles().save(
        std::nullopt, QStringLiteral("Сервис"),
        {.brandPrimaryColor = QStringLiteral("#112233"), .brandAccentColor = QStringLiteral("#445566")}));
    CompanyEditScreen *screen = openForm(f, id);
    QVERIFY(screen);
    QCOMPARE(screen->field(QStringLiteral("brand_primary_color"))->text(), QStringLiteral("#112233"));
    // One colour is emptied and the other is left with blanks; both must count as cleared.
    type(screen, QStringLiteral("brand_primary_color"), QString());
    type(screen, QStringLiteral("brand_accent_color"), QStringLiteral("  "));
    screen->save();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard?tab=company"), kWait);
    // The default is written into the row itself and not just displayed, so other readers of the
    // table see the same colour as the form.
    QCOMPARE(companyColumn(f, id, "brand_primary_color").toString(), QStringLiteral("#071B3A"));
    QCOMPARE(companyColumn(f, id, "brand_accent_color").toString(), QStringLiteral("#1E88E5"));
    CompanyEditScreen *again = openForm(f, id);
    QVERIFY(again);
    QCOMPARE(again->field(QStringLiteral("brand_primary_color"))->text(), QStringLiteral("#071B3A"));
    QCOMPARE(again->field(QStringLiteral("brand_accent_color"))->text(), QStringLiteral("#1E88E5"));
}

void TestCompanyEditScreen::primaryEmployeeIsWrittenOnlyWithAName()
{
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Сервис"));
    // The position alone is filled in: it must not create an employee without a name.
    type(screen, QStringLiteral("emp_position"), QStringLiteral("Механик"));
    screen->makeActiveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->companyId().has_value(), kWait);
    // The id can be there before the whole save has ended, so the form must be idle before the
    // employees are counted. Otherwise the zero could merely mean "not written yet".
    QVERIFY(waitIdle(screen));
    // No name: no employee.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM employees")).toInt(), 0);

    // The name makes the section complete. The position typed before the first save was held back
    // then, not lost, and must go out with the name now.
    type(screen, QStringLiteral("emp_full_name"), QStringLiteral(" Иван Петров "));
    screen->makeActiveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->primaryEmployeeId().has_value(), kWait);
    QVERIFY(waitIdle(screen));
    const QString employee = *screen->primaryEmployeeId();
    QCOMPARE(f.column("employees", employee, "full_name").toString(), QStringLiteral("Иван Петров"));
    QCOMPARE(f.column("employees", employee, "position").toString(), QStringLiteral("Механик"));
    QCOMPARE(f.column("employees", employee, "is_primary").toInt(), 1);
    QCOMPARE(f.column("employees", employee, "company_id").toString(), *screen->companyId());

    // Cleared again: the stored employee keeps its values.
    type(screen, QStringLiteral("emp_full_name"), QStringLiteral("  "));
    // A new position under a blank name tells two rules apart: a blank name neither deletes nor
    // renames the stored employee, and it also holds back the section's other fields.
    type(screen, QStringLiteral("emp_position"), QStringLiteral("Директор"));
    screen->makeActiveButton()->click();
    QVERIFY(waitIdle(screen));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), kWait);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM employees")).toInt(), 1);
    QCOMPARE(f.column("employees", employee, "full_name").toString(), QStringLiteral("Иван Петров"));
    QCOMPARE(f.column("employees", employee, "position").toString(), QStringLiteral("Механик"));
    QVERIFY(!f.isDeleted(QStringLiteral("employees"), employee));
}

// The form writes what its user changed since it was read or last saved, never the rest
// of its texts over values another writer stored meanwhile.
void TestCompanyEditScreen::saveWritesOnlyWhatTheUserChanged()
{
    Fixture f;
    f.showWindow();
    // The company comes with its primary employee already stored, so both halves of the form have
    // a base to compare with.
    const QString company = f.activeCompanyWithEmployee();
    const QString employee = f.scalar(QStringLiteral("SELECT id FROM employees")).toString();
    CompanyEditScreen *screen = openForm(f, company);
    QVERIFY(screen);
    QCOMPARE(screen->primaryEmployeeId(), std::optional<QString>(employee));
    // Counts the rows waiting in sync_outbox for one table. A write that should not have happened
    // shows up here even when it stored the same value and the column looks untouched.
    const auto queued = [&f](const char *table) {
        return f
            .scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity_table = ?"), {QLatin1String(table)})
            .toInt();
    };
    // Saves through "Make active", since save() would leave the form and the next steps need the
    // same screen with its base texts.
    const auto saveAndStay = [screen] {
        screen->makeActiveButton()->click();
        return waitIdle(screen);
    };

    // Another writer changes the row and the employee while the form is open.
    f.exec(QStringLiteral("UPDATE companies SET name = 'ООО Сервис', address = 'Москва' WHERE id = ?"), {company});
    // No bump of the local data revision follows these updates, unlike in
    // valueStoredDuringASaveComesAfterIt, so the form is not told and still holds the old texts.
    // That is what makes an overwrite possible.
    f.exec(QStringLiteral("UPDATE employees SET position = 'Директор' WHERE id = ?"), {employee});
    // Empties the queue so that the counts below come from the form's save alone and not from
    // preparing the data.
    f.exec(QStringLiteral("DELETE FROM sync_outbox"));
    type(screen, QStringLiteral("phone"), QStringLiteral("+7 900 000-00-00"));
    QVERIFY(saveAndStay());
    QCOMPARE(companyColumn(f, company, "phone").toString(), QStringLiteral("+7 900 000-00-00"));
    // The form still showed the old name and address during the save. Had it written all its
    // texts, both would have gone back to their former values here.
    QCOMPARE(companyColumn(f, company, "name").toString(), QStringLiteral("ООО Сервис"));
    QCOMPARE(companyColumn(f, company, "address").toString(), QStringLiteral("Москва"));
    QCOMPARE(queued("companies"), 1);
    // The employee section was not touched: nothing written, nothing queued.
    QCOMPARE(f.column("employees", employee, "position").toString(), QStringLiteral("Директор"));
    QCOMPARE(queued("employees"), 0);

    // What was saved is the form's new base: saved again unchanged, nothing goes out.
    f.exec(QStringLiteral("DELETE FROM sync_outbox"));
    // The phone typed before still differs from what was read when the form opened. If the save
    // had not moved the base forward, the phone would count as an edit again and be queued a
    // second time.
    QVERIFY(saveAndStay());
    QCOMPARE(queued("companies") + queued("employees"), 0);

    // An employee's field alone is written alone.
    type(screen, QStringLiteral("emp_phone"), QStringLiteral("+7 911 111-11-11"));
    QVERIFY(saveAndStay());
    QCOMPARE(f.column("employees", employee, "phone").toString(), QStringLiteral("+7 911 111-11-11"));
    QCOMPARE(f.column("employees", employee, "position").toString(), QStringLiteral("Директор"));
    // The two sections are compared with their bases separately, so an edit to the employee must
    // not send the company out too.
    QCOMPARE(queued("companies"), 0);
    QCOMPARE(queued("employees"), 1);
    QVERIFY(!screen->hasUnsavedEdits());
}

// A save that keeps the form open leaves it showing the row as stored (trimmed, a blank
// colour's default), with nothing to save and no notice of another device: a later change
// of the local data finds nothing new in it.
void TestCompanyEditScreen::formShowsWhatItsSaveStored()
{
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("  Сервис  "));
    // Both typed values differ from what ends up stored: the name loses its blanks and the colour
    // becomes the default. A form that kept its own texts would then disagree with its row.
    type(screen, QStringLiteral("brand_accent_color"), QStringLiteral("  "));
    screen->makeActiveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->companyId().has_value(), kWait);
    QVERIFY(waitIdle(screen));
    // The stored texts may come into the fields a little after the save has ended, so the first
    // comparison retries. The colour is checked after it without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(screen->field(QStringLiteral("name"))->text(), QStringLiteral("Сервис"), kWait);
    QCOMPARE(screen->field(QStringLiteral("brand_accent_color"))->text(), QStringLiteral("#1E88E5"));
    QVERIFY(!screen->hasUnsavedEdits());

    // Tells the application that local data changed, which makes the open form compare itself with
    // its row again.
    f.providers.core.localDataRevisionProvider.read().bump();
    // The comparison runs in the background. Without this wait the notice would be looked for
    // before it could appear, and the check would pass for no reason.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->storedRowNotice()->isVisibleTo(screen));
    QCOMPARE(screen->field(QStringLiteral("name"))->text(), QStringLiteral("Сервис"));
}

// Another writer's value told while a save that keeps the form runs comes into the form
// once the save has ended, with the notice; the form has nothing unsaved then.
void TestCompanyEditScreen::valueStoredDuringASaveComesAfterIt()
{
    Fixture f;
    f.showWindow();
    // The company has an address from the start, so the form opens with a text that the other
    // writer then replaces.
    const QString id = test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Сервис"),
                                                                         {.address = QStringLiteral("Казань")}));
    CompanyEditScreen *screen = openForm(f, id);
    QVERIFY(screen);
    type(screen, QStringLiteral("email"), QStringLiteral("office@example.ru"));
    // Written straight into the table after the form was read: the form still shows the old
    // address and does not know of the new one.
    f.exec(QStringLiteral("UPDATE companies SET address = 'Москва' WHERE id = ?"), {id});
    // The database keeps the save waiting while the change is told.
    test::await(f.db.hold());
    // The order matters: the hold comes first so that the save cannot finish, the busy check
    // proves that it is running, the bump falls inside it, and only then is the hold released. A
    // bump after the save would test the ordinary refresh instead.
    screen->makeActiveButton()->click();
    QVERIFY(screen->isBusy());
    f.providers.core.localDataRevisionProvider.read().bump();
    f.db.releaseHold();
    QVERIFY(waitIdle(screen));
    // The new address arrives after the save has ended, so the field is polled and not read once.
    QTRY_COMPARE_WITH_TIMEOUT(screen->field(QStringLiteral("address"))->text(), QStringLiteral("Москва"), kWait);
    QVERIFY(screen->storedRowNotice()->isVisibleTo(screen));
    QVERIFY(!screen->hasUnsavedEdits());
    // The save wrote the e-mail, which the user had changed, and did not put the old address back
    // over the new one.
    QCOMPARE(companyColumn(f, id, "address").toString(), QStringLiteral("Москва"));
    QCOMPARE(companyColumn(f, id, "email").toString(), QStringLiteral("office@example.ru"));
}

void TestCompanyEditScreen::employeesLeaveThePrimaryOut()
{
    Fixture f;
    const QString company = f.activeCompanyWithEmployee();
    // These two belong to the company beside its primary employee. The second has a position of
    // blanks, which must count as none.
    const QString fitter = f.saveRow(QStringLiteral("employees"),
                                     {{"company_id", company}, {"full_name", "Сергей"}, {"position", "Слесарь"}});
    const QString helper = f.saveRow(QStringLiteral("employees"),
                                     {{"company_id", company}, {"full_name", "Анна"}, {"position", "  "}});
    // This employee has no company and must not appear in the list.
    const QString stranger = f.saveRow(QStringLiteral("employees"), {{"full_name", "Чужой"}});
    CompanyEditScreen *screen = openForm(f, company);
    QVERIFY(screen);
    QCOMPARE(screen->field(QStringLiteral("emp_full_name"))->text(), QStringLiteral("Иван Петров"));
    CompanyEmployeesSection *section = screen->employeesSection();
    // The section loads its cards separately from the form, so a loaded form does not yet mean
    // that the list is there.
    QTRY_VERIFY_WITH_TIMEOUT(!section->isLoading(), kWait);
    QHash<QString, QString> shown;
    for (AppListCard *card : section->cards())
        shown.insert(card->property("employeeId").toString(),
                     card->subtitleLabel() ? card->subtitleLabel()->text() : QStringLiteral("<none>"));
    // Two cards for three employees of the company: the primary one is edited in the form's own
    // fields and is not repeated here.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.value(fitter), QStringLiteral("Слесарь"));
    QCOMPARE(shown.value(helper), QStringLiteral("<none>"));
    QVERIFY(!shown.contains(stranger));
}

void TestCompanyEditScreen::addEmployeeSavesFirstAndComesBack()
{
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Сервис"));
    // The company has to exist before the add button can be used, because the section is hidden
    // until the form has an id.
    screen->makeActiveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->companyId().has_value(), kWait);
    QVERIFY(waitIdle(screen));
    const QString company = *screen->companyId();
    // Left unsaved on purpose: its arrival in the table shows that the add button saves the form
    // before it opens the next one.
    type(screen, QStringLiteral("address"), QStringLiteral("Казань"));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->employeesSection()->isLoading(), kWait);
    screen->employeesSection()->addButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.shown<DirectoryEditScreen>() != nullptr, kWait);
    // The company was saved on the way.
    QCOMPARE(companyColumn(f, company, "address").toString(), QStringLiteral("Казань"));
    auto *form = f.shown<DirectoryEditScreen>();
    // Employees are added through the shared directory form, told which table to use. The company
    // travels as clientId, so the new row is tied to it without the user choosing it.
    QCOMPARE(form->params().table, QStringLiteral("employees"));
    QCOMPARE(form->params().clientId, std::optional<QString>(company));
    // The text fields can be filled in once the form has reached its Form state, so typing has to
    // wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(form->state() == DirectoryEditScreen::State::Form, kWait);
    RequiredTextField *name = form->textField(QStringLiteral("full_name"));
    name->field()->lineEdit()->setText(QStringLiteral("Пётр"));
    // Sent by hand for the same reason as in type(), which takes a company form and cannot be used
    // on this one.
    Q_EMIT name->field()->lineEdit()->textEdited(QStringLiteral("Пётр"));
    form->save();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/companies/%1/edit").arg(company),
                              kWait);
    // The screen is looked up again and the old pointer is not used: the check is about what the
    // router shows after the return.
    auto *back = f.shown<CompanyEditScreen>();
    QVERIFY(back);
    QTRY_VERIFY_WITH_TIMEOUT(back->isLoaded() && !back->employeesSection()->isLoading(), kWait);
    // The new employee was not made primary, so it appears as a card and not in the form's own
    // employee fields.
    QCOMPARE(back->employeesSection()->cards().size(), 1);
    QCOMPARE(back->employeesSection()->cards().at(0)->titleLabel()->text(), QStringLiteral("Пётр"));
}

void TestCompanyEditScreen::failedSaveStaysBeforeTheEmployeeForm()
{
    Fixture f;
    f.showWindow();
    const QString company =
        test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Сервис")));
    CompanyEditScreen *screen = openForm(f, company);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->employeesSection()->isLoading(), kWait);
    // The cleared name makes the save fail, and the new address is the edit that must survive the
    // failure.
    type(screen, QStringLiteral("name"), QString());
    type(screen, QStringLiteral("address"), QStringLiteral("Новый адрес"));
    screen->employeesSection()->addButton()->click();
    QCOMPARE(f.awaitMessage(screen), keyText("saveError"));
    QVERIFY(waitIdle(screen));
    // The employee form must not open over a company whose edits were not stored: the user would
    // leave behind changes they believe to be saved.
    QCOMPARE(f.router->currentScreen(), screen);
    QCOMPARE(screen->field(QStringLiteral("address"))->text(), QStringLiteral("Новый адрес"));
    // A failed save stores nothing, not even the fields that were valid.
    QVERIFY(companyColumn(f, company, "address").isNull());
}

void TestCompanyEditScreen::logoKeepsTheUsersFile_data()
{
    // An empty message means that the file is accepted; otherwise it is the text the form must
    // show when it refuses.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("transparent png") << QStringLiteral("clear.png") << QString();
    QTest::newRow("gif") << QStringLiteral("logo.gif") << keyText("unsupported_logo_format");
    QTest::newRow("missing file") << QStringLiteral("gone.png") << keyText("logo_file_not_found");
}

void TestCompanyEditScreen::logoKeepsTheUsersFile()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    Fixture f;
    // The photo quality that re-encodes photographs as JPEG must not touch a logo.
    test::await(
        f.providers.core.appPreferencesRepositoryProvider.read().setPhotoQuality(PhotoQualityProfile::Standard));
    // A transparent square of 1200 pixels with a green one from 300 to 899 in its middle. The
    // pixel at (0, 0) then proves that the transparency was kept, and the one at (600, 600) that
    // the picture was.
    QImage clear(QSize(1200, 1200), QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 300; y < 900; ++y)
        for (int x = 300; x < 900; ++x)
            clear.setPixelColor(x, y, Qt::darkGreen);
    QString path;
    // The PNG is a real picture, the GIF is just the beginning of one, and the last path names a
    // file that is never created. The GIF's length is given because its bytes include zeros, where
    // a constructor without a length would stop: 6 characters of signature and 7 bytes make 13.
    if (file == QLatin1String("clear.png"))
        path = f.imageFile(file, clear, "PNG");
    else if (file == QLatin1String("logo.gif"))
        path = f.bytesFile(file, QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13));
    else
        path = f.outside.filePath(file);
    // The picker returns this path when the form asks for a file, so it must be set before the
    // button is pressed.
    f.picker->next = {path};
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Сервис"));
    type(screen, QStringLiteral("email"), QStringLiteral("info@example.ru"));
    screen->logoButton()->click();
    if (!message.isEmpty())
        QCOMPARE(f.awaitMessage(screen), message);
    // The company gets its id even when the file is refused: the logo needs a stored row to belong
    // to, so the form saves first.
    QTRY_VERIFY_WITH_TIMEOUT(screen->companyId().has_value(), kWait);
    QVERIFY(waitIdle(screen));
    QCOMPARE(f.picker->picks, 1);
    // A company has one logo, so the picker must not offer a choice of several files.
    QVERIFY(!f.picker->lastAllowedMultiple);
    const QString id = *screen->companyId();
    // The fields were saved before the logo step, whatever became of it.
    QCOMPARE(companyColumn(f, id, "email").toString(), QStringLiteral("info@example.ru"));
    const CompanyProfile stored = f.company(id);
    // A refused file leaves no trace: no path in the row, and the button still offers an upload
    // and not a replacement.
    if (!message.isEmpty()) {
        QVERIFY(!stored.logoOriginalPath);
        QCOMPARE(screen->logoButton()->text(), keyText("upload_logo"));
        return;
    }
    QVERIFY(stored.logoOriginalPath);
    // Loaded from the stored path and not from the picked file, so the checks below are about what
    // the application wrote.
    QImage original(*stored.logoOriginalPath);
    QVERIFY(original.hasAlphaChannel());
    QCOMPARE(original.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(original.pixelColor(600, 600), QColor(Qt::darkGreen));
    // 1200 by 1200 has equal sides, hence the square type. The label, the buttons and the hidden
    // size hints must follow from it without the form being opened again.
    QCOMPARE(stored.logoType, CompanyLogoType::Square);
    QCOMPARE(screen->logoTypeLabel()->text(), keyText("square_logo"));
    QCOMPARE(screen->logoButton()->text(), keyText("replace_logo"));
    QVERIFY(screen->deleteLogoButton()->isVisibleTo(screen));
    QVERIFY(!screen->recommendedSizesLabel()->isVisibleTo(screen));
    QVERIFY(screen->logoPreview()->showsLogo());
}

void TestCompanyEditScreen::smallLogoIsStoredWithAWarning()
{
    Fixture f;
    // At 400 by 120 the picture is clearly wider than high, so it is a horizontal logo, and small
    // enough to bring the warning.
    f.picker->next = {f.imageFile(QStringLiteral("small.png"), Fixture::filled(QSize(400, 120), Qt::red), "PNG")};
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Сервис"));
    screen->pickLogo();
    // The warning is advice and not a refusal: the row and the files are checked after it as for
    // any stored logo.
    QCOMPARE(f.awaitMessage(screen), keyText("logo_too_small_warning"));
    QVERIFY(waitIdle(screen));
    const CompanyProfile stored = f.company(*screen->companyId());
    QCOMPARE(stored.logoType, CompanyLogoType::Horizontal);
    QCOMPARE(screen->logoTypeLabel()->text(), keyText("horizontal_logo"));
    QVERIFY(QFileInfo(*stored.logoOriginalPath).isFile());
    QVERIFY(QFileInfo(*stored.logoOptimizedPath).isFile());
    // The two files are the original and the optimised copy; a leftover temporary file would make
    // it three.
    QCOMPARE(f.logoFiles(stored.id).size(), 2);
}

void TestCompanyEditScreen::deleteLogoAsksNothing()
{
    Fixture f;
    const QString logo = f.imageFile(QStringLiteral("logo.png"), Fixture::filled(QSize(600, 600), Qt::blue), "PNG");
    const QString id = f.companyWithLogo(QStringLiteral("Сервис"), false, logo);
    f.showWindow();
    CompanyEditScreen *screen = openForm(f, id);
    QVERIFY(screen);
    QVERIFY(screen->logoPreview()->showsLogo());
    QVERIFY(screen->deleteLogoButton()->isVisibleTo(screen));
    // No confirmation is answered anywhere in this test, so a question asked here would hold up
    // the deletion and the wait below would run out.
    screen->deleteLogoButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->deleteLogoButton()->isVisibleTo(screen), kWait);
    QVERIFY(waitIdle(screen));
    QVERIFY(!screen->logoPreview()->showsLogo());
    QCOMPARE(screen->logoButton()->text(), keyText("upload_logo"));
    QCOMPARE(screen->logoTypeLabel()->text(), keyText("unknown_logo_type"));
    QVERIFY(screen->recommendedSizesLabel()->isVisibleTo(screen));
    QVERIFY(!f.company(id).logoOriginalPath);
    // The folder itself must go, not just the paths in the row, or the files would stay on the
    // disk with nothing pointing to them.
    QVERIFY(!QFileInfo::exists(LogoStorageService::logoFolder(id)));
}

void TestCompanyEditScreen::failedLogoRowKeepsTheOldLogo()
{
    Fixture f;
    const QString old = f.imageFile(QStringLiteral("old.png"), Fixture::filled(QSize(600, 600), Qt::blue), "PNG");
    // The old logo has to be stored before the trigger below is created, since the trigger would
    // refuse that path as well.
    const QString id = f.companyWithLogo(QStringLiteral("Сервис"), false, old);
    const CompanyProfile before = f.company(id);
    // The file names are taken together with the row, so that the comparison at the end notices
    // both a lost old file and a leftover new one.
    const QStringList filesBefore = f.logoFiles(id);
    // The row refuses a new logo path.
    f.exec(QStringLiteral("CREATE TRIGGER refuse_logo BEFORE UPDATE OF logo_original_path ON companies "
                          "WHEN NEW.logo_original_path IS NOT OLD.logo_original_path "
                          "BEGIN SELECT RAISE(ABORT, 'logo row refused'); END"));
    // The new picture is red and the old one blue, so a single pixel tells at the end which of
    // them the stored path leads to.
    f.picker->next = {f.imageFile(QStringLiteral("new.png"), Fixture::filled(QSize(800, 800), Qt::red), "PNG")};
    f.showWindow();
    CompanyEditScreen *screen = openForm(f, id);
    QVERIFY(screen);
    screen->pickLogo();
    QCOMPARE(f.awaitMessage(screen), keyText("saveError"));
    QVERIFY(waitIdle(screen));
    const CompanyProfile after = f.company(id);
    // The order inside a replacement is what is tested: if the old files were removed before the
    // row accepted the new path, the row would now point to files that are gone.
    QCOMPARE(after.logoOriginalPath, before.logoOriginalPath);
    QCOMPARE(after.logoOptimizedPath, before.logoOptimizedPath);
    // The list must be the same as before, so the files prepared for the refused logo may not stay
    // behind either.
    QCOMPARE(f.logoFiles(id), filesBefore);
    QVERIFY(QFileInfo(*after.logoOriginalPath).isFile());
    QVERIFY(QFileInfo(*after.logoOptimizedPath).isFile());
    QCOMPARE(QImage(*after.logoOriginalPath).pixelColor(0, 0), QColor(Qt::blue));
}

void TestCompanyEditScreen::profileIsPublishedOnlyByAnAdministrator_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("admin");
    // A status of 0 scripts no reply, so the test server answers in its own way; any other value
    // is returned for the profile request.
    QTest::addColumn<int>("status");
    // The admin state was read while the account was no administrator yet.
    QTest::addColumn<bool>("adminReadBefore");
    // The company saved is the one the device is bound to on the server.
    QTest::addColumn<bool>("organisations");
    QTest::newRow("administrator, server refuses") << true << true << 500 << false << true;
    QTest::newRow("administrator, server takes it") << true << true << 0 << false << true;
    QTest::newRow("became an administrator after the first read") << true << true << 0 << true << true;
    QTest::newRow("not an administrator") << true << false << 0 << false << true;
    // The administrator flag is set here although no one is signed in: the flag alone must not
    // lead to a request.
    QTest::newRow("signed out") << false << true << 0 << false << true;
    // Another company, active or not, is this device's own: it never renames the company.
    QTest::newRow("administrator, another company") << true << true << 0 << false << false;
}

void TestCompanyEditScreen::profileIsPublishedOnlyByAnAdministrator()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, admin);
    QFETCH(int, status);
    QFETCH(bool, adminReadBefore);
    QFETCH(bool, organisations);
    Fixture f;
    test::TestSyncServer server;
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    // Reads the state while the flag is still unset, so that it already holds false when the flag
    // changes below. If the form trusted that first answer, the profile would not be published.
    if (adminReadBefore) {
        CompanyAdminState &state = f.providers.sync.isCompanyAdminProvider.read();
        QTRY_VERIFY_WITH_TIMEOUT(state.value().has_value(), kWait);
        QCOMPARE(*state.value(), false);
    }
    // Signing in takes the server's address, a token and the organisation. A signed-out row leaves
    // all three unset and keeps just the flag below.
    if (signedIn) {
        const QString token = server.createCompanyAccount(QStringLiteral("boss@example.ru"), QStringLiteral("pass-1234"),
                                                          QStringLiteral("Сервис"));
        test::await(store.setBaseUrl(server.baseUrl()));
        test::await(store.setAccessToken(token));
        test::await(store.setOrgId(QStringLiteral("org-1")));
    }
    test::await(store.setIsAdmin(admin));
    if (status)
        server.script("POST", QStringLiteral("/auth/company/profile"), ScriptedReply{status, "{}"});
    const QString id = test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Сервис")));
    // Done after the company is saved, because the binding needs its id. In the last row it names
    // a different row, so the company being edited is not the one the server knows.
    if (signedIn)
        test::await(store.setCompanyRowId(organisations ? id : QStringLiteral("the-organisations-row")));
    f.showWindow();
    CompanyEditScreen *screen = openForm(f, id);
    QVERIFY(screen);
    type(screen, QStringLiteral("inn"), QStringLiteral(" 7707083893 "));
    type(screen, QStringLiteral("website"), QStringLiteral("example.ru"));
    screen->save();
    // The notice is awaited on the router and not on the form: the company is stored locally, so
    // the form leaves even though the server refused, and the message has to outlive it.
    if (status == 500)
        QCOMPARE(f.awaitMessage(f.router.get()), kProfileNotice);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard?tab=company"), kWait);
    QCOMPARE(companyColumn(f, id, "inn").toString(), QStringLiteral("7707083893"));
    const QList<test::RecordedRequest> calls = server.requestsTo(QStringLiteral("/auth/company/profile"));
    // All three conditions are needed; the last three rows of the table each break one of them.
    const bool publishes = signedIn && admin && organisations;
    // A refused request counts too: the form sends it once and does not repeat it within the test.
    QCOMPARE(calls.size(), publishes ? 1 : 0);
    // The notice belongs to a failed publication alone. It must not appear when the server took
    // the profile, nor when nothing was to be sent.
    if (status != 500) {
        TransientMessageBar *bar = TransientMessageBar::shownIn(f.router.get());
        QVERIFY(!bar || bar->message() != kProfileNotice);
    }
    if (!publishes)
        return;
    // The whole profile is sent and not just the edits: the name was not touched in this form, yet
    // it is in the body. An unset address goes out as an empty string and an unset colour as its
    // default.
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(calls.at(0).body.toStdString());
    QCOMPARE(QString::fromStdString(body.at("name").get<std::string>()), QStringLiteral("Сервис"));
    QCOMPARE(QString::fromStdString(body.at("inn").get<std::string>()), QStringLiteral("7707083893"));
    QCOMPARE(QString::fromStdString(body.at("website").get<std::string>()), QStringLiteral("example.ru"));
    QCOMPARE(QString::fromStdString(body.at("address").get<std::string>()), QString());
    QCOMPARE(QString::fromStdString(body.at("brand_accent_color").get<std::string>()), QStringLiteral("#1E88E5"));
}

void TestCompanyEditScreen::keyboardWalksTheForm()
{
    Fixture f;
    // The narrow window is for the button check further down; the keyboard steps do not depend on
    // it.
    f.showWindow(400, 900);
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    QWidget *name = screen->field(QStringLiteral("name"))->input();
    // A new form puts the focus into the name by itself. It may arrive after the form has loaded,
    // so this waits.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), name, kWait);
    // Return moves on from a one-line field; Tab follows the screen's order.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), screen->field(QStringLiteral("inn"))->input());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->field(QStringLiteral("address"))->input());
    // The action buttons wrap at 400 px: none leaves the window.
    for (QPushButton *button : {screen->logoButton(), screen->makeActiveButton()}) {
        // The button's position is taken in the router's coordinates, since its own are relative
        // to its parent and say nothing about the window's edge.
        const QRect inWindow(button->mapTo(f.router.get(), QPoint(0, 0)), button->size());
        QVERIFY(inWindow.right() <= f.router->width());
    }
    // Esc asks before the edits go; they are not saved.
    type(screen, QStringLiteral("name"), QStringLiteral("Не сохранится"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Answering yes agrees to drop the edits, so the form closes. The empty table checked below
    // shows that the name was not saved on the way out.
    Fixture::answerConfirmation(screen, true);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/companies"), kWait);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM companies")).toInt(), 0);
}

void TestCompanyEditScreen::leavingWithEditsAsksFirst_data()
{
    // The rows come from the fixture, which keeps the ways of leaving and the answers in one
    // place.
    Fixture::leaveQuestionRows();
}

void TestCompanyEditScreen::leavingWithEditsAsksFirst()
{
    QFETCH(QString, way);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    Fixture f;
    f.showWindow();
    const QString id = test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Сервис")));
    CompanyEditScreen *screen = openForm(f, id);
    QVERIFY(screen);
    if (edited)
        type(screen, QStringLiteral("phone"), QStringLiteral("+7 900 000-00-00"));
    QVERIFY(Fixture::leaveAnswering(screen, way, answer));
    // An untouched form leaves without asking, whatever the answer column holds. An edited one
    // leaves when the answer is to discard, and stays otherwise.
    const bool leaves = !edited || answer == QLatin1String("discard");
    if (leaves) {
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/companies"));
    } else {
        // The dialog may take a moment to disappear, so this waits for it before checking that the
        // form is still there with its text.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        QCOMPARE(f.router->currentScreen(), screen);
        QCOMPARE(screen->field(QStringLiteral("phone"))->text(), QStringLiteral("+7 900 000-00-00"));
    }
    // A save started by mistake while leaving would run in the background; waiting for it lets the
    // last check see what it wrote.
    QVERIFY(test::waitForDetachedTasks());
    // No way out may store the phone: discarding drops it, and staying keeps it in the form alone.
    QVERIFY(companyColumn(f, id, QStringLiteral("phone")).toString().isEmpty());
}

// What a save wrote is no longer at stake: after "Make active" back asks nothing.
void TestCompanyEditScreen::savedEditsLeaveWithoutAQuestion()
{
    Fixture f;
    f.showWindow();
    CompanyEditScreen *screen = openForm(f);
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Сервис"));
    screen->makeActiveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->companyId().has_value(), kWait);
    QVERIFY(waitIdle(screen));
    // The empty answer means that no question is expected, so Esc must lead straight back to the
    // list.
    QVERIFY(Fixture::leaveAnswering(screen, QStringLiteral("esc"), QString()));
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/companies"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header; without it
// the program would not link.
QTEST_MAIN(TestCompanyEditScreen)
#include "test_company_edit_screen.moc"
