/*
 * Drives the annotation editor at two levels. Tests of the edit session work on fractions of the
 * picture and an imagined 400 x 300 canvas, with no screen or database. The others build an
 * application with one stored photograph, route to the annotation screen, act on it by clicks,
 * keys or direct calls, and then compare what was kept: rows, the annotated file, the message bar
 * and the journal. Loading, saving and navigation finish later than the call that starts them, so
 * those tests wait on a condition before they check results.
 */
#include "core/storage/app_paths.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/application/annotation_edit_session.h"
#include "features/documents/application/annotation_render_service.h"
#include "features/documents/application/photo_annotation_service.h"
#include "features/documents/presentation/annotation_canvas.h"
#include "features/documents/presentation/photo_annotation_screen.h"
#include "photo_screen_fixture.h"

#include <QPushButton>
#include <QToolButton>

using namespace kelmor;
using namespace kelmor::phototest;

// Registers the enum with Qt's meta-type system, so that a test table's column can carry it and
// QFETCH can read it back.
Q_DECLARE_METATYPE(AnnotationDragMode)

namespace {

// An upper bound, not a delay: the waits that take it return as soon as their condition holds.
constexpr int kWaitMs = test::DocumentScreenFixture::kWaitMs;
// A canvas of 400 x 300 showing a 4:3 picture: the picture fills it, so a fraction f of
// the picture is f * 400 across and f * 300 down.
const QRectF kFull(0, 0, 400, 300);

// Turns a fraction of the picture into a canvas point, valid only together with kFull: at(0.25,
// 0.5) is (100, 150).
QPointF at(double fx, double fy)
{
    return {fx * 400, fy * 300};
}

// Leaves the stroke width to the factory's default. The colour is fixed to red so that a test can
// tell whether a later colour choice reached the mark.
PhotoAnnotationElement rect(double x, double y, double w, double h)
{
    return PhotoAnnotationElement::rectangle(QStringLiteral("#FF0000"), x, y, w, h);
}

// Takes both ends as fractions of the picture, start first; the order decides which end reports
// ArrowStart and which ArrowEnd.
PhotoAnnotationElement arrow(AnnotationPoint s, AnnotationPoint e)
{
    return PhotoAnnotationElement::arrow(QStringLiteral("#FF0000"), s, e);
}

// Drags from one fraction point to another in steps, as a pointer would.
void drag(AnnotationEditSession &session, QPointF from, QPointF to)
{
    // The press decides what the whole gesture does, move, resize or pull an arrow's end, so
    // `from` has to lie in the zone the test means to grab.
    session.panStart(from, kFull);
    // Dividing by 4.0 keeps the steps fractional, and the last step is exactly 1, so the final
    // update lands on `to` with no rounding left over.
    for (int step = 1; step <= 4; ++step)
        session.panUpdate(from + (to - from) * (step / 4.0), kFull);
    // Closes the gesture; afterwards the drag mode must read None again, which resizeStopsAtLimits
    // checks.
    session.panEnd();
}

// One defect report with one white photograph, ready to be opened in the editor. The photograph's
// size is the caller's choice because the tests turn fractions into pixels of it.
struct Fixture : test::PhotoScreenFixture {
    QString doc;
    QString photoId;

    // The base fixture is complete before this body runs, so its repositories can be used here.
    // The document comes first because the photograph is stored under its id.
    explicit Fixture(const QSize &size = {400, 300})
    {
        doc = create(DocumentType::DefectReport);
        photoId = addPhoto(doc, std::nullopt, size, Qt::white);
    }

    // Returns null when the screen doesn't appear or its load doesn't settle in time, so callers
    // test the pointer before using it. A failed load also ends the wait and still returns the
    // screen: check isLoaded or loadFailed to tell the two apart.
    PhotoAnnotationScreen *open()
    {
        router->go(QStringLiteral("/documents/%1/photos/%2/annotate").arg(doc, photoId));
        auto *screen = shown<PhotoAnnotationScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded() || screen->loadFailed(); }, kWaitMs))
            return nullptr;
        return screen;
    }

    // The editor's own route without its last segment. Reaching it is how the tests know that the
    // editor has been left.
    QString viewerLocation() const { return QStringLiteral("/documents/%1/photos/%2").arg(doc, photoId); }

    // Removed marks stay in the table with deleted_at set, so a plain count would also include
    // marks that a reset or a later save has replaced.
    qint64 liveMarks()
    {
        return scalar("SELECT COUNT(*) FROM photo_annotations WHERE photo_id = ? AND deleted_at IS NULL", {photoId})
            .toLongLong();
    }
    QVariant annotatedPath() { return scalar("SELECT annotated_path FROM document_photos WHERE id = ?", {photoId}); }
    // Where the annotated copy goes: "annotations/photo_<id>_annotated.jpg" beside the
    // original.
    QString copyPath()
    {
        // The stored path goes through AppPaths::resolve before the file system sees it. Computing
        // the expected place from the original, not from annotated_path, lets a test compare the
        // two independently.
        const QString original = *AppPaths::resolve(
            scalar("SELECT original_path FROM document_photos WHERE id = ?", {photoId}).toString());
        return QDir(QFileInfo(original).absolutePath())
            .filePath(QStringLiteral("annotations/photo_%1_annotated.jpg").arg(photoId));
    }
};

QDialog *leaveDialog(PhotoAnnotationScreen *screen)
{
    return screen->leaveDialog();
}

// How much of a red line a straight cut through a light picture crosses, in pixels: each
// pixel counts by how far its green has dropped below the picture's at the cut's start,
// so antialiased edges count in part.
double inkAcross(const QImage &image, QPoint from, QPoint to)
{
    // The cut must be straight across or straight down, and run rightwards or downwards from
    // `from`; otherwise the walk below would never meet its end point.
    const QPoint step = from.x() == to.x() ? QPoint(0, 1) : QPoint(1, 0);
    // The start of the cut must lie on light picture, clear of the mark: every pixel is measured
    // against it, and a green of 0 here would divide by zero.
    const double base = qGreen(image.pixel(from));
    double ink = 0;
    // Ending at to + step includes `to` itself. With a base of 255, a pure red pixel (green 0)
    // adds 1 and an edge pixel with green 51 adds 0.8; pixels lighter than the base add nothing
    // instead of cancelling ink.
    for (QPoint p = from; p != to + step; p += step)
        ink += std::max(0.0, base - qGreen(image.pixel(p))) / base;
    return ink;
}

} // namespace

// Slots whose names end in _data fill the table for the slot of the same name, which Qt Test then
// runs once per row. Each run builds its own session or Fixture, so rows don't affect one another.
class TestAnnotationEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The message bar's texts are compared word for word in English, so the locale is fixed once
    // before the first test.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    void newMarksStartWhereExpected()
    {
        AnnotationEditSession session;
        session.addArrow();
        const PhotoAnnotationElement a = session.elements().at(0);
        QCOMPARE(a.kind(), PhotoAnnotationTool::Arrow);
        QCOMPARE(a.start(), AnnotationPoint(0.25, 0.35));
        QCOMPARE(a.end(), AnnotationPoint(0.65, 0.55));
        QCOMPARE(a.color(), QStringLiteral("#FF0000"));
        QCOMPARE(a.strokeWidth(), 4.0);
        // The arrow is still selected after being added, so this recolours it and also sets the
        // colour that the rectangle added next will take.
        session.setColor(QStringLiteral("#0066FF"));
        session.addRectangle();
        const PhotoAnnotationElement r = session.elements().at(1);
        QCOMPARE(r.kind(), PhotoAnnotationTool::Rectangle);
        QCOMPARE(r.x(), 0.25);
        QCOMPARE(r.y(), 0.30);
        QCOMPARE(r.width(), 0.45);
        QCOMPARE(r.height(), 0.25);
        QCOMPARE(r.color(), QStringLiteral("#0066FF"));
        // A new mark becomes the selected one, so index 1, the rectangle, has taken the selection
        // over from the arrow.
        QCOMPARE(session.selected(), 1);
        // Recolouring the selected mark changed it; the arrow kept its colour.
        QCOMPARE(session.elements().at(0).color(), QStringLiteral("#0066FF"));
    }

    void hitTestTakesTheTopmostZone_data()
    {
        QTest::addColumn<QList<PhotoAnnotationElement>>("elements");
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        QTest::addColumn<int>("index");
        QTest::addColumn<AnnotationDragMode>("mode");
        // The squares span 0.1 to 0.6 and 0.3 to 0.8, so (0.4, 0.4) lies in both and (0.2, 0.2) in
        // the first alone. Later elements count as lying on top.
        const QList<PhotoAnnotationElement> overlapping{rect(0.1, 0.1, 0.5, 0.5), rect(0.3, 0.3, 0.5, 0.5)};
        QTest::newRow("overlap: the later one") << overlapping << 0.4 << 0.4 << 1 << AnnotationDragMode::Move;
        QTest::newRow("only the earlier one") << overlapping << 0.2 << 0.2 << 0 << AnnotationDragMode::Move;
        // The second square's bottom-right corner is at (0.8, 0.8). A press 0.02 inside it and one
        // 0.04 outside it, on both axes, must both resize: the grab zone reaches beyond the shape.
        QTest::newRow("corner wins over inside") << overlapping << 0.78 << 0.78 << 1 << AnnotationDragMode::RectResize;
        QTest::newRow("corner zone is outside too") << overlapping << 0.84 << 0.84 << 1
                                                    << AnnotationDragMode::RectResize;
        QTest::newRow("nothing") << overlapping << 0.95 << 0.05 << -1 << AnnotationDragMode::None;
        // The arrow is 0.03 long, so the press at 0.515 is 0.015 from either end and within reach
        // of both. The order in which the ends are tried decides.
        const QList<PhotoAnnotationElement> shortArrow{arrow({0.5, 0.5}, {0.53, 0.5})};
        QTest::newRow("close ends: start wins") << shortArrow << 0.515 << 0.5 << 0 << AnnotationDragMode::ArrowStart;
        // The shaft lies at y = 0.1. A press 0.03 below it still takes hold and one 0.04 below
        // misses, which pins the reach between those values, in fractions of the picture and not
        // in pixels.
        const QList<PhotoAnnotationElement> longArrow{arrow({0.1, 0.1}, {0.9, 0.1})};
        QTest::newRow("arrow end") << longArrow << 0.88 << 0.12 << 0 << AnnotationDragMode::ArrowEnd;
        QTest::newRow("along the shaft") << longArrow << 0.5 << 0.13 << 0 << AnnotationDragMode::Move;
        QTest::newRow("beside the shaft") << longArrow << 0.5 << 0.14 << -1 << AnnotationDragMode::None;
    }
    void hitTestTakesTheTopmostZone()
    {
        QFETCH(QList<PhotoAnnotationElement>, elements);
        QFETCH(double, px);
        QFETCH(double, py);
        QFETCH(int, index);
        QFETCH(AnnotationDragMode, mode);
        const AnnotationEditSession session(elements);
        const std::optional<AnnotationHit> hit = session.hitTest({px, py});
        // A miss is an empty optional, so the test returns here before anything dereferences it.
        if (index < 0) {
            QVERIFY(!hit);
            return;
        }
        QVERIFY(hit);
        QCOMPARE(hit->index, index);
        QCOMPARE(hit->mode, mode);
    }

    void distanceToLineOfAPoint()
    {
        // A segment whose ends coincide has no length to project onto, and dividing by it would
        // give NaN. The result must be the plain distance to that single point.
        QCOMPARE(AnnotationEditSession::distanceToLine({0.5, 0.5}, {0.2, 0.2}, {0.2, 0.2}),
                 AnnotationEditSession::distance({0.5, 0.5}, {0.2, 0.2}));
        // Past the segment's end the distance is to the end, not to the line.
        QVERIFY(qAbs(AnnotationEditSession::distanceToLine({1.0, 0.0}, {0.0, 0.0}, {0.5, 0.0}) - 0.5) < 1e-12);
    }

    // Resizing keeps the top-left corner, stops at sides of 0.03 and at the picture's edges.
    void resizeStopsAtLimits_data()
    {
        QTest::addColumn<double>("toX");
        QTest::addColumn<double>("toY");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // The new size is the drag's target minus the fixed corner (0.25, 0.30): 0.8 - 0.25 = 0.55
        // wide and 0.7 - 0.30 = 0.4 high.
        QTest::newRow("grow") << 0.8 << 0.7 << 0.55 << 0.4;
        QTest::newRow("past the top-left") << 0.0 << 0.0 << 0.03 << 0.03;
        // The edges stop the drag, leaving 1 - 0.25 = 0.75 and 1 - 0.30 = 0.7, whatever lies
        // beyond them.
        QTest::newRow("past the right and bottom edges") << 1.4 << 1.3 << 0.75 << 0.7;
    }
    void resizeStopsAtLimits()
    {
        QFETCH(double, toX);
        QFETCH(double, toY);
        QFETCH(double, width);
        QFETCH(double, height);
        AnnotationEditSession session({rect(0.25, 0.30, 0.45, 0.25)});
        // The drag starts exactly on the bottom-right corner, 0.25 + 0.45 = 0.70 and 0.30 + 0.25 =
        // 0.55. A start well inside the rectangle would move it instead.
        drag(session, at(0.70, 0.55), at(toX, toY));
        const PhotoAnnotationElement r = session.elements().at(0);
        QCOMPARE(r.x(), 0.25);
        QCOMPARE(r.y(), 0.30);
        // The size has been through canvas pixels and back, so it is compared within a tolerance.
        QVERIFY2(qAbs(r.width() - width) < 1e-9, qPrintable(QString::number(r.width())));
        QVERIFY2(qAbs(r.height() - height) < 1e-9, qPrintable(QString::number(r.height())));
        QVERIFY(session.isDirty());
        QCOMPARE(session.dragMode(), AnnotationDragMode::None);
    }

    // Against an edge a rectangle keeps its size; an arrow's ends stop each on its own.
    void moveAgainstAnEdge()
    {
        AnnotationEditSession session({rect(0.5, 0.5, 0.3, 0.2), arrow({0.6, 0.1}, {0.9, 0.1})});
        // The pointer travels 0.4 across and 0.3 down. x would become 0.9 but stops at 1 - 0.3 =
        // 0.7, so the right side touches the edge and the width isn't cut.
        drag(session, at(0.6, 0.6), at(1.0, 0.9)); // the rectangle's inside
        QCOMPARE(session.elements().at(0).x(), 0.7);
        QCOMPARE(session.elements().at(0).width(), 0.3);
        QCOMPARE(session.elements().at(0).height(), 0.2);
        // The press is midway between the ends, clear of both end zones. A shift of 0.2 takes the
        // start from 0.6 to 0.8, while the end would reach 1.1 and stops at 1.0, so the arrow gets
        // shorter.
        session.panStart(at(0.75, 0.1), kFull); // the arrow's shaft
        session.panUpdate(at(0.95, 0.1), kFull);
        session.panEnd();
        QVERIFY(qAbs(session.elements().at(1).start().x - 0.8) < 1e-9);
        QCOMPARE(session.elements().at(1).end().x, 1.0);
    }

    void pressOutsideThePictureChangesNothing()
    {
        AnnotationEditSession session({rect(0.1, 0.1, 0.2, 0.2)});
        session.selectAt(at(0.15, 0.15), kFull);
        QCOMPARE(session.selected(), 0);
        // QRectF::contains would count x = 400 as inside. The session must not: a press outside
        // leaves the selection alone, whereas a press on empty picture clears it.
        session.selectAt({400, 10}, kFull); // the right edge is outside
        QCOMPARE(session.selected(), 0);
        session.selectAt(at(0.9, 0.9), kFull); // empty picture clears
        QCOMPARE(session.selected(), std::nullopt);
    }

    void deleteMovesTheSelection_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("after"); // -1: none
        // Deleting index 2 leaves indices 0 and 1, so the selection falls back to the new last
        // mark. Deleting index 0 keeps the number 0, which now names the mark that followed.
        QTest::newRow("last of three") << 3 << 2 << 1;
        QTest::newRow("first of three") << 3 << 0 << 0;
        QTest::newRow("the only one") << 1 << 0 << -1;
    }
    void deleteMovesTheSelection()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, after);
        AnnotationEditSession session;
        for (int i = 0; i < count; ++i)
            session.addArrow();
        // Adding leaves the newest mark selected, so reaching the first of three means stepping
        // past the last mark and round again.
        while (session.selected() != selected)
            session.selectNext(true);
        session.deleteSelected();
        QCOMPARE(session.elements().size(), count - 1);
        QCOMPARE(session.selected(), after < 0 ? std::nullopt : std::optional<int>(after));
    }

    void colourWithoutSelectionStaysClean()
    {
        // Marks handed to the constructor start unselected, so the colour chosen next applies to
        // future marks and must neither touch this one nor make the session dirty.
        AnnotationEditSession session({rect(0.1, 0.1, 0.2, 0.2)});
        session.setColor(QStringLiteral("#00AA00"));
        QVERIFY(!session.isDirty());
        QCOMPARE(session.elements().at(0).color(), QStringLiteral("#FF0000"));
        QCOMPARE(AnnotationEditSession::colorLabelKey(QStringLiteral("#00AA00")), QStringLiteral("green"));
        // A colour outside the palette gets the label of red instead of an empty key.
        QCOMPARE(AnnotationEditSession::colorLabelKey(QStringLiteral("#123456")), QStringLiteral("red"));
    }

    // The picture's rectangle comes from the file's decoded size, not from the stored
    // one: a photograph whose stored size is missing still maps marks onto its real
    // proportions, as the rendered copy will.
    void canvasUsesTheDecodedSize()
    {
        Fixture f({400, 200});
        // With the stored size gone, the proportions can come from the file alone.
        f.exec("UPDATE document_photos SET width = NULL, height = NULL WHERE id = ?", {f.photoId});
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        QCOMPARE(screen->canvas()->pictureSize(), QSizeF(400, 200));
        screen->canvas()->resize(600, 600);
        // The 2:1 picture fills the width of 600, which makes it 300 high, and (600 - 300) / 2 =
        // 150 centres it vertically.
        QCOMPARE(screen->canvas()->imageRect(), QRectF(0, 150, 600, 300));
    }

    // The editor draws a mark as thick, measured against the picture, as the copy burns
    // it: a 2048 px photograph shown about 900 px wide shows a 16 px line 7 px wide.
    void editorShowsTheBurntThickness_data()
    {
        QTest::addColumn<bool>("isArrow");
        QTest::addColumn<double>("strokeWidth");
        QTest::newRow("rectangle, default width") << false << 4.0;
        QTest::newRow("rectangle, wide") << false << 16.0;
        QTest::newRow("arrow, default width") << true << 4.0;
        QTest::newRow("arrow, wide") << true << 16.0;
    }
    void editorShowsTheBurntThickness()
    {
        QFETCH(bool, isArrow);
        QFETCH(double, strokeWidth);
        const QSize picture(2048, 1024);
        Fixture f(picture);
        // A rectangle's left edge at 0.25, or an arrow's shaft along 0.5: the cut crosses
        // the line in the middle of the span from 0.15 to 0.35 (rectangle) or 0.4 to 0.6
        // (arrow) of the picture.
        const PhotoAnnotationElement mark =
            isArrow ? PhotoAnnotationElement::arrow(QStringLiteral("#FF0000"), {0.2, 0.5}, {0.8, 0.5}, strokeWidth)
                    : PhotoAnnotationElement::rectangle(QStringLiteral("#FF0000"), 0.25, 0.25, 0.5, 0.5, strokeWidth);
        // The mark is stored through the service before the editor opens, so the burnt copy and
        // the canvas show the same saved element. An empty result would mean that no copy was
        // written.
        QVERIFY(test::await(f.repositories.photoAnnotationService().save(f.doc, {mark}, f.photoId)));
        // Uses the same fractions for the copy and the canvas, so both cuts cross the same part of
        // the mark. On the 2048 px copy the rectangle's cut runs from x = 307 to 716, around the
        // left edge near 512 and well short of the right one. The arrow's cut is at x = 0.4, clear
        // of the head at 0.8.
        const auto cut = [isArrow](const QRectF &image) {
            const auto at = [image](double fx, double fy) {
                return QPoint(int(image.left() + fx * (image.width() - 1)), int(image.top() + fy * (image.height() - 1)));
            };
            return isArrow ? std::pair{at(0.4, 0.4), at(0.4, 0.6)} : std::pair{at(0.15, 0.5), at(0.35, 0.5)};
        };
        const QImage burnt = decodeUpright(f.copyPath());
        // The copy keeps the picture's full size, so the ink measured on it is already in picture
        // pixels.
        QCOMPARE(burnt.size(), picture);
        const auto [burntFrom, burntTo] = cut(QRectF(QPointF(0, 0), QSizeF(picture)));
        const double burntWidth = inkAcross(burnt, burntFrom, burntTo);
        // Both widths in the table lie within the renderer's clamp, so 4 and 16 are burnt as they
        // are. The tolerance of a pixel absorbs soft edges and JPEG noise.
        QVERIFY2(qAbs(burntWidth - AnnotationRenderService::thickness(strokeWidth)) < 1.0,
                 qPrintable(QString::number(burntWidth)));

        // The window is shown first so that the layout gives the canvas a real size; imageRect and
        // the grab below depend on it.
        f.router->show();
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        AnnotationCanvas *canvas = screen->canvas();
        QCOMPARE(canvas->pictureSize(), QSizeF(picture));
        // The picture's size is known once the screen has loaded, but its pixels may arrive later.
        // Grabbing before that would measure a canvas without the photograph.
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->picture().isNull(), kWaitMs);
        const QImage shown = canvas->grab().toImage();
        const QRectF image = canvas->imageRect();
        // Makes sure that the canvas really scales the picture down, to between roughly 0.15 and
        // 0.73. Near full size, a line drawn without scaling would pass as well.
        QVERIFY2(image.width() > 300 && image.width() < 1500, qPrintable(QString::number(image.width())));
        const auto [shownFrom, shownTo] = cut(image);
        const double shownWidth = inkAcross(shown, shownFrom, shownTo);
        const double scale = image.width() / picture.width();
        // At a scale of 0.5, a burnt line of 16 px must show as about 8 px; drawn unscaled it
        // would miss by 8.
        QVERIFY2(qAbs(shownWidth - burntWidth * scale) < 1.0,
                 qPrintable(QStringLiteral("shown %1, burnt %2 at scale %3").arg(shownWidth).arg(burntWidth).arg(scale)));
    }

    // Save burns the marks into "annotations/photo_<id>_annotated.jpg", says so and goes
    // to the viewer; the copy shows the arrow where the canvas drew it.
    void saveWritesTheAnnotatedCopy()
    {
        Fixture f;
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        screen->addArrow();
        screen->addRectangle();
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        // Navigation follows a successful save, so arriving at the viewer also means that the rows
        // and the file checked below are in place.
        QVERIFY(QTest::qWaitFor([&f] { return f.router->currentLocation() == f.viewerLocation(); }, kWaitMs));
        QCOMPARE(f.shownMessage(), QStringLiteral("Annotation saved"));
        QCOMPARE(f.liveMarks(), 2);
        // The row's path and the path worked out from the original must name the same file.
        QCOMPARE(*AppPaths::resolve(f.annotatedPath().toString()), f.copyPath());
        const QImage copy = decodeUpright(f.copyPath());
        QCOMPARE(copy.size(), QSize(400, 300));
        // The arrow's middle, (0.45, 0.45) of the picture, is red; a far corner is not.
        QVERIFY(isRedish(copy.pixel(180, 135)));
        // Pixel (20, 280) is about (0.05, 0.93) of the picture, left of and below both marks.
        QVERIFY(!isRedish(copy.pixel(20, 280)));
    }

    void resetThenSaveRemovesTheAnnotation()
    {
        Fixture f;
        // Saved through the service, so that rows, the file and the row's path exist for the reset
        // to remove.
        test::await(f.repositories.photoAnnotationService().save(
            f.doc, {PhotoAnnotationElement::arrow("#FF0000", {0.1, 0.1}, {0.9, 0.9})}, f.photoId));
        QVERIFY(QFileInfo::exists(f.copyPath()));
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        QCOMPARE(screen->session()->elements().size(), 1);

        screen->reset();
        auto *dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        // Confirming empties the session at once, but nothing else: the stored mark goes with the
        // save of the now empty list.
        QVERIFY(screen->session()->elements().isEmpty());
        QCOMPARE(f.liveMarks(), 1); // nothing stored before the save
        screen->save();
        QVERIFY(QTest::qWaitFor([&f] { return f.router->currentLocation() == f.viewerLocation(); }, kWaitMs));
        QCOMPARE(f.liveMarks(), 0);
        QVERIFY(!QFileInfo::exists(f.copyPath()));
        QVERIFY(f.annotatedPath().isNull() || f.annotatedPath().toString().isEmpty());
    }

    void failedSaveKeepsTheEdits()
    {
        Fixture f;
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        // The trigger makes SQLite abort each insert of a mark, so the save fails in the database
        // while the photograph itself is fine.
        f.exec("CREATE TRIGGER fail_marks BEFORE INSERT ON photo_annotations BEGIN SELECT RAISE(ABORT, 'disk I/O "
               "error'); END");
        screen->addArrow();
        screen->save();
        // Checked straight after save() returns, with the work still under way: the button is off
        // so that a second save can't start.
        QVERIFY(!screen->saveButton()->isEnabled());
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isSaving(); }, kWaitMs));
        QCOMPARE(f.shownMessage(), QStringLiteral("Could not save annotation"));
        // After the failure the same screen is still up with its mark, and the session stays
        // dirty, so leaving would still ask and the save can be tried again.
        QCOMPARE(f.shown<PhotoAnnotationScreen>(), screen);
        QCOMPARE(screen->session()->elements().size(), 1);
        QVERIFY(screen->session()->isDirty());
        QVERIFY(screen->saveButton()->isEnabled());
        // The journal entry may be written after the screen has stopped saving, hence a wait of
        // its own.
        QVERIFY(QTest::qWaitFor([&f] { return !f.journalled("save").isEmpty(); }, kWaitMs));
    }

    // The back arrow and Esc run the same check: with changes they ask, without they leave.
    void leavingAsksOnlyWithChanges_data()
    {
        QTest::addColumn<bool>("useEscape");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("answer"); // the leave dialog's button
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<qint64>("stored");
        // Two ways to leave times four situations gives eight rows. A clean session has no dialog,
        // so its answer is empty; of the dirty ones, only the save button leaves a stored mark.
        for (const bool escape : {false, true}) {
            const QString how = escape ? QStringLiteral("Esc") : QStringLiteral("arrow");
            QTest::addRow("%s, clean", qPrintable(how)) << escape << false << QString() << true << qint64(0);
            QTest::addRow("%s, cancel", qPrintable(how)) << escape << true << "cancelButton" << false << qint64(0);
            QTest::addRow("%s, discard", qPrintable(how)) << escape << true << "discardButton" << true << qint64(0);
            QTest::addRow("%s, save", qPrintable(how)) << escape << true << "saveButton" << true << qint64(1);
        }
    }
    void leavingAsksOnlyWithChanges()
    {
        QFETCH(bool, useEscape);
        QFETCH(bool, dirty);
        QFETCH(QString, answer);
        QFETCH(bool, leaves);
        QFETCH(qint64, stored);
        Fixture f;
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        // A colour change without a selection is no change.
        screen->setColor(QStringLiteral("#FFFFFF"));
        if (dirty)
            screen->addArrow();
        // Escape is sent to the canvas, so it must work from there as well as the app bar's button
        // does.
        if (useEscape)
            QTest::keyClick(screen->canvas(), Qt::Key_Escape);
        else
            QTest::mouseClick(screen->appBar()->backButton(), Qt::LeftButton);
        if (dirty) {
            // The dialog is there as soon as the key or click has been handled, and the test still
            // has control. It must therefore open without blocking in a nested event loop.
            QDialog *dialog = leaveDialog(screen);
            QVERIFY(dialog);
            QCOMPARE(f.router->currentLocation().endsWith("/annotate"), true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
        }
        if (leaves)
            QVERIFY(QTest::qWaitFor([&f] { return f.router->currentLocation() == f.viewerLocation(); }, kWaitMs));
        else
            QCOMPARE(f.shown<PhotoAnnotationScreen>(), screen);
        // Read after the leaving has been settled; for the save answer the row must already exist
        // by the time the viewer is reached.
        QCOMPARE(f.liveMarks(), stored);
    }

    // Tab walks the marks, the arrow keys nudge the selected one, Delete removes it.
    void keyboardEditsMarks()
    {
        Fixture f;
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        screen->addArrow();
        screen->addRectangle();
        AnnotationCanvas *canvas = screen->canvas();
        canvas->setFocus();
        // The rectangle, index 1, was added last and is selected, so Tab has no further mark to go
        // to. Letting the focus go keeps the canvas from trapping keyboard users.
        QTest::keyClick(canvas, Qt::Key_Tab); // past the last mark: focus moves on
        QCOMPARE(screen->session()->selected(), std::nullopt);
        canvas->setFocus();
        // With focus back and nothing selected, the walk starts again at the first mark.
        QTest::keyClick(canvas, Qt::Key_Tab);
        QCOMPARE(screen->session()->selected(), 0);
        // One press moves the mark by 0.01 of the picture: the arrow's start goes from 0.25 to
        // 0.26.
        QTest::keyClick(canvas, Qt::Key_Right);
        QVERIFY(qAbs(screen->session()->elements().at(0).start().x - 0.26) < 1e-9);
        QTest::keyClick(canvas, Qt::Key_Tab);
        QCOMPARE(screen->session()->selected(), 1);
        QVERIFY(screen->deleteButton()->isEnabled());
        // Deletes the rectangle, index 1, and the selection falls back to the arrow, index 0, so
        // the keyboard can go on from there.
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(screen->session()->elements().size(), 1);
        QCOMPARE(screen->session()->selected(), 0);
    }

    // A photograph whose file holds only its header: the decoder would make a grey
    // picture of it. The editor shows none, and saving fails without a row or a copy.
    void aPictureWithoutItsDataIsNotAnnotated()
    {
        Fixture f;
        const QString original = f.scalar("SELECT original_path FROM document_photos WHERE id = ?", {f.photoId})
                                     .toString();
        // Overwrites the stored original in place. The header still gives a size, so the screen
        // itself loads.
        writeBytes(*AppPaths::resolve(original), headerOnlyJpeg({400, 300}));
        PhotoAnnotationScreen *screen = f.open();
        QVERIFY(screen && screen->isLoaded());
        // pictureLoaded turns true when the attempt has ended, even without a usable picture; the
        // null image on the next line is what tells failure from success.
        QVERIFY(QTest::qWaitFor([screen] { return screen->canvas()->pictureLoaded(); }, kWaitMs));
        QVERIFY(screen->canvas()->picture().isNull());

        screen->addArrow();
        screen->save();
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isSaving(); }, kWaitMs));
        QCOMPARE(f.shownMessage(), QStringLiteral("Could not save annotation"));
        QCOMPARE(f.liveMarks(), 0);
        QVERIFY(!QFileInfo::exists(f.copyPath()));
        QVERIFY(QTest::qWaitFor([&f] { return !f.journalled("save").isEmpty(); }, kWaitMs));
        // The user sees the general message, while the exact cause goes to the journal.
        QVERIFY(f.journalled("save").first().technicalMessage.value_or(QString()).contains("Invalid image"));
    }

    void missingOriginalShowsPhotoNotFound()
    {
        Fixture f;
        const QString original = f.scalar("SELECT original_path FROM document_photos WHERE id = ?", {f.photoId})
                                     .toString();
        QVERIFY(QFile::remove(*AppPaths::resolve(original)));
        PhotoAnnotationScreen *screen = f.open();
        // open() also stops waiting on a failed load, so the screen is returned here and the
        // failure can be checked.
        QVERIFY(screen && screen->loadFailed());
        // No session exists after a failed load, so whatever the screen does in this state has to
        // allow for a null one.
        QVERIFY(!screen->session());
        screen->save(); // does nothing
        QCOMPARE(f.shown<PhotoAnnotationScreen>(), screen);
    }
};

// Supplies main() with an application object. The moc file is included below because the class
// with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestAnnotationEditor)
#include "test_annotation_editor.moc"
