/*
 * Checks the inputs of a printed document before any page is laid out: file names, QR payloads,
 * labels, a company's colours and logo, photographs, and the hand-over of a finished file.
 * Table-driven tests come in pairs: a slot ending in _data fills the rows, and the slot of the
 * same name runs once per row and fetches the columns by name. The services are called directly,
 * without a database, while files go to temporary folders and recording fakes stand in for the
 * share sink and the system opener. Two tests also measure work, comparing a refusal with the cost
 * of handling a real photograph.
 */
#include "../documents/photo_test_support.h"
#include "core/platform/share_sink.h"
#include "core/platform/system_opener.h"
#include "core/storage/app_paths.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/pdf/data/pdf_branding_service.h"
#include "features/pdf/data/pdf_file_naming_service.h"
#include "features/pdf/data/pdf_labels.h"
#include "features/pdf/data/pdf_photo_resolver.h"
#include "features/pdf/data/pdf_photos.h"
#include "features/pdf/data/pdf_share_service.h"
#include "features/pdf/data/qr_code_service.h"
#include "support/recording_share_sink.h"
#include "support/temp_data_root.h"
#include "support/work_cost.h"

#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Notes every URL before it answers, so a launch that is refused through accept = false is
// recorded as well. Counting opened therefore counts the attempts that reached the system, not the
// successful launches.
class RecordingOpener : public SystemOpener {
public:
    bool accept = true;
    QList<QUrl> opened;
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return accept;
    }
};

using test::RecordingShareSink;

// The id and title are fixed and only the columns vary. The title matters to the branding test,
// which expects it back as the company name.
DirectoryEntity companyRow(std::initializer_list<QPair<QString, QVariant>> columns)
{
    DirectoryEntity entity;
    entity.id = QStringLiteral("c1");
    entity.title = QStringLiteral("Alfa Service");
    entity.values = ColumnMap(columns);
    return entity;
}

// Half-transparent green (alpha 128 of 255), so a test that turns the picture into JPEG has to
// deal with an alpha channel, which JPEG cannot hold.
QByteArray pngBytes(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 0, 128));
    QByteArray bytes;
    // The buffer writes straight into bytes, and it has to be open for writing before the image is
    // saved to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestPdfInputs : public QObject {
    Q_OBJECT

private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash and colon") << "WO/2026:12" << "WO_2026_12";
        // Blanks at the ends are dropped, while the one between the words becomes an underscore.
        QTest::newRow("blanks around") << "  Alfa Trade  " << "Alfa_Trade";
        QTest::newRow("tab and line break inside") << "Alfa\tTrade\nLtd" << "Alfa_Trade_Ltd";
        // These characters are removed without a replacement, so a text made of nothing else ends
        // up empty. The file name test relies on the same result for a client.
        QTest::newRow("only typographic quotes and emoji") << QStringLiteral("“«😀»”") << "";
        // The quotes at both ends survive as underscores, although blanks typed at the ends are
        // dropped. The blanks that come from quotes are thus not trimmed away.
        QTest::newRow("ASCII quotes become a blank first") << QStringLiteral("\"Alfa\"") << "_Alfa_";
        QTest::newRow("Cyrillic and Ё kept") << "ООО Ёлка-2" << "ООО_Ёлка-2";
        // The limit counts characters, not bytes: 48 of these letters take 96 bytes in UTF-8 and
        // are still kept. The next row pins the boundary, where exactly 48 pass unchanged.
        QTest::newRow("60 Cyrillic letters cut to 48") << QString(60, QChar(0x0416)) << QString(48, QChar(0x0416));
        QTest::newRow("48 stay") << QString(48, QLatin1Char('a')) << QString(48, QLatin1Char('a'));
    }

    void sanitize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PdfFileNamingService::sanitize(text), expected);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("number");
        // The client is a QVariant because an invalid one stands for no client at all, which a
        // plain QString column could not tell from an empty name.
        QTest::addColumn<QVariant>("client");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number and client") << "IA-7" << QVariant("Alfa Trade") << "Kelmor_IA-7_Alfa_Trade_2026-12-13.pdf";
        QTest::newRow("no client") << "IA-7" << QVariant() << "Kelmor_IA-7_2026-12-13.pdf";
        // The name cleans to an empty text and is then treated like a missing client, so no
        // doubled underscore appears before the date.
        QTest::newRow("client that cleans to nothing") << "IA-7" << QVariant("«»") << "Kelmor_IA-7_2026-12-13.pdf";
        // An empty number keeps its place, unlike an empty client: "Kelmor_" plus nothing plus
        // "_Alfa" gives the two underscores in a row.
        QTest::newRow("no number") << "" << QVariant("Alfa") << "Kelmor__Alfa_2026-12-13.pdf";
    }

    void fileNames()
    {
        QFETCH(QString, number);
        QFETCH(QVariant, client);
        QFETCH(QString, expected);
        DocumentRecord document;
        document.documentNumber = number;
        const std::optional<QString> clientName =
            client.isValid() ? std::optional<QString>(client.toString()) : std::nullopt;
        // The date is passed in rather than read from the clock, which keeps the expected names
        // fixed whatever day the test runs.
        QCOMPARE(PdfFileNamingService().buildFileName(document, clientName, QDate(2026, 12, 13)), expected);
    }

    void qrPayloadAndTitles()
    {
        DocumentRecord document;
        document.id = QStringLiteral("9b1f");
        // The payload is the base address, then "/v/", then the document's id; the number printed
        // on the document plays no part.
        QCOMPARE(QrCodeService(QStringLiteral("https://sync.example")).payload(document),
                 QStringLiteral("https://sync.example/v/9b1f"));
        QCOMPARE(QrCodeService::documentTitle(DocumentType::DefectReport, "en"), QStringLiteral("Defect Report"));
        QCOMPARE(QrCodeService::documentTitle(DocumentType::InspectionAct, "ru"), QStringLiteral("Акт осмотра техники"));
    }

    void colors_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QColor>("expected");
        // Has to stay equal to the colour that colors() passes as its fallback, or the rows for
        // null, blank and non-hex input fail.
        const QColor fallback(1, 2, 3);
        QTest::newRow("null") << QVariant() << fallback;
        QTest::newRow("blank") << QVariant("  ") << fallback;
        QTest::newRow("#RRGGBB") << QVariant("#2563EB") << QColor(0x25, 0x63, 0xEB);
        // Eight digits are read with alpha first: FF is the opacity and 2563EB the colour. Six
        // digits carry no alpha and come out opaque, so this row and the one before expect the
        // same colour.
        QTest::newRow("AARRGGBB") << QVariant("FF2563EB") << QColor(0x25, 0x63, 0xEB);
        QTest::newRow("0x prefix") << QVariant("0xFF2563EB") << QColor(0x25, 0x63, 0xEB);
        QTest::newRow("# with alpha") << QVariant("#802563EB") << QColor(0x25, 0x63, 0xEB, 0x80);
        // Short CSS notation is not expanded. FFF is read as the number 0x00000FFF, which splits
        // into alpha 00, red 00, green 0F and blue FF: a fully transparent colour, not white.
        QTest::newRow("three digits are a number") << QVariant("FFF") << QColor(0, 0x0F, 0xFF, 0);
        QTest::newRow("not hex") << QVariant("blue") << fallback;
    }

    void colors()
    {
        QFETCH(QVariant, stored);
        QFETCH(QColor, expected);
        QCOMPARE(PdfBrandingService::color(stored, QColor(1, 2, 3)), expected);
    }

    void brandingTakesTheCompanysColumns()
    {
        test::TempDataRoot root;
        // The company row below stores this path relative to the data root, so the logo is found
        // only if the service resolves it against the temporary root.
        const QString logo = root.filePath(QStringLiteral("companies/c1/logo/logo.png"));
        writeBytes(logo, pngBytes(QSize(300, 100)));

        // Without a company the built-in name and colours apply, and both the logo and the footer
        // text are absent rather than empty.
        const PdfBranding defaults = test::await(PdfBrandingService().resolve(std::nullopt));
        QCOMPARE(defaults.companyName, QStringLiteral("Kelmor"));
        QCOMPARE(defaults.primaryColor, QColor(0x25, 0x63, 0xEB));
        QVERIFY(!defaults.logoBytes && !defaults.footerText);

        // Null and empty columns act differently here. The null brand_primary_color lets
        // primary_color through, and the null optimised path lets the original one through,
        // whereas the empty brand_accent_color stops the search before secondary_color.
        const PdfBranding own = test::await(PdfBrandingService().resolve(companyRow({
            {QStringLiteral("brand_primary_color"), QVariant()},
            {QStringLiteral("primary_color"), QStringLiteral("#071B3A")},
            {QStringLiteral("brand_accent_color"), QStringLiteral("")},
            {QStringLiteral("secondary_color"), QStringLiteral("#FF0000")},
            {QStringLiteral("logo_optimized_path"), QVariant()},
            {QStringLiteral("logo_original_path"), QStringLiteral("companies/c1/logo/logo.png")},
            {QStringLiteral("footer_text"), QStringLiteral("")},
        })));
        QCOMPARE(own.companyName, QStringLiteral("Alfa Service"));
        QCOMPARE(own.primaryColor, QColor(0x07, 0x1B, 0x3A));
        // An empty brand colour is no colour: the default, not the older column.
        QCOMPARE(own.accentColor, QColor(0x64, 0x74, 0x8B));
        // The logo is handed on as the file's own bytes, not re-encoded.
        QCOMPARE(own.logoBytes, std::optional<QByteArray>(readBytes(logo)));
        // An empty footer text is kept as a present but empty value. It must not collapse into
        // "absent", the state that the defaults above have.
        QCOMPARE(own.footerText, std::optional<QString>(QString()));

        // An empty optimised path hides the original: no logo.
        const PdfBranding hidden = test::await(PdfBrandingService().resolve(companyRow({
            {QStringLiteral("logo_optimized_path"), QStringLiteral("")},
            {QStringLiteral("logo_original_path"), QStringLiteral("companies/c1/logo/logo.png")},
        })));
        QVERIFY(!hidden.logoBytes);

        // A file that exists but does not decode as an image gives no logo instead of an error.
        writeBytes(root.filePath(QStringLiteral("broken.png")), QByteArray("not an image"));
        QVERIFY(!PdfBrandingService::logoBytes(root.filePath(QStringLiteral("broken.png"))));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariant>("severity");
        QTest::addColumn<QString>("expected");
        QTest::newRow("critical en") << "en" << QVariant("critical") << "Critical";
        QTest::newRow("critical ru") << "ru" << QVariant("critical") << "Критическая";
        // The word "none", an empty text and a missing value all print as a dash, in either
        // language.
        QTest::newRow("none") << "ru" << QVariant("none") << "-";
        QTest::newRow("empty") << "en" << QVariant("") << "-";
        QTest::newRow("null") << "en" << QVariant() << "-";
        // Keys are matched by exact case. A severity that is not recognised is printed as it was
        // stored rather than hidden, so "HIGH" does not become the label for "high".
        QTest::newRow("upper case is shown as stored") << "en" << QVariant("HIGH") << "HIGH";
        // The language code is matched exactly too, and a code other than "en" falls to Russian
        // here.
        QTest::newRow("EN reads as Russian") << "EN" << QVariant("low") << "Низкая";
    }

    void labels()
    {
        QFETCH(QString, language);
        QFETCH(QVariant, severity);
        QFETCH(QString, expected);
        const std::optional<QString> key = severity.isValid() ? std::optional<QString>(severity.toString()) : std::nullopt;
        QCOMPARE(PdfLabels(language).severityValue(key), expected);
    }

    void repairObjectTypeLabels()
    {
        const PdfLabels ru(QStringLiteral("ru"));
        QCOMPARE(ru.repairObjectTypeLabel(QStringLiteral("gearbox")), QStringLiteral("Редуктор"));
        // The trailing blank makes this an unknown key, and an unknown object type prints a dash.
        // That differs from severityValue(), which shows unknown values as stored.
        QCOMPARE(ru.repairObjectTypeLabel(QStringLiteral("gearbox ")), QStringLiteral("-"));
        QCOMPARE(ru.repairObjectTypeLabel(QStringLiteral("custom")), QStringLiteral("Свой вариант"));
        QCOMPARE(PdfLabels(QStringLiteral("en")).page(), QStringLiteral("Page"));
    }

    // Takes the candidates away one at a time and expects the next in the order annotated,
    // optimised, original. A path counts only if its file exists, so the photo's fields stay set
    // while the files disappear.
    void photoFilesFallBackInOrder()
    {
        QTemporaryDir dir;
        const QString annotated = dir.filePath(QStringLiteral("a.jpg"));
        const QString optimized = dir.filePath(QStringLiteral("o.jpg"));
        const QString original = dir.filePath(QStringLiteral("r.jpg"));
        for (const QString &path : {annotated, optimized, original})
            writeBytes(path, jpegBytes(QSize(10, 10)));
        DocumentPhoto photo;
        photo.annotatedPath = annotated;
        photo.optimizedPath = optimized;
        photo.originalPath = original;
        const PdfPhotoResolver resolver;
        QCOMPARE(resolver.resolve(photo), std::optional<QString>(annotated));
        QFile::remove(annotated);
        QCOMPARE(resolver.resolve(photo), std::optional<QString>(optimized));
        // The optimised file is still on disk; only its path is emptied. An empty path must be
        // skipped like a missing one, not end the search.
        photo.optimizedPath = QString();
        QCOMPARE(resolver.resolve(photo), std::optional<QString>(original));
        QFile::remove(original);
        QVERIFY(!resolver.resolve(photo));
    }

    void photosArePreparedForPrint_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<bool>("landscape");
        // The longer side is brought to 1600: the factor is 1600 / 4000 = 0.4, and 3000 x 0.4 =
        // 1200.
        QTest::newRow("4000x3000 reduced") << jpegBytes(QSize(4000, 3000)) << QSize(1600, 1200) << true;
        QTest::newRow("1600 on the longer side kept") << jpegBytes(QSize(1600, 900)) << QSize(1600, 900) << true;
        // Orientation 6 means the picture is shown turned by a quarter, so 4000 x 3000 counts as
        // 3000 x 4000 and shrinks to 1200 x 1600. The pixels themselves must be turned, since the
        // expected size is already upright.
        QTest::newRow("upright by EXIF, portrait") << withExifOrientation(jpegBytes(QSize(4000, 3000)), 6)
                                                   << QSize(1200, 1600) << false;
        QTest::newRow("PNG with transparency") << pngBytes(QSize(2000, 500)) << QSize(1600, 400) << true;
        // The invalid QSize marks a row where no image is expected. Landscape is still true, the
        // value a photograph has when there is nothing to measure.
        QTest::newRow("not an image") << QByteArray("garbage") << QSize() << true;
        QTest::newRow("50 MP reduced") << test::fiftyMegapixelJpeg() << QSize(1600, 1200) << true;
    }

    void photosArePreparedForPrint()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, expectedSize);
        QFETCH(bool, landscape);
        QTemporaryDir dir;
        // The name has no extension, so JPEG and PNG have to be told apart by their content.
        const QString path = dir.filePath(QStringLiteral("photo"));
        writeBytes(path, bytes);
        const PdfPhoto photo = preparePdfPhoto(PdfPhotoSource{QStringLiteral("p1"), path});
        QCOMPARE(photo.landscape, landscape);
        if (!expectedSize.isValid()) {
            QVERIFY(photo.image.isNull());
            QCOMPARE(photo.missingPhotoId, std::optional<QString>(QStringLiteral("p1")));
            return;
        }
        QVERIFY(!photo.missingPhotoId);
        QCOMPARE(photo.image.size(), expectedSize);
        // Always re-encoded as JPEG, even when the size is kept.
        QVERIFY(photo.image.encoded().startsWith("\xFF\xD8"));
        // Decodes the bytes again, because the size reported beside them could disagree with what
        // they really contain.
        QCOMPARE(QImage::fromData(photo.image.encoded()).size(), expectedSize);
    }

    // Six photographs whose headers claim more than the limit print as unavailable,
    // refused before any decode: together they cost less than preparing one real
    // 2-megapixel photograph, and no hundreds of megabytes each.
    void hugeClaimsAreUnavailableWithoutDecoding()
    {
        QTemporaryDir dir;
        const QString photograph = dir.filePath(QStringLiteral("photo.jpg"));
        // 1632 x 1224 is just under 2 million pixels and just over the 1600 limit, so preparing it
        // includes a real decode, a reduction and an encode: 1224 x 1600 / 1632 = 1200.
        writeBytes(photograph, test::detailedJpeg({1632, 1224}));
        QList<PdfPhoto> real;
        // The yardstick is measured in the same run as the claims, which makes the budget follow
        // the speed of the machine instead of a fixed time.
        const test::WorkCost floor = test::costOf([&] {
            real = test::await(preparePdfPhotos({PdfPhotoSource{QStringLiteral("real"), photograph}}));
        });
        QCOMPARE(real.size(), 1);
        // Proves that the measured work took place. If the photograph had been refused, the floor
        // would be close to nothing and the comparison below would say little.
        QCOMPARE(real.first().image.size(), QSize(1600, 1200));

        // 65000 x 65000, and claims whose reduced decode the decoder's own allocation limit
        // would still take on.
        const QList<QByteArray> headers{headerOnlyJpeg({65000, 65000}), test::headerOnlyPng({65000, 65000}),
                                        headerOnlyJpeg({30000, 30000}), headerOnlyJpeg({16000, 16000}),
                                        headerOnlyJpeg({65000, 4000}),  test::headerOnlyPng({16000, 16000})};
        QList<PdfPhotoSource> claims;
        // Each id carries its index, so the loop over the results can show that they come back in
        // the order of the sources. Decoded at four bytes a pixel, even the 16000 x 16000 claim
        // would need about 1 GB.
        for (int i = 0; i < headers.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("claim_%1").arg(i));
            writeBytes(path, headers.at(i));
            claims.append(PdfPhotoSource{QStringLiteral("c%1").arg(i), path});
        }
        QList<PdfPhoto> photos;
        const test::WorkCost cost = test::costOf([&] { photos = test::await(preparePdfPhotos(claims)); });
        QCOMPARE(photos.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QVERIFY(photos.at(i).image.isNull());
            QCOMPARE(photos.at(i).missingPhotoId, std::optional<QString>(QStringLiteral("c%1").arg(i)));
        }
        // The text is empty when the cost stays within the floor and the allowance; otherwise it
        // describes the excess and becomes the failure message.
        const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
        QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
    }

    // A logo file whose header claims more than the limit gives no logo, refused before
    // any decode: it costs less than decoding a real 2-megapixel photograph whole.
    void aLogoThatClaimsTooManyPixelsIsNoLogo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("jpeg, 65000 x 65000") << headerOnlyJpeg({65000, 65000});
        QTest::newRow("png, 65000 x 65000") << test::headerOnlyPng({65000, 65000});
        // Its reduced decode fits the decoder's own allocation limit.
        QTest::newRow("jpeg, 30000 x 30000") << headerOnlyJpeg({30000, 30000});
    }
    void aLogoThatClaimsTooManyPixelsIsNoLogo()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QByteArray photograph = test::detailedJpeg({1632, 1224});
        QImage decoded;
        // The result goes to a variable outside the lambda so that its size can be checked
        // afterwards, which shows the whole photograph was decoded while being measured.
        const test::WorkCost floor = test::costOf([&] { decoded = QImage::fromData(photograph); });
        QCOMPARE(decoded.size(), QSize(1632, 1224));
        const QString logo = dir.filePath(QStringLiteral("logo.png"));
        writeBytes(logo, bytes);

        std::optional<QByteArray> read;
        const test::WorkCost cost = test::costOf([&] { read = PdfBrandingService::logoBytes(logo); });
        QVERIFY(!read);
        const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
        QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
    }

    // Covers both ways of having no file: no path at all, and a path that leads nowhere. Neither
    // may drop out of the list, because the id of each is needed to print a placeholder in its
    // position.
    void aPhotoWithoutFileIsUnavailable()
    {
        const QList<PdfPhoto> photos = test::await(preparePdfPhotos(
            {PdfPhotoSource{QStringLiteral("gone"), std::nullopt},
             PdfPhotoSource{QStringLiteral("also-gone"), QStringLiteral("/no/such/file.jpg")}}));
        QCOMPARE(photos.size(), 2);
        QCOMPARE(photos[0].missingPhotoId, std::optional<QString>(QStringLiteral("gone")));
        QCOMPARE(photos[1].missingPhotoId, std::optional<QString>(QStringLiteral("also-gone")));
        QVERIFY(photos[0].landscape && photos[1].landscape);
    }

    void downscaledSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(1600, 1200);
        QTest::newRow("1600x900 kept") << QSize(1600, 900) << QSize(1600, 900);
        // The factor is 1600 / 3203, and 1601 x 1600 / 3203 is about 799.75, which becomes 800.
        // Cutting off the fraction would give 799.
        QTest::newRow("halves round away from zero") << QSize(3203, 1601) << QSize(1600, 800);
        // The limit applies to the longer side, here the height: 4000 becomes 1600 and 3000
        // becomes 1200.
        QTest::newRow("portrait") << QSize(3000, 4000) << QSize(1200, 1600);
    }

    void downscaledSizes()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QCOMPARE(downscaledSizeForPdf(size), expected);
    }

    void shareHandsThePdfOn()
    {
        test::TempDataRoot root;
        const QString pdf = root.filePath(QStringLiteral("generated/d1/Kelmor_IA-7_2026-12-13.pdf"));
        writeBytes(pdf, QByteArray("%PDF-1.4"));
        RecordingShareSink sink;
        RecordingOpener opener;
        // The sink and the opener are declared before the service, so they outlive it, and the
        // test reads from them what the service passed on.
        PdfShareService service(sink, opener);
        test::await(service.share(pdf));
        QCOMPARE(sink.shared.size(), 1);
        QCOMPARE(sink.shared[0].path, pdf);
        QCOMPARE(sink.shared[0].mimeType, QStringLiteral("application/pdf"));
        // A path without a file is refused with an argument error instead of being offered to the
        // share sink.
        QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, test::await(service.share(pdf + QStringLiteral(".gone"))));
    }

    void openAcceptsOnlyPdfsInsideTheDataRoot()
    {
        test::TempDataRoot root;
        QTemporaryDir outside;
        const QString pdf = root.filePath(QStringLiteral("generated/d1/act.pdf"));
        const QString script = root.filePath(QStringLiteral("generated/d1/act.sh"));
        const QString foreign = outside.filePath(QStringLiteral("act.pdf"));
        // All three files hold the same bytes, so only the extension and the location can decide
        // which of them opens.
        for (const QString &path : {pdf, script, foreign})
            writeBytes(path, QByteArray("%PDF-1.4"));
        // The link has a .pdf name and lies inside the data root, but its target lies outside. It
        // is refused only if the check follows the link before comparing folders.
        const QString linked = root.filePath(QStringLiteral("generated/d1/linked.pdf"));
        QVERIFY(QFile::link(foreign, linked));

        RecordingShareSink sink;
        RecordingOpener opener;
        PdfShareService service(sink, opener);
        test::await(service.open(pdf));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(pdf).absoluteFilePath())});

        for (const QString &refused : {script, foreign, linked})
            QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, test::await(service.open(refused)));
        try {
            // This path also ends in .pdf and lies inside the root, so the missing file is the one
            // reason left, and the message has to say so.
            test::await(service.open(pdf + QStringLiteral(".gone.pdf")));
            QFAIL("opened a missing file");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("PDF file not found"));
        }
        // Still the one launch from the valid file: none of the four refused paths reached the
        // opener.
        QCOMPARE(opener.opened.size(), 1);

        // Now the file is acceptable but the system declines it. The service must turn that false
        // into an error that names the path, rather than end quietly.
        opener.accept = false;
        try {
            test::await(service.open(pdf));
            QFAIL("a refused launch passed");
        } catch (const std::logic_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("No application is registered to open ") + pdf);
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestPdfInputs)
#include "test_pdf_inputs.moc"
