// An open form while another device edits its row, on two devices of one company on the
// development server, through the application's router: the synchronisation that brings
// the other device's values puts them into the fields the user left alone and the form
// says so in one line; a field the user typed in keeps the user's text, and the save
// writes that field over what is stored and leaves the other device's values, here, on
// the server and on the other device. The company form and a client's directory form.

#include "app/app_routes.h"
#include "core/routing/router.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/stored_row_notice.h"
#include "features/company_branding/presentation/company_edit_screen.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "support/company_devices.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace kelmor;
using test::CompanyDevice;

namespace {

constexpr int kWait = 20'000;
const QString kNotice = QStringLiteral("Данные обновлены с другого устройства");

// The administrator's laptop and phone, both on the company, with a client of it.
struct LaptopAndPhone : test::Organisation {
    CompanyDevice &laptop = admin;
    CompanyDevice phone{server.baseUrl()};
    QString client;
    std::unique_ptr<Router> router;

    LaptopAndPhone()
    {
        laptop.signIn(server.baseUrl(), test::kCompanyAdmin);
        laptop.getReady();
        laptop.use();
        client = test::await(laptop.app.repositories.directories().save(
            QStringLiteral("clients"), {{"client_type", "organization"},
                                        {"name", QStringLiteral("ООО «Лесной склад»")},
                                        {"email", QStringLiteral("sklad@example.ru")},
                                        {"contact_person", QStringLiteral("Петров")}}));
        test::await(laptop.app.repositories.directories().saveChanges(
            QStringLiteral("companies"), orgRow,
            {{"address", QStringLiteral("Санкт-Петербург, Лиговский пр., 1")},
             {"email", QStringLiteral("office@example.ru")}}));
        laptop.sync();
        phone.signIn(server.baseUrl(), test::kCompanyAdmin);
        phone.getReady();
        phone.sync();
        router = std::make_unique<Router>(appRouteTable(laptop.app.providers), Router::Redirect{});
        router->resize(900, 720);
        router->show();
    }

    ~LaptopAndPhone()
    {
        router.reset();
        laptop.app.settle();
    }

    QString stored(CompanyDevice &device, const QString &table, const QString &id, const QString &column)
    {
        device.use();
        return test::await(device.app.db.run([table, id, column](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id}).toString();
        }));
    }
};

// The form's text input of `column`.
LabeledTextField *fieldOf(QWidget *screen, const QString &column)
{
    QWidget *field = screen->findChild<QWidget *>(QStringLiteral("field_") + column);
    if (auto *required = qobject_cast<RequiredTextField *>(field))
        return required->field();
    return qobject_cast<LabeledTextField *>(field);
}

// Types as the user would: the field reports the edit.
void type(LabeledTextField *field, const QString &text)
{
    if (QLineEdit *line = field->lineEdit()) {
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
    } else {
        field->plainTextEdit()->setFocus();
        field->plainTextEdit()->selectAll();
        QTest::keyClicks(field->plainTextEdit(), text);
    }
}

// What the field shows.
QString shownText(const LabeledTextField *field)
{
    return field->lineEdit() ? field->lineEdit()->text() : field->plainTextEdit()->toPlainText();
}

} // namespace

class TestFormsTakeStoredValues : public QObject {
    Q_OBJECT

private slots:
    void formTakesAnotherDevicesValues_data();
    void formTakesAnotherDevicesValues();
};

void TestFormsTakeStoredValues::formTakesAnotherDevicesValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("route");
    // What the phone changes: one field the laptop's user leaves alone, one they type in.
    QTest::addColumn<QString>("untouched");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("phoneValue");
    QTest::newRow("company form") << "companies" << "/settings/companies/%1/edit" << "address" << "email"
                                  << "Псков, ул. Гоголя, 3";
    QTest::newRow("client form") << "clients" << "/directory/clients/%1/edit" << "contact_person" << "email"
                                 << "Сидорова Анна";
}

void TestFormsTakeStoredValues::formTakesAnotherDevicesValues()
{
    QFETCH(QString, table);
    QFETCH(QString, route);
    QFETCH(QString, untouched);
    QFETCH(QString, typed);
    QFETCH(QString, phoneValue);
    LaptopAndPhone d;
    const QString id = table == QLatin1String("companies") ? d.orgRow : d.client;
    const QString before = d.stored(d.laptop, table, id, untouched);
    const QString phoneMail = QStringLiteral("phone@example.ru");
    const QString laptopMail = QStringLiteral("laptop@example.ru");

    d.laptop.use();
    d.router->go(QStringLiteral("/dashboard"));
    d.router->push(route.arg(id));
    QWidget *screen = d.router->currentScreen();
    auto *company = qobject_cast<CompanyEditScreen *>(screen);
    auto *directory = qobject_cast<DirectoryEditScreen *>(screen);
    QVERIFY(company || directory);
    QVERIFY(QTest::qWaitFor(
        [&] { return company ? company->isLoaded() : directory->state() == DirectoryEditScreen::State::Form; }, kWait));
    LabeledTextField *untouchedField = fieldOf(screen, untouched);
    LabeledTextField *typedField = fieldOf(screen, typed);
    QVERIFY(untouchedField && typedField);
    QCOMPARE(shownText(untouchedField), before);
    auto *notice = screen->findChild<StoredRowNotice *>();
    QVERIFY(notice);
    type(typedField, laptopMail);

    // The phone changes both fields and sends them.
    d.phone.use();
    test::await(
        d.phone.app.repositories.directories().saveChanges(table, id, {{untouched, phoneValue}, {typed, phoneMail}}));
    d.phone.sync();
    // A run on the laptop with the form open, as an automatic one starts it.
    QVERIFY(!notice->isVisibleTo(screen));
    d.laptop.sync();
    QTRY_COMPARE_WITH_TIMEOUT(shownText(untouchedField), phoneValue, kWait);
    QVERIFY(notice->isVisibleTo(screen));
    QCOMPARE(notice->text(), kNotice);
    QCOMPARE(shownText(typedField), laptopMail);

    if (company)
        company->save();
    else
        directory->save();
    QTRY_VERIFY_WITH_TIMEOUT(d.router->currentScreen() != screen, kWait);
    QVERIFY(d.laptop.app.settle());
    QCOMPARE(d.stored(d.laptop, table, id, untouched), phoneValue);
    QCOMPARE(d.stored(d.laptop, table, id, typed), laptopMail);
    d.laptop.sync();
    d.phone.sync();
    QCOMPARE(d.stored(d.phone, table, id, untouched), phoneValue);
    QCOMPARE(d.stored(d.phone, table, id, typed), laptopMail);
}

QTEST_MAIN(TestFormsTakeStoredValues)
#include "test_forms_take_stored_values.moc"
