/*
 * Checks photo annotations below the user interface, from a single mark to the stored result. Pure
 * tests cover the mark's JSON form, its limits, and the mapping between picture fractions, canvas
 * points and pixels. Render tests burn marks into files in temporary folders and read pixels back.
 * Service tests use a real database with one document and compare the three things a save or reset
 * must keep in step: the mark rows, the photo row's annotated path and the file on disk. Failures
 * are checked for what they leave behind as well as for their error.
 */
#include "core/storage/app_paths.h"
#include "features/documents/application/annotation_coordinate_mapper.h"
#include "features/documents/application/annotation_render_service.h"
#include "features/documents/application/photo_annotation_service.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/photo_annotation_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/domain/photo_argument_error.h"
#include "photo_test_support.h"
#include "support/temp_data_root.h"
#include "support/work_cost.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Also the colour that an element takes when its JSON names none.
const QString kRed = QStringLiteral("#FF0000");

// A slanted arrow with four different coordinates, so that swapping x and y or the two ends would
// show up in a comparison.
PhotoAnnotationElement sampleArrow()
{
    return PhotoAnnotationElement::arrow(kRed, {0.25, 0.35}, {0.65, 0.55}, 4.0);
}

// Members are built in the order they are declared, and that order matters: the repositories take
// the database and the service takes the repositories. Moving one up would hand it something not
// yet constructed. Destruction runs the other way round, so the database outlives its users.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents{db};
    PhotoRepository photos{db, documents};
    PhotoAnnotationRepository annotations{db};
    PhotoAnnotationService service{annotations, photos};
    QTemporaryDir sources;
    QString doc;

    Fixture() { doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt)); }
    // Writes the bytes as they come, whether or not they are an image, and stores them as a
    // photograph of the document. The source file is overwritten at each call, so a test should
    // not rely on it afterwards.
    QString addPhoto(const QByteArray &bytes)
    {
        const QString path = sources.filePath("source.jpg");
        writeBytes(path, bytes);
        return test::await(photos.addFromPath(doc, path, std::nullopt, std::nullopt, std::nullopt));
    }
};

} // namespace

class TestAnnotations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replaces the clock before each test, so that later writes carry later times;
    // savingTwiceReplacesRowsAndOverwritesTheCopy relies on this to see the document's updated_at
    // grow.
    void init() { test::startSteppingClock(); }
    // The override is global, so it is lifted after each test, including one that failed halfway.
    void cleanup() { clearClockOverride(); }

    void jsonIsCompactWithKeysInOrder();
    void rectangleIsKeptInsideTheImage();
    void fromJsonReadsLeniently();
    void nonFiniteValuesTakeTheFallback_data();
    void nonFiniteValuesTakeTheFallback();
    void fromJsonRejectsUnknownTypes_data();
    void fromJsonRejectsUnknownTypes();
    void movedStopsAtTheEdges();
    void thicknessIsClamped_data();
    void thicknessIsClamped();
    void arrowLandsOnTheRoundedPixels();
    void renderDrawsIntoTheDecodedPicture();
    void renderTakesAFiftyMegapixelPhotograph();
    void renderRefusesAHugeClaimFromItsHeader_data();
    void renderRefusesAHugeClaimFromItsHeader();
    void mapperFitsAndCentresTheImage();
    void savingTwiceReplacesRowsAndOverwritesTheCopy();
    void listSkipsRowsThatDoNotRead();
    void savingAnEmptyListResets();
    void savingForAMissingPhotoFails();
    void aPictureWithoutItsDataIsRefused_data();
    void aPictureWithoutItsDataIsRefused();
    void resetLeavesFilesOutsideOurFolders_data();
    void resetLeavesFilesOutsideOurFolders();
    void marksLandOnTheUprightPictureWhateverTheRowSays();
};

void TestAnnotations::jsonIsCompactWithKeysInOrder()
{
    // The text is compared exactly: key order, no spaces, and whole numbers written with a decimal
    // point as 4.0. Adjacent raw strings are joined into one literal.
    QCOMPARE(sampleArrow().toJsonText(), QStringLiteral(R"({"type":"arrow","color":"#FF0000","strokeWidth":4.0,)"
                                                        R"("start":{"x":0.25,"y":0.35},"end":{"x":0.65,"y":0.55}})"));
    QCOMPARE(PhotoAnnotationElement::rectangle("#00FF00", 0.1, 0.2, 0.3, 0.4, 2.5).toJsonText(),
             QStringLiteral(R"({"type":"rectangle","color":"#00FF00","strokeWidth":2.5,)"
                            R"("x":0.1,"y":0.2,"width":0.3,"height":0.4})"));
    // Round trip.
    const auto element =
        PhotoAnnotationElement::fromJson(nlohmann::json::parse(sampleArrow().toJsonText().toStdString()));
    // Reading the written text back must give an equal element, so storing a mark loses nothing.
    QVERIFY(element == sampleArrow());
}

void TestAnnotations::rectangleIsKeptInsideTheImage()
{
    // 0.9 + 0.5 passes the right edge, so the width is cut to 1 - 0.9. In doubles that is
    // 0.09999999999999998, not 0.1, and the JSON keeps those digits.
    const auto nearEdge = PhotoAnnotationElement::rectangle(kRed, 0.9, 0.5, 0.5, 0.2);
    QCOMPARE(nearEdge.width(), 1 - 0.9);
    QVERIFY(nearEdge.toJsonText().contains(R"("width":0.09999999999999998)"));
    // At x = 1.0 no width is left, yet the element keeps a minimum of 0.01 so that it doesn't
    // vanish. This limit of the element is lower than the 0.03 at which resizing in the editor
    // stops.
    const auto atEdge = PhotoAnnotationElement::rectangle(kRed, 1.0, -3, 0.5, 0.2);
    QCOMPARE(atEdge.x(), 1.0);
    QCOMPARE(atEdge.y(), 0.0);
    QCOMPARE(atEdge.width(), 0.01);
    // Each coordinate is limited on its own: -1 becomes 0 and 2 becomes 1.
    const auto arrow = PhotoAnnotationElement::arrow(kRed, {-1, 2}, {0.5, 0.5});
    QCOMPARE(arrow.start(), (AnnotationPoint{0, 1}));
}

void TestAnnotations::fromJsonReadsLeniently()
{
    // With nothing but the type given, position falls to 0, the sides to the minimum of 0.01, and
    // colour and stroke width to their defaults.
    const auto bare = PhotoAnnotationElement::fromJson(nlohmann::json::parse(R"({"type":"rectangle"})"));
    QCOMPARE(bare.kind(), PhotoAnnotationTool::Rectangle);
    QCOMPARE(bare.x(), 0.0);
    QCOMPARE(bare.width(), 0.01);
    QCOMPARE(bare.height(), 0.01);
    QCOMPARE(bare.color(), kRed);
    QCOMPARE(bare.strokeWidth(), 4.0);

    // Numbers written as texts are read ("6" gives 6), a boolean counts as no number and gives 0,
    // and 7 is limited to 1.
    const auto texts = PhotoAnnotationElement::fromJson(nlohmann::json::parse(
        R"({"type":"arrow","strokeWidth":"6","start":{"x":"0.5","y":true},"end":{"x":7,"y":0.25}})"));
    QCOMPARE(texts.strokeWidth(), 6.0);
    QCOMPARE(texts.start(), (AnnotationPoint{0.5, 0}));
    QCOMPARE(texts.end(), (AnnotationPoint{1, 0.25}));
}

void TestAnnotations::nonFiniteValuesTakeTheFallback_data()
{
    // Stored JSON arrives through sync: texts that read as non-finite numbers or
    // overflow a double.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("stored"); // the element's JSON form afterwards
    // An unreadable side becomes 0.01 and not 0, because the size limit applies after the
    // fallback.
    QTest::newRow("rectangle of texts")
        << R"({"type":"rectangle","x":"nan","y":"inf","width":"-inf","height":"NaN","strokeWidth":"nan"})"
        << R"({"type":"rectangle","color":"#FF0000","strokeWidth":4.0,"x":0.0,"y":0.0,"width":0.01,"height":0.01})";
    // Fields fall back one by one: 0.5 and 0.2 are kept although their neighbours overflow.
    QTest::newRow("rectangle, overflowing texts")
        << R"({"type":"rectangle","x":0.5,"y":"1e999","width":"-1e999","height":0.2,"strokeWidth":"+inf"})"
        << R"({"type":"rectangle","color":"#FF0000","strokeWidth":4.0,"x":0.5,"y":0.0,"width":0.01,"height":0.2})";
    QTest::newRow("arrow")
        << R"({"type":"arrow","strokeWidth":"inf","start":{"x":"nan","y":"-inf"},"end":{"x":"infinity","y":0.5}})"
        << R"({"type":"arrow","color":"#FF0000","strokeWidth":4.0,"start":{"x":0.0,"y":0.0},"end":{"x":0.0,"y":0.5}})";
}

void TestAnnotations::nonFiniteValuesTakeTheFallback()
{
    QFETCH(QString, json);
    QFETCH(QString, stored);
    const auto element = PhotoAnnotationElement::fromJson(nlohmann::json::parse(json.toStdString()));
    // Comparing the whole text shows that no nan or inf gets into what is stored; JSON has no way
    // to write them as numbers.
    QCOMPARE(element.toJsonText(), stored);
    // The copy is drawn with what is stored.
    QCOMPARE(AnnotationRenderService::thickness(element.strokeWidth()), 4);
    // The constructors hold the same line for values that come from elsewhere.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four of the five numbers are NaN, and only 0.5 is kept. Ordinary clamping would not be
    // enough here, since every ordered comparison with NaN is false.
    const auto built = PhotoAnnotationElement::rectangle(kRed, nan, 0.5, nan, nan, nan);
    QCOMPARE(built.toJsonText(), QStringLiteral(R"({"type":"rectangle","color":"#FF0000","strokeWidth":4.0,)"
                                                R"("x":0.0,"y":0.5,"width":0.01,"height":0.01})"));
}

void TestAnnotations::fromJsonRejectsUnknownTypes_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("other type") << R"({"type":"circle"})";
    QTest::newRow("no type") << R"({"color":"#FF0000"})";
    QTest::newRow("type not a text") << R"({"type":1})";
    // An arrow has no default points, unlike a rectangle, whose numbers may all be missing.
    QTest::newRow("arrow without points") << R"({"type":"arrow"})";
    // A missing colour takes the default, but one of the wrong type is refused.
    QTest::newRow("colour not a text") << R"({"type":"rectangle","color":5})";
    QTest::newRow("not an object") << R"([1,2])";
}

void TestAnnotations::fromJsonRejectsUnknownTypes()
{
    QFETCH(QString, json);
    // The six texts are valid JSON, so parse() succeeds and the exception comes from fromJson. The
    // JSON library's own type errors don't derive from std::invalid_argument, so one that got
    // through would fail this check.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             PhotoAnnotationElement::fromJson(nlohmann::json::parse(json.toStdString())));
}

void TestAnnotations::movedStopsAtTheEdges()
{
    // x would reach 1.0 and stops at 1 - 0.3 = 0.7, and y would reach -0.4 and stops at 0. The
    // size is untouched, so the rectangle slides along the edge instead of being cut.
    const auto rect = PhotoAnnotationElement::rectangle(kRed, 0.5, 0.5, 0.3, 0.2).moved(0.5, -0.9);
    QCOMPARE(rect.x(), 1 - 0.3);
    QCOMPARE(rect.y(), 0.0);
    QCOMPARE(rect.width(), 0.3);
    // The start moves from 0.25 to 0.75, while the end would reach 1.15 and stops at 1.0.
    const auto arrow = sampleArrow().moved(0.5, 0);
    QCOMPARE(arrow.start().x, 0.75);
    QCOMPARE(arrow.end().x, 1.0); // shortened against the edge
}

void TestAnnotations::thicknessIsClamped_data()
{
    QTest::addColumn<double>("strokeWidth");
    QTest::addColumn<int>("thickness");
    // The result is a whole number of pixels from 3 to 24: 1 and -5 are raised to 3, 40 is lowered
    // to 24, and 3.5 is rounded up to 4 first.
    QTest::newRow("1") << 1.0 << 3;
    QTest::newRow("3.5 rounds up") << 3.5 << 4;
    QTest::newRow("4") << 4.0 << 4;
    QTest::newRow("40") << 40.0 << 24;
    QTest::newRow("negative") << -5.0 << 3;
}

void TestAnnotations::thicknessIsClamped()
{
    QFETCH(double, strokeWidth);
    QFETCH(int, thickness);
    QCOMPARE(AnnotationRenderService::thickness(strokeWidth), thickness);
}

void TestAnnotations::arrowLandsOnTheRoundedPixels()
{
    const ArrowStrokes strokes = AnnotationRenderService::arrowStrokes(sampleArrow(), QSize(1000, 800));
    // A fraction is multiplied by the size minus one and rounded, so that 1.0 is the last pixel
    // and not one past it. Here 0.25 * 999 = 249.75 gives 250 and 0.35 * 799 = 279.65 gives 280;
    // for the tip, 649.35 gives 649 and 439.45 gives 439.
    QCOMPARE(strokes.tail, QPoint(250, 280));
    QCOMPARE(strokes.tip, QPoint(649, 439));
    QCOMPARE(strokes.thickness, 4);
    // At a thickness of 4 each stroke of the head is 20 px long. Its end is rounded to a whole
    // pixel, so the measured length may be off by a fraction.
    for (const QPoint head : {strokes.headLeft, strokes.headRight}) {
        const double length = std::hypot(head.x() - 649, head.y() - 439);
        QVERIFY2(std::abs(length - 20) < 1, qPrintable(QString::number(length)));
        QVERIFY(head.x() < 649); // both leave the tip backwards
    }
    QVERIFY(strokes.headLeft != strokes.headRight);

    // An unreadable colour is drawn red instead of failing the render; "red" itself is no hex form
    // and passes only because of that. Hex digits may be of either case, and 7f is 127.
    QCOMPARE(AnnotationRenderService::color("red"), QColor(255, 0, 0));
    QCOMPARE(AnnotationRenderService::color("#00FF7f"), QColor(0, 255, 127));
}

void TestAnnotations::renderDrawsIntoTheDecodedPicture()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("white.jpg");
    writeBytes(source, jpegBytes({1000, 800}));
    const QString target = dir.filePath("out/annotated.jpg");
    // The second mark has an unreadable colour on purpose, to follow the red fallback through to
    // the pixels.
    const QList<PhotoAnnotationElement> elements{
        sampleArrow(), PhotoAnnotationElement::rectangle("not a colour", 0.1, 0.1, 0.2, 0.2, 6)};

    // The "out" folder doesn't exist yet, so the render has to create it; on success it answers
    // the target path.
    QCOMPARE(test::await(AnnotationRenderService().renderToFile(elements, source, target)), target);

    const QImage out(target);
    QCOMPARE(out.size(), QSize(1000, 800));
    // The first pixel is the arrow's tail, 0.25 * 999 and 0.35 * 799 rounded.
    QVERIFY(isRedish(out.pixel(250, 280)));
    QVERIFY(isRedish(out.pixel(449, 359)));   // the middle of the shaft
    QVERIFY(isRedish(out.pixel(100, 150)));   // left edge of the rectangle, drawn red
    // The rectangle covers about x 100 to 300 and y 80 to 240, so (200, 150) is inside it and must
    // stay unfilled. White and red both have full red, so the green check is the one that tells
    // them apart.
    QCOMPARE(qRed(out.pixel(200, 150)), 255); // inside the rectangle: untouched white
    QVERIFY(qGreen(out.pixel(200, 150)) > 240);

    try {
        // A source that isn't there and one that can't be decoded share the exception type, and
        // the message tells them apart. QFAIL inside the try catches the case where nothing is
        // thrown.
        test::await(AnnotationRenderService().renderToFile(elements, dir.filePath("none.jpg"), target));
        QFAIL("expected a failure");
    } catch (const PhotoArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("sourcePath"));
        QCOMPARE(error.message(), QStringLiteral("Photo not found"));
    }
    writeBytes(dir.filePath("broken.jpg"), "no image");
    try {
        test::await(AnnotationRenderService().renderToFile(elements, dir.filePath("broken.jpg"), target));
        QFAIL("expected a failure");
    } catch (const PhotoArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Invalid image"));
    }
}

void TestAnnotations::renderTakesAFiftyMegapixelPhotograph()
{
    // 8160 x 6120 is 200 MB of pixels, above the 128 MB Qt decodes by default.
    QTemporaryDir dir;
    const QString source = dir.filePath("big.jpg");
    writeBytes(source, test::fiftyMegapixelJpeg());
    const QString target = dir.filePath("annotations/big_annotated.jpg");
    // A level line through the middle, so that one pixel on it and one far above it are enough to
    // check.
    const auto arrow = PhotoAnnotationElement::arrow(kRed, {0.25, 0.5}, {0.75, 0.5}, 20);

    QCOMPARE(test::await(AnnotationRenderService().renderToFile({arrow}, source, target)), target);

    // The output is as large as the source, so it is read with the helper that raises Qt's
    // allocation limit; a plain QImage load would come back empty.
    const QImage out = decodeUpright(target);
    QCOMPARE(out.size(), test::kFiftyMegapixels);
    // The shaft's row is 0.5 * 6119 = 3059.5, rounded to 3060; row 1000 is far above the 20 px
    // line.
    QVERIFY(isRedish(out.pixel(4000, int(std::lround(0.5 * (out.height() - 1))))));
    QVERIFY(!isRedish(out.pixel(4000, 1000)));
}

void TestAnnotations::renderRefusesAHugeClaimFromItsHeader_data()
{
    // The square of 16000 is 256 million pixels, or 1 024 000 000 bytes at four bytes each, about
    // 977 MiB. An allocation limit of 1024 MiB would let that through, so the refusal has to come
    // from the claimed pixel count.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("jpeg, 65000 x 65000") << headerOnlyJpeg({65000, 65000});
    QTest::newRow("png, 65000 x 65000") << test::headerOnlyPng({65000, 65000});
    // Just past the limit, yet inside what the decoder would allocate for a whole picture.
    QTest::newRow("jpeg, 16000 x 16000") << headerOnlyJpeg({16000, 16000});
}

// A header that claims more than the limit fails as an invalid image before any decode:
// it costs less than annotating a real 2-megapixel photograph, and no gigabyte of grey.
void TestAnnotations::renderRefusesAHugeClaimFromItsHeader()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString photograph = dir.filePath("photo.jpg");
    // The yardstick is a real photograph of 1632 x 1224, just under 2 megapixels. Measuring it in
    // the same run avoids fixed limits that depend on the machine.
    writeBytes(photograph, test::detailedJpeg({1632, 1224}));
    const QString claim = dir.filePath("claim.jpg");
    writeBytes(claim, bytes);
    const QString target = dir.filePath("annotations/out.jpg");

    const test::WorkCost floor =
        test::costOf([&] { test::await(AnnotationRenderService().renderToFile({sampleArrow()}, photograph, target)); });
    // Both renders use the same target. Removing it proves that the first one wrote it, and makes
    // its absence after the second mean something.
    QVERIFY(QFile::remove(target));

    // Stays empty when nothing is thrown, so a render that succeeds fails the comparison below.
    std::optional<QString> failure;
    const test::WorkCost cost = test::costOf([&] {
        try {
            test::await(AnnotationRenderService().renderToFile({sampleArrow()}, claim, target));
        } catch (const PhotoArgumentError &error) {
            failure = error.message();
        }
    });
    QCOMPARE(failure, std::optional<QString>(QStringLiteral("Invalid image")));
    QVERIFY(!QFileInfo::exists(target));
    // beyondFloor answers a text that is empty while the cost stays within bounds, so a failing
    // run prints what was exceeded.
    const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
    QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
}

void TestAnnotations::mapperFitsAndCentresTheImage()
{
    // The scale is 400 / 4000 = 0.1, which gives 400 x 200, and the 100 spare rows are split into
    // 50 above and 50 below.
    const QRectF rect = AnnotationCoordinateMapper::imageRect({400, 300}, {4000, 2000});
    QCOMPARE(rect, QRectF(QPointF(0, 50), QPointF(400, 250)));
    QCOMPARE(AnnotationCoordinateMapper::toRelative({200, 150}, rect), (AnnotationPoint{0.5, 0.5}));
    // y = 20 lies in the band above the picture, which starts at 50, and is limited to 0.
    QCOMPARE(AnnotationCoordinateMapper::toRelative({200, 20}, rect), (AnnotationPoint{0.5, 0}));
    // The way back to the screen isn't limited: 50 + 1.5 * 200 = 350, below the picture. A caller
    // that needs a point inside must limit the fraction first.
    QCOMPARE(AnnotationCoordinateMapper::toScreen({0.25, 1.5}, rect), QPointF(100, 350));
    // A tall image is fitted by height and centred across.
    QCOMPARE(AnnotationCoordinateMapper::imageRect({400, 300}, {1000, 3000}), QRectF(150, 0, 100, 300));
    // A canvas without height, as before its first layout, gives an empty rectangle. Mapping
    // through that answers (0, 0) instead of dividing by zero.
    QCOMPARE(AnnotationCoordinateMapper::imageRect({400, 0}, {10, 10}), QRectF());
    QCOMPARE(AnnotationCoordinateMapper::toRelative({5, 5}, QRectF()), (AnnotationPoint{0, 0}));
}

void TestAnnotations::savingTwiceReplacesRowsAndOverwritesTheCopy()
{
    Fixture f;
    const QString photoId = f.addPhoto(jpegBytes({200, 100}));
    // Read after the photograph was added, so the later difference comes from the save alone.
    const QString touchedBefore = documentUpdatedAt(f.db, f.doc);
    // Three marks of mixed kinds and colours, so that the list read back proves their order as
    // well as their contents.
    const QList<PhotoAnnotationElement> first{
        PhotoAnnotationElement::rectangle(kRed, 0.1, 0.1, 0.2, 0.2),
        PhotoAnnotationElement::arrow("#0000FF", {0.1, 0.9}, {0.9, 0.1}),
        PhotoAnnotationElement::rectangle("#00FF00", 0.5, 0.5, 0.1, 0.1),
    };

    const std::optional<QString> path = test::await(f.service.save(f.doc, first, photoId));
    QVERIFY(path);
    const DocumentPhoto photo = *test::await(f.photos.byId(photoId));
    // The path answered by the save is the one that the photo row gives afterwards.
    QCOMPARE(photo.annotatedPath, path);
    QCOMPARE(QFileInfo(*path).fileName(), "photo_" + photoId + "_annotated.jpg");
    QCOMPARE(QFileInfo(QFileInfo(*path).absolutePath()).fileName(), QStringLiteral("annotations"));
    // The times compare as texts, which works because their format runs from year to millisecond
    // with fixed widths.
    QVERIFY(documentUpdatedAt(f.db, f.doc) > touchedBefore);
    const QList<PhotoAnnotationElement> listed = test::await(f.service.list(photoId));
    QCOMPARE(listed.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(listed.at(i) == first.at(i));
    // The ids are collected before the second save, because afterwards listRows no longer returns
    // these rows.
    const QStringList firstIds = [&] {
        QStringList ids;
        for (const PhotoAnnotation &row : test::await(f.annotations.listRows(photoId)))
            ids.append(row.id);
        return ids;
    }();
    const QByteArray firstCopy = readBytes(*path);

    const QList<PhotoAnnotationElement> second{PhotoAnnotationElement::arrow(kRed, {0, 0}, {1, 1}, 20)};
    // The file name depends on the photo's id, so the second save answers the same path and
    // replaces the file. A path kept elsewhere therefore stays valid, but the bytes behind it
    // change.
    QCOMPARE(test::await(f.service.save(f.doc, second, photoId)), path);

    QVERIFY(readBytes(*path) != firstCopy);
    // One file in the folder means that the save left neither an older copy nor a temporary file
    // behind.
    QCOMPARE(QDir(QFileInfo(*path).absolutePath()).entryList(QDir::Files).size(), 1);
    const QList<PhotoAnnotation> rows = test::await(f.annotations.listRows(photoId));
    QCOMPARE(rows.size(), 1);
    // Saving doesn't update rows in place: the new mark gets a new id, and the old rows are marked
    // as deleted.
    QVERIFY(!firstIds.contains(rows.at(0).id));
    QCOMPARE(rows.at(0).annotationType, std::optional<QString>("arrow"));
    for (const QString &id : firstIds) {
        // The old rows must stay in the table and stand in the outbox as deletions; if they were
        // simply erased, sync would have nothing to pass on.
        QVERIFY(scalar(f.db, "SELECT deleted_at FROM photo_annotations WHERE id = ?", {id}).isValid());
        QCOMPARE(scalar(f.db, "SELECT operation FROM sync_outbox WHERE entity_id = ?", {id}).toString(),
                 QStringLiteral("delete"));
    }
}

void TestAnnotations::listSkipsRowsThatDoNotRead()
{
    Fixture f;
    const QString photoId = f.addPhoto(jpegBytes({20, 10}));
    // Goes to the repository directly, since these tests of reading need a good row but no
    // rendered copy.
    test::await(f.annotations.replaceElements(photoId, {sampleArrow()}));
    int n = 0;
    // An empty text, blanks, broken JSON, JSON that is no object, and an object of unknown type:
    // each fails at a different stage of reading. Plain SQL is needed because the repository takes
    // finished elements.
    for (const char *json : {"", "   ", "{broken", "[1]", R"({"type":"circle"})"}) {
        exec(f.db,
             "INSERT INTO photo_annotations (id, photo_id, annotation_type, json_data, created_at, updated_at) "
             "VALUES (?, ?, 'arrow', ?, '2030-01-01T00:00:00.000', '2030-01-01T00:00:00.000')",
             {QString("bad%1").arg(n++), photoId, QString::fromUtf8(json)});
    }
    // One bad row must not cost the user the good ones, so the list leaves it out instead of
    // throwing.
    const QList<PhotoAnnotationElement> elements = test::await(f.service.list(photoId));
    QCOMPARE(elements.size(), 1);
    QVERIFY(elements.at(0) == sampleArrow());
}

void TestAnnotations::savingAnEmptyListResets()
{
    Fixture f;
    const QString photoId = f.addPhoto(jpegBytes({60, 40}));
    const QString path = *test::await(f.service.save(f.doc, {sampleArrow()}, photoId));
    QVERIFY(QFile::exists(path));

    // An empty list means a reset: the save answers no path, and the file, the live rows and the
    // photo's annotated path are gone together.
    QCOMPARE(test::await(f.service.save(f.doc, {}, photoId)), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QVERIFY(test::await(f.annotations.listRows(photoId)).isEmpty());
    QVERIFY(!test::await(f.photos.byId(photoId))->annotatedPath);
}

void TestAnnotations::resetLeavesFilesOutsideOurFolders_data()
{
    // Paths that a photo row might hold although no annotated copy lives there. Reset deletes the
    // file a row names, so it has to check the place first. <root> stands for the temporary data
    // folder, whose path is known only at run time.
    QTest::addColumn<QString>("stored");
    QTest::newRow("database") << "kelmor_v0_001.sqlite";
    QTest::newRow("user's file") << "Thesis.docx";
    QTest::newRow("absolute user's file") << "<root>/Thesis.docx";
}

void TestAnnotations::resetLeavesFilesOutsideOurFolders()
{
    QFETCH(QString, stored);
    Fixture f;
    const QString id = f.addPhoto(jpegBytes({8, 8}));
    stored.replace("<root>", f.root.path());
    // absoluteFilePath returns an absolute path unchanged, so the same line serves the relative
    // and the absolute rows.
    const QString target = QDir(f.root.path()).absoluteFilePath(stored);
    // Writes a file only where none exists, so that a database already at that path isn't
    // overwritten while it is open.
    if (!QFile::exists(target))
        writeBytes(target, "keep");
    exec(f.db, "UPDATE document_photos SET annotated_path = ? WHERE id = ?", {stored, id});

    test::await(f.service.reset(f.doc, id));

    // The row forgets the path in any case; only the deletion of the file depends on where it
    // lies.
    QVERIFY(QFile::exists(target));
    QVERIFY(!test::await(f.photos.byId(id))->annotatedPath);
}

void TestAnnotations::savingForAMissingPhotoFails()
{
    Fixture f;
    try {
        test::await(f.service.save(f.doc, {sampleArrow()}, QStringLiteral("missing")));
        QFAIL("expected a failure");
    } catch (const PhotoArgumentError &error) {
        // The error names photoId, so a missing row can be told from a missing file, which is
        // reported as sourcePath with the same message.
        QCOMPARE(error.argument(), QStringLiteral("photoId"));
        QCOMPARE(error.message(), QStringLiteral("Photo not found"));
    }
    // A photo whose file cannot be decoded: the render fails and nothing changes.
    const QString photoId = f.addPhoto("not an image");
    // Storing a photograph doesn't decode it, so the bad bytes show up when the copy is rendered.
    // That must happen before any row is written, or marks would remain without a copy.
    QVERIFY_THROWS_EXCEPTION(PhotoArgumentError, test::await(f.service.save(f.doc, {sampleArrow()}, photoId)));
    QVERIFY(test::await(f.annotations.listRows(photoId)).isEmpty());
    QVERIFY(!test::await(f.photos.byId(photoId))->annotatedPath);
}

void TestAnnotations::aPictureWithoutItsDataIsRefused_data()
{
    QTest::addColumn<QSize>("claimed");
    QTest::addColumn<bool>("tooLarge");
    // Beyond the declared-pixel limit: picking refuses it from its header.
    QTest::newRow("65000 x 65000") << QSize(65000, 65000) << true;
    // A modest size passes the pixel limit, so picking has to notice the missing data itself.
    QTest::newRow("2000 x 1500") << QSize(2000, 1500) << false;
}

// A JPEG that holds only its header decodes to a grey picture with the decoder's
// warnings. Picking hands it on as it is, not as a grey copy (or refuses it when the
// header claims too many pixels), and annotating it fails as an invalid image without a
// row or a file.
void TestAnnotations::aPictureWithoutItsDataIsRefused()
{
    QFETCH(QSize, claimed);
    QFETCH(bool, tooLarge);
    Fixture f;
    const QString source = f.sources.filePath(QStringLiteral("header_only.jpg"));
    writeBytes(source, headerOnlyJpeg(claimed));
    QTemporaryDir prepared;
    // Past the limit, preparing throws. Below it, the answer is the source path itself, which
    // means that no prepared copy was made.
    if (tooLarge)
        QVERIFY_THROWS_EXCEPTION(
            ImageTooLargeError, PhotoPickerService::prepareNow(source, PhotoQualityProfile::Standard, prepared.path()));
    else
        QCOMPARE(PhotoPickerService::prepareNow(source, PhotoQualityProfile::Standard, prepared.path()), source);
    // Holds for both rows: neither the refusal nor the handing on may leave a file in the folder
    // for prepared pictures.
    QCOMPARE(QDir(prepared.path()).entryList(QDir::Files), QStringList());

    // The repository takes the file directly, bypassing the picker, so that the service meets it
    // even at the size that picking refuses.
    const QString photoId =
        test::await(f.photos.addFromPath(f.doc, source, std::nullopt, std::nullopt, std::nullopt));
    const QString original = *test::await(f.photos.byId(photoId))->originalPath;
    try {
        test::await(f.service.save(f.doc, {sampleArrow()}, photoId));
        QFAIL("the picture was annotated");
    } catch (const PhotoArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("sourcePath"));
        QCOMPARE(error.message(), QStringLiteral("Invalid image"));
    }
    // Counts deleted rows too, so it also catches marks that were written and then withdrawn.
    QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM photo_annotations WHERE photo_id = ?", {photoId}).toInt(), 0);
    QVERIFY(!test::await(f.photos.byId(photoId))->annotatedPath);
    // Not even the folder may appear: the render has to fail before it prepares its target.
    QVERIFY(!QFileInfo::exists(QDir(QFileInfo(original).absolutePath()).filePath(QStringLiteral("annotations"))));
}

void TestAnnotations::marksLandOnTheUprightPictureWhateverTheRowSays()
{
    Fixture f;
    // Stored sideways 400 x 200 with orientation 6: the user saw (and drew on) 200 x 400.
    const QString photoId = f.addPhoto(withExifOrientation(jpegBytes({400, 200}), 6));
    // A stale size in the row (say, from before a replacement elsewhere) must not matter.
    exec(f.db, "UPDATE document_photos SET width = 4000, height = 10 WHERE id = ?", {photoId});
    // A level line three quarters of the way down the upright picture. Drawn on the sideways
    // pixels instead, it would end up vertical.
    const auto line = PhotoAnnotationElement::arrow(kRed, {0.1, 0.75}, {0.9, 0.75}, 6);

    const QString path = *test::await(f.service.save(f.doc, {line}, photoId));

    const QImage out(path);
    // Width and height have changed places, so the pixels themselves were turned before the mark
    // was drawn.
    QCOMPARE(out.size(), QSize(200, 400));
    // 0.75 * 399 = 299.25 gives row 299, where the line must be. Row 100, the same distance from
    // the top as the line is from the bottom, must be clear; a picture turned the wrong way would
    // have the line there.
    QVERIFY(isRedish(out.pixel(100, int(std::lround(0.75 * 399)))));
    QVERIFY(!isRedish(out.pixel(100, int(std::lround(0.25 * 399)))));
}

// Supplies main(); the moc file follows because the test class is declared in this source file.
QTEST_MAIN(TestAnnotations)
#include "test_annotations.moc"
