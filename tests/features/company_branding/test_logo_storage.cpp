/*
 * Checks how company logos are classified and stored, on real image files in a temporary data
 * root. Size rows go straight to LogoAnalyzerService; the storage tests write a picture, pass it
 * to LogoStorageService and read back what lies under companies/<id>/logo. A successful save
 * leaves an original and an optimized PNG there and replaces the pair before it, while a refused
 * one throws and leaves the stored pair alone. Tests share no files, since each makes its own
 * root, but they do share the clock override, set before and cleared after each run.
 */
#include "core/common/local_time.h"
#include "features/company_branding/data/logo_analyzer_service.h"
#include "features/company_branding/data/logo_storage_service.h"
#include "features/directories/domain/directory_argument_error.h"
#include "support/await_task.h"
#include "support/image_fixtures.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"
#include "support/work_cost.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>


using namespace kelmor;

namespace {

// Writes an image of the given size, encoded as `format`, to `path` under the root.
QString writeImage(const test::TempDataRoot &root, const QString &name, QSize size, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 136, 229));
    const QString path = root.filePath(name);
    // QImage::save does not create folders, so nested names such as
    // "companies/victim/x/logo/keep.png" need their parent made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The explicit format wins over the extension, which is how a test gets JPEG bytes under a
    // .png name. QVERIFY cannot be used in a function that returns a value, hence qFatal.
    if (!image.save(path, format))
        qFatal("cannot write test image");
    return path;
}

// The tests' own statement of the storage layout. largeLogoIsReducedToFit compares it with the
// path the service returns; the checks that a folder is absent mean something only while the two
// agree.
QString logoFolder(const test::TempDataRoot &root, const QString &companyId)
{
    return root.filePath("companies/" + companyId + "/logo");
}

// Sorted by name and without subfolders; a folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A JPEG of noise (so that it is long) cut off after `fraction` of its bytes.
QByteArray truncatedJpeg(double fraction)
{
    QImage image(400, 300, QImage::Format_RGB32);
    // The fixed seed gives the same noise, and so the same cut, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    // The start of the file survives, so it is still recognised as a JPEG and the decoder runs
    // into the missing data only later: 0.6 of 100000 bytes keeps the first 60000.
    return bytes.left(qsizetype(bytes.size() * fraction));
}

QByteArray formatOf(const QString &path)
{
    QImageReader reader(path);
    // Makes the reader ignore the extension, so the answer tells what the bytes are and not what
    // the file is called.
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

} // namespace

class TestLogoStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stored file names carry a time stamp, and newLogoReplacesTheOldFilesOnly needs two saves in
    // quick succession to get different names. Qt Test runs this before each data row too, not
    // just once per test.
    void init() { test::startSteppingClock(); }
    // Runs after a failed test as well, so the clock override does not reach the next one.
    void cleanup() { clearClockOverride(); }

    void analyze_data();
    void analyze();
    void largeLogoIsReducedToFit();
    void smallLogoIsKeptAsIs();
    void contentDecidesTheDecoder();
    void pictureBeyondQtsDefaultLimitIsALogo();
    void refusedFilesLeaveThePreviousLogo_data();
    void refusedFilesLeaveThePreviousLogo();
    void aHugeClaimIsRefusedFromItsHeader_data();
    void aHugeClaimIsRefusedFromItsHeader();
    void newLogoReplacesTheOldFilesOnly();
    void unsafeCompanyIdTouchesNoFile_data();
    void unsafeCompanyIdTouchesNoFile();
    void deleteLogoFilesRemovesTheFolder();
};

void TestLogoStorage::analyze_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<CompanyLogoType>("type");
    QTest::addColumn<bool>("tooSmall");
    QTest::newRow("2000x1000 unknown") << 2000 << 1000 << CompanyLogoType::Unknown << false;
    QTest::newRow("400x400 square small") << 400 << 400 << CompanyLogoType::Square << true;
    QTest::newRow("512x512 square") << 512 << 512 << CompanyLogoType::Square << false;
    // Width over height is 1.15 here and 1.16 in the next row: the square range ends between the
    // two.
    QTest::newRow("1150x1000 square edge") << 1150 << 1000 << CompanyLogoType::Square << false;
    QTest::newRow("1160x1000 unknown") << 1160 << 1000 << CompanyLogoType::Unknown << false;
    // A ratio of 2.2 is horizontal, while the 2.0 of the first row is still unknown.
    QTest::newRow("2200x1000 horizontal") << 2200 << 1000 << CompanyLogoType::Horizontal << false;
    QTest::newRow("1100x500 horizontal small") << 1100 << 500 << CompanyLogoType::Horizontal << false;
    QTest::newRow("700x300 horizontal small") << 700 << 300 << CompanyLogoType::Horizontal << true;
    // A ratio of 0.83 is vertical; the 0.84 of 840x1000 below falls between vertical and square
    // and is unknown.
    QTest::newRow("830x1000 vertical") << 830 << 1000 << CompanyLogoType::Vertical << false;
    QTest::newRow("500x1000 vertical small") << 500 << 1000 << CompanyLogoType::Vertical << true;
    QTest::newRow("840x1000 between") << 840 << 1000 << CompanyLogoType::Unknown << false;
    QTest::newRow("600x400 unknown small") << 600 << 400 << CompanyLogoType::Unknown << false;
    QTest::newRow("500x400 unknown small") << 500 << 400 << CompanyLogoType::Unknown << true;
    // With no height there is no ratio to take; the answer has to be unknown and too small, not a
    // failure.
    QTest::newRow("0x0 unknown") << 0 << 0 << CompanyLogoType::Unknown << true;
}

void TestLogoStorage::analyze()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(CompanyLogoType, type);
    QFETCH(bool, tooSmall);
    const LogoAnalysis analysis = LogoAnalyzerService().analyze(width, height);
    QCOMPARE(analysis.type, type);
    QCOMPARE(analysis.isTooSmall, tooSmall);
}

void TestLogoStorage::largeLogoIsReducedToFit()
{
    test::TempDataRoot root;
    const QString source = writeImage(root, "picked/logo.png", QSize(2000, 1000));
    const StoredLogo stored = test::await(LogoStorageService().saveLogo("co1", source));
    QCOMPARE(stored.analysis.type, CompanyLogoType::Unknown);
    QVERIFY(!stored.analysis.isTooSmall);
    QCOMPARE(QImage(stored.originalPath).size(), QSize(2000, 1000));
    // The width is the tighter bound: 1600 / 2000 = 0.8, and 0.8 of 1000 is 800. The original
    // above keeps its full size.
    QCOMPARE(QImage(stored.optimizedPath).size(), QSize(1600, 800));
    QCOMPARE(QFileInfo(stored.optimizedPath).absolutePath(), QFileInfo(logoFolder(root, "co1")).absoluteFilePath());
    // The two prefixes are 14 and 15 characters long, the counts the comparison below cuts off;
    // what is left is the time stamp and the extension.
    QVERIFY(QFileInfo(stored.originalPath).fileName().startsWith("logo_original_"));
    QVERIFY(QFileInfo(stored.optimizedPath).fileName().startsWith("logo_optimized_"));
    // Both carry the same time stamp.
    QCOMPARE(QFileInfo(stored.originalPath).fileName().mid(14), QFileInfo(stored.optimizedPath).fileName().mid(15));

    // Here the height is the tighter bound: 1200 / 3000 = 0.4, so the width becomes 400.
    QCOMPARE(LogoStorageService::optimizedSize(QSize(1000, 3000)), QSize(400, 1200));
    // A size that just fills the 1600 x 1200 box is not reduced.
    QCOMPARE(LogoStorageService::optimizedSize(QSize(1600, 1200)), QSize(1600, 1200));
}

void TestLogoStorage::smallLogoIsKeptAsIs()
{
    test::TempDataRoot root;
    const QString source = writeImage(root, "logo.png", QSize(400, 400));
    const StoredLogo stored = test::await(LogoStorageService().saveLogo("co1", source));
    QCOMPARE(stored.analysis.type, CompanyLogoType::Square);
    // Too small is a remark for the caller, not a refusal: the logo is stored all the same.
    QVERIFY(stored.analysis.isTooSmall);
    // The optimized copy is only ever reduced to the box, so a small picture is not enlarged.
    QCOMPARE(QImage(stored.optimizedPath).size(), QSize(400, 400));
    QCOMPARE(filesIn(logoFolder(root, "co1")).size(), 2);
}

void TestLogoStorage::contentDecidesTheDecoder()
{
    test::TempDataRoot root;
    // JPEG bytes under a .png name, and a PNG with an upper-case extension.
    const QString jpegAsPng = writeImage(root, "photo.png", QSize(600, 600), "JPEG");
    // Confirms the fixture itself: without JPEG bytes under the .png name the checks below would
    // prove nothing.
    QCOMPARE(formatOf(jpegAsPng), QByteArray("jpeg"));
    const StoredLogo fromJpeg = test::await(LogoStorageService().saveLogo("co1", jpegAsPng));
    // Even the original is stored as PNG, so for a JPEG it is a new encoding and not a copy of the
    // picked file's bytes.
    QCOMPARE(formatOf(fromJpeg.originalPath), QByteArray("png"));
    QCOMPARE(formatOf(fromJpeg.optimizedPath), QByteArray("png"));

    const QString upper = writeImage(root, "LOGO.PNG", QSize(600, 600));
    const StoredLogo fromUpper = test::await(LogoStorageService().saveLogo("co1", upper));
    QCOMPARE(QImage(fromUpper.originalPath).size(), QSize(600, 600));
}

void TestLogoStorage::pictureBeyondQtsDefaultLimitIsALogo()
{
    // 6000 x 6000 is 144 MB of 32-bit pixels, above the 128 MB Qt decodes by default.
    test::TempDataRoot root;
    const QString source = writeImage(root, "big.png", QSize(6000, 6000));
    const StoredLogo stored = test::await(LogoStorageService().saveLogo("co1", source));
    // Takes the size from the header; decoding the picture here would run into Qt's default limit
    // in the test itself.
    QCOMPARE(QImageReader(stored.originalPath).size(), QSize(6000, 6000));
    QImage optimized(stored.optimizedPath);
    QCOMPARE(optimized.size(), QSize(1200, 1200));
    // The right size alone could hide an empty picture. One colour throughout and lossless PNG let
    // the middle pixel be compared exactly.
    QCOMPARE(optimized.pixelColor(600, 600), QColor(30, 136, 229));
}

void TestLogoStorage::refusedFilesLeaveThePreviousLogo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");
    // A valid picture, so in the two extension rows the name alone can cause the refusal.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(&buffer, "PNG");
    }
    QTest::newRow("gif extension") << "logo.gif" << png << "unsupported_logo_format";
    QTest::newRow("no extension") << "logo" << png << "unsupported_logo_format";
    QTest::newRow("undecodable") << "logo.jpg" << QByteArray("not an image") << "unsupported_logo_format";
    QTest::newRow("missing") << "missing.png" << QByteArray() << "logo_file_not_found";
    // The decoder still gives a picture, grey where the data stops; its warning refuses it.
    QTest::newRow("truncated jpeg") << "logo.jpg" << truncatedJpeg(0.6) << "unsupported_logo_format";
    // 72 million pixels, refused, against the 36 million of the 6000 x 6000 picture that is
    // accepted.
    QTest::newRow("too large") << "logo.png" << test::headerOnlyPng(QSize(9000, 8000)) << "logo_too_large";
}

void TestLogoStorage::refusedFilesLeaveThePreviousLogo()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    test::TempDataRoot root;
    // The refused save goes to the same company, so this pair is what a save that cleans up too
    // early would destroy.
    const StoredLogo previous =
        test::await(LogoStorageService().saveLogo("co1", writeImage(root, "first.png", QSize(800, 800))));
    const QString path = root.filePath(name);
    // The "missing" row writes nothing, so its path names no file.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    try {
        test::await(LogoStorageService().saveLogo("co1", path));
        QFAIL("expected a refusal");
    } catch (const std::exception &error) {
        // The message is a fixed code, and the branches below also tie each code to its own
        // exception type.
        QCOMPARE(QString::fromUtf8(error.what()), message);
        if (message == QLatin1String("logo_file_not_found"))
            QVERIFY(dynamic_cast<const LogoFileError *>(&error));
        else if (message == QLatin1String("logo_too_large"))
            QVERIFY(dynamic_cast<const LogoTooLargeError *>(&error));
        else
            QVERIFY(dynamic_cast<const LogoFormatError *>(&error));
    }
    QVERIFY(QFile::exists(previous.originalPath));
    QVERIFY(QFile::exists(previous.optimizedPath));
    // Still just the earlier pair: the refused save left no partial file behind.
    QCOMPARE(filesIn(logoFolder(root, "co1")).size(), 2);
}

void TestLogoStorage::aHugeClaimIsRefusedFromItsHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // 65000 x 65000 is 4225 million pixels, nearly 17 GB at four bytes each, while both sides
    // still fit the 16-bit size fields of a JPEG.
    QTest::newRow("jpeg") << "logo.jpg" << test::headerOnlyJpeg({65000, 65000});
    QTest::newRow("png") << "logo.png" << test::headerOnlyPng({65000, 65000});
}

// A file of a few hundred bytes whose header claims 65000 x 65000 is refused before any
// decode: it costs less than storing a real 2-megapixel logo.
void TestLogoStorage::aHugeClaimIsRefusedFromItsHeader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    test::TempDataRoot root;
    const QString photograph = root.filePath("photograph.jpg");
    {
        // The block closes the file, which flushes it to disk before the service reads it.
        QFile file(photograph);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(test::detailedJpeg({1632, 1224}));
    }
    const QString path = root.filePath(name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The yardstick is a save that succeeds. It goes to co1, so that the check for an absent co2
    // folder sees the refused save alone.
    const test::WorkCost floor = test::costOf([&] { test::await(LogoStorageService().saveLogo("co1", photograph)); });

    QString refused;
    const test::WorkCost cost = test::costOf([&] {
        // Caught inside the measured call, so the refusal's cost is counted. Another exception
        // type is not caught here, and with no exception at all the string stays empty and the
        // comparison below fails.
        try {
            test::await(LogoStorageService().saveLogo("co2", path));
        } catch (const LogoTooLargeError &error) {
            refused = QString::fromUtf8(error.what());
        }
    });
    QCOMPARE(refused, QStringLiteral("logo_too_large"));
    QVERIFY(!QFileInfo::exists(logoFolder(root, "co2")));
    // An empty text means the cost stayed within the budget; otherwise the text becomes the
    // failure message.
    const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
    QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
}

void TestLogoStorage::newLogoReplacesTheOldFilesOnly()
{
    test::TempDataRoot root;
    const QString folder = logoFolder(root, "co1");
    const StoredLogo first =
        test::await(LogoStorageService().saveLogo("co1", writeImage(root, "a.png", QSize(800, 800))));
    // A subfolder in the logo folder: replacing the logo removes old files and must leave this
    // alone.
    QDir().mkpath(folder + "/keep");
    const StoredLogo second =
        test::await(LogoStorageService().saveLogo("co1", writeImage(root, "b.png", QSize(900, 900))));
    QVERIFY(first.originalPath != second.originalPath);
    QStringList expected{QFileInfo(second.originalPath).fileName(), QFileInfo(second.optimizedPath).fileName()};
    // filesIn sorts by name, which puts "logo_optimized_" before "logo_original_", the reverse of
    // the order listed above.
    expected.sort();
    QCOMPARE(filesIn(folder), expected);
    QVERIFY(QFileInfo(folder + "/keep").isDir());
    // Another company's logo is not touched.
    const StoredLogo other =
        test::await(LogoStorageService().saveLogo("co2", writeImage(root, "c.png", QSize(800, 800))));
    // Old files go when a new logo is saved, so co1 is saved once more now that co2 has files to
    // lose.
    test::await(LogoStorageService().saveLogo("co1", writeImage(root, "d.png", QSize(800, 800))));
    QVERIFY(QFile::exists(other.originalPath));
}

void TestLogoStorage::unsafeCompanyIdTouchesNoFile_data()
{
    QTest::addColumn<QString>("companyId");
    // Put into companies/<id>/logo, ".." leads to the root's own logo folder, "." and the empty id
    // to companies/logo, and "victim/x" into another company's folder. The test plants a file in
    // each of these places.
    QTest::newRow("parent") << "..";
    QTest::newRow("dot") << ".";
    QTest::newRow("parent path") << "../victim";
    QTest::newRow("slash") << "victim/x";
    QTest::newRow("backslash") << "victim\\x";
    QTest::newRow("empty") << "";
}

void TestLogoStorage::unsafeCompanyIdTouchesNoFile()
{
    QFETCH(QString, companyId);
    test::TempDataRoot root;
    // Files an unsafe id could reach: the root's own files, other companies' folders.
    const QString rootFile = writeImage(root, "logo/keep.png", QSize(10, 10));
    const QString victim = writeImage(root, "companies/victim/x/logo/keep.png", QSize(10, 10));
    const QString companiesFile = writeImage(root, "companies/logo/keep.png", QSize(10, 10));
    const QString source = writeImage(root, "picked.png", QSize(800, 800));

    // Saving and deleting each have to refuse the id, since either one could remove files in the
    // folder it leads to.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                test::await(LogoStorageService().saveLogo(companyId, source));
            else
                test::await(LogoStorageService().deleteLogoFiles(companyId));
            QFAIL("expected InvalidArgumentError");
        } catch (const InvalidArgumentError &error) {
            // Ties the refusal to the id, so an error about some other argument does not pass.
            QCOMPARE(error.argument(), QStringLiteral("companyId"));
        }
    }
    for (const QString &path : {rootFile, victim, companiesFile, source})
        QVERIFY2(QFile::exists(path), qPrintable(path));
    // The existence checks would miss an added file; this shows that nothing was written beside
    // the planted one either.
    QCOMPARE(filesIn(QFileInfo(rootFile).absolutePath()), QStringList{"keep.png"});
}

void TestLogoStorage::deleteLogoFilesRemovesTheFolder()
{
    test::TempDataRoot root;
    test::await(LogoStorageService().saveLogo("co1", writeImage(root, "a.png", QSize(800, 800))));
    // Lies in the company's folder but outside logo, so it must outlive the deletion.
    const QString sibling = writeImage(root, "companies/co1/other.png", QSize(10, 10));
    test::await(LogoStorageService().deleteLogoFiles("co1"));
    QVERIFY(!QFileInfo::exists(logoFolder(root, "co1")));
    QVERIFY(QFile::exists(sibling));
    // No folder: nothing to do, no failure.
    test::await(LogoStorageService().deleteLogoFiles("co1"));
}

// Images are only read and written, never shown, so the test runs without a window system.
QTEST_GUILESS_MAIN(TestLogoStorage)
#include "test_logo_storage.moc"
