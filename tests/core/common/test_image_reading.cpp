#include "core/common/image_reading.h"
#include "support/image_fixtures.h"
#include "support/work_cost.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

using namespace kelmor;

namespace {

QImage readFrom(QByteArray bytes, std::optional<int> maxSide)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readUprightImage(reader, ImageReadOptions{maxSide, true});
}

} // namespace

class TestImageReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The limit is on the pixels the header declares, whatever the picture's proportions;
    // a header that names no size declares nothing too large.
    void theHeaderDeclaresTooManyPixels_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("tooMany");
        const int side = 20000;
        const int atLimit = int(kMaxImagePixels / side);
        QTest::newRow("jpeg, 65000 x 65000") << test::headerOnlyJpeg({65000, 65000}) << QSize(65000, 65000) << true;
        QTest::newRow("png, 65000 x 65000") << test::headerOnlyPng({65000, 65000}) << QSize(65000, 65000) << true;
        QTest::newRow("png, at the limit") << test::headerOnlyPng({side, atLimit}) << QSize(side, atLimit) << false;
        QTest::newRow("png, one row past the limit")
            << test::headerOnlyPng({side, atLimit + 1}) << QSize(side, atLimit + 1) << true;
        QTest::newRow("png, a long strip past the limit")
            << test::headerOnlyPng({100'000, 2'501}) << QSize(100'000, 2'501) << true;
        QTest::newRow("jpeg, 50 megapixels")
            << test::headerOnlyJpeg(test::kFiftyMegapixels) << test::kFiftyMegapixels << false;
        QTest::newRow("not a picture") << QByteArray("no picture here") << QSize() << false;
    }
    void theHeaderDeclaresTooManyPixels()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, declared);
        QFETCH(bool, tooMany);
        // A few hundred bytes whose header the decoder takes at its word.
        QVERIFY(bytes.size() < 1024);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QCOMPARE(reader.size(), declared);
        QCOMPARE(declaresTooManyPixels(reader), tooMany);
    }

    // Refused before any decode, whether reduced (tiles, viewer, picking) or whole
    // (annotations): it costs less than a 2-megapixel photograph decoded whole, and
    // nowhere near the hundreds of megabytes of grey a decode would make.
    void aHugeClaimIsRefusedWithoutDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxSide"); // 0: whole
        const QByteArray jpeg = test::headerOnlyJpeg({65000, 65000});
        const QByteArray png = test::headerOnlyPng({65000, 65000});
        QTest::newRow("jpeg, tile") << jpeg << 480;
        QTest::newRow("jpeg, viewer") << jpeg << 4096;
        QTest::newRow("jpeg, whole") << jpeg << 0;
        QTest::newRow("png, tile") << png << 480;
        QTest::newRow("png, whole") << png << 0;
    }
    void aHugeClaimIsRefusedWithoutDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxSide);
        const std::optional<int> side = maxSide > 0 ? std::optional<int>(maxSide) : std::nullopt;
        const QByteArray photograph = test::detailedJpeg({1632, 1224});
        QImage decoded;
        const test::WorkCost floor = test::costOf([&] { decoded = readFrom(photograph, std::nullopt); });
        QCOMPARE(decoded.size(), QSize(1632, 1224));

        QImage refused;
        const test::WorkCost cost = test::costOf([&] { refused = readFrom(bytes, side); });
        QVERIFY(refused.isNull());
        const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
        QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
    }

    // A real photograph of a phone's 50-megapixel size is read, reduced and whole.
    void aFiftyMegapixelPhotographIsRead_data()
    {
        QTest::addColumn<int>("maxSide"); // 0: whole
        QTest::addColumn<QSize>("size");
        QTest::newRow("tile") << 480 << QSize(480, 360);
        QTest::newRow("whole") << 0 << test::kFiftyMegapixels;
    }
    void aFiftyMegapixelPhotographIsRead()
    {
        QFETCH(int, maxSide);
        QFETCH(QSize, size);
        const QImage image =
            readFrom(test::fiftyMegapixelJpeg(), maxSide > 0 ? std::optional<int>(maxSide) : std::nullopt);
        QCOMPARE(image.size(), size);
    }
};

QTEST_MAIN(TestImageReading)
#include "test_image_reading.moc"
