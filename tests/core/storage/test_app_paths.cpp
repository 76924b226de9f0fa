/*
 * Checks how AppPaths turns absolute paths into stored ones and back, and which files and folders
 * it agrees to remove; the SHA-256 helpers are tested at the end. AppPaths keeps its root for the
 * whole process, so the uninitialized state can be seen only in initTestCase(), before init()
 * first sets a root. All tests share one temporary folder, and what one leaves there is still
 * present for the next. Folders beside the root play the part of the user's other files.
 */
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

namespace {

// AppPaths answers with the system's separators while the tests write "/"; expected paths go
// through here so that they match on Windows too.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Makes the parent folders and a one-byte file, replacing an earlier one. The file is closed when
// the function returns, so its content is on hand for the caller.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void storeForms();
    void resolveRelative_data();
    void resolveRelative();
    void resolveAbsolute();
    void rebasesAMovedRoot();
    void rebaseNeedsAnInnerSegmentAndAnExistingFile();
    void childOfRootTakesSafeSegmentsOnly_data();
    void childOfRootTakesSafeSegmentsOnly();
    void removalStaysInsideTheRoot();
    void removalRefusesALinkOutOfTheRoot();
    void removalKeepsToTheApplicationsFolders_data();
    void removalKeepsToTheApplicationsFolders();
    void removalRefusesALinkBackToTheRoot();
    void hashes();

private:
    // Lies one level above the root, so tests can place files outside the root that are still
    // deleted with this object.
    QTemporaryDir m_parent;
    // Set by init() and written with "/", so it is not directly comparable with what AppPaths
    // returns on Windows.
    QString m_root;
};

// Qt Test runs this once, before the first init(). Without a root, root() throws, while store()
// and resolve() hand the path back unchanged and no path counts as inside.
void TestAppPaths::initTestCase()
{
    QVERIFY(!AppPaths::isInitialized());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, AppPaths::root());
    QCOMPARE(AppPaths::store("a/b.pdf"), QStringLiteral("a/b.pdf"));
    QCOMPARE(AppPaths::resolve("a/b.pdf"), std::optional<QString>("a/b.pdf"));
    QVERIFY(!AppPaths::isStrictlyInsideRoot("/tmp/x"));
}

void TestAppPaths::init()
{
    // Every test runs against <tmp>/Documents as its root.
    m_root = QDir(m_parent.path()).filePath("Documents");
    QDir().mkpath(m_root);
    AppPaths::initWithRoot(m_root);
}

// A path under the root is stored relative to it, one outside stays absolute. The files needn't
// exist, and dot-dot is worked out first: generated/../documents/a.jpg becomes documents/a.jpg.
void TestAppPaths::storeForms()
{
    QCOMPARE(AppPaths::root(), native(m_root));
    QCOMPARE(AppPaths::store(m_root), QString(""));
    QCOMPARE(AppPaths::store(m_root + "/"), QString(""));
    QCOMPARE(AppPaths::store(m_root + "/generated/42/x.pdf"), native("generated/42/x.pdf"));
    QCOMPARE(AppPaths::store(m_root + "/generated/../documents/a.jpg"), native("documents/a.jpg"));
    QCOMPARE(AppPaths::store(m_parent.path() + "/Other/x.pdf"), native(m_parent.path() + "/Other/x.pdf"));
    // A sibling folder whose name starts like the root's is not inside it.
    QCOMPARE(AppPaths::store(m_root + "2/x.pdf"), native(m_root + "2/x.pdf"));
}

void TestAppPaths::resolveRelative_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // relative to the root; "<none>" when refused
    QTest::newRow("empty") << "" << "";
    QTest::newRow("missing file") << "generated/42/x.pdf" << "generated/42/x.pdf";
    QTest::newRow("inner dot-dot") << "a/../b/c.jpg" << "b/c.jpg";
    QTest::newRow("escape") << "../../etc/passwd" << "<none>";
    // One step down and two up ends one level above the root, although the path starts in a folder
    // inside it.
    QTest::newRow("escape after descent") << "documents/../../x" << "<none>";
#ifdef Q_OS_WIN
    // Only Windows treats the backslash as a separator; elsewhere it is an ordinary character in a
    // file name.
    QTest::newRow("backslash escape") << "..\\..\\etc\\passwd" << "<none>";
#endif
    // Has a drive but no separator after the colon, so it is neither a plain relative path nor an
    // absolute one; refused on each system.
    QTest::newRow("drive prefix") << "C:Windows\\x" << "<none>";
}

// Three outcomes: a refused path gives no value, an empty one stays empty and does not become the
// root, and the rest are joined to the root.
void TestAppPaths::resolveRelative()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    const auto resolved = AppPaths::resolve(stored);
    if (expected == "<none>") {
        QVERIFY2(!resolved, qPrintable(resolved.value_or("")));
    } else if (expected.isEmpty()) {
        QCOMPARE(resolved, std::optional<QString>(""));
    } else {
        QCOMPARE(resolved, std::optional<QString>(native(m_root + "/" + expected)));
    }
    QCOMPARE(AppPaths::resolveOrNull(std::nullopt), std::optional<QString>());
}

// An absolute path outside the root is returned as it is, whether or not the file exists; only
// relative paths are refused for leaving the root.
void TestAppPaths::resolveAbsolute()
{
    const QString outside = m_parent.path() + "/elsewhere/file.txt";
    touch(outside);
    QCOMPARE(AppPaths::resolve(outside), std::optional<QString>(native(outside)));
    const QString missing = m_parent.path() + "/nowhere/file.txt";
    QCOMPARE(AppPaths::resolve(missing), std::optional<QString>(native(missing)));
}

// The part after a folder named like the root is tried under the present root. After the first
// "Documents" that would be archive/Documents/generated/42/x.pdf, which doesn't exist here; after
// the second it is generated/42/x.pdf, which does.
void TestAppPaths::rebasesAMovedRoot()
{
    touch(m_root + "/generated/42/x.pdf");
    // The path as another machine stored it, with the root's folder name twice.
    const QString old = "/home/a/Documents/archive/Documents/generated/42/x.pdf";
    QCOMPARE(AppPaths::resolve(old), std::optional<QString>(native(m_root + "/generated/42/x.pdf")));
    QCOMPARE(AppPaths::resolveOrNull(std::optional<QString>(old)),
             std::optional<QString>(native(m_root + "/generated/42/x.pdf")));
}

// The three paths each miss one condition: no folder named like the root, nothing after that
// folder, and a remainder that names no existing file. Each comes back unchanged.
void TestAppPaths::rebaseNeedsAnInnerSegmentAndAnExistingFile()
{
    touch(m_root + "/generated/1.pdf");
    for (const QString stored : {"/home/a/Other/generated/1.pdf", "/home/a/Documents", "/home/a/Documents/nope.pdf"})
        QCOMPARE(AppPaths::resolve(stored), std::optional<QString>(native(stored)));
}

// Each segment has to be a single plain name, so an id can't add levels or climb out of its
// folder.
void TestAppPaths::childOfRootTakesSafeSegmentsOnly_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringList{"documents", "d-1"} << true;
    QTest::newRow("dot-dot") << QStringList{"documents", ".."} << false;
    QTest::newRow("dot") << QStringList{"documents", "."} << false;
    QTest::newRow("empty id") << QStringList{"documents", ""} << false;
    QTest::newRow("separator") << QStringList{"documents", "a/../../b"} << false;
    // Refused on each system, also where a backslash would be legal in a name.
    QTest::newRow("backslash") << QStringList{"documents", "a\\b"} << false;
    // Without segments the result would be the root itself, which is not its own child.
    QTest::newRow("nothing") << QStringList{} << false;
}

void TestAppPaths::childOfRootTakesSafeSegmentsOnly()
{
    QFETCH(QStringList, segments);
    QFETCH(bool, accepted);
    const auto path = AppPaths::childOfRoot(segments);
    QCOMPARE(path.has_value(), accepted);
    if (accepted)
        QCOMPARE(*path, native(m_root + "/" + segments.join('/')));
}

// Tries to leave the root by relative, absolute and mixed paths, and to remove the root itself;
// the files are looked at only after the refusals, then the permitted removals follow.
void TestAppPaths::removalStaysInsideTheRoot()
{
    touch(m_root + "/documents/d1/photos/a.jpg");
    touch(m_parent.path() + "/victim/keep.txt");

    for (const QString &target : {QString("../victim"), QString(""), m_root, m_parent.path() + "/victim",
                                 QString("documents/../../victim")}) {
        const RemovalResult result = AppPaths::removeFolder(target);
        QCOMPARE(result.outcome, RemovalOutcome::Refused);
        QVERIFY(!result.reason.isEmpty());
    }
    QCOMPARE(AppPaths::removeFile("../victim/keep.txt").outcome, RemovalOutcome::Refused);
    QVERIFY(QFile::exists(m_parent.path() + "/victim/keep.txt"));
    QVERIFY(QFile::exists(m_root + "/documents/d1/photos/a.jpg"));

    QCOMPARE(AppPaths::removeFile("documents/d1/photos/a.jpg").outcome, RemovalOutcome::Removed);
    // A file already gone is reported as Missing, apart from Refused, so a repeated removal can be
    // told from a forbidden one.
    QCOMPARE(AppPaths::removeFile("documents/d1/photos/a.jpg").outcome, RemovalOutcome::Missing);
    // An absolute path is accepted too, as long as it lies inside; the parent folder stays.
    QCOMPARE(AppPaths::removeFolder(m_root + "/documents/d1").outcome, RemovalOutcome::Removed);
    QVERIFY(!QFileInfo::exists(m_root + "/documents/d1"));
    QVERIFY(QFileInfo::exists(m_root + "/documents"));
}

void TestAppPaths::removalRefusesALinkOutOfTheRoot()
{
    touch(m_parent.path() + "/outside/secret.txt");
    QVERIFY(QFile::link(m_parent.path() + "/outside", m_root + "/escape"));
    // By its text this path is inside the root; only following the link shows that the file is
    // not.
    QCOMPARE(AppPaths::removeFile("escape/secret.txt").outcome, RemovalOutcome::Refused);
    QVERIFY(QFile::exists(m_parent.path() + "/outside/secret.txt"));
    // The link itself lies inside and is no folder of ours to empty.
    QCOMPARE(AppPaths::removeFolder("escape").outcome, RemovalOutcome::Refused);
    QVERIFY(QFile::exists(m_parent.path() + "/outside/secret.txt"));
}

void TestAppPaths::removalKeepsToTheApplicationsFolders_data()
{
    // The root is the user's documents folder: a stored path that names anything but a
    // file in one of our folders arrives through sync and must not cost the user a file.
    QTest::addColumn<QString>("file");   // made beforehand, relative to the root
    // "<root>" stands for m_root, because Qt Test builds the table before it calls init() for the
    // first row.
    QTest::addColumn<QString>("stored"); // the path handed to the removal
    QTest::addColumn<bool>("removed");
    QTest::newRow("database") << "kelmor_v0_001.sqlite" << "kelmor_v0_001.sqlite" << false;
    QTest::newRow("database side file") << "kelmor_v0_001.sqlite-wal" << "kelmor_v0_001.sqlite-wal" << false;
    QTest::newRow("database, absolute") << "kelmor_v0_001.sqlite" << "<root>/kelmor_v0_001.sqlite" << false;
    QTest::newRow("user's file") << "Thesis.docx" << "Thesis.docx" << false;
    QTest::newRow("user's folder") << "Projects/Thesis.docx" << "Projects/Thesis.docx" << false;
    // Begins with an owned folder but comes down to Thesis.docx in the root, so the check has to
    // follow the dot-dot.
    QTest::newRow("back out of ours") << "Thesis.docx" << "documents/../Thesis.docx" << false;
    // Folder names are compared whole; a shared beginning such as "documents" is not enough.
    QTest::newRow("name like ours") << "documents2/a.png" << "documents2/a.png" << false;
    QTest::newRow("signature") << "documents/d1/signatures/a.png" << "documents/d1/signatures/a.png" << true;
    QTest::newRow("photograph") << "kelmor/documents/d1/photos/general/p.jpg"
                                << "kelmor/documents/d1/photos/general/p.jpg" << true;
    QTest::newRow("annotated copy") << "kelmor/documents/d1/photos/general/annotations/p.jpg"
                                    << "kelmor/documents/d1/photos/general/annotations/p.jpg" << true;
    QTest::newRow("pdf") << "generated/d1/act.pdf" << "<root>/generated/d1/act.pdf" << true;
    QTest::newRow("received file") << "sync_blobs/abc" << "sync_blobs/abc" << true;
    QTest::newRow("logo") << "companies/c1/logo/logo.png" << "companies/c1/logo/logo.png" << true;
}

// Makes the file, asks for its removal and expects it to be gone exactly when the row says so.
void TestAppPaths::removalKeepsToTheApplicationsFolders()
{
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(bool, removed);
    touch(m_root + "/" + file);
    stored.replace("<root>", m_root);

    const RemovalResult result = AppPaths::removeFile(stored);
    QCOMPARE(result.outcome, removed ? RemovalOutcome::Removed : RemovalOutcome::Refused);
    QCOMPARE(QFile::exists(m_root + "/" + file), !removed);
    if (!removed) {
        QVERIFY(!result.reason.isEmpty());
        // Nor can the folder that holds it go.
        const QString folder = QFileInfo(stored).path();
        // A bare file name has "." as its folder, which names no folder to try;
        // "Projects/Thesis.docx" gives "Projects".
        if (folder != ".") {
            QCOMPARE(AppPaths::removeFolder(folder).outcome, RemovalOutcome::Refused);
            QVERIFY(QFile::exists(m_root + "/" + file));
        }
    }
    // An owned folder itself is never removed whole.
    QCOMPARE(AppPaths::removeFolder("documents").outcome, RemovalOutcome::Refused);
}

// The link sits in an owned folder and its target is still inside the root, so a check against the
// root alone would let the database go. The real location has to be in an owned folder.
void TestAppPaths::removalRefusesALinkBackToTheRoot()
{
    touch(m_root + "/kelmor_v0_001.sqlite");
    QDir().mkpath(m_root + "/documents");
    QVERIFY(QFile::link(m_root, m_root + "/documents/up"));
    QCOMPARE(AppPaths::removeFile("documents/up/kelmor_v0_001.sqlite").outcome, RemovalOutcome::Refused);
    QVERIFY(QFile::exists(m_root + "/kelmor_v0_001.sqlite"));
}

// Digests are lowercase hex, compared with the well-known values for no bytes and for "abc". A
// missing file or a folder gives no value instead of the digest of empty content.
void TestAppPaths::hashes()
{
    QCOMPARE(sha256OfBytes({}), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    QCOMPARE(sha256OfBytes("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(test::await(sha256OfFile(m_root + "/missing.bin")), std::optional<QString>());
    QFile file(m_root + "/abc.bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // The QFile object lives on, so without closing it the three bytes could still be in its
    // buffer when the file is hashed.
    file.close();
    QCOMPARE(test::await(sha256OfFile(file.fileName())), std::optional<QString>(sha256OfBytes("abc")));
    QCOMPARE(test::await(sha256OfFile(m_root)), std::optional<QString>());
}

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// below, or the program won't link.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
