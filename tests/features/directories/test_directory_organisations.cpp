// Directories are per organisation: a device that works for one organisation lists,
// offers and matches its rows and rows of nobody's yet, never another organisation's,
// and a document's pickers offer what the document's organisation may have. Devices of
// two organisations of one administrator on the development server.

#include "app/app_routes.h"
#include "core/routing/router.h"
#include "core/sync/row_organisation.h"
#include "core/widgets/labeled_text_field.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_list_row.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/directories/presentation/directory_list_screen.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/excel/data/excel_import_service.h"
#include "features/excel/data/import_apply_service.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/sync/application/organisation_company.h"
#include "features/work_order/presentation/work_order_block_edit_screen.h"
#include "support/company_devices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kelmor;
using test::CompanyDevice;

// The import test keeps this enum in a data column, and QTest stores such cells through Qt's
// meta-type system. The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(DuplicateMode)

namespace {

// Milliseconds. It is the upper limit of a wait, not a delay: the waits below return as soon as
// their condition holds, so the full time is spent when something has failed.
constexpr int kWait = 20'000;
// The engineer's client and the row of the imported workbook both carry this number. The import
// test depends on the two being equal, or there would be nothing to match wrongly.
const QString kRomashkaClientInn = QStringLiteral("7701234567");
const QString kDemoClient = QStringLiteral("demo-client-organization");

// Saves without an id, so the repository makes a new row, and returns the id it gave. Several
// devices live in this one process, which is why use() comes before the access to the repository.
QString saveRow(CompanyDevice &device, const QString &table, const ColumnMap &values)
{
    device.use();
    return test::await(device.app.repositories.directories().save(table, values));
}

// For comparisons where order has no meaning. An id listed twice folds into one, so counts have to
// be checked elsewhere.
QSet<QString> asSet(const QList<QString> &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// The ids a picker's drop-down offers.
QSet<QString> offeredIds(const DirectoryRecordPicker *picker)
{
    // The id is read from Qt::UserRole, not from the visible text. An entry without one would add
    // an empty string, so an exact comparison with known ids also finds such an entry.
    QSet<QString> ids;
    const QAbstractItemModel *model = picker->comboBox()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.insert(model->index(row, 0).data(Qt::UserRole).toString());
    return ids;
}

// The administrator heads "Ромашка" and "Лютик". The laptop worked for "Ромашка" (the
// engineer's client and machine came to it from the server) and now works for "Лютик",
// whose other device, the administrator's phone, added a client and a machine of
// "Лютик". The laptop also holds a client an earlier version wrote, nobody's yet.
struct TwoOrganisations : test::CompanyOnServer {
    // Another name for the base's device, not a further one. The base is constructed before these
    // members, so its server and adminToken are ready for the initialisers that follow.
    CompanyDevice &laptop = admin;
    CompanyDevice phone{server.baseUrl()};
    // Read while the members are initialised, before the constructor's body creates "Лютик", so
    // first() does not depend on how the server would order two companies.
    QString romashka = test::await(SyncApiClient(server.baseUrl(), adminToken).accountInfo()).companies.first().orgId;
    QString lutik;
    QString romashkaClient;
    QString romashkaMachine;
    QString romashkaReport;
    QString lutikClient;
    QString lutikMachine;
    QString nobodysClient = QStringLiteral("client-of-an-earlier-version");
    // Made at the end of the constructor, once the laptop has signed in and synced, and reset by
    // hand in the destructor.
    std::unique_ptr<Router> router;

    // The order of the steps is the scenario. "Ромашка"'s rows must be on the server before the
    // laptop's first sync, and the laptop must leave "Ромашка" before it signs in again for
    // "Лютик". A sync moved across one of these points would leave the laptop without rows that
    // the tests expect it to hold and hide.
    TwoOrganisations()
    {
        test::joinByInvitation(engineer, server, test::kCompanyEngineer, adminToken);
        engineer.getReady();
        romashkaClient = saveRow(engineer, QStringLiteral("clients"),
                                 {{"name", QStringLiteral("ООО «Ромашка-Сервис»")}, {"inn", kRomashkaClientInn}});
        romashkaMachine = saveRow(engineer, QStringLiteral("equipment"),
                                  {{"client_id", romashkaClient}, {"brand", "Komatsu"}, {"model", "PC200"}});
        // Sends the two rows now, so that the laptop's sync below brings them while it still works
        // for "Ромашка".
        engineer.sync();

        laptop.signIn(server.baseUrl(), test::kCompanyAdmin);
        laptop.getReady();
        laptop.sync();
        // A report for "Ромашка": it waits on the laptop while it works for "Лютик".
        romashkaReport = laptop.newDocument(DocumentType::InspectionAct);
        laptop.signOut();

        lutik = server.createCompanyFor(adminToken, QStringLiteral("Лютик"));
        // The account's choice is made on the server before the two sign-ins below, so the laptop
        // and the phone both start with "Лютик".
        test::await(SyncApiClient(server.baseUrl(), adminToken).selectCompany(lutik));
        laptop.signIn(server.baseUrl(), test::kCompanyAdmin);
        laptop.getReady();
        phone.signIn(server.baseUrl(), test::kCompanyAdmin);
        phone.getReady();
        lutikClient = saveRow(phone, QStringLiteral("clients"), {{"name", QStringLiteral("ООО «Лютик-Агро»")}});
        lutikMachine = saveRow(phone, QStringLiteral("equipment"),
                               {{"client_id", lutikClient}, {"brand", "Volvo"}, {"model", "EC220"}});
        // The phone goes first: the laptop can fetch only what the phone has already sent.
        phone.sync();
        laptop.sync();

        // Plain SQL after the laptop's last sync. A save through the repository would mark the row
        // dirty and queue it for sending, while this one has to stay a quiet row of no
        // organisation, written as 'local-default' with dirty = 0.
        laptop.use();
        test::await(laptop.app.db.run([id = nobodysClient](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO clients (id, name, org_id, rev, dirty, created_at, updated_at) "
                                     "VALUES (?, 'ИП Старков', 'local-default', 1, 0, '2024-01-01T10:00:00.000', "
                                     "'2024-01-01T10:00:00.000')"),
                      {id});
        }));
        // The routes are built over the laptop's providers, so the screens opened by the helpers
        // below read the laptop's data and not the phone's or the engineer's.
        router = std::make_unique<Router>(appRouteTable(laptop.app.providers), Router::Redirect{});
        router->resize(900, 720);
    }

    ~TwoOrganisations()
    {
        // The screens work on the laptop's app, so they are destroyed before it settles. Both
        // happen here because the laptop belongs to the base, which is destroyed after this body.
        router.reset();
        laptop.app.settle();
    }

    // Reads with everyRow(), so it sees rows that the lists hide. The answer is true when all the
    // ids are there; negated, it says that at least one is missing, so a check of absence should
    // pass a single id.
    bool clientsArrived(CompanyDevice &device, const QStringList &ids)
    {
        device.use();
        for (const QString &id : ids)
            if (!test::await(device.app.repositories.directories().byId(QStringLiteral("clients"), id,
                                                                        DirectoryScope::everyRow())))
                return false;
        return true;
    }

    // Goes by way of the dashboard so that asking for the same route twice in a row enters it anew
    // and reads fresh rows. The result is null when another kind of screen is shown, which callers
    // must check.
    template <typename Screen>
    Screen *open(const QString &route)
    {
        laptop.use();
        router->go(QStringLiteral("/dashboard"));
        router->go(route);
        return qobject_cast<Screen *>(router->currentScreen());
    }

    // Reads the ids from the list's model after loading has ended. A failure gives a marker
    // instead of an empty set, so an exact comparison prints the reason and a list that did not
    // open cannot pass for an empty one.
    QSet<QString> listedIds(const QString &table)
    {
        auto *screen = open<DirectoryListScreen>(QStringLiteral("/directory/") + table);
        if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading(); }, kWait))
            return {QStringLiteral("<no list>")};
        return asSet(screen->model()->shownIds());
    }

    // The rows the work order's picker offers once it has read them.
    QSet<QString> offeredByWorkOrder(const QString &id, const QString &block,
                                     DirectoryRecordPicker *(WorkOrderBlockEditScreen::*picker)() const)
    {
        auto *screen =
            open<WorkOrderBlockEditScreen>(QStringLiteral("/documents/%1/work-order/block/%2").arg(id, block));
        // Kept outside the lambda so that the picker found by the last poll can be used after the
        // wait. The accessor is asked again at each poll, and a null answer means "not yet";
        // hasRead() then holds the test back until the drop-down has its rows.
        DirectoryRecordPicker *read = nullptr;
        if (!screen || !QTest::qWaitFor([&] { return (read = (screen->*picker)()) && read->hasRead(); }, kWait))
            return {QStringLiteral("<no picker>")};
        return offeredIds(read);
    }

    // The document's client block's picker once it has read its rows.
    DirectoryRecordPicker *clientPicker(const QString &id)
    {
        // The picker is part of the screen opened here, so a caller has to finish with it before
        // the next open() moves the router on.
        auto *screen = open<DocumentBlockEditScreen>(QStringLiteral("/documents/%1/block/client").arg(id));
        DirectoryRecordPicker *read = nullptr;
        if (!screen || !QTest::qWaitFor(
                           [&] {
                               read = screen->shownPicker(DocumentBlock::Client);
                               return read && read->hasRead();
                           },
                           kWait))
            return nullptr;
        return read;
    }

    // Opens the block again at each call, so a client saved since the previous call is among the
    // rows it reads.
    QSet<QString> offeredByClientBlock(const QString &id)
    {
        DirectoryRecordPicker *picker = clientPicker(id);
        return picker ? offeredIds(picker) : QSet<QString>{QStringLiteral("<no picker>")};
    }

    // Reads the stored column, not what the form shows. A NULL client gives an empty string, which
    // lets a test poll until the document has been saved.
    QString documentClient(const QString &id)
    {
        laptop.use();
        return test::await(laptop.app.db.run([id](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT client_id FROM documents WHERE id = ?"), {id}).toString();
        }));
    }
};

} // namespace

// The tests share no state: each builds its own TwoOrganisations, with its own server and devices,
// so they may run alone or in another order.
class TestDirectoryOrganisations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsAndPickersShowTheOrganisationsRows();
    void documentOfTheOtherOrganisationOffersItsOwnRows();
    void documentOfNoCompanyStaysWithTheOrganisationItWasMadeFor_data();
    void documentOfNoCompanyStaysWithTheOrganisationItWasMadeFor();
    void importAddsTheOrganisationsOwnClient_data();
    void importAddsTheOrganisationsOwnClient();
    void demoRowsAreOfferedToDemoDocumentsOnly();
};

void TestDirectoryOrganisations::listsAndPickersShowTheOrganisationsRows()
{
    TwoOrganisations o;
    // First proves that both organisations' clients are on the laptop. Without "Ромашка"'s client
    // there, its absence from the lists would show nothing about the filter.
    QVERIFY(o.clientsArrived(o.laptop, {o.romashkaClient, o.lutikClient}));

    // The laptop holds three clients: "Ромашка"'s, "Лютик"'s and nobody's. The list must drop just
    // the first. Of the two machines "Лютик"'s alone remains, as no machine of nobody's was
    // written.
    QCOMPARE(o.listedIds(QStringLiteral("clients")), (QSet<QString>{o.lutikClient, o.nobodysClient}));
    QCOMPARE(o.listedIds(QStringLiteral("equipment")), QSet<QString>{o.lutikMachine});

    // Made while the laptop works for "Лютик", so the document's organisation and the device's are
    // the same here. The next test has them differ.
    const QString order = o.laptop.newDocument(DocumentType::WorkOrder);
    QCOMPARE(
        o.offeredByWorkOrder(order, QStringLiteral("workOrderMainInfo"), &WorkOrderBlockEditScreen::customerPicker),
        (QSet<QString>{o.lutikClient, o.nobodysClient}));
    QCOMPARE(
        o.offeredByWorkOrder(order, QStringLiteral("workOrderMachine"), &WorkOrderBlockEditScreen::equipmentPicker),
        QSet<QString>{o.lutikMachine});

    // The company tab: "Ромашка"'s row waits on the laptop, unlisted.
    auto *companies = o.open<CompaniesScreen>(QStringLiteral("/settings/companies"));
    QVERIFY(companies);
    QTRY_VERIFY_WITH_TIMEOUT(companies->body() != CompaniesScreen::Body::Loading, kWait);
    QStringList listed;
    for (CompanyListRow *row : companies->rows())
        listed.append(row->profile().id);
    QCOMPARE(listed, QStringList{companyIdForServerCompany(o.lutik)});
    // The row is still in the table, so the single entry above comes from filtering and not from a
    // deletion when the laptop changed organisation.
    QVERIFY(test::await(o.laptop.companies().byId(companyIdForServerCompany(o.romashka))));
}

void TestDirectoryOrganisations::documentOfTheOtherOrganisationOffersItsOwnRows()
{
    // The report made for "Ромашка" names only what "Ромашка"'s devices can have.
    TwoOrganisations o;
    // "Лютик"'s client has to be present too: it is the one that this report's picker must leave
    // out although the laptop works for "Лютик".
    QVERIFY(o.clientsArrived(o.laptop, {o.romashkaClient, o.lutikClient}));
    QCOMPARE(o.offeredByClientBlock(o.romashkaReport), (QSet<QString>{o.romashkaClient, o.nobodysClient}));

    // A client made from its picker is "Ромашка"'s too: it waits with the report.
    DirectoryRecordPicker *picker = o.clientPicker(o.romashkaReport);
    QVERIFY(picker);
    // The click must bring up the edit screen at once, as the next line casts the current screen
    // without waiting. The form's own loading is waited for separately.
    picker->createButton()->click();
    auto *form = qobject_cast<DirectoryEditScreen *>(o.router->currentScreen());
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(form->state() == DirectoryEditScreen::State::Form, kWait);
    QLineEdit *name = form->textField(QStringLiteral("name"))->field()->lineEdit();
    name->setText(QStringLiteral("ООО «Ромашка-Новый»"));
    // QLineEdit::setText() emits textChanged but not textEdited, so the signal that typing would
    // give is sent by hand.
    Q_EMIT name->textEdited(name->text());
    form->save();
    // The save runs on after save() returns, and leaving the form marks its end. From here the
    // pointer is just compared and not followed, since the screen may be gone.
    QTRY_VERIFY_WITH_TIMEOUT(o.router->currentScreen() != form, kWait);
    QString made;
    // The document takes the new client in a later write of its own, so the column is polled and
    // the id is kept by the assignment inside the condition.
    QTRY_VERIFY_WITH_TIMEOUT(!(made = o.documentClient(o.romashkaReport)).isEmpty(), kWait);
    // The laptop works for "Лютик", yet the client is stamped with the organisation of the report
    // whose picker it was made from.
    QCOMPARE(test::await(o.laptop.app.db.run(
                 [made](SqlConnection &c) { return rowOrganisationIn(c, QStringLiteral("clients"), made); })),
             std::optional<QString>(o.romashka));
    QCOMPARE(o.offeredByClientBlock(o.romashkaReport), (QSet<QString>{o.romashkaClient, o.nobodysClient, made}));
    QVERIFY(!o.listedIds(QStringLiteral("clients")).contains(made));
    // The laptop syncs first to give the client its chance to leave, then the phone fetches. In
    // the opposite order the phone's lack of it would prove nothing.
    o.laptop.sync();
    o.phone.sync();
    QVERIFY(!o.clientsArrived(o.phone, {made}));
}

void TestDirectoryOrganisations::documentOfNoCompanyStaysWithTheOrganisationItWasMadeFor_data()
{
    QTest::addColumn<bool>("underDemoCompany");
    QTest::newRow("made before the device had a company") << false;
    QTest::newRow("made under the demo company") << true;
}

void TestDirectoryOrganisations::documentOfNoCompanyStaysWithTheOrganisationItWasMadeFor()
{
    // A new device makes a report of no organisation's company (before it has any, or
    // under the demo company while it works for "Лютик"), names a client it makes for
    // "Лютик", and works for "Ромашка" before it runs: the report is "Лютик"'s and never
    // reaches "Ромашка", whose devices could not have its client.
    QFETCH(bool, underDemoCompany);
    TwoOrganisations o;
    CompanyDevice fresh{o.server.baseUrl()};
    QString report;
    if (!underDemoCompany)
        report = fresh.newDocument(DocumentType::DefectReport);
    // The fixture left "Лютик" chosen on the server, so this sign-in makes the new device work for
    // "Лютик".
    fresh.signIn(o.server.baseUrl(), test::kCompanyAdmin);
    fresh.getReady();
    if (underDemoCompany) {
        test::await(fresh.app.repositories.demoData().createDemoData());
        // The demo company is made active before newDocument(), so that the report is made under
        // it and not under the company of "Лютик".
        fresh.makeActive(test::await(fresh.app.db.run([](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT id FROM companies WHERE is_demo = 1 LIMIT 1")).toString();
        })));
        report = fresh.newDocument(DocumentType::DefectReport);
    }
    // The report's id is copied into the lambda, so the lambda has to be defined after both
    // branches above have had their chance to set it.
    const auto organisationOfReport = [&fresh, report] {
        fresh.use();
        return test::await(fresh.app.db.run(
            [report](SqlConnection &c) { return rowOrganisationIn(c, QStringLiteral("documents"), report); }));
    };
    QCOMPARE(organisationOfReport(), std::optional<QString>(o.lutik));
    const QString client = saveRow(fresh, QStringLiteral("clients"), {{"name", QStringLiteral("ООО «Лютик-Сервис»")}});
    test::await(fresh.app.repositories.documents().autosave(report, ColumnMap{{QStringLiteral("client_id"), client}}));

    fresh.signOut();
    // The choice changes on the server between sign-out and sign-in, and the sync below then runs
    // for "Ромашка" with "Лютик"'s report still on the device.
    test::await(SyncApiClient(o.server.baseUrl(), o.adminToken).selectCompany(o.romashka));
    fresh.signIn(o.server.baseUrl(), test::kCompanyAdmin);
    fresh.getReady();
    fresh.sync();
    QCOMPARE(organisationOfReport(), std::optional<QString>(o.lutik));
    // The engineer's device works for "Ромашка" and syncs after the new device, so a report sent
    // there by mistake would arrive now. scalar() gives an invalid value when no row is found.
    o.engineer.sync();
    o.engineer.use();
    QVERIFY(!test::await(o.engineer.app.db.run([report](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT 1 FROM documents WHERE id = ?"), {report}).isValid();
    })));
}

void TestDirectoryOrganisations::importAddsTheOrganisationsOwnClient_data()
{
    QTest::addColumn<DuplicateMode>("mode");
    QTest::newRow("skip duplicates") << DuplicateMode::SkipDuplicates;
    QTest::newRow("update existing") << DuplicateMode::UpdateExisting;
}

void TestDirectoryOrganisations::importAddsTheOrganisationsOwnClient()
{
    QFETCH(DuplicateMode, mode);
    TwoOrganisations o;
    // The client that could be matched by its tax number must be on the laptop, or the import
    // would add a new row for the wrong reason.
    QVERIFY(o.clientsArrived(o.laptop, {o.romashkaClient}));

    // "Лютик" serves a client with the tax number of "Ромашка"'s client.
    o.laptop.use();
    const QString workbook = o.laptop.app.root.filePath(QStringLiteral("clients.xlsx"));
    // The first row holds the column names and the second the one client, which is why the preview
    // must come to a single row.
    const QList<QStringList> sheet{
        {QStringLiteral("name"), QStringLiteral("inn"), QStringLiteral("phone")},
        {QStringLiteral("ООО «Лютик-Сервис»"), kRomashkaClientInn, QStringLiteral("+7 900 111-22-33")}};
    test::await(o.laptop.app.repositories.workbooks().writeWorkbook(
        workbook, {XlsxSheet{excelDataTypeStorage(ExcelDataType::Clients), sheet}}));
    const ExcelImportPreview preview =
        test::await(o.laptop.app.repositories.excelImport().preview(workbook, ExcelDataType::Clients, mode));
    QCOMPARE(preview.rows.size(), 1);
    // No existing row is matched in either mode. A match with "Ромашка"'s client would skip the
    // row in one mode and overwrite another organisation's client in the other.
    QVERIFY(!preview.rows.first().existingId);
    const ImportApplyResult result = test::await(o.laptop.app.repositories.importApply().apply(preview));
    QCOMPARE(result.rowsSuccess, 1);
    QCOMPARE(result.rowsUpdated, 0);

    // The laptop sends its client before the other two fetch, so both have seen all that the
    // import could have spread.
    o.laptop.sync();
    o.phone.sync();
    o.engineer.sync();
    for (CompanyDevice *device : {&o.phone, &o.engineer}) {
        device->use();
        const auto names = test::await(device->app.db.run([](SqlConnection &c) {
            QStringList found;
            for (const SqlRow &row : c.query(QStringLiteral("SELECT name FROM clients WHERE inn = ? "
                                                            "AND deleted_at IS NULL ORDER BY name"),
                                             {kRomashkaClientInn}))
                found.append(row.text(QStringLiteral("name")));
            return found;
        }));
        // "Лютик"'s other device holds the new client; "Ромашка"'s keeps its own as it was.
        QCOMPARE(names, device == &o.phone ? QStringList{QStringLiteral("ООО «Лютик-Сервис»")}
                                           : QStringList{QStringLiteral("ООО «Ромашка-Сервис»")});
    }
}

void TestDirectoryOrganisations::demoRowsAreOfferedToDemoDocumentsOnly()
{
    TwoOrganisations o;
    o.laptop.use();
    // created must be true: the fixture makes no demo data, so this call is the one that adds it.
    QVERIFY(test::await(o.laptop.app.repositories.demoData().createDemoData()).created);
    const QString order = o.laptop.newDocument(DocumentType::WorkOrder);

    // The list shows the demo rows as before; only a demo document is offered them.
    QVERIFY(o.listedIds(QStringLiteral("clients")).contains(kDemoClient));
    const QSet<QString> real =
        o.offeredByWorkOrder(order, QStringLiteral("workOrderMainInfo"), &WorkOrderBlockEditScreen::customerPicker);
    QVERIFY(real.contains(o.lutikClient));
    QVERIFY(!real.contains(kDemoClient));
    // This document comes with the demo data. Its picker adds the demo rows to those of the
    // organisation the laptop works for, and "Ромашка"'s client stays out even here.
    const QSet<QString> demo = o.offeredByClientBlock(QStringLiteral("demo-doc-inspection-act"));
    QVERIFY(demo.contains(kDemoClient));
    QVERIFY(demo.contains(o.lutikClient));
    QVERIFY(!demo.contains(o.romashkaClient));
}

// The tests open real widgets, which need a QApplication, so the variant without a GUI would not
// do.
QTEST_MAIN(TestDirectoryOrganisations)
#include "test_directory_organisations.moc"
