/*
 * Exercises the company repository end to end on a real database: a test writes through the
 * repository, then checks both what it reads back and the raw rows in companies and sync_outbox. A
 * test builds its own Fixture on the stack, so no rows carry over from one test to the next.
 * Repository and SQL calls return tasks, and test::await waits for one before the next starts, so
 * the order of statements is the order of writes. Tests about syncing first empty sync_outbox,
 * because the saves that set up the data queue entries themselves.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "core/sync/bound_company.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/domain/directory_argument_error.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QTest>


using namespace kelmor;

namespace {

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The temporary root therefore exists before the database and outlives it, and repo is given a db
// that is already constructed.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    CompanyProfileRepository repo{db};

    // The statement and its parameters are captured by value, so the job owns its copies wherever
    // and whenever the database runs it.
    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
    }
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // The column name is pasted into the SQL because a placeholder can bind only values, so pass
    // literal names only. The result is an invalid QVariant both for a NULL column and for an id
    // without a row; the tests use isValid() for either case.
    QVariant column(const QString &id, const QString &column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM companies WHERE id = ?").arg(column), {id});
    }
    // Exactly one outbox row counts as queued, so a check that a company was queued also fails if
    // one save recorded it twice.
    bool queued(const QString &id)
    {
        return scalar("SELECT COUNT(*) FROM sync_outbox WHERE entity_table = 'companies' AND entity_id = ?", {id})
                   .toLongLong() == 1;
    }
};

// Keeps the order of the input, so comparing the result checks the sorting of list() as well as
// its content.
QStringList ids(const QList<CompanyProfile> &profiles)
{
    QStringList list;
    for (const auto &p : profiles)
        list.append(p.id);
    return list;
}

} // namespace

class TestCompanyProfileRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test slot, even when the test failed, so
    // the clock starts afresh for each one and the override does not leak into the next.
    void init() { test::startSteppingClock(); }
    void cleanup() { clearClockOverride(); }

    void activeFallsBackButChosenDoesNot();
    void companiesChangedInOneInstantGoNewestFirst();
    void makeActiveLeavesOneActiveAndSendsNoFlag();
    void setActiveSwitchesTheFlag();
    void savingUnchangedCompanyAsActiveSendsNothing();
    void deletedCompanyIsNeverActive();
    void boundCompanyIsNotDeleted();
    void writesFollowAMovedCompany();
    void blankColoursWriteTheDefaults();
    void updateWritesOnlyTheValuesGiven();
    void logoPathsAreKeptStoredRelativeAndCleared();
    void innFallsBackOnlyForNull();
    void blankNameWritesNothing();
    void saveWithUnknownIdInserts();
};

void TestCompanyProfileRepository::activeFallsBackButChosenDoesNot()
{
    Fixture f;
    QVERIFY(!test::await(f.repo.active()));
    QVERIFY(!test::await(f.repo.chosen()));
    const QString a = test::await(f.repo.save(std::nullopt, "Alpha"));
    const QString b = test::await(f.repo.save(std::nullopt, "Beta"));
    const auto active = test::await(f.repo.active());
    QVERIFY(active);
    // Neither company was saved with makeActive, so active() falls back to the one updated last.
    // The fallback is only a reading: isActive stays false and chosen() stays empty.
    QCOMPARE(active->id, b);
    QVERIFY(!active->isActive);
    QVERIFY(!test::await(f.repo.chosen()));
    // Editing Alpha makes it the latest updated one.
    test::await(f.repo.save(a, "Alpha 2"));
    QCOMPARE(test::await(f.repo.active())->id, a);
    QCOMPARE(test::await(f.repo.active())->name, QStringLiteral("Alpha 2"));
}

// Saves within one millisecond share their time: the one written later still counts as
// the more recent, in the list and as the fallback of the active company.
void TestCompanyProfileRepository::companiesChangedInOneInstantGoNewestFirst()
{
    Fixture f;
    const QString a = test::await(f.repo.save(std::nullopt, "Alpha"));
    const QString b = test::await(f.repo.save(std::nullopt, "Beta"));
    const QString c = test::await(f.repo.save(std::nullopt, "Gamma"));
    // Without a WHERE clause this gives all three rows the same time, so updated_at can no longer
    // decide the order and only the tie-break is left.
    f.exec("UPDATE companies SET updated_at = '2026-12-15T10:00:00.000Z'");
    QCOMPARE(ids(test::await(f.repo.list())), (QStringList{c, b, a}));
    QCOMPARE(test::await(f.repo.active())->id, c);
}

void TestCompanyProfileRepository::makeActiveLeavesOneActiveAndSendsNoFlag()
{
    Fixture f;
    const QString a = test::await(f.repo.save(std::nullopt, "Alpha", {.makeActive = true}));
    const QString b = test::await(f.repo.save(std::nullopt, "Beta"));
    // Creating Alpha and Beta queued both of them. Emptying the outbox here makes the later checks
    // speak only about the save of Gamma.
    f.exec("DELETE FROM sync_outbox");
    // Taken before the switch, so that the rows can be compared with their exact earlier state;
    // rev and updated_at must both stay as they were.
    const QString aUpdated = f.column(a, "updated_at").toString();
    const QString bUpdated = f.column(b, "updated_at").toString();
    const qint64 aRev = f.column(a, "rev").toLongLong();
    const qint64 bRev = f.column(b, "rev").toLongLong();

    const QString c = test::await(f.repo.save(std::nullopt, "Gamma", {.makeActive = true}));

    // Counted over the whole table, so a flag left on any row, not just on Alpha or Beta, would
    // fail the test.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM companies WHERE is_active = 1").toLongLong(), 1);
    QCOMPARE(f.column(c, "is_active").toLongLong(), 1);
    QCOMPARE(f.column(a, "is_active").toLongLong(), 0);
    // The flag is this device's own: the previously active company is neither recorded
    // nor stamped, so no other device's copy of it changes.
    QVERIFY(!f.queued(a));
    QVERIFY(f.queued(c));
    QCOMPARE(f.column(a, "rev").toLongLong(), aRev);
    QCOMPARE(f.column(a, "updated_at").toString(), aUpdated);
    // A company that was not active is neither recorded nor stamped.
    QVERIFY(!f.queued(b));
    QCOMPARE(f.column(b, "rev").toLongLong(), bRev);
    QCOMPARE(f.column(b, "updated_at").toString(), bUpdated);

    QCOMPARE(test::await(f.repo.chosen())->id, c);
    QCOMPARE(ids(test::await(f.repo.list())), (QStringList{c, b, a}));
    // Saving the active company again without makeActive keeps its flag.
    test::await(f.repo.save(c, "Gamma 2"));
    // makeActive left at its default means "leave the flag alone", not "clear it".
    QCOMPARE(f.column(c, "is_active").toLongLong(), 1);
}

void TestCompanyProfileRepository::setActiveSwitchesTheFlag()
{
    Fixture f;
    const QString a = test::await(f.repo.save(std::nullopt, "Alpha", {.makeActive = true}));
    const QString b = test::await(f.repo.save(std::nullopt, "Beta"));
    f.exec("DELETE FROM sync_outbox");
    const QString aUpdated = f.column(a, "updated_at").toString();
    const QString bUpdated = f.column(b, "updated_at").toString();
    const qint64 bRev = f.column(b, "rev").toLongLong();
    test::await(f.repo.setActive(b));
    QCOMPARE(f.column(a, "is_active").toLongLong(), 0);
    QCOMPARE(f.column(b, "is_active").toLongLong(), 1);
    // Nothing goes out for a flag no other device takes.
    QCOMPARE(f.column(a, "updated_at").toString(), aUpdated);
    QCOMPARE(f.column(b, "updated_at").toString(), bUpdated);
    QCOMPARE(f.column(b, "rev").toLongLong(), bRev);
    QVERIFY(!f.queued(a));
    QVERIFY(!f.queued(b));
    // The order follows updated_at, which the switch left untouched: Beta was saved after Alpha
    // and still comes first.
    QCOMPARE(ids(test::await(f.repo.list())), (QStringList{b, a}));
}

void TestCompanyProfileRepository::savingUnchangedCompanyAsActiveSendsNothing()
{
    Fixture f;
    CompanyProfileChanges own;
    own.inn = QStringLiteral("7707083893");
    own.phone = QStringLiteral("+7 111");
    const QString a = test::await(f.repo.save(std::nullopt, "Alpha", own));
    // Beta takes the flag first, so that the later save of Alpha really has to move it and is not
    // a plain no-op.
    test::await(f.repo.save(std::nullopt, "Beta", {.makeActive = true}));
    f.exec("DELETE FROM sync_outbox");
    const QString aUpdated = f.column(a, "updated_at").toString();

    // The form's "make active" saves what it shows: the same texts.
    CompanyProfileChanges again = own;
    again.makeActive = true;
    // The name is trimmed before it is compared: " Alpha " equals the stored "Alpha". With the
    // same number and phone nothing counts as changed, yet the flag still moves to this company.
    test::await(f.repo.save(a, " Alpha ", again));
    QCOMPARE(test::await(f.repo.chosen())->id, a);
    QVERIFY(!f.queued(a));
    QCOMPARE(f.column(a, "updated_at").toString(), aUpdated);

    // An edit goes out as ever.
    again.phone = QStringLiteral("+7 222");
    // makeActive is still set here, but Alpha already holds the flag, so the new phone is the one
    // difference that can queue the row.
    test::await(f.repo.save(a, "Alpha", again));
    QVERIFY(f.queued(a));
    QCOMPARE(f.column(a, "phone").toString(), QStringLiteral("+7 222"));
}

void TestCompanyProfileRepository::boundCompanyIsNotDeleted()
{
    Fixture f;
    const QString bound = test::await(f.repo.save(std::nullopt, "Organisation"));
    const QString other = test::await(f.repo.save(std::nullopt, "Other"));
    f.exec("DELETE FROM sync_outbox");
    // The binding is nothing more than this setting holding the row id. It is written by SQL here,
    // so no sign-in is needed to get a bound company.
    f.exec("INSERT INTO app_settings (key, value, updated_at) VALUES ('sync_company_row_id', ?, '')", {bound});

    QVERIFY(test::await(f.repo.isBound(bound)));
    QVERIFY(!test::await(f.repo.isBound(other)));
    // The refusal has to come before any write: the two checks below find the company still
    // readable and nothing queued for other devices.
    QVERIFY_THROWS_EXCEPTION(BoundCompanyDeletion, test::await(f.repo.deleteCompany(bound)));
    QVERIFY(test::await(f.repo.byId(bound)));
    QVERIFY(!f.queued(bound));
    test::await(f.repo.deleteCompany(other));
    QVERIFY(!test::await(f.repo.byId(other)));

    // Signed out: the setting is gone and the company may be removed from the device.
    f.exec("DELETE FROM app_settings WHERE key = 'sync_company_row_id'");
    test::await(f.repo.deleteCompany(bound));
    QVERIFY(!test::await(f.repo.byId(bound)));
}

void TestCompanyProfileRepository::writesFollowAMovedCompany()
{
    Fixture f;
    const QString row = test::await(f.repo.save(std::nullopt, "Organisation"));
    const QString moved = QStringLiteral("folded-copy");
    // The old id comes first, the id it became second. No row named "folded-copy" is ever created;
    // only the record of the move exists.
    test::await(f.db.run([moved, row](SqlConnection &c) { recordCompanyMoveIn(c, moved, row); }));

    // A form still open on the folded company saves to the row it became.
    CompanyProfileChanges changes;
    changes.phone = QStringLiteral("+7 333");
    // save returns the id of the row it wrote, which may differ from the one passed in, so a
    // caller should go on with the returned id.
    QCOMPARE(test::await(f.repo.save(moved, "Organisation", changes)), row);
    QCOMPARE(f.column(row, "phone").toString(), QStringLiteral("+7 333"));
    // An id that is merely unknown would be inserted as a new company, so the move has to be
    // looked up first; otherwise the folded company would come back as a second row.
    QVERIFY(!f.column(moved, "id").isValid());
    QCOMPARE(test::await(f.repo.currentId(moved)), row);
    // An id that was never moved resolves to itself, so callers can pass any id through currentId
    // without checking first.
    QCOMPARE(test::await(f.repo.currentId(row)), row);
    test::await(f.repo.setActive(moved));
    QCOMPARE(test::await(f.repo.chosen())->id, row);
}

void TestCompanyProfileRepository::deletedCompanyIsNeverActive()
{
    Fixture f;
    const QString a = test::await(f.repo.save(std::nullopt, "Alpha"));
    const QString b = test::await(f.repo.save(std::nullopt, "Beta", {.makeActive = true}));
    test::await(f.repo.deleteCompany(b));
    // Deleting keeps the row, and even its is_active flag stays 1. The readers therefore have to
    // leave out deleted rows themselves: chosen() finds nothing, and active() falls back to Alpha.
    QCOMPARE(f.column(b, "is_active").toLongLong(), 1);
    QVERIFY(!test::await(f.repo.chosen()));
    QCOMPARE(test::await(f.repo.active())->id, a);
    QVERIFY(!test::await(f.repo.byId(b)));
    QCOMPARE(ids(test::await(f.repo.list())), QStringList{a});
    // Flagging another company clears the deleted row's flag without recording it.
    f.exec("DELETE FROM sync_outbox");
    test::await(f.repo.setActive(a));
    QCOMPARE(f.column(b, "is_active").toLongLong(), 0);
    QVERIFY(!f.queued(b));
}

void TestCompanyProfileRepository::blankColoursWriteTheDefaults()
{
    Fixture f;
    const QString plain = test::await(f.repo.save(std::nullopt, "Plain"));
    // Colours that are not given on insert are stored as the defaults rather than NULL, so the row
    // already holds them when it is read.
    QCOMPARE(test::await(f.repo.byId(plain))->brandPrimaryColor, std::optional<QString>("#071B3A"));
    QCOMPARE(f.column(plain, "secondary_color").toString(), QStringLiteral("#1E88E5"));
    const QString id = test::await(
        f.repo.save(std::nullopt, "Alpha", {.brandPrimaryColor = "#112233", .brandAccentColor = " #445566 "}));
    // Each colour is kept in two columns, brand_primary_color with primary_color and
    // brand_accent_color with secondary_color. A write has to set both of a pair, or readers of
    // the other column would see an old colour.
    QCOMPARE(f.column(id, "brand_primary_color").toString(), QStringLiteral("#112233"));
    QCOMPARE(f.column(id, "secondary_color").toString(), QStringLiteral("#445566"));
    // A blank colour is the default; one not given stays.
    test::await(f.repo.save(id, "Alpha", {.brandAccentColor = "  "}));
    for (const char *column : {"brand_primary_color", "primary_color"})
        QCOMPARE(f.column(id, column).toString(), QStringLiteral("#112233"));
    for (const char *column : {"brand_accent_color", "secondary_color"})
        QCOMPARE(f.column(id, column).toString(), QStringLiteral("#1E88E5"));
}

void TestCompanyProfileRepository::updateWritesOnlyTheValuesGiven()
{
    Fixture f;
    const QString id = test::await(f.repo.save(
        std::nullopt, "Alpha", {.inn = "7707083893", .address = "Kazan", .phone = "+7 111", .email = "a@example.ru"}));
    f.exec("DELETE FROM sync_outbox");
    const QString updated = f.column(id, "updated_at").toString();

    // Nothing given, or only what is stored: nothing is written or queued.
    test::await(f.repo.save(id, std::nullopt));
    test::await(f.repo.save(id, std::nullopt, {.address = " Kazan "}));
    QVERIFY(!f.queued(id));
    QCOMPARE(f.column(id, "updated_at").toString(), updated);

    // The phone alone; a blank e-mail clears it; the name and the rest stay.
    test::await(f.repo.save(id, std::nullopt, {.phone = "+7 222", .email = " "}));
    QVERIFY(f.queued(id));
    QCOMPARE(f.column(id, "phone").toString(), QStringLiteral("+7 222"));
    // A blank text is stored as NULL, not as an empty string, hence the invalid QVariant. An
    // optional left empty differs from this: it leaves the column as it is.
    QVERIFY(!f.column(id, "email").isValid());
    QCOMPARE(f.column(id, "name").toString(), QStringLiteral("Alpha"));
    QCOMPARE(f.column(id, "inn").toString(), QStringLiteral("7707083893"));
    // registration_number received the same value as inn on insert, and an update that does not
    // mention inn leaves both alone.
    QCOMPARE(f.column(id, "registration_number").toString(), QStringLiteral("7707083893"));
    QCOMPARE(f.column(id, "address").toString(), QStringLiteral("Kazan"));

    // A new row needs its name.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, test::await(f.repo.save(std::nullopt, std::nullopt)));
    // With an id that matches no row the save would be an insert, so it needs a name just as a
    // save without an id does. The count below shows that neither attempt left a row behind.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, test::await(f.repo.save(QStringLiteral("unknown"), std::nullopt)));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM companies").toLongLong(), 1);
}

void TestCompanyProfileRepository::logoPathsAreKeptStoredRelativeAndCleared()
{
    Fixture f;
    const QString original = QDir(f.root.path()).filePath("companies/x/logo/logo_original_1.png");
    const QString optimized = QDir(f.root.path()).filePath("companies/x/logo/logo_optimized_1.png");
    QDir().mkpath(QFileInfo(original).absolutePath());
    for (const QString &path : {original, optimized}) {
        QFile file(path);
        // Opening for writing creates an empty file, and QFile closes it at the end of each pass.
        // The files must really exist for the check after clearLogo to mean anything.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString id = test::await(f.repo.save(
        std::nullopt, "Alpha",
        {.logoOriginalPath = original, .logoOptimizedPath = optimized, .logoType = CompanyLogoType::Horizontal}));
    const QString storedOptimized = f.column(id, "logo_optimized_path").toString();
    // The database holds the path relative to the data root, while byId gives back the full path.
    // That is why the checks below compare with the original absolute paths.
    QCOMPARE(storedOptimized, AppPaths::store(optimized));
    QVERIFY(QDir::isRelativePath(storedOptimized));
    QCOMPARE(f.column(id, "logo_path").toString(), storedOptimized);

    // An edit without logo arguments keeps the logo.
    test::await(f.repo.save(id, "Alpha 2"));
    auto profile = test::await(f.repo.byId(id));
    // Both sides are normalised, so differences in separators or redundant path parts do not
    // matter.
    QCOMPARE(QDir::cleanPath(*profile->logoOptimizedPath), QDir::cleanPath(optimized));
    QCOMPARE(QDir::cleanPath(*profile->logoOriginalPath), QDir::cleanPath(original));
    QCOMPARE(profile->logoType, CompanyLogoType::Horizontal);

    test::await(f.repo.clearLogo(id));
    profile = test::await(f.repo.byId(id));
    QVERIFY(!profile->logoOriginalPath);
    QVERIFY(!profile->logoOptimizedPath);
    QCOMPARE(profile->logoType, CompanyLogoType::Unknown);
    QCOMPARE(f.column(id, "logo_type").toString(), QStringLiteral("unknown"));
    // logo_path has to be cleared together with the other two. It is read when logo_optimized_path
    // is missing, so a value left here would bring the removed logo back.
    QVERIFY(!f.column(id, "logo_path").isValid());
    QVERIFY(QFile::exists(optimized)); // the files are not the repository's business

    // An older row with only `logo_path` reads it as the optimised logo.
    f.exec("UPDATE companies SET logo_path = ? WHERE id = ?", {storedOptimized, id});
    QCOMPARE(QDir::cleanPath(*test::await(f.repo.byId(id))->logoOptimizedPath), QDir::cleanPath(optimized));
}

void TestCompanyProfileRepository::innFallsBackOnlyForNull()
{
    Fixture f;
    // Inserted by SQL because save cannot produce such rows: it writes the same number to both
    // columns and turns a blank one into NULL.
    f.exec("INSERT INTO companies (id, name, inn, registration_number, created_at, updated_at) VALUES "
           "('a', 'A', NULL, '7707083893', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000'), "
           "('b', 'B', '', '7707083893', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')");
    QCOMPARE(test::await(f.repo.byId("a"))->inn, std::optional<QString>("7707083893"));
    // An empty string is a stored value and wins over registration_number; only NULL lets the
    // second column answer.
    QCOMPARE(test::await(f.repo.byId("b"))->inn, std::optional<QString>(""));
    // Saving writes the trimmed number to both columns, and a blank one as NULL.
    test::await(f.repo.save(QStringLiteral("a"), "A", {.inn = " 500100732259 "}));
    QCOMPARE(f.column("a", "inn").toString(), QStringLiteral("500100732259"));
    QCOMPARE(f.column("a", "registration_number").toString(), QStringLiteral("500100732259"));
    test::await(f.repo.save(QStringLiteral("a"), "A", {.inn = "  "}));
    // If only inn became NULL, the fallback would read the old number from registration_number and
    // the cleared value would reappear.
    QVERIFY(!f.column("a", "inn").isValid());
    QVERIFY(!f.column("a", "registration_number").isValid());
}

void TestCompanyProfileRepository::blankNameWritesNothing()
{
    Fixture f;
    // Written as try and catch rather than with the throwing macro because the error's argument
    // and message are checked too.
    try {
        test::await(f.repo.save(std::nullopt, "   ", {.makeActive = true}));
        QFAIL("expected InvalidArgumentError");
    } catch (const InvalidArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("name"));
        QCOMPARE(error.message(), QStringLiteral("Company name is required"));
    }
    // The name is validated before anything is written, so even with makeActive set no row and no
    // outbox entry remain.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM companies").toLongLong(), 0);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_outbox").toLongLong(), 0);
}

void TestCompanyProfileRepository::saveWithUnknownIdInserts()
{
    Fixture f;
    // An id that matches no row is not an error: the company is inserted under exactly that id,
    // with its name trimmed like any other.
    const QString id = test::await(f.repo.save(QStringLiteral("server-company-1"), "  Alpha  "));
    QCOMPARE(id, QStringLiteral("server-company-1"));
    const auto profile = test::await(f.repo.byId(id));
    QVERIFY(profile);
    QCOMPARE(profile->name, QStringLiteral("Alpha"));
    // Both columns of a new row take one and the same time, so equal values mark a company that
    // has not been edited since it was created.
    QCOMPARE(f.column(id, "created_at").toString(), f.column(id, "updated_at").toString());
    QCOMPARE(f.column(id, "logo_type").toString(), QStringLiteral("unknown"));
    QVERIFY(f.queued(id));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include has to follow
// because a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCompanyProfileRepository)
#include "test_company_profile_repository.moc"
