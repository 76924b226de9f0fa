// Every write of the repositories and services is run once to count its statements,
// then again with each of those statements failing in turn (a full disk, an I/O error,
// a busy file), and with its file writes stopping part way: the caller must hear of the
// failure, the database and the files must be exactly as before, and a retry without
// the fault must leave what the first run left. Writes that remove files after their
// commit are also run with removals failing: the rows stay committed, the files stay,
// and the journal records them.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "core/database/statement_faults.h"
#include "core/diagnostics/error_log_service.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/storage/file_faults.h"
#include "core/storage/file_writes.h"
#include "features/company_branding/application/company_logo_changes.h"
#include "features/sync/application/company_sync_hooks.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "photo_test_support.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <map>

using namespace kelmor;
using phototest::jpegBytes;
using phototest::writeBytes;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

// The ids and files an operation works on, made by its preparation.
struct SweepContext {
    // Held by reference: the fixture owns the repositories and resets them in cleanupTestCase()
    // while the context object still exists, so nothing may use the context after that point.
    AppRepositories &repos;
    QString sourceA; // photographs outside the data root
    QString sourceB;
    QString logoSource;
    // Filled by the preparation and read by the run under keys such as "doc", "row" and "photo".
    // The ids stay valid through a whole sweep because restoring the "before" baseline brings back
    // the same rows. init() clears the map, so no id passes from one operation to the next.
    QHash<QString, QString> ids;
};

// The preparation runs once per data row, before the "before" baseline is taken, and its effects
// belong to that baseline. The run is then repeated from the same state, so it must not depend on
// anything outside the database, the data root and the context. With 5 statements the statement
// sweep calls it 11 times: once to count, then a failing call and a retry for each statement.
struct SweepOperation {
    std::function<void(SweepContext &)> prepare;
    std::function<void(SweepContext &)> run;
    // The flags choose the sweeps that take the operation, and the table sets them by position.
    // {prepare, run, false, true} therefore means no file writes but removals after the commit,
    // with writesRows left at true.
    bool writesFiles = false;
    // The sweep with failing removals checks that the run changes the file tree, so an operation
    // marked here must have files in its preparation that the run takes away.
    bool removesFilesAfterCommit = false;
    // False keeps an operation out of the statement sweep, which requires that at least one
    // statement runs.
    bool writesRows = true;
};

QString makeDocument(SweepContext &c, DocumentType type = DocumentType::DefectReport)
{
    return test::await(c.repos.documents().create(type, std::nullopt));
}

QString addPhoto(SweepContext &c, const QString &document, const QString &source)
{
    return test::await(c.repos.photos().addFromPath(document, source, std::nullopt, std::nullopt, std::nullopt));
}

// Two elements, so that marks().mid(1) gives a different, still non-empty set: the arrow is
// dropped and the rectangle stays. "annotation save, again" relies on this to save something other
// than what its preparation saved.
QList<PhotoAnnotationElement> marks()
{
    return {PhotoAnnotationElement::arrow(QStringLiteral("#FF0000"), {0.1, 0.1}, {0.6, 0.5}),
            PhotoAnnotationElement::rectangle(QStringLiteral("#00FF00"), 0.2, 0.2, 0.3, 0.3)};
}

// The image is stored for the first of the default signatures, so ensureDefaultSignatures() must
// return at least one for a new document of the type in use. The returned id is that signature's,
// which a later save or clear then works on.
QString signatureWithImage(SweepContext &c, const QString &document)
{
    const QString id = test::await(c.repos.signatures().ensureDefaultSignatures(document, {})).at(0).id;
    test::await(c.repos.signatures().saveImage(id, jpegBytes(QSize(40, 20), Qt::black)));
    return id;
}

// Saves three rows and returns the second, so that a move or a removal works on a row with one
// saved before it and one after it. The ids of all three are also kept in the context under their
// texts.
QString defectWithSiblings(SweepContext &c, const QString &document)
{
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
        DefectFields fields;
        fields.description = text;
        c.ids.insert(text, test::await(c.repos.defects().save(document, std::nullopt, fields)));
    }
    return c.ids.value(QStringLiteral("second"));
}

// The same arrangement for inspection stages: "stage move" shifts the returned row by -1, which
// needs a stage saved before it.
QString stageWithSiblings(SweepContext &c, const QString &document)
{
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
        InspectionStageFields fields;
        fields.title = text;
        c.ids.insert(text, test::await(c.repos.inspectionStages().save(document, std::nullopt, fields)));
    }
    return c.ids.value(QStringLiteral("second"));
}

// A company whose row names the logo files stored from `source`.
QString companyWithLogo(SweepContext &c, const QString &source)
{
    // The order matters: the logo files are stored under the company's id, so the row is saved
    // first without a logo. The paths are known once saveLogo() returns, and a second save writes
    // them into the same row.
    const QString id = test::await(c.repos.companyProfiles().save(std::nullopt, QStringLiteral("Logo Ltd")));
    const StoredLogo stored = test::await(c.repos.logoStorage().saveLogo(id, source));
    CompanyProfileChanges changes;
    changes.logoOriginalPath = stored.originalPath;
    changes.logoOptimizedPath = stored.optimizedPath;
    test::await(c.repos.companyProfiles().save(id, QStringLiteral("Logo Ltd"), changes));
    return id;
}

// A coroutine's by-value parameters live in its own frame, so the id and the logo stay valid while
// the save is suspended, whatever happens to the caller's copies. The repository is a plain
// pointer and must outlive the task. The changes are a local of the same frame and so last until
// the awaited save is done.
QCoro::Task<> nameLogoInRow(CompanyProfileRepository *companies, QString id, StoredLogo logo)
{
    CompanyProfileChanges changes;
    changes.logoOriginalPath = logo.originalPath;
    changes.logoOptimizedPath = logo.optimizedPath;
    changes.logoType = logo.analysis.type;
    auto saving = companies->save(id, QStringLiteral("Logo Ltd"), changes);
    co_await std::move(saving);
}

// The copies of the bound company row `id` fold into it, as before a run's push.
void foldCompanyCopies(SweepContext &c, const QString &id)
{
    // These objects live on the stack and the hooks are built on them. That works because the
    // await below finishes the fold before the function returns. The factory for the logo service
    // throws, so a fold that asked for a logo transfer would surface as a failed operation.
    InMemoryCredentialStore credentials;
    SyncConfigStore store(c.repos.database(), credentials);
    const CompanySyncHooks hooks(c.repos.database(), store, c.repos.companyProfiles(), c.repos.logoStorage(),
                                 []() -> CompanyLogoSyncService & { throw std::logic_error("a fold takes no logo"); });
    test::await(hooks.foldCompanyCopies(id));
}

// Built once, on the first call, and constant from then on, so references taken with at() stay
// valid for the whole run. The key doubles as the test's row name, and the map's order makes the
// rows run sorted by name. A new write is covered by adding an entry here, with the flags that fit
// it.
const std::map<QString, SweepOperation> &operations()
{
    static const std::map<QString, SweepOperation> table = [] {
        std::map<QString, SweepOperation> ops;
        ops["document create"] = {[](SweepContext &) {},
                                  [](SweepContext &c) {
                                      test::await(c.repos.documentCreation().create(DocumentType::DefectReport));
                                  }};
        ops["work order create with cost lines"] = {
            [](SweepContext &) {},
            [](SweepContext &c) { test::await(c.repos.documentCreation().create(DocumentType::WorkOrder)); }};
        ops["document autosave"] = {
            [](SweepContext &c) { c.ids["doc"] = makeDocument(c); },
            [](SweepContext &c) {
                test::await(c.repos.documents().autosave(c.ids["doc"], {{QStringLiteral("inspection_location"), "Road 1"}}));
            }};
        // The document gets a photograph, a signature image and a defect first, so the delete has
        // dependent rows of several kinds and stored files to deal with, and a failure part way
        // has something to leave behind.
        ops["document delete"] = {[](SweepContext &c) {
                                      c.ids["doc"] = makeDocument(c);
                                      addPhoto(c, c.ids["doc"], c.sourceA);
                                      signatureWithImage(c, c.ids["doc"]);
                                      DefectFields fields;
                                      fields.description = QStringLiteral("crack");
                                      test::await(c.repos.defects().save(c.ids["doc"], std::nullopt, fields));
                                  },
                                  [](SweepContext &c) { test::await(c.repos.documents().deleteDocument(c.ids["doc"])); },
                                  false, true};
        ops["defect save new"] = {[](SweepContext &c) { c.ids["doc"] = makeDocument(c); },
                                  [](SweepContext &c) {
                                      DefectFields fields;
                                      fields.description = QStringLiteral("leak");
                                      test::await(c.repos.defects().save(c.ids["doc"], std::nullopt, fields));
                                  }};
        ops["defect save edit"] = {[](SweepContext &c) {
                                       c.ids["doc"] = makeDocument(c);
                                       c.ids["row"] = defectWithSiblings(c, c.ids["doc"]);
                                   },
                                   [](SweepContext &c) {
                                       DefectFields fields;
                                       fields.description = QStringLiteral("edited");
                                       test::await(c.repos.defects().save(c.ids["doc"], c.ids["row"], fields));
                                   }};
        ops["defect move"] = {[](SweepContext &c) {
                                  c.ids["doc"] = makeDocument(c);
                                  c.ids["row"] = defectWithSiblings(c, c.ids["doc"]);
                              },
                              [](SweepContext &c) { test::await(c.repos.defects().move(c.ids["doc"], c.ids["row"], 1)); }};
        ops["defect remove"] = {[](SweepContext &c) {
                                    c.ids["doc"] = makeDocument(c);
                                    c.ids["row"] = defectWithSiblings(c, c.ids["doc"]);
                                },
                                [](SweepContext &c) { test::await(c.repos.defects().remove(c.ids["doc"], c.ids["row"])); }};
        ops["stage save new"] = {[](SweepContext &c) { c.ids["doc"] = makeDocument(c, DocumentType::InspectionAct); },
                                 [](SweepContext &c) {
                                     InspectionStageFields fields;
                                     fields.title = QStringLiteral("Hydraulics");
                                     test::await(c.repos.inspectionStages().save(c.ids["doc"], std::nullopt, fields));
                                 }};
        ops["stage move"] = {[](SweepContext &c) {
                                 c.ids["doc"] = makeDocument(c, DocumentType::InspectionAct);
                                 c.ids["row"] = stageWithSiblings(c, c.ids["doc"]);
                             },
                             [](SweepContext &c) {
                                 test::await(c.repos.inspectionStages().move(c.ids["doc"], c.ids["row"], -1));
                             }};
        ops["stage remove"] = {[](SweepContext &c) {
                                   c.ids["doc"] = makeDocument(c, DocumentType::InspectionAct);
                                   c.ids["row"] = stageWithSiblings(c, c.ids["doc"]);
                               },
                               [](SweepContext &c) {
                                   test::await(c.repos.inspectionStages().remove(c.ids["doc"], c.ids["row"]));
                               }};
        ops["signature save image, first"] = {
            [](SweepContext &c) {
                c.ids["doc"] = makeDocument(c);
                c.ids["row"] = test::await(c.repos.signatures().ensureDefaultSignatures(c.ids["doc"], {})).at(0).id;
            },
            [](SweepContext &c) {
                test::await(c.repos.signatures().saveImage(c.ids["row"], jpegBytes(QSize(60, 30), Qt::blue)));
            },
            true};
        // The preparation already stored an image, so this run both writes a new file and removes
        // the old one after the commit. With both flags set it goes through all three sweeps,
        // while the first save above has nothing to remove and skips the one for removals.
        ops["signature save image, again"] = {
            [](SweepContext &c) {
                c.ids["doc"] = makeDocument(c);
                c.ids["row"] = signatureWithImage(c, c.ids["doc"]);
            },
            [](SweepContext &c) {
                test::await(c.repos.signatures().saveImage(c.ids["row"], jpegBytes(QSize(60, 30), Qt::blue)));
            },
            true, true};
        ops["signature clear"] = {[](SweepContext &c) {
                                      c.ids["doc"] = makeDocument(c);
                                      c.ids["row"] = signatureWithImage(c, c.ids["doc"]);
                                  },
                                  [](SweepContext &c) { test::await(c.repos.signatures().clearImage(c.ids["row"])); },
                                  false, true};
        ops["photo add"] = {[](SweepContext &c) { c.ids["doc"] = makeDocument(c); },
                            [](SweepContext &c) { addPhoto(c, c.ids["doc"], c.sourceA); }, true};
        // Marks are saved on the photograph before it is replaced, so the run starts from an
        // annotated photograph. The second source differs from the first in size and colour, so
        // the stored content really changes.
        ops["photo replace"] = {[](SweepContext &c) {
                                    c.ids["doc"] = makeDocument(c);
                                    c.ids["photo"] = addPhoto(c, c.ids["doc"], c.sourceA);
                                    test::await(c.repos.photoAnnotationService().save(c.ids["doc"], marks(),
                                                                                      c.ids["photo"]));
                                },
                                [](SweepContext &c) {
                                    test::await(c.repos.photos().replace(c.ids["doc"], c.ids["photo"], c.sourceB));
                                },
                                true, true};
        ops["photo remove"] = {[](SweepContext &c) {
                                   c.ids["doc"] = makeDocument(c);
                                   c.ids["photo"] = addPhoto(c, c.ids["doc"], c.sourceA);
                                   test::await(c.repos.photoAnnotationService().save(c.ids["doc"], marks(),
                                                                                     c.ids["photo"]));
                               },
                               [](SweepContext &c) {
                                   test::await(c.repos.photos().remove(c.ids["doc"], c.ids["photo"]));
                               },
                               false, true};
        ops["annotation save, first"] = {[](SweepContext &c) {
                                             c.ids["doc"] = makeDocument(c);
                                             c.ids["photo"] = addPhoto(c, c.ids["doc"], c.sourceA);
                                         },
                                         [](SweepContext &c) {
                                             test::await(c.repos.photoAnnotationService().save(c.ids["doc"], marks(),
                                                                                               c.ids["photo"]));
                                         },
                                         true};
        // The second save passes the marks without the arrow, so it differs from what the
        // preparation stored instead of repeating it.
        ops["annotation save, again"] = {[](SweepContext &c) {
                                             c.ids["doc"] = makeDocument(c);
                                             c.ids["photo"] = addPhoto(c, c.ids["doc"], c.sourceA);
                                             test::await(c.repos.photoAnnotationService().save(c.ids["doc"], marks(),
                                                                                               c.ids["photo"]));
                                         },
                                         [](SweepContext &c) {
                                             test::await(c.repos.photoAnnotationService().save(
                                                 c.ids["doc"], marks().mid(1), c.ids["photo"]));
                                         },
                                         true};
        ops["annotation reset"] = {[](SweepContext &c) {
                                       c.ids["doc"] = makeDocument(c);
                                       c.ids["photo"] = addPhoto(c, c.ids["doc"], c.sourceA);
                                       test::await(c.repos.photoAnnotationService().save(c.ids["doc"], marks(),
                                                                                         c.ids["photo"]));
                                   },
                                   [](SweepContext &c) {
                                       test::await(c.repos.photoAnnotationService().reset(c.ids["doc"], c.ids["photo"]));
                                   },
                                   false, true};
        ops["work-order line save"] = {[](SweepContext &c) { c.ids["doc"] = makeDocument(c, DocumentType::WorkOrder); },
                                       [](SweepContext &c) {
                                           test::await(c.repos.workOrders().saveOperation(
                                               c.ids["doc"], std::nullopt, QStringLiteral("2"),
                                               QStringLiteral("Replace the seal")));
                                       }};
        ops["work-order line delete"] = {
            [](SweepContext &c) {
                c.ids["doc"] = makeDocument(c, DocumentType::WorkOrder);
                c.ids["row"] = test::await(c.repos.workOrders().saveMaterial(
                    c.ids["doc"], QStringLiteral("Seal"), QStringLiteral("pcs"), QStringLiteral("1"), std::nullopt,
                    std::nullopt, std::nullopt));
            },
            [](SweepContext &c) {
                test::await(c.repos.workOrders().deleteLine(WorkOrderLineKind::Material, c.ids["doc"], c.ids["row"]));
            }};
        ops["directory save"] = {[](SweepContext &) {},
                                 [](SweepContext &c) {
                                     test::await(c.repos.directories().save(
                                         QStringLiteral("clients"), {{QStringLiteral("name"), "Northwind"}}));
                                 }};
        ops["directory delete"] = {[](SweepContext &c) {
                                       c.ids["row"] = test::await(c.repos.directories().save(
                                           QStringLiteral("clients"), {{QStringLiteral("name"), "Contoso"}}));
                                   },
                                   [](SweepContext &c) {
                                       test::await(c.repos.directories().deleteRow(QStringLiteral("clients"),
                                                                                   c.ids["row"]));
                                   }};
        // An active company exists beforehand, so the run creates a second one that asks to be
        // active while another already is. A failure between the statements of that change must
        // leave "Old" exactly as it was.
        ops["company save"] = {[](SweepContext &c) {
                                   c.ids["row"] = test::await(c.repos.companyProfiles().save(
                                       std::nullopt, QStringLiteral("Old"), CompanyProfileChanges{.makeActive = true}));
                               },
                               [](SweepContext &c) {
                                   test::await(c.repos.companyProfiles().save(
                                       std::nullopt, QStringLiteral("New"), CompanyProfileChanges{.makeActive = true}));
                               }};
        // Storing the files alone names them in no row, so writesRows is false. A first logo is
        // stored by the preparation, and a write that fails part way must leave those files as
        // they were.
        ops["company logo store"] = {[](SweepContext &c) {
                                         c.ids["row"] = test::await(
                                             c.repos.companyProfiles().save(std::nullopt, QStringLiteral("Logo Ltd")));
                                         test::await(c.repos.logoStorage().saveLogo(c.ids["row"], c.sourceA));
                                     },
                                     [](SweepContext &c) {
                                         test::await(c.repos.logoStorage().saveLogo(c.ids["row"], c.logoSource));
                                     },
                                     true, false, false};
        ops["company logo replace"] = {[](SweepContext &c) { c.ids["row"] = companyWithLogo(c, c.sourceA); },
                                       [](SweepContext &c) {
                                           CompanyProfileRepository *companies = &c.repos.companyProfiles();
                                           const QString id = c.ids["row"];
                                           test::await(replaceCompanyLogo(
                                               &c.repos.logoStorage(), id, c.logoSource,
                                               [companies, id](StoredLogo logo) {
                                                   // The lambda only starts the coroutine and hands its
                                                   // task back. If it were a coroutine itself, its
                                                   // captures would stay in the closure object and
                                                   // dangle once that was destroyed during a
                                                   // suspension. Here the id is copied and the logo
                                                   // moved into parameters of nameLogoInRow() instead.
                                                   return nameLogoInRow(companies, id, std::move(logo));
                                               }));
                                       },
                                       true, true};
        ops["company logo delete"] = {[](SweepContext &c) { c.ids["row"] = companyWithLogo(c, c.sourceA); },
                                      [](SweepContext &c) {
                                          test::await(deleteCompanyLogo(&c.repos.companyProfiles(),
                                                                        &c.repos.logoStorage(), c.ids["row"]));
                                      },
                                      false, true};
        ops["company delete with logo"] = {[](SweepContext &c) { c.ids["row"] = companyWithLogo(c, c.sourceA); },
                                           [](SweepContext &c) {
                                               test::await(deleteCompanyWithLogo(&c.repos.companyProfiles(),
                                                                                 &c.repos.logoStorage(), c.ids["row"]));
                                           },
                                           false, true};
        // The two names differ only in the case of a Cyrillic letter. SQLite's built-in NOCASE
        // collation and lower() fold ASCII letters alone, so recognising the pair as one company
        // takes a Unicode-aware comparison.
        ops["company fold"] = {
            [](SweepContext &c) {
                test::await(writeSetting(c.repos.database(), QString::fromLatin1(setting_keys::kSyncOrgId), "org-1"));
                c.ids["row"] = test::await(
                    c.repos.companyProfiles().save(std::nullopt, QStringLiteral("Ромашка"), {.phone = "+7 111"}));
                // The same company: it fills the row's address, and its phone is set aside.
                test::await(c.repos.companyProfiles().save(std::nullopt, QStringLiteral("ромашка"),
                                                           {.address = "Казань", .phone = "+7 222"}));
            },
            [](SweepContext &c) { foldCompanyCopies(c, c.ids["row"]); }};
        // The journal's own insert is swept like the other writes: when its statement fails, the
        // caller of log() must hear of it too.
        ops["error journal write"] = {[](SweepContext &) {},
                                      [](SweepContext &c) {
                                          ErrorLogRequest request;
                                          request.category = QStringLiteral("ui");
                                          request.error = QStringLiteral("boom");
                                          test::await(c.repos.errorLog().log(request));
                                      }};
        return ops;
    }();
    return table;
}

// Every row of every table, each as one text, sorted per table.
using DatabaseDump = std::map<QString, QStringList>;
// Relative path -> SHA-256 of the content, for every file under the data root but the
// database's own.
using FileTree = std::map<QString, QByteArray>;

} // namespace

// One database and one set of repositories serve all the tests, since opening them for each row
// would be slow to repeat. Isolation comes from baselines instead: init() restores "empty" before
// each data row, the test prepares its operation and snapshots "before", and the sweep returns to
// "before" ahead of each fault. The two fault objects are shared state as well, and each helper
// that goes to the database first switches the statement faults back to counting.
class TestFaultSweep : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test calls the slot ending in _data first and then runs its partner once for each row
    // added there. The pairing is by name, so the two must be renamed together.
    void statementFailuresLeaveNothingBehind_data();
    void statementFailuresLeaveNothingBehind();
    void fileWriteFailuresLeaveNothingBehind_data();
    void fileWriteFailuresLeaveNothingBehind();
    void removalFailuresKeepTheCommitAndAreJournalled_data();
    void removalFailuresKeepTheCommitAndAreJournalled();
    void fileWritesAreWholeOrAbsent_data();
    void fileWritesAreWholeOrAbsent();

private:
    // Valid only after initTestCase() has made the context.
    SweepContext &context() { return *m_context; }
    // Copies of the database and the files: "empty" (as opened first, restored before each
    // operation) and "before" (once the operation's preparation ran).
    void snapshotBaseline(const QString &name = QStringLiteral("before"));
    // The name must have been snapshotted before. The baseline database is opened with the create
    // flag, so an unknown name would open as an empty database and be copied over the live one.
    void restoreBaseline(const QString &name = QStringLiteral("before"));
    DatabaseDump dumpDatabase();
    QString integrity();
    // Hashes contents, not times or permissions. Folders without files do not appear in it.
    FileTree fileTree() const;
    // What a retry must match: row counts, live rows and outbox entries per table, and
    // the number of files per folder (new rows and files get new ids and names).
    QStringList shape();
    // Runs the operation; the failure it threw, empty when it succeeded.
    QString runCapturing(const SweepOperation &operation);

    // Declared first and therefore destroyed last, after the database and the repositories that
    // work inside this folder.
    std::unique_ptr<test::TempDataRoot> m_root;
    QTemporaryDir m_outside;
    QTemporaryDir m_baseline;
    // Shared with the database through its options, so the tests can arm and disarm faults on a
    // connection that is already open.
    std::shared_ptr<StatementFaults> m_faults = std::make_shared<StatementFaults>();
    // Installed globally by address. It must be uninstalled before the fixture is destroyed, which
    // cleanupTestCase() does.
    FileFaults m_fileFaults;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<AppRepositories> m_repos;
    std::unique_ptr<SweepContext> m_context;
    // The file hashes of each baseline, by name. They let a restore see that no file changed and
    // skip the copying.
    std::map<QString, FileTree> m_baselineFiles;
    // Built on the first call of shape() and kept, as the tables do not change during the run.
    QString m_shapeQuery;
};

void TestFaultSweep::initTestCase()
{
    // The data root comes first because the options passed to the database name no folder. The
    // repositories follow, as they take the open database by reference.
    m_root = std::make_unique<test::TempDataRoot>();
    AppDatabase::Options options;
    options.statementFaults = m_faults;
    m_db = std::make_unique<AppDatabase>(options);
    m_repos = std::make_unique<AppRepositories>(*m_db);
    // The baselines hold the file from the start. The sweep commits thousands of times and
    // tests no durability: the engine need not wait for the disk.
    test::await(m_db->run([](SqlConnection &c) { c.exec(QStringLiteral("PRAGMA synchronous = OFF")); }));
    // Taken after the database and the repositories are built, so whatever they write on opening
    // is part of "empty". The synchronous setting belongs to the connection and is not stored in
    // the file, so later restores do not undo it.
    snapshotBaseline(QStringLiteral("empty"));
    m_context = std::make_unique<SweepContext>(SweepContext{*m_repos, m_outside.filePath("a.jpg"),
                                                            m_outside.filePath("b.jpg"), m_outside.filePath("logo.png"),
                                                            {}});
    writeBytes(context().sourceA, jpegBytes(QSize(320, 240), Qt::red));
    writeBytes(context().sourceB, jpegBytes(QSize(240, 320), Qt::green));
    // A single colour would compress to a very small PNG, while varying pixels keep the file
    // larger, which helps it reach the byte limits of the file-write sweep. The pixel at x = 10, y
    // = 5 gets red 370 % 256 = 114, green 295 % 256 = 39 and blue 50.
    QImage logo(QSize(64, 32), QImage::Format_ARGB32);
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixelColor(x, y, QColor((x * 37) % 256, (y * 59) % 256, (x * y) % 256));
    }
    QVERIFY(logo.save(context().logoSource, "PNG"));
    // Installed last, once the source files exist. From here on the tests arm and clear this one
    // object, and the file-writing code consults it.
    FileFaults::install(&m_fileFaults);
}

void TestFaultSweep::cleanupTestCase()
{
    // The hook goes first, so nothing reaches the fault object while the rest is torn down. The
    // repositories hold a reference to the database and must go before it.
    FileFaults::install(nullptr);
    m_repos.reset();
    m_db.reset();
}

void TestFaultSweep::init()
{
    // A failed QVERIFY or QCOMPARE returns from the test at once and can leave a fault armed: if
    // the run with failing removals reports an error, its clear() is never reached. Both kinds of
    // fault are therefore disarmed before the restore below, which needs working statements and
    // file operations.
    m_faults->countOnly();
    m_fileFaults.clear();
    context().ids.clear();
    // Each operation starts from the empty database: small dumps, no operation sees another's rows.
    restoreBaseline(QStringLiteral("empty"));
}

namespace {

// Copies one database into another with the engine's online backup: the live connection
// stays open (no schema check on a reopen) and sees the copied pages at once.
void copyDatabase(sqlite3 *from, sqlite3 *to)
{
    // A null result means the backup could not start, and SQLite leaves the reason on the
    // destination connection, hence the message taken from `to`.
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(to)));
    // A page count of -1 copies the whole database in one step, so success is SQLITE_DONE and not
    // SQLITE_OK. A busy or locked database also ends up in the exception below. The backup is
    // finished before the result is checked, because it must be released on failure too.
    const int step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        throw DatabaseException(QStringLiteral("Backup stopped"), step);
}

// Opens the database at the path, creating it if needed, lends it to the callback and closes it on
// each way out, a throwing callback included. The connection must not be kept after the callback
// returns.
void withBaselineFile(const QString &path, const std::function<void(sqlite3 *)> &use)
{
    sqlite3 *file = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed.
        // Closing a null one does nothing.
        sqlite3_close_v2(file);
        throw DatabaseException(QStringLiteral("Cannot open %1").arg(path));
    }
    try {
        use(file);
    } catch (...) {
        sqlite3_close_v2(file);
        throw;
    }
    sqlite3_close_v2(file);
}

// A prefix match, so the files SQLite keeps beside the database, such as those ending in -wal,
// -shm or -journal, are left out as well. They change with ordinary use and belong to the open
// connection. The path must be relative to the data root: a file inside a subfolder starts with
// the folder's name and does not match.
bool isDatabaseFile(const QString &relative)
{
    return relative.startsWith(QLatin1String(kDatabaseFileName));
}

} // namespace

void TestFaultSweep::snapshotBaseline(const QString &name)
{
    // The snapshot's own statements run on the same connection and would otherwise trip a fault
    // that is still armed.
    m_faults->countOnly();
    const QString folder = m_baseline.filePath(name);
    const QString files = QDir(folder).filePath(QStringLiteral("files"));
    // "before" is taken anew for each operation. Files left from the previous one would be
    // restored along with the new ones, and QFile::copy() refuses to overwrite an existing file.
    QDir(files).removeRecursively();
    QDir().mkpath(files);
    const QString database = QDir(folder).filePath(QStringLiteral("baseline.sqlite"));
    QFile::remove(database);
    test::await(m_db->run([database](SqlConnection &c) {
        withBaselineFile(database, [&c](sqlite3 *file) { copyDatabase(c.handle(), file); });
    }));
    const QDir root(m_root->path());
    QDirIterator it(m_root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (isDatabaseFile(relative))
            continue;
        const QString copy = QDir(files).filePath(relative);
        // QFile::copy() does not create missing folders, so the subfolder is made first.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QVERIFY(QFile::copy(path, copy));
    }
    // Hashed from the live tree at the same moment as the copy, for restoreBaseline() to compare
    // with.
    m_baselineFiles[name] = fileTree();
}

void TestFaultSweep::restoreBaseline(const QString &name)
{
    m_faults->countOnly();
    const QString folder = m_baseline.filePath(name);
    const QString database = QDir(folder).filePath(QStringLiteral("baseline.sqlite"));
    test::await(m_db->run([database](SqlConnection &c) {
        withBaselineFile(database, [&c](sqlite3 *file) { copyDatabase(file, c.handle()); });
    }));
    // The database is copied back each time, the files only when their hashes differ. A fault that
    // left the files alone, or an operation that touches none, costs no copying here, which counts
    // in a sweep of many restores.
    if (fileTree() == m_baselineFiles[name])
        return;
    const QDir root(m_root->path());
    for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // The database files are in use by the open connection. Their content was already put back
        // through the backup above, so deleting or replacing them here would pull them from under
        // it.
        if (isDatabaseFile(entry.fileName()))
            continue;
        if (entry.isDir())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    const QDir files(QDir(folder).filePath(QStringLiteral("files")));
    // The root holds nothing but the database files by now, so none of these copies meets an
    // existing target.
    QDirIterator it(files.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = root.filePath(files.relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(path, target));
    }
}

DatabaseDump TestFaultSweep::dumpDatabase()
{
    m_faults->countOnly();
    // Read through the engine's own calls: the rows of every table, each digested from its
    // values' types and bytes, sorted per table.
    return test::await(m_db->run([](SqlConnection &c) {
        DatabaseDump dump;
        // The tables are read from the schema, so one added later is compared without a change
        // here. The outbox and the error journal are included, so a failed operation may not leave
        // an entry in those either.
        for (const SqlRow &table :
             c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
            const QString name = table.text(QStringLiteral("name"));
            const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\"").arg(name).toUtf8();
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
                throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(c.handle())));
            QStringList rows;
            const int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QCryptographicHash row(QCryptographicHash::Sha1);
                for (int i = 0; i < columns; ++i) {
                    // The type is read before the value, because sqlite3_column_blob() may convert
                    // it and the type is undefined afterwards. SQLite numbers integers 1, text 3
                    // and null 5, so the integer 1 and the text "1" get different digests although
                    // their bytes are the same, and so do null and an empty text, which both have
                    // no bytes.
                    const char type = char('0' + sqlite3_column_type(statement, i));
                    // The byte count must be asked for after this call, since it refers to the
                    // converted value. For null the pointer is null and the count 0, which adds
                    // nothing to the digest but the type and the separator.
                    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, i));
                    row.addData(QByteArrayView(&type, 1));
                    row.addData(QByteArrayView(bytes, sqlite3_column_bytes(statement, i)));
                    row.addData(QByteArrayView("|", 1));
                }
                rows.append(QString::fromLatin1(row.result().toHex()));
            }
            sqlite3_finalize(statement);
            // A query without ORDER BY promises no order, so sorting keeps two dumps of equal
            // content equal. Duplicate rows stay as separate entries and are counted.
            rows.sort();
            dump[name] = rows;
        }
        return dump;
    }));
}

// SQLite answers with the single text "ok" when it finds no problem, otherwise with descriptions
// of what it found. The statement sweep compares the first value with "ok".
QString TestFaultSweep::integrity()
{
    m_faults->countOnly();
    return test::await(
        m_db->run([](SqlConnection &c) { return c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(); }));
}

FileTree TestFaultSweep::fileTree() const
{
    FileTree tree;
    const QDir root(m_root->path());
    QDirIterator it(m_root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (isDatabaseFile(relative))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Keyed by the path relative to the root, so a moved or renamed file shows up as a
        // difference even when its content is the same.
        tree[relative] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return tree;
}

QStringList TestFaultSweep::shape()
{
    m_faults->countOnly();
    if (m_shapeQuery.isEmpty()) {
        // One statement counts every table, and the live rows of those that soft-delete.
        m_shapeQuery = test::await(m_db->run([](SqlConnection &c) {
            QStringList parts;
            for (const SqlRow &table :
                 c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
                const QString name = table.text(QStringLiteral("name"));
                // Each table yields one text. A table t with 3 rows, one of them soft-deleted,
                // gives "t rows=3 live=2", and without a deleted_at column just "t rows=3". The
                // live count shows a soft delete that the row count alone would miss.
                parts.append(QStringLiteral("'%1 rows=' || (SELECT COUNT(*) FROM \"%1\")").arg(name));
                bool softDeleted = false;
                for (const SqlRow &column : c.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name)))
                    softDeleted = softDeleted || column.text(QStringLiteral("name")) == QLatin1String("deleted_at");
                if (softDeleted)
                    parts.last() += QStringLiteral(
                                        " || ' live=' || (SELECT COUNT(*) FROM \"%1\" WHERE deleted_at IS NULL)")
                                        .arg(name);
            }
            QStringList selects;
            for (const QString &part : parts)
                selects.append(QStringLiteral("SELECT %1").arg(part));
            // Joined into one statement, so a call of shape() needs one query for all the counts
            // instead of one or two per table.
            return selects.join(QStringLiteral(" UNION ALL "));
        }));
    }
    // The lambda captures this local copy by value and so does not need the fixture while it runs
    // on the connection.
    const QString counts = m_shapeQuery;
    QStringList lines = test::await(m_db->run([counts](SqlConnection &c) {
        QStringList out;
        for (const SqlRow &row : c.query(counts))
            out.append(row.at(0).toString());
        // Grouped by table and operation, so a retry that queued an entry twice, or queued none,
        // differs from the first run although the ids in the entries are new.
        for (const SqlRow &row : c.query(QStringLiteral("SELECT entity_table, operation, COUNT(*) AS n FROM sync_outbox "
                                                        "GROUP BY entity_table, operation ORDER BY 1, 2")))
            out.append(QStringLiteral("outbox %1 %2 %3")
                           .arg(row.text(QStringLiteral("entity_table")), row.text(QStringLiteral("operation")))
                           .arg(row.integer(QStringLiteral("n"))));
        return out;
    }));
    std::map<QString, int> perFolder;
    // The paths are relative, so files directly in the data root count under ".". A folder whose
    // last file is gone has no line at all, which still makes the lists differ.
    for (const auto &[path, hash] : fileTree())
        ++perFolder[QFileInfo(path).path()];
    for (const auto &[folder, count] : perFolder)
        lines.append(QStringLiteral("files %1 %2").arg(folder).arg(count));
    return lines;
}

// Turns the outcome into a text, with empty reserved for success. An exception without a message
// is therefore reported as "failed", otherwise it would pass for a run without a fault.
QString TestFaultSweep::runCapturing(const SweepOperation &operation)
{
    try {
        operation.run(context());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what()).isEmpty() ? QStringLiteral("failed") : QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("failed");
    }
    return {};
}

namespace {

// Takes a plain function pointer, so the filters passed in must be lambdas without captures. The
// row carries the operation's name instead of the operation, and the test looks it up again in the
// table.
void addOperationRows(bool (*keep)(const SweepOperation &))
{
    QTest::addColumn<QString>("operation");
    for (const auto &[name, operation] : operations()) {
        if (keep(operation))
            QTest::newRow(name.toUtf8().constData()) << name;
    }
}

} // namespace

void TestFaultSweep::statementFailuresLeaveNothingBehind_data()
{
    addOperationRows([](const SweepOperation &op) { return op.writesRows; });
}

void TestFaultSweep::statementFailuresLeaveNothingBehind()
{
    QFETCH(QString, operation);
    const SweepOperation &op = operations().at(operation);
    op.prepare(context());
    // Taken after the preparation, so a restore brings back the prepared rows and files and the
    // preparation need not run again for each fault.
    snapshotBaseline();
    const DatabaseDump before = dumpDatabase();
    const FileTree filesBefore = fileTree();

    // Counting starts afresh here, after the dump above has sent statements of its own over the
    // same connection.
    m_faults->countOnly();
    QCOMPARE(runCapturing(op), QString());
    // Read before shape(), whose queries also pass through the fault object and would disturb the
    // number.
    const int statements = m_faults->statementsRun();
    QVERIFY(statements > 0);
    const QStringList expected = shape();

    const int codes[] = {SQLITE_FULL, SQLITE_IOERR_WRITE, SQLITE_BUSY};
    // Numbered from 1, like the argument of failNth(). The codes take turns instead of multiplying
    // the runs: statement 1 fails with SQLITE_IOERR_WRITE, 2 with SQLITE_BUSY, 3 with SQLITE_FULL
    // and 4 with SQLITE_IOERR_WRITE again.
    for (int nth = 1; nth <= statements; ++nth) {
        restoreBaseline();
        m_faults->failNth(nth, codes[nth % 3]);
        const QString failure = runCapturing(op);
        const QByteArray where = QStringLiteral("statement %1 of %2").arg(nth).arg(statements).toUtf8();
        // Proves that the run reached its nth statement. If an operation ran fewer statements than
        // in the counting run, the fault would never strike and the checks below would prove
        // nothing. It is asked before dumpDatabase(), which switches the fault object back to
        // counting.
        QVERIFY2(m_faults->fired(), where);
        QVERIFY2(!failure.isEmpty(), where + " failed, yet the caller heard of no failure");
        QVERIFY2(dumpDatabase() == before, where + " left rows changed");
        QCOMPARE(integrity(), QStringLiteral("ok"));
        QVERIFY2(fileTree() == filesBefore, where + " left files changed");

        // The retry starts from what the failure left, without a restore, so a transaction still
        // open or a stale state in a repository shows up here. It gives new ids and file names,
        // hence the comparison by shape() and not by dump.
        m_faults->countOnly();
        const QString retry = runCapturing(op);
        QVERIFY2(retry.isEmpty(), where + ": the retry failed: " + retry.toUtf8());
        QCOMPARE(shape(), expected);
    }
    restoreBaseline();
}

void TestFaultSweep::fileWriteFailuresLeaveNothingBehind_data()
{
    addOperationRows([](const SweepOperation &op) { return op.writesFiles; });
}

void TestFaultSweep::fileWriteFailuresLeaveNothingBehind()
{
    QFETCH(QString, operation);
    const SweepOperation &op = operations().at(operation);
    op.prepare(context());
    snapshotBaseline();
    const DatabaseDump before = dumpDatabase();
    const FileTree filesBefore = fileTree();
    // The run without a fault must succeed, and it supplies the shape that the retries below have
    // to match.
    QCOMPARE(runCapturing(op), QString());
    const QStringList expected = shape();

    // Nothing fits, a few bytes fit, most of a small file fits.
    for (const qint64 limit : {qint64(0), qint64(7), qint64(300)}) {
        restoreBaseline();
        m_fileFaults.failWritesAfter(limit);
        const QString failure = runCapturing(op);
        // Disarmed before the checks and the retry, so the retry meets working file writes.
        m_fileFaults.clear();
        const QByteArray where = QStringLiteral("disk full after %1 bytes").arg(limit).toUtf8();
        // This also shows that the limit was reached. An operation marked writesFiles must write
        // enough to run into each limit, 300 bytes included: one that stayed under it would
        // succeed and be reported here.
        QVERIFY2(!failure.isEmpty(), where + ", yet the caller heard of no failure");
        QVERIFY2(dumpDatabase() == before, where + " left rows changed");
        QVERIFY2(fileTree() == filesBefore, where + " left files changed");

        QCOMPARE(runCapturing(op), QString());
        QCOMPARE(shape(), expected);
    }
    restoreBaseline();
}

void TestFaultSweep::removalFailuresKeepTheCommitAndAreJournalled_data()
{
    addOperationRows([](const SweepOperation &op) { return op.removesFilesAfterCommit; });
}

void TestFaultSweep::removalFailuresKeepTheCommitAndAreJournalled()
{
    QFETCH(QString, operation);
    const SweepOperation &op = operations().at(operation);
    op.prepare(context());
    snapshotBaseline();
    const FileTree filesBefore = fileTree();
    QCOMPARE(runCapturing(op), QString());
    // Not const, because the lines that must differ in this sweep are taken out before the
    // comparison.
    QStringList expected = shape();
    const FileTree filesAfter = fileTree();
    // Guards the flag in the table: an operation that leaves the files as they were would pass the
    // rest without testing a removal.
    QVERIFY2(filesAfter != filesBefore, "the operation removed no file");

    restoreBaseline();
    const auto journalled = [this] {
        return phototest::scalar(*m_db, "SELECT COUNT(*) FROM error_logs WHERE action = 'remove_file'").toLongLong();
    };
    m_fileFaults.failRemovals(true);
    // Success is expected even though the removals fail: the rows are already committed, so an
    // error here would tell the caller that nothing was saved.
    QCOMPARE(runCapturing(op), QString());
    m_fileFaults.clear();
    // Every file of the old state is still there; the rows are as the commit left them.
    const FileTree filesNow = fileTree();
    // Only the files of the old state are checked. The run may have added new ones, as "photo
    // replace" does, and these are no failure.
    for (const auto &[path, hash] : filesBefore)
        QVERIFY2(filesNow.count(path) && filesNow.at(path) == hash, qPrintable(path + " was removed"));
    // Polled for up to 20 seconds, because the journal entry may be written after the operation
    // has returned. The rows are read only once it is there.
    QTRY_VERIFY_WITH_TIMEOUT(journalled() > 0, kWait);
    QStringList rows = shape();
    // Two kinds of line differ by design: the old files are still present, so the file counts are
    // higher, and the journal has rows that the run without a fault did not write. All other
    // counts, the outbox entries among them, must match.
    rows.removeIf([](const QString &line) { return line.startsWith(QLatin1String("files ")) || line.startsWith(QLatin1String("error_logs")); });
    expected.removeIf([](const QString &line) { return line.startsWith(QLatin1String("files ")) || line.startsWith(QLatin1String("error_logs")); });
    QCOMPARE(rows, expected);
    restoreBaseline();
}

void TestFaultSweep::fileWritesAreWholeOrAbsent_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("copy");
    QTest::newRow("write, disk full at once") << qint64(0) << false;
    // (1 << 20) + 5 is 1,048,581 bytes, five past the first mebibyte. The failure thus comes after
    // a full piece has already been written, a case that a limit of 0 does not reach.
    QTest::newRow("write, stops inside the second piece") << qint64((1 << 20) + 5) << false;
    QTest::newRow("copy, disk full at once") << qint64(0) << true;
    QTest::newRow("copy, stops inside the second piece") << qint64((1 << 20) + 5) << true;
}

void TestFaultSweep::fileWritesAreWholeOrAbsent()
{
    QFETCH(qint64, limit);
    QFETCH(bool, copy);
    // 3 * 1,048,576 + 17 = 3,145,745 bytes: three full mebibytes and a short rest, so a successful
    // write has to handle an incomplete last piece too.
    QByteArray bytes(3 * (1 << 20) + 17, '\0');
    // The pattern repeats after 251 bytes, a prime, and so does not line up with pieces of a
    // mebibyte: offset 0 holds 0, offset 1,048,576 holds 39. Pieces that were swapped or written
    // twice would not compare equal.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const QString source = m_outside.filePath("source.bin");
    writeBytes(source, bytes);
    const QString target = m_outside.filePath("folder/target.bin");
    // An existing target, so the test can tell a replacement that did not happen from one that cut
    // the old file short.
    writeBytes(target, "older");
    // Both functions report through their result: an empty string is success, anything else is the
    // error's text. One lambda serves the failing call and the retry, so they differ in nothing
    // but the fault.
    const auto write = [&] {
        return copy ? copyFileAtomically(source, target) : writeFileAtomically(target, bytes);
    };

    m_fileFaults.failWritesAfter(limit);
    const QString error = write();
    m_fileFaults.clear();
    // This is the system's text for ENOSPC, so the cause must reach the caller and not just the
    // fact of a failure.
    QVERIFY(error.contains(QStringLiteral("No space left on device")));
    QCOMPARE(phototest::readBytes(target), QByteArray("older"));
    // The target must be alone in its folder: a partly written temporary file, hidden ones
    // included, would appear in this list.
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.bin"});

    // The same call without the fault replaces the older content completely, so the failed attempt
    // left nothing that stands in its way.
    QCOMPARE(write(), QString());
    QCOMPARE(phototest::readBytes(target), bytes);
}

// Supplies main() with an application object, whose event loop the waiting checks need. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestFaultSweep)
#include "test_fault_sweep.moc"
