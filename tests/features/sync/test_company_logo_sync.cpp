/*
 * Tests how a company's logo moves between a device and the sync server, and how the server's
 * company becomes a row on the device after sign-in. The tests with state build a Fixture, which
 * wires a database, a settings store, the company and logo services and a test server together.
 * They set up local and server state, call the logo service or the sync service, then check the
 * company row, the files, the requests the server recorded and the remembered hash. That hash,
 * kept in the settings store, is the shared state by which publishing, adopting and clearing are
 * judged. Set-ups that differ in one respect are rows of a _data function, picked by an enum.
 */
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/data/logo_storage_service.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/company_sync_hooks.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace kelmor;
using devserver::ScriptedReply;

namespace {

const QString kPassword = QStringLiteral("password-1");

// PNG keeps pixels exactly, so a test can read one pixel of a stored file and compare it with the
// colour given here. The size can be set because some tests tell logos apart by shape.
QByteArray pngBytes(const QColor &colour, QSize size = QSize(40, 20))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A failed QVERIFY by default returns from this helper alone: the test is marked failed, but its
// caller runs on. The file is closed when it goes out of scope, so the bytes can be read back once
// the helper returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile creates no folders, so without this a path in a new folder could not be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The order of the members matters, as they are built from top to bottom and destroyed in reverse.
// The store needs the database and the credentials, the service needs the store and the address of
// a server that already exists, and the data root comes first so that it outlives the rest.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};
    CompanyProfileRepository companies{db};
    LogoStorageService logos;
    test::TestSyncServer server;
    SyncService service{db, store, nullptr,
                        [folder = root.filePath(QStringLiteral("sync_blobs"))]() -> QCoro::Task<QString> { co_return folder; },
                        server.baseUrl()};
    CompanyLogoSyncService logoSync{companies, logos, store};

    Fixture()
    {
        // The sync service is given neither the company repository nor the logo storage, so these
        // hooks are its link to both. The hooks object is a temporary, and the lambda holds this,
        // so the fixture must stay at one address for its whole life.
        CompanySyncHooks(db, store, companies, logos, [this]() -> CompanyLogoSyncService & { return logoSync; })
            .install(service);
    }

    void signIn(const QString &email = QStringLiteral("admin@example.com"), const QString &inn = QString())
    {
        // The account is made here, just before signing in with it. A test that must prepare the
        // server company first makes the account itself and calls the service's signIn directly.
        server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"), inn);
        test::await(service.signIn(server.baseUrl(), QStringLiteral("test-host"), email, kPassword));
    }

    QString addCompany(const QString &name, CompanyProfileChanges changes = {})
    {
        // Saving without an id makes a new row, and the id returned is the one to use from then
        // on.
        return test::await(companies.save(std::nullopt, name, changes));
    }

    // A company whose logo was stored the way the company screen stores it.
    QString addCompanyWithLogo(const QByteArray &logo)
    {
        // The row is made first because saveLogo needs its id. The paths saveLogo answers then
        // reach the row through the second save.
        const QString id = addCompany(QStringLiteral("Acme"), activeChanges());
        const QString picked = root.filePath(QStringLiteral("picked.png"));
        writeFile(picked, logo);
        const StoredLogo stored = test::await(logos.saveLogo(id, picked));
        CompanyProfileChanges changes;
        changes.logoOriginalPath = stored.originalPath;
        changes.logoOptimizedPath = stored.optimizedPath;
        test::await(companies.save(id, QStringLiteral("Acme"), changes));
        return id;
    }

    static CompanyProfileChanges activeChanges()
    {
        CompanyProfileChanges changes;
        changes.makeActive = true;
        return changes;
    }

    // An id with no company makes value() throw, so a row that vanished fails the test instead of
    // passing as an empty profile.
    CompanyProfile company(const QString &id) { return test::await(companies.byId(id)).value(); }
    std::optional<QString> rememberedHash() { return test::await(store.logoContentHash()); }

    // Places bytes in the server's file store and answers their hash.
    QString serverBlob(const QByteArray &bytes)
    {
        const QString hash = sha256OfBytes(bytes);
        // The client is built from the stored session, so signIn has to come before this helper.
        const SyncApiClient client = test::await(buildSyncApiClient(store));
        test::await(client.putBlob(hash, bytes));
        return hash;
    }

    // Counts the uploads tried since the fixture was made, whatever the server answered. A test
    // therefore compares running totals: one after a first upload, and still one after a second
    // that sends no bytes.
    int blobUploads() const
    {
        int count = 0;
        for (const test::RecordedRequest &request : server.requests())
            count += (request.method == "PUT" && request.path.startsWith(QStringLiteral("/blobs/"))) ? 1 : 0;
        return count;
    }
};

// A missing file and an empty one both give empty bytes, so where the difference matters a test
// must check that the file exists.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands between a stored logo and its publishing. Changed is the one case that ends in an
// upload.
enum class PublishCase { Changed, NotAdmin, FileDeleted, Unchanged, OutsideDataRoot };
// How the server's hash, the remembered hash and the downloaded bytes relate when the server's
// logo is adopted.
enum class AdoptCase { SameHash, NothingAnywhere, ServerDroppedLogo, NewHash, BytesDoNotMatch };

} // namespace

// Qt Test keeps column values in QVariant, which needs these enums declared as metatypes. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PublishCase)
Q_DECLARE_METATYPE(AdoptCase)

class TestCompanyLogoSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests, but a slot ending in _data only supplies rows to
    // the test of the same name, so the two must be renamed together.
    void uploadSendsTheFileOnlyWhenTheServerLacksIt();
    void publishPending_data();
    void publishPending();
    void adopt_data();
    void adopt();
    void scratchExtension_data();
    void scratchExtension();
    void clearForgetsTheHash();
    void boundCompanyIsMadeLocalByThePull_data();
    void boundCompanyIsMadeLocalByThePull();
    void companyCopyKeepsWhatTheServerLacks();
    void pullActivatesTheOnlyCompanyAndPublishesItsLogo();
};

void TestCompanyLogoSync::uploadSendsTheFileOnlyWhenTheServerLacksIt()
{
    Fixture f;
    f.signIn();
    const QByteArray logo = pngBytes(Qt::red);
    const QString id = f.addCompanyWithLogo(logo);
    const QString path = f.company(id).logoOriginalPath.value();
    // Hashed from the stored file and not from the picked bytes, so the test holds whether or not
    // the storage rewrites the image.
    const QString expected = sha256OfBytes(fileBytes(path));

    // The path is given here in the form AppPaths::store makes of it and below as the row holds
    // it. Both must lead to the same file and the same hash.
    QCOMPARE(test::await(f.logoSync.upload(AppPaths::store(path))), expected);
    QCOMPARE(f.blobUploads(), 1);
    QCOMPARE(f.rememberedHash().value_or(QString()), expected);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/company/logo")).size(), 1);

    // Again: the server holds the file, so only the selection is sent.
    QCOMPARE(test::await(f.logoSync.upload(path)), expected);
    QCOMPARE(f.blobUploads(), 1);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/company/logo")).size(), 2);

    // A file outside the data root is refused before anything is sent.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("logo.png"));
    writeFile(outside, pngBytes(Qt::blue));
    QVERIFY_THROWS_EXCEPTION(LogoFileError, test::await(f.logoSync.upload(outside)));
    QCOMPARE(f.blobUploads(), 1);
}

void TestCompanyLogoSync::publishPending_data()
{
    QTest::addColumn<PublishCase>("setup");
    QTest::addColumn<bool>("published");
    QTest::newRow("changed logo") << PublishCase::Changed << true;
    QTest::newRow("not an administrator") << PublishCase::NotAdmin << false;
    QTest::newRow("logo file deleted") << PublishCase::FileDeleted << false;
    QTest::newRow("already published") << PublishCase::Unchanged << false;
    QTest::newRow("path outside the data root") << PublishCase::OutsideDataRoot << false;
}

// Starts from a logo that could be published and changes one thing per case. A logo that cannot go
// out must give false without throwing, upload nothing and leave the remembered hash alone.
void TestCompanyLogoSync::publishPending()
{
    QFETCH(PublishCase, setup);
    QFETCH(bool, published);
    Fixture f;
    f.signIn();
    const QString id = f.addCompanyWithLogo(pngBytes(Qt::green));
    const QString path = f.company(id).logoOriginalPath.value();
    // Declared before the switch so that the folder still exists when publishPending runs. Inside
    // its case it would be deleted at the closing brace, and the test would meet a missing file
    // instead of one outside the data root.
    QTemporaryDir elsewhere;
    switch (setup) {
    case PublishCase::Changed:
        // Any hash other than the file's own will do: the difference is what marks the logo as
        // changed.
        test::await(f.store.setLogoContentHash(sha256OfBytes("an older logo")));
        break;
    case PublishCase::NotAdmin:
        // Changes the device's own record alone. The server still takes the account for an
        // administrator, so the refusal has to come from the device.
        test::await(f.store.setIsAdmin(false));
        break;
    case PublishCase::FileDeleted:
        // The row goes on naming the file, so publishing meets a path with nothing behind it.
        QVERIFY(QFile::remove(path));
        break;
    case PublishCase::Unchanged:
        test::await(f.store.setLogoContentHash(sha256OfBytes(fileBytes(path))));
        break;
    case PublishCase::OutsideDataRoot: {
        const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
        writeFile(outside, pngBytes(Qt::black));
        CompanyProfileChanges changes;
        // Written straight into the row, past saveLogo, to get a path there that the logo storage
        // did not choose.
        changes.logoOriginalPath = outside;
        test::await(f.companies.save(id, QStringLiteral("Acme"), changes));
        break;
    }
    }
    // Read after the set-up, because two of the cases set the hash themselves.
    const std::optional<QString> before = f.rememberedHash();

    QCOMPARE(test::await(f.logoSync.publishPending(id)), published);
    QCOMPARE(f.blobUploads(), published ? 1 : 0);
    if (published)
        QCOMPARE(f.rememberedHash().value_or(QString()), sha256OfBytes(fileBytes(path)));
    else
        QCOMPARE(f.rememberedHash(), before);
}

void TestCompanyLogoSync::adopt_data()
{
    QTest::addColumn<AdoptCase>("setup");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same hash as remembered") << AdoptCase::SameHash << false;
    QTest::newRow("no logo anywhere") << AdoptCase::NothingAnywhere << false;
    QTest::newRow("server dropped the logo") << AdoptCase::ServerDroppedLogo << true;
    QTest::newRow("new logo on the server") << AdoptCase::NewHash << true;
    // In this case adopt throws, so the false in this row is never compared with an answer.
    QTest::newRow("downloaded bytes do not match") << AdoptCase::BytesDoNotMatch << false;
}

void TestCompanyLogoSync::adopt()
{
    QFETCH(AdoptCase, setup);
    QFETCH(bool, changed);
    Fixture f;
    f.signIn();
    const QString id = f.addCompanyWithLogo(pngBytes(Qt::red, QSize(30, 30)));
    CompanyProfileChanges profile;
    profile.inn = QStringLiteral("7707083893");
    profile.address = QStringLiteral("Moscow, Lenina 1");
    profile.phone = QStringLiteral("+7 900 000-00-00");
    profile.email = QStringLiteral("office@acme.example");
    profile.website = QStringLiteral("acme.example");
    profile.brandPrimaryColor = QStringLiteral("#112233");
    profile.brandAccentColor = QStringLiteral("#445566");
    // This save names no logo paths, and the lines below rely on the row still having its logo
    // afterwards.
    test::await(f.companies.save(id, QStringLiteral("Acme Service"), profile));
    const CompanyProfile before = f.company(id);
    const QByteArray oldLogo = fileBytes(before.logoOriginalPath.value());
    const auto changeTime = [&f, id] {
        return test::await(f.db.run([id](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT updated_at FROM companies WHERE id = ?"), {id}).toString();
        }));
    };
    const QString changedBefore = changeTime();

    // A wide logo, so the new files and the new shape are told apart from the old ones.
    const QByteArray serverLogo = pngBytes(Qt::blue, QSize(120, 30));
    CompanySummary summary;
    // Differs from the local name on purpose: adopting a logo must not bring the server's company
    // name with it.
    summary.name = QStringLiteral("Acme on the server");
    switch (setup) {
    case AdoptCase::SameHash:
        // No file with this hash was ever put on the server, and it is not the hash of the local
        // logo either. The equal hashes alone must be enough for adopt to stop.
        summary.logoContentHash = sha256OfBytes("published before");
        test::await(f.store.setLogoContentHash(summary.logoContentHash));
        break;
    // The row does have a logo, one that was never published. With no hash on either side it must
    // not be taken for a logo the server dropped, so its file has to survive.
    case AdoptCase::NothingAnywhere:
        break;
    case AdoptCase::ServerDroppedLogo:
        // A remembered hash with none on the server means that the logo was published once and has
        // since been removed there, so the local one goes too.
        test::await(f.store.setLogoContentHash(sha256OfBytes("published before")));
        break;
    case AdoptCase::NewHash:
        summary.logoContentHash = f.serverBlob(serverLogo);
        break;
    case AdoptCase::BytesDoNotMatch: {
        summary.logoContentHash = f.serverBlob(serverLogo);
        // The server holds the right file, but the scripted reply answers the download with a
        // yellow image of the same size and status 200. Nothing but hashing the received bytes can
        // show the difference.
        ScriptedReply tampered;
        tampered.status = 200;
        tampered.body = pngBytes(Qt::yellow, QSize(120, 30));
        f.server.script("GET", QStringLiteral("/blobs/") + *summary.logoContentHash, tampered);
        break;
    }
    }
    const std::optional<QString> rememberedBefore = f.rememberedHash();

    if (setup == AdoptCase::BytesDoNotMatch) {
        QVERIFY_THROWS_EXCEPTION(LogoHashMismatch, test::await(f.logoSync.adopt(summary, id)));
    } else {
        QCOMPARE(test::await(f.logoSync.adopt(summary, id)), changed);
    }

    const CompanyProfile after = f.company(id);
    // Whatever happened to the logo, the rest of the profile stays as it was.
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.inn, before.inn);
    QCOMPARE(after.address, before.address);
    QCOMPARE(after.phone, before.phone);
    QCOMPARE(after.email, before.email);
    QCOMPARE(after.website, before.website);
    QCOMPARE(after.brandPrimaryColor, before.brandPrimaryColor);
    QCOMPARE(after.brandAccentColor, before.brandAccentColor);
    QCOMPARE(after.isActive, before.isActive);
    // Taking the server's logo is no edit here: the row's change time stays, so that it
    // never passes on the local network for one.
    QCOMPARE(changeTime(), changedBefore);

    switch (setup) {
    case AdoptCase::SameHash:
    case AdoptCase::NothingAnywhere:
    case AdoptCase::BytesDoNotMatch:
        // Path, file content and remembered hash are checked apart, since a failed download could
        // spoil one of them and leave the others intact.
        QCOMPARE(after.logoOriginalPath, before.logoOriginalPath);
        QCOMPARE(fileBytes(after.logoOriginalPath.value()), oldLogo);
        QCOMPARE(f.rememberedHash(), rememberedBefore);
        break;
    case AdoptCase::ServerDroppedLogo:
        QVERIFY(!after.logoOriginalPath);
        // Clearing the path in the row is not enough: the file itself must be gone from the disk.
        QVERIFY(!QFileInfo::exists(before.logoOriginalPath.value()));
        QVERIFY(!f.rememberedHash());
        break;
    case AdoptCase::NewHash: {
        QVERIFY(after.logoOriginalPath);
        const QImage adopted(after.logoOriginalPath.value());
        QCOMPARE(adopted.size(), QSize(120, 30));
        QCOMPARE(adopted.pixelColor(5, 5), QColor(Qt::blue));
        // The new image is 120 by 30, four times as wide as it is high, so the type has to follow
        // the adopted file and not the square 30 by 30 logo it replaces.
        QCOMPARE(after.logoType, CompanyLogoType::Horizontal);
        QCOMPARE(f.rememberedHash(), summary.logoContentHash);
        break;
    }
    }
    // No scratch file is left behind.
    QVERIFY(QDir::temp().entryList({QStringLiteral("logo_download_*")}).isEmpty());
}

void TestCompanyLogoSync::scratchExtension_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("extension");
    QTest::newRow("JPEG start") << QByteArray("\xFF\xD8\xFF\xE0rest", 8) << QStringLiteral("jpg");
    // Three bytes that match are still too few: this row gives png, while the eight bytes of the
    // row above give jpg. Whatever is not recognised as JPEG, empty input included, falls back to
    // png.
    QTest::newRow("only the three JPEG bytes") << QByteArray("\xFF\xD8\xFF", 3) << QStringLiteral("png");
    QTest::newRow("PNG") << pngBytes(Qt::red) << QStringLiteral("png");
    QTest::newRow("nothing") << QByteArray() << QStringLiteral("png");
}

void TestCompanyLogoSync::scratchExtension()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extension);
    QCOMPARE(CompanyLogoSyncService::scratchExtension(bytes), extension);
}

void TestCompanyLogoSync::clearForgetsTheHash()
{
    Fixture f;
    f.signIn();
    const QString id = f.addCompanyWithLogo(pngBytes(Qt::red));
    test::await(f.logoSync.upload(f.company(id).logoOriginalPath.value()));
    QVERIFY(f.rememberedHash());

    ScriptedReply refused;
    refused.status = 500;
    // The scripted reply serves one request. The second clear below reaches the server's normal
    // handling, which is why it succeeds with nothing reset, and both calls count among the two
    // requests at the end.
    f.server.script("POST", QStringLiteral("/auth/company/logo/delete"), refused);
    QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(f.logoSync.clear()));
    QVERIFY(f.rememberedHash()); // kept until the server confirms

    test::await(f.logoSync.clear());
    QVERIFY(!f.rememberedHash());
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/company/logo/delete")).size(), 2);
}

// What the device holds before it signs in to a company that already has a profile and a logo on
// the server.
enum class LocalCompanies { None, NoneAfterAnotherLogo, MatchingInn, Chosen, ChosenAndMatchingInn, RowDeleted };
Q_DECLARE_METATYPE(LocalCompanies)

void TestCompanyLogoSync::boundCompanyIsMadeLocalByThePull_data()
{
    QTest::addColumn<LocalCompanies>("local");
    QTest::newRow("no company on the device") << LocalCompanies::None;
    // The hash remembered for a company gone from the device does not keep the logo away.
    QTest::newRow("no company, the logo's hash remembered") << LocalCompanies::NoneAfterAnotherLogo;
    QTest::newRow("a company with the same tax number") << LocalCompanies::MatchingInn;
    QTest::newRow("a chosen company") << LocalCompanies::Chosen;
    // The company's own row wins over a chosen company of another name, which folds into it:
    // the company active at binding is the company's row from then on.
    QTest::newRow("a chosen company and one with the same tax number") << LocalCompanies::ChosenAndMatchingInn;
    // Removed from the device while signed out: the company's row comes back with the sign-in.
    QTest::newRow("the row made for the company deleted") << LocalCompanies::RowDeleted;
}

void TestCompanyLogoSync::boundCompanyIsMadeLocalByThePull()
{
    QFETCH(LocalCompanies, local);
    Fixture f;
    // The server company's profile and logo, set by its administrator.
    const QString email = QStringLiteral("admin@example.com");
    // A separate client with the account's own token fills in the server's side, so the device's
    // store knows nothing of the company until the sign-in below.
    const SyncApiClient admin(f.server.baseUrl(), f.server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"),
                                                                                QStringLiteral("7707083893")));
    test::await(admin.updateCompanyProfile(SyncJson{{"address", "Moscow, Lenina 1"},
                                                    {"phone", "+7 900 000-00-00"},
                                                    {"email", "office@acme.example"},
                                                    {"website", "acme.example"},
                                                    {"brand_primary_color", "#112233"}}));
    const QByteArray logo = pngBytes(Qt::blue, QSize(120, 30));
    const QString hash = sha256OfBytes(logo);
    // The bytes go up first, so that the hash chosen as the logo names a file the server already
    // has.
    test::await(admin.putBlob(hash, logo));
    test::await(admin.setCompanyLogo(hash));
    const QString orgId = test::await(admin.accountInfo()).companies.first().orgId;

    QString id;
    std::optional<QString> chosen;
    CompanyProfileChanges sameInn;
    // Written with a dash and spaces, yet its digits are 7707083893 like the server's, so the two
    // must count as one company. The row is expected to hold the plain form afterwards.
    sameInn.inn = QStringLiteral("77-07 083 893");
    switch (local) {
    case LocalCompanies::MatchingInn:
        // A bystander with neither the tax number nor the name of the server company. It must
        // still be there at the end, which makes this the one case with two companies left.
        f.addCompany(QStringLiteral("Other"));
        id = f.addCompany(QStringLiteral("Local name"), sameInn);
        break;
    case LocalCompanies::Chosen:
        id = f.addCompany(QStringLiteral("Mine"), Fixture::activeChanges());
        break;
    case LocalCompanies::ChosenAndMatchingInn:
        id = f.addCompany(QStringLiteral("Local name"), sameInn);
        chosen = f.addCompany(QStringLiteral("Mine"), Fixture::activeChanges());
        break;
    case LocalCompanies::NoneAfterAnotherLogo:
        // Equal hashes normally mean there is nothing to adopt, as the test of adopt shows. Here
        // the device has no logo file, so the logo must be fetched all the same.
        test::await(f.store.setLogoContentHash(hash));
        break;
    case LocalCompanies::RowDeleted:
        // Saved under the id derived from the server company and then deleted, so the sign-in
        // finds the trace of a removed row and not an empty table.
        test::await(f.companies.save(companyIdForServerCompany(orgId), QStringLiteral("Acme")));
        test::await(f.companies.deleteCompany(companyIdForServerCompany(orgId)));
        break;
    case LocalCompanies::None:
        break;
    }
    const QList<CompanyProfile> before = test::await(f.companies.list());

    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("test-host"), email, kPassword));
    // Nothing is decided before the company's rows are here; a row of the company removed
    // while signed out is back already.
    if (local == LocalCompanies::RowDeleted)
        QCOMPARE(test::await(f.companies.list()).size(), 1);
    else
        QCOMPARE(test::await(f.companies.list()), before);
    // Signing in leaves the company pending. The first settleBoundCompany does the work and
    // answers true, after which nothing is pending and a second call answers false.
    QVERIFY(test::await(f.service.companyAwaitsPull()));
    QVERIFY(test::await(f.service.settleBoundCompany()));
    QVERIFY(!test::await(f.service.companyAwaitsPull()));
    QVERIFY(!test::await(f.service.settleBoundCompany()));

    const QList<CompanyProfile> companies = test::await(f.companies.list());
    // A company of another name that was not chosen stays an ordinary company.
    QCOMPARE(companies.size(), local == LocalCompanies::MatchingInn ? 2 : 1);
    // Made, or the local company re-keyed, under the id every device derives from the
    // server company.
    const QString source = id;
    // From here on id is the derived one, while source keeps the local id from before, or stays
    // empty where the case set none.
    id = companyIdForServerCompany(orgId);
    // Where two companies remain, the list must also put the organisation's row first.
    QCOMPARE(companies.first().id, id);
    for (const CompanyProfile &company : companies)
        QVERIFY(company.id != source);
    const CompanyProfile target = f.company(id);
    QCOMPARE(target.name, QStringLiteral("Acme"));
    QCOMPARE(target.inn.value_or(QString()), QStringLiteral("7707083893"));
    QCOMPARE(target.address.value_or(QString()), QStringLiteral("Moscow, Lenina 1"));
    QCOMPARE(target.phone.value_or(QString()), QStringLiteral("+7 900 000-00-00"));
    QCOMPARE(target.email.value_or(QString()), QStringLiteral("office@acme.example"));
    QCOMPARE(target.website.value_or(QString()), QStringLiteral("acme.example"));
    QCOMPARE(target.brandPrimaryColor.value_or(QString()), QStringLiteral("#112233"));
    QVERIFY(target.isActive);
    QCOMPARE(test::await(f.companies.chosen()).value().id, id);
    const QImage adopted(target.logoOriginalPath.value_or(QString()));
    QCOMPARE(adopted.size(), QSize(120, 30));
    QCOMPARE(adopted.pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(f.rememberedHash(), hash);
    // The chosen company was folded into the row: its old id finds no company any more, but
    // currentId still leads from it to the row, so references to the old id can be followed.
    if (chosen) {
        QVERIFY(!test::await(f.companies.byId(*chosen)));
        QCOMPARE(test::await(f.companies.currentId(*chosen)), id);
    }

    // An administrator's device gives the company its row: recorded for the next push.
    const qint64 queued = test::await(f.db.run([id](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity_table = 'companies' AND "
                                       "entity_id = ?"),
                        {id})
            .toLongLong();
    }));
    // Exactly one entry: none would mean the row never reaches the server, and more would mean
    // that binding queued it repeatedly.
    QCOMPARE(queued, 1);
}

void TestCompanyLogoSync::companyCopyKeepsWhatTheServerLacks()
{
    Fixture f;
    // A company made on the server from the device's profile holds its name and tax
    // number alone.
    const QString email = QStringLiteral("admin@example.com");
    f.server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"), QStringLiteral("7707083893"));
    // The local company shares the tax number but is called "Acme LLC", and it has an address, a
    // website and an accent colour that the server company lacks. After binding, the server's name
    // wins and the three local values stay.
    CompanyProfileChanges own = Fixture::activeChanges();
    own.inn = QStringLiteral("7707083893");
    own.address = QStringLiteral("Tver, Mira 5");
    own.website = QStringLiteral("acme.example");
    own.brandAccentColor = QStringLiteral("#445566");
    const QString id = f.addCompany(QStringLiteral("Acme LLC"), own);

    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("test-host"), email, kPassword));
    QVERIFY(test::await(f.service.settleBoundCompany()));

    // The same company under the server company's id.
    QCOMPARE(test::await(f.companies.list()).size(), 1);
    // The organisation's id is in the store only because the sign-in above succeeded; without it
    // value() would throw.
    const CompanyProfile company = f.company(companyIdForServerCompany(test::await(f.store.orgId()).value()));
    QVERIFY(company.id != id);
    QCOMPARE(company.name, QStringLiteral("Acme"));
    QCOMPARE(company.address.value_or(QString()), QStringLiteral("Tver, Mira 5"));
    QCOMPARE(company.website.value_or(QString()), QStringLiteral("acme.example"));
    QCOMPARE(company.brandAccentColor.value_or(QString()), QStringLiteral("#445566"));
    QVERIFY(company.isActive);
}

void TestCompanyLogoSync::pullActivatesTheOnlyCompanyAndPublishesItsLogo()
{
    Fixture f;
    // The logo is stored before the sign-in, so at that moment there is no session through which
    // it could be published.
    f.addCompanyWithLogo(pngBytes(Qt::darkGreen));
    f.signIn();
    QVERIFY(test::await(f.service.settleBoundCompany()));
    const QString id = companyIdForServerCompany(test::await(f.store.orgId()).value());
    // Not flagged active, and alone on the device.
    QVERIFY(test::await(f.companies.chosen()));
    // Set by SQL on every company row, leaving a bound company that nobody has chosen. The check
    // below makes sure that state was reached, or the run would prove nothing.
    test::await(f.db.run([](SqlConnection &c) { c.execute(QStringLiteral("UPDATE companies SET is_active = 0")); }));
    QVERIFY(!test::await(f.companies.chosen()));

    test::await(f.service.syncNow());
    QCOMPARE(test::await(f.companies.chosen()).value().id, id);
    // Hashed after the run and through the derived id, so it describes the file the bound row
    // names now.
    const QString hash = sha256OfBytes(fileBytes(f.company(id).logoOriginalPath.value()));
    QCOMPARE(f.rememberedHash().value_or(QString()), hash);
    // Looks for any request about this file, not for an upload in particular. Together with the
    // remembered hash it shows that the logo was dealt with on the server.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/blobs/") + hash).isEmpty(), false);
}

QTEST_MAIN(TestCompanyLogoSync)
#include "test_company_logo_sync.moc"
