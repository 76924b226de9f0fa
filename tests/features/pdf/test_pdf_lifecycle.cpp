/*
 * Generates real PDFs from a temporary database and data folder, then reads them back. Each test
 * builds a Fixture, which saves a company, a client, a machine and a document through the
 * repositories; the test may then change rows, often by direct SQL, before it asks for the PDF.
 * Results are compared in the file itself (text, images, fonts, QR codes), in the generated_files
 * and documents rows, and in sync_outbox, where changes wait to be sent. Tests of a failed
 * generation look at what was left behind. Expected file names contain the date 2025-03-10, so the
 * fixture must replace the clock before anything is generated.
 */
#include "../documents/photo_test_support.h"
#include "app/app_repositories.h"
#include "core/diagnostics/error_text.h"
#include "core/diagnostics/user_friendly_error_service.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "features/directories/domain/directory_argument_error.h"
#include "support/pdf_read_back.h"
#include "support/small_file_system.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

// Lets a test table hold DocumentType in a column. It stands outside the namespaces because it
// specialises a Qt template, and it must come before the first addColumn<DocumentType>.
Q_DECLARE_METATYPE(DocumentType)

namespace {

// The fixture gives this address to the service and the QR check builds its expected link from it,
// so the two cannot drift apart.
const QString kServiceUrl = QStringLiteral("https://kelmor.test");

// Numbers run from 1 to count, one to a line, with no line break after the last. Distinct lines
// let a test prove that each of them was printed.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("basis-%1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// The lines with every run of blanks made one blank, as the table reads.
QStringList spacedOnce(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out.append(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
    return out;
}

// Written with single blanks, so it matches only lines that went through spacedOnce(); the gaps
// between table columns may be read back wider. It is the Russian heading and does not fit a
// document in English.
const QString kDefectTableHeader = QStringLiteral("# Категория Описание Критичность Фото");

// An inspection act IA-7 for the client Alfa Trade, with equipment, a company and one
// stage whose photograph is 4000 by 3000.
struct Fixture {
    // The order of these members matters. The data root has to exist before the database opens,
    // and the repositories are built from db. Destruction runs backwards, so the folder goes only
    // after the database is closed.
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};
    // Photographs to be added start out here, apart from the data root, like pictures picked from
    // elsewhere on the device.
    QTemporaryDir sources;
    QString company;
    QString client;
    QString doc;

    explicit Fixture(ColumnMap extra = {}, DocumentType type = DocumentType::InspectionAct)
    {
        // Comes first so that the rows saved below already take their times from the replaced
        // clock. Its readings move forward, which lets a test tell two generations apart by their
        // creation times.
        test::startSteppingClock();
        repositories.pdfLifecycle().setServiceBaseUrl(kServiceUrl);
        company = test::await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("Alfa Service")));
        client = test::await(repositories.directories().save(QStringLiteral("clients"),
                                                               {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
        const QString equipment = test::await(repositories.directories().save(
            QStringLiteral("equipment"),
            {{QStringLiteral("brand"), QStringLiteral("Volvo")}, {QStringLiteral("model"), QStringLiteral("EC220")},
             {QStringLiteral("vin"), QStringLiteral("YV1234")}}));
        ColumnMap columns{{QStringLiteral("document_number"), QStringLiteral("IA-7")},
                          {QStringLiteral("client_id"), client},
                          {QStringLiteral("equipment_id"), equipment},
                          {QStringLiteral("conclusion"), QStringLiteral("Fit for work")}};
        // Applied after the defaults, so an extra column replaces one of the same name: passing
        // document_number WO-3 overrides IA-7, while inspection_basis is simply added.
        for (const auto &entry : extra.entries())
            columns.set(entry.first, entry.second);
        doc = test::await(repositories.documents().create(type, company, columns));
    }

    // Adds a stage and links the photograph to it through the fourth argument of addFromPath; the
    // third one is for a defect and stays empty.
    QString addStageWithPhoto(const QSize &size)
    {
        const QString stage = test::await(repositories.inspectionStages().save(
            doc, std::nullopt, InspectionStageFields{QStringLiteral("Hydraulic system"), std::nullopt, std::nullopt}));
        const QString source = sources.filePath(QStringLiteral("photo.jpg"));
        // The same colour, 30/120/200, is searched for on the rendered pages, so the two places
        // have to change together.
        writeBytes(source, jpegBytes(size, QColor(30, 120, 200)));
        test::await(repositories.photos().addFromPath(doc, source, std::nullopt, stage, std::nullopt));
        return stage;
    }

    // Waits for the whole generation. An error raised on the way comes out of this call, which is
    // what the failure tests catch.
    GeneratedFile generate() { return test::await(repositories.pdfLifecycle().generate(doc)); }
};

// Tells how many records of one row wait to be sent. Tests expect exactly one for a changed row
// and none for a row that generation must leave alone.
qint64 outboxRows(AppDatabase &db, const QString &table, const QString &id)
{
    return scalar(db, "SELECT COUNT(*) FROM sync_outbox WHERE entity_table = ? AND entity_id = ?", {table, id})
        .toLongLong();
}

} // namespace

class TestPdfLifecycle : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and every data row, also after a failed one, so
    // the replaced clock never leaks into the next test.
    void cleanup() { clearClockOverride(); }

    void generateWritesTheFileAndRegistersIt()
    {
        Fixture f;
        f.addStageWithPhoto(QSize(4000, 3000));
        const GeneratedFile file = f.generate();

        // The name is made of the number, the cleaned client name, where the blank became an
        // underscore, and the clock's day. The folder is named after the document's id.
        const QString expected = QDir(f.root.path()).filePath(
            QStringLiteral("generated/%1/Kelmor_IA-7_Alfa_Trade_2025-03-10.pdf").arg(f.doc));
        QCOMPARE(file.filePath, QFileInfo(expected).absoluteFilePath());
        QVERIFY(file.isActual);
        QVERIFY(QFileInfo(file.filePath).isFile());

        // The caller gets an absolute path, but the database keeps one relative to the data root,
        // so the rows stay valid if that root moves.
        const QString stored = AppPaths::store(file.filePath);
        QVERIFY(QDir::isRelativePath(stored));
        const auto rows = test::await(f.db.run([](SqlConnection &c) {
            return c.query(QStringLiteral("SELECT * FROM generated_files"));
        }));
        QCOMPARE(rows.size(), size_t(1));
        const SqlRow &row = rows.front();
        QCOMPARE(row.text("document_id"), f.doc);
        QCOMPARE(row.text("file_type"), QStringLiteral("pdf"));
        QCOMPARE(row.text("file_path"), stored);
        QCOMPARE(row.integer("is_actual"), 1);
        // The hash is computed again from the file on disk, so it must describe the final bytes
        // and not an earlier state of them.
        QCOMPARE(row.text("content_hash"), *sha256OfFileNow(file.filePath));
        // The row and the three stamps on the document all have to equal file.createdAt. With a
        // clock that moves between readings, this holds only if one reading is shared by all of
        // them.
        QCOMPARE(row.text("created_at"), toLocalIso(file.createdAt));
        QCOMPARE(outboxRows(f.db, "generated_files", row.text("id")), 1);

        const auto document = test::await(f.db.run([id = f.doc](SqlConnection &c) {
            return *c.queryOne(QStringLiteral("SELECT * FROM documents WHERE id = ?"), {id});
        }));
        QCOMPARE(document.text("status"), QStringLiteral("pdf_generated"));
        QCOMPARE(document.integer("is_pdf_outdated"), 0);
        QCOMPARE(document.text("pdf_path"), stored);
        QCOMPARE(document.text("pdf_generated_at"), toLocalIso(file.createdAt));
        QCOMPARE(document.text("updated_at"), toLocalIso(file.createdAt));
        // One record, although the document was created and then changed again by the generation.
        QCOMPARE(outboxRows(f.db, "documents", f.doc), 1);

        const test::PdfReadBack pdf(file.filePath);
        const int pages = pdf.pageCount();
        // At least the title page and one page of content; the loops below start at page 2 and
        // would check nothing otherwise.
        QVERIFY(pages >= 2);
        const QString title = pdf.pageText(1);
        QVERIFY(title.contains(QStringLiteral("Акт осмотра техники")));
        QVERIFY(title.contains(QStringLiteral("IA-7")));
        QVERIFY(title.contains(QStringLiteral("Alfa Trade")));
        // The title page carries no page number but still counts: the next page is number 2, and
        // the total includes the title page.
        QVERIFY(!title.contains(QStringLiteral("Страница")));
        for (int page = 2; page <= pages; ++page) {
            const QString last = pdf.pageLines(page).last();
            QVERIFY2(last.endsWith(QStringLiteral("Страница %1 из %2").arg(page).arg(pages)), qPrintable(last));
        }
        const QStringList fonts = pdf.embeddedFonts();
        // Exactly two faces are expected, a regular and a bold one, both embedded so that the
        // Cyrillic text does not depend on the fonts of the reader's machine.
        QCOMPARE(fonts.size(), 2);
        QVERIFY(fonts.filter(QStringLiteral("Bold")).size() == 1);
        QVERIFY(fonts[0].endsWith(QLatin1String(" yes")) && fonts[1].endsWith(QLatin1String(" yes")));
        // The 4000 x 3000 photograph is reduced by 0.4 before it is placed in the file.
        QVERIFY(pdf.imageSizes().contains(QSize(1600, 1200)));
        QCOMPARE(pdf.readerWarnings(), QString());
        // The photograph's own pixels are on a page (its JPEG bytes were taken as they are).
        int photoPixels = 0;
        for (int page = 2; page <= pages; ++page) {
            const QImage image = pdf.renderPage(page);
            // Looking at every fourth pixel each way examines one in sixteen. At 50 dpi, 347
            // points are 347 x 50 / 72 = 241 pixels and 260 points are about 181, so 241 x 181 /
            // 16 gives the figure below. The tolerance of 20 per channel absorbs JPEG loss and
            // resampling.
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4) {
                    const QRgb p = image.pixel(x, y);
                    if (qAbs(qRed(p) - 30) < 20 && qAbs(qGreen(p) - 120) < 20 && qAbs(qBlue(p) - 200) < 20)
                        ++photoPixels;
                }
            }
        }
        // 347 by 260 points at 50 dpi, every fourth pixel each way: about 2700.
        QVERIFY2(photoPixels > 1200, qPrintable(QString::number(photoPixels)));
        // The list must hold exactly one code, so a second or unreadable one on the title page
        // fails as well.
        QCOMPARE(pdf.qrCodes(1), QStringList{kServiceUrl + QStringLiteral("/v/") + f.doc});
    }

    // The act's equipment table shows what describes the machine, never the row's links
    // or its synchronisation state.
    void theEquipmentTablePrintsOnlyTheMachine()
    {
        Fixture f;
        // A second machine, this time with a client_id, so that the row has a link that could be
        // printed by mistake. The fixture's own machine has none.
        const QString equipment = test::await(f.repositories.directories().save(
            QStringLiteral("equipment"),
            {{QStringLiteral("client_id"), f.client}, {QStringLiteral("brand"), QStringLiteral("Komatsu")},
             {QStringLiteral("model"), QStringLiteral("PC200")}, {QStringLiteral("serial_number"), QStringLiteral("SN-881")}}));
        // What a synchronisation leaves on the row.
        test::await(f.db.run([equipment](SqlConnection &c) {
            c.execute(QStringLiteral("UPDATE equipment SET org_id = 'org-5f2c', last_synced_at = "
                                     "'2025-03-09T10:00:00.000' WHERE id = ?"),
                      {equipment});
        }));
        // Moves the document from the fixture's machine to this one; without it the table would
        // describe the Volvo and every text expected below would be absent.
        test::await(f.repositories.documents().autosave(f.doc, {{QStringLiteral("equipment_id"), equipment}}));

        const QString text = test::PdfReadBack(f.generate().filePath).allText();
        // The column names are looked for as well as the values, because the table prints a row as
        // pairs of the two.
        for (const QString &shown : {QStringLiteral("brand"), QStringLiteral("Komatsu"), QStringLiteral("model"),
                                     QStringLiteral("PC200"), QStringLiteral("serial_number"), QStringLiteral("SN-881")})
            QVERIFY2(text.contains(shown), qPrintable(shown));
        // For each hidden column both the name and the value must be absent. f.client is the
        // client's id, so the client's name may still appear elsewhere in the act.
        for (const QString &hidden : {QStringLiteral("client_id"), f.client, QStringLiteral("org_id"),
                                      QStringLiteral("org-5f2c"), QStringLiteral("last_synced_at"),
                                      QStringLiteral("2025-03-09T10"), equipment})
            QVERIFY2(!text.contains(hidden), qPrintable(hidden));
    }

    void aSecondGenerationLeavesOneActualRow()
    {
        Fixture f;
        // A PDF row deleted earlier stays as it was: a change without its record would pass
        // on the local network for an edit the server never gets.
        exec(f.db,
             "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at, updated_at, is_actual, "
             "deleted_at) VALUES ('old', ?, 'pdf', 'generated/x.pdf', '2025-01-01T00:00:00.000', "
             "'2025-01-01T00:00:00.000', 1, '2025-01-02T00:00:00.000')",
             {f.doc});
        // Both calls use the same document on the same day. The second has to add its own row and
        // retire the first one, not rewrite it.
        const GeneratedFile first = f.generate();
        const GeneratedFile second = f.generate();
        QVERIFY(second.createdAt > first.createdAt);

        const QList<GeneratedFile> files = test::await(f.repositories.pdfLifecycle().list(f.doc));
        // The table now has three rows, but the soft-deleted one is left out of the list. The
        // others come newest first.
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].createdAt, second.createdAt);
        QVERIFY(files[0].isActual);
        QVERIFY(!files[1].isActual);
        // The list returns paths as they are stored, relative to the data root, whereas generate()
        // returns an absolute one.
        QVERIFY(QDir::isRelativePath(files[0].filePath));
        // Same number, client and day: the second file replaced the first.
        QCOMPARE(files[0].filePath, files[1].filePath);

        // The older row is found by its creation time, which is unique here because the clock
        // moved between the two generations.
        const QString olderId =
            scalar(f.db, "SELECT id FROM generated_files WHERE created_at = ?", {toLocalIso(first.createdAt)}).toString();
        // Retiring the first row happens at the very time the second was created, so both changes
        // carry one time stamp.
        QCOMPARE(scalar(f.db, "SELECT updated_at FROM generated_files WHERE id = ?", {olderId}).toString(),
                 toLocalIso(second.createdAt));
        // This row still has is_actual = 1, so an update that looked only at the document and that
        // flag would have touched it. Its old time and the missing outbox record show that deleted
        // rows are passed over.
        QCOMPARE(scalar(f.db, "SELECT updated_at FROM generated_files WHERE id = 'old'").toString(),
                 QStringLiteral("2025-01-01T00:00:00.000"));
        QCOMPARE(outboxRows(f.db, "generated_files", QStringLiteral("old")), 0);
        // Every row whose change time moved waits to be sent.
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM generated_files g WHERE g.updated_at > g.created_at AND NOT EXISTS "
                              "(SELECT 1 FROM sync_outbox o WHERE o.entity_id = g.id)")
                     .toLongLong(),
                 0);
        // The condition on deleted_at is needed: without it the row 'old' would be counted too and
        // the result would be 2.
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM generated_files WHERE is_actual = 1 AND deleted_at IS NULL")
                     .toLongLong(),
                 1);
    }

    void textsFollowTheDocumentsLanguage_data()
    {
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::newRow("en") << QVariant(QStringLiteral("en")) << "Equipment Inspection Act" << "Page 2 of";
        QTest::newRow("ru") << QVariant(QStringLiteral("ru")) << "Акт осмотра техники" << "Страница 2 из";
        // Only the exact code "en" gives English. Other case, a region suffix and an empty text
        // all print in Russian.
        QTest::newRow("EN is not en") << QVariant(QStringLiteral("EN")) << "Акт осмотра техники" << "Страница 2 из";
        QTest::newRow("en-US is not en") << QVariant(QStringLiteral("en-US")) << "Акт осмотра техники"
                                         << "Страница 2 из";
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << "Акт осмотра техники" << "Страница 2 из";
    }

    void textsFollowTheDocumentsLanguage()
    {
        QFETCH(QVariant, language);
        QFETCH(QString, title);
        QFETCH(QString, page);
        Fixture f;
        // Written by SQL so that each odd code reaches the generator exactly as given in the
        // table.
        exec(f.db, "UPDATE documents SET language = ? WHERE id = ?", {language, f.doc});
        const test::PdfReadBack pdf(f.generate().filePath);
        QVERIFY(pdf.pageText(1).contains(title));
        // Page 2 is the first page with a page number, so it shows that the footer follows the
        // language as well as the title.
        QVERIFY(pdf.pageText(2).contains(page));
    }

    void footerTextComesFromTheCompany_data()
    {
        QTest::addColumn<QVariant>("footerText");
        QTest::addColumn<QString>("left");
        // Null and empty are different choices: a company that never set a text gets the product
        // name, while one that saved an empty text gets an empty left side.
        QTest::newRow("none prints the product name") << QVariant() << "Kelmor";
        QTest::newRow("own text") << QVariant(QStringLiteral("Alfa Service, Kazan")) << "Alfa Service, Kazan";
        QTest::newRow("empty text prints nothing") << QVariant(QStringLiteral("")) << "";
    }

    void footerTextComesFromTheCompany()
    {
        QFETCH(QVariant, footerText);
        QFETCH(QString, left);
        Fixture f;
        exec(f.db, "UPDATE companies SET footer_text = ? WHERE id = ?", {footerText, f.company});
        const test::PdfReadBack pdf(f.generate().filePath);
        const int pages = pdf.pageCount();
        // The footer is the last line of the page, with the company's text on the left and the
        // page number on the right, read back as a single line.
        const QString last = pdf.pageLines(2).last();
        const QString right = QStringLiteral("Страница 2 из %1").arg(pages);
        QVERIFY2(last.endsWith(right), qPrintable(last));
        // Cuts the page number off the end and trims the gap. "Alfa Service, Kazan", some blanks
        // and the page number thus leave just the company's text, and an empty text leaves
        // nothing.
        QCOMPARE(last.left(last.size() - right.size()).trimmed(), left);
    }

    void defectPhotographsAreCountedAndAnUnreadableFileIsShownByItsRow_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("file gone") << false;
        // A truncated JPEG still decodes, grey below the cut: it must not print as a photograph.
        QTest::newRow("file cut at two thirds") << true;
    }

    void defectPhotographsAreCountedAndAnUnreadableFileIsShownByItsRow()
    {
        QFETCH(bool, cutShort);
        Fixture f({}, DocumentType::DefectReport);
        // The fields after the first are category, description and severity, as the table row
        // expected below shows. The second defect leaves out category and severity to see how gaps
        // are printed.
        const QString paired = test::await(f.repositories.defects().save(
            f.doc, std::nullopt, DefectFields{std::nullopt, QStringLiteral("Cylinder"), QStringLiteral("Rod scratched"),
                                              QStringLiteral("critical"), std::nullopt, std::nullopt}));
        const QString gone = test::await(f.repositories.defects().save(
            f.doc, std::nullopt,
            DefectFields{std::nullopt, std::nullopt, QStringLiteral("Seal worn"), std::nullopt, std::nullopt, std::nullopt}));
        const QString source = f.sources.filePath(QStringLiteral("portrait.jpg"));
        writeBytes(source, jpegBytes(QSize(900, 1200), QColor(30, 120, 200)));
        // One source file is added three times and makes three separate photographs of the same
        // defect, which gives the count of 3 in its row.
        for (int i = 0; i < 3; ++i)
            test::await(f.repositories.photos().addFromPath(f.doc, source, paired, std::nullopt, std::nullopt));
        const QString goneSource = f.sources.filePath(QStringLiteral("gone.jpg"));
        writeBytes(goneSource, jpegBytes(QSize(1200, 900), QColor(200, 60, 40)));
        const QString goneId =
            test::await(f.repositories.photos().addFromPath(f.doc, goneSource, gone, std::nullopt, std::nullopt));
        const DocumentPhoto row = *test::await(f.repositories.photos().byId(goneId));
        // Every stored variant has to be spoiled. If one stayed intact, the generator could fall
        // back to it and print the photograph after all.
        for (const std::optional<QString> &path : {row.annotatedPath, row.optimizedPath, row.originalPath}) {
            if (!path || path->isEmpty())
                continue;
            // Read before the removal, because the shortened version is written from these bytes:
            // the first two thirds go back under the same path.
            const QByteArray bytes = readBytes(*path);
            QVERIFY(QFile::remove(*path));
            if (cutShort)
                writeBytes(*path, bytes.left(bytes.size() * 2 / 3));
        }

        const test::PdfReadBack pdf(f.generate().filePath);
        QStringList lines;
        // Starts after the title page and joins all the others, since the table and the
        // photographs may fall on different pages.
        for (int page = 2, pages = pdf.pageCount(); page <= pages; ++page)
            lines.append(spacedOnce(pdf.pageLines(page)));
        const qsizetype header = lines.indexOf(kDefectTableHeader);
        QVERIFY2(header > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines[header + 1], QStringLiteral("1 Cylinder Rod scratched Критическая 3"));
        // Missing category and severity print as dashes. The photo count is still 1, because it
        // counts the photographs recorded for the defect and not the files that can be read.
        QCOMPARE(lines[header + 2], QStringLiteral("2 - Seal worn - 1"));
        // The unreadable photograph leaves a placeholder in the section of its own defect,
        // followed by its id, which lets a reader trace it to the record.
        const qsizetype placeholder = lines.indexOf(QStringLiteral("Фотография недоступна"));
        QVERIFY(placeholder > lines.indexOf(QStringLiteral("Дефект 2")));
        QCOMPARE(lines[placeholder + 1], goneId);
        // The three portraits, reduced to at most 1600 pixels a side, and nothing for the gone one.
        QCOMPARE(pdf.imageSizes(), (QList<QSize>{QSize(900, 1200), QSize(900, 1200), QSize(900, 1200)}));
    }

    // A defect whose description is taller than a page starts right under the table's
    // heading and is cut where the page ends, rather than leaving that page nearly empty.
    void aDefectTallerThanAPageStartsUnderItsHeading()
    {
        Fixture f({}, DocumentType::DefectReport);
        QStringList words;
        // The numbers are padded to three digits, d001 to d600, so each word is distinct and none
        // is the beginning of another.
        for (int i = 1; i <= 600; ++i)
            words.append(QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0')));
        test::await(f.repositories.defects().save(f.doc, std::nullopt,
                                                  DefectFields{std::nullopt, QStringLiteral("Boom"),
                                                               words.join(QLatin1Char(' ')), std::nullopt,
                                                               std::nullopt, std::nullopt}));
        const test::PdfReadBack pdf(f.generate().filePath);
        // Pages count from 1, so 0 serves as "not found yet". The loop stops at the first page
        // with the heading, the one where the description has to begin.
        int headingPage = 0;
        for (int page = 1; page <= pdf.pageCount() && headingPage == 0; ++page)
            headingPage = spacedOnce(pdf.pageLines(page)).contains(kDefectTableHeader) ? page : 0;
        QVERIFY(headingPage > 0);
        const QStringList lines = spacedOnce(pdf.pageLines(headingPage));
        const qsizetype header = lines.indexOf(kDefectTableHeader);
        // The row's first words must be on the line directly below the heading. Had the row been
        // moved whole to the next page, something else or nothing would stand there.
        QVERIFY2(lines.value(header + 1).startsWith(QStringLiteral("1 Boom d001")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        const QString text = pdf.allText();
        // A word from the middle and the very last one show that the text goes on past the cut and
        // is not clipped at the end of a page.
        for (const QString &word : {QStringLiteral("d300"), QStringLiteral("d600")})
            QVERIFY2(text.contains(word), qPrintable(word));
    }

    void numbersOfAHundredDefectsStayOnOneLine()
    {
        Fixture f({}, DocumentType::DefectReport);
        // A hundred rows are needed to reach the first number with three digits, the widest that
        // the number column is tested with.
        for (int i = 1; i <= 100; ++i) {
            test::await(f.repositories.defects().save(
                f.doc, std::nullopt,
                DefectFields{std::nullopt, std::nullopt, QStringLiteral("Defect %1").arg(i), std::nullopt,
                             std::nullopt, std::nullopt}));
        }
        const test::PdfReadBack pdf(f.generate().filePath);
        QStringList lines;
        for (int page = 2, pages = pdf.pageCount(); page <= pages; ++page)
            lines.append(spacedOnce(pdf.pageLines(page)));
        // Whole lines are compared, so a number that wraps in its narrow column, such as "10"
        // above "0", would no longer match. The samples have one, two and three digits.
        for (const QString &row : {QStringLiteral("9 - Defect 9 - 0"), QStringLiteral("99 - Defect 99 - 0"),
                                   QStringLiteral("100 - Defect 100 - 0")})
            QVERIFY2(lines.contains(row), qPrintable(row + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
    }

    void aRowTallerThanAPageIsSplitInsteadOfFailing()
    {
        // All 160 lines belong to a single table value, which makes one row that cannot fit on a
        // page and has to be continued.
        Fixture f({{QStringLiteral("inspection_basis"), numberedLines(160)}});
        const test::PdfReadBack pdf(f.generate().filePath);
        const QString text = pdf.allText();
        int found = 0;
        // The line break in the searched text keeps the numbers apart: without it "basis-1" would
        // also be found in "basis-10", and a lost line could go unnoticed.
        for (int i = 1; i <= 160; ++i)
            found += text.contains(QStringLiteral("basis-%1\n").arg(i)) ? 1 : 0;
        QCOMPARE(found, 160);
        QVERIFY(pdf.pageCount() >= 5);
    }

    void aMissingDocumentWritesNothing_data()
    {
        QTest::addColumn<bool>("softDeleted");
        QTest::newRow("no such row") << false;
        QTest::newRow("soft-deleted") << true;
    }

    void aMissingDocumentWritesNothing()
    {
        QFETCH(bool, softDeleted);
        Fixture f;
        QString id = QStringLiteral("no-such-document");
        if (softDeleted) {
            // The row is still in the table, so the lookup has to take deleted_at into account to
            // treat it as missing.
            exec(f.db, "UPDATE documents SET deleted_at = '2025-01-01T00:00:00.000' WHERE id = ?", {f.doc});
            id = f.doc;
        }
        try {
            test::await(f.repositories.pdfLifecycle().generate(id));
            QFAIL("generated a PDF of a missing document");
        } catch (const std::logic_error &error) {
            // Both cases give the same message, so a caller does not learn whether the document
            // was deleted or never existed.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Document not found"));
        }
        // Not even the folder may appear, which requires the document to be looked up before
        // anything is created on disk.
        QVERIFY(!QFileInfo::exists(f.root.filePath(QStringLiteral("generated"))));
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM generated_files").toLongLong(), 0);
    }

    void anIdThatIsNoSafeFolderNameIsRefused()
    {
        Fixture f;
        // The id is changed in the table itself, so the document is found and the refusal has to
        // come from the check of the folder name.
        exec(f.db, "UPDATE documents SET id = '..' WHERE id = ?", {f.doc});
        QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, test::await(f.repositories.pdfLifecycle().generate("..")));
        // The folder "generated/.." is the data root itself, so a file written in spite of the id
        // would land there. That is why the root is searched for PDFs.
        QCOMPARE(QDir(f.root.path()).entryList(QStringList{QStringLiteral("*.pdf")}, QDir::Files).size(), 0);
        QVERIFY(!QFileInfo::exists(f.root.filePath(QStringLiteral("generated"))));
    }

    void aFileThatCannotBeWrittenEndsTheGenerationWithItsError()
    {
        Fixture f;
        // A folder where the file should go: the write fails on the worker.
        const QString blocked = f.root.filePath(
            QStringLiteral("generated/%1/Kelmor_IA-7_Alfa_Trade_2025-03-10.pdf").arg(f.doc));
        // The folder must have exactly the name the generator will choose, including the clock's
        // date, or the write would succeed beside it.
        QVERIFY(QDir().mkpath(blocked));
        try {
            f.generate();
            QFAIL("generation reported success");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Cannot write")), error.what());
        }
        // Registration comes after the write: a failed write leaves no row, and the document keeps
        // the status draft instead of claiming to have a PDF.
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM generated_files").toLongLong(), 0);
        QCOMPARE(scalar(f.db, "SELECT status FROM documents WHERE id = ?", {f.doc}).toString(), QStringLiteral("draft"));
    }

    // A real full file system under the PDF folder: the user is told to free space.
    void aFullDiskEndsTheGenerationAsSuch()
    {
        Fixture f;
        test::SmallFileSystem disk(256 * 1024);
        // Not every machine lets a test set up its own file system; there the test is skipped with
        // the reason instead of failing.
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        // The link takes the place of the folder "generated", which does not exist yet at this
        // point, so the PDF goes to the small file system while the database stays on the normal
        // disk.
        QVERIFY(QFile::link(disk.path(), f.root.filePath(QStringLiteral("generated"))));
        // The space is used up only after the fixture has saved its rows, so the PDF's own write
        // is the step that runs out of it.
        QVERIFY(disk.fill());
        try {
            f.generate();
            QFAIL("generation reported success");
        } catch (const std::runtime_error &error) {
            const QString text = errorText(error);
            QVERIFY2(text.contains(QStringLiteral("No space left on device")), qPrintable(text));
            // The message shown to the user is chosen from the error's text, so the system's
            // wording has to survive all the way from the failed write to here.
            QCOMPARE(UserFriendlyErrorService().messageKey(text, QStringLiteral("pdf")),
                     QStringLiteral("not_enough_storage"));
        }
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM generated_files").toLongLong(), 0);
        // Looks at the document's folder on the small disk, hidden files included, so a
        // half-written or temporary file left behind would be noticed.
        QCOMPARE(QDir(disk.filePath(f.doc)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void workOrdersPrintAsTheirBlank_data()
    {
        QTest::addColumn<DocumentType>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("operationsHeading");
        // The two types share one layout and differ in title and in the heading over the
        // operations, so those two texts are the columns of the table.
        QTest::newRow("work order") << DocumentType::WorkOrder << "ЗАКАЗ-НАРЯД" << "ТЕХНОЛОГИЧЕСКАЯ ОПЕРАЦИЯ";
        // The act's title wraps in its column.
        QTest::newRow("completion act") << DocumentType::WorkCompletionAct << "АКТ ВЫПОЛНЕННЫХ"
                                        << "Выполненные работы";
    }

    // The blank on page 1, no title page and no QR code, three photographs in an
    // appendix of two pages (the second file gone), and an English document that differs
    // only in the unavailable photograph's text.
    void workOrdersPrintAsTheirBlank()
    {
        QFETCH(DocumentType, type);
        QFETCH(QString, title);
        QFETCH(QString, operationsHeading);
        Fixture f({{QStringLiteral("document_number"), QStringLiteral("WO-3")}}, type);
        // The owner is a second client with a name of its own. If both boxes showed the same
        // client, a mix-up of customer and owner could not be seen.
        const QString owner = test::await(f.repositories.directories().save(
            QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Beta Leasing")}}));
        exec(f.db, "UPDATE documents SET work_order_owner_id = ? WHERE id = ?", {owner, f.doc});
        QStringList photoIds;
        // These photographs belong to neither a defect nor a stage, the kind that the appendix
        // collects.
        for (int i = 0; i < 3; ++i) {
            const QString source = f.sources.filePath(QStringLiteral("general-%1.jpg").arg(i));
            writeBytes(source, jpegBytes(QSize(1200, 900), QColor(30, 120, 200)));
            photoIds.append(test::await(
                f.repositories.photos().addFromPath(f.doc, source, std::nullopt, std::nullopt, std::nullopt)));
        }
        // The middle photograph loses all its files, so the placeholder has to appear between two
        // that still print.
        const DocumentPhoto gone = *test::await(f.repositories.photos().byId(photoIds[1]));
        for (const std::optional<QString> &path : {gone.annotatedPath, gone.optimizedPath, gone.originalPath}) {
            if (path && !path->isEmpty())
                QFile::remove(*path);
        }

        const GeneratedFile file = f.generate();
        QCOMPARE(scalar(f.db, "SELECT status FROM documents WHERE id = ?", {f.doc}).toString(),
                 QStringLiteral("pdf_generated"));
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM generated_files WHERE is_actual = 1").toLongLong(), 1);
        const test::PdfReadBack pdf(file.filePath);
        QCOMPARE(pdf.pageCount(), 3);
        // 595.28 x 841.89 points is A4 upright: 210 mm / 25.4 x 72 and 297 mm / 25.4 x 72. The
        // appendix has to keep the format of the blank.
        QCOMPARE(pdf.pageSizes(), QStringList(3, QStringLiteral("595.28 x 841.89")));
        const QString first = pdf.pageText(1);
        for (const QString &text : {title, QStringLiteral("№ WO-3"), QStringLiteral("ЗАКАЗЧИК РАБОТ"),
                                    QStringLiteral("Alfa Trade"), QStringLiteral("ВЛАДЕЛЕЦ МАШИНЫ"),
                                    QStringLiteral("Beta Leasing"), QStringLiteral("ИСПОЛНИТЕЛЬ РАБОТ"),
                                    QStringLiteral("Alfa Service"), operationsHeading})
            QVERIFY2(first.contains(text), qPrintable(text));
        QVERIFY(!first.contains(QStringLiteral("Приложение")));
        QVERIFY(pdf.qrCodes(1).isEmpty());
        QCOMPARE(pdf.pageLines(2).first(), QStringLiteral("Приложение №1. Фотоотчёт"));
        // The sheets of the appendix are counted together with the blank, so its first page is
        // already sheet 2 of 3.
        QCOMPARE(pdf.pageLines(2).last(), QStringLiteral("Лист 2 / Листов 3"));
        // Two pictures for three photographs, both in their own size because 1200 is below the
        // limit of 1600. The lost one adds no image.
        QCOMPARE(pdf.imageSizes(), (QList<QSize>{QSize(1200, 900), QSize(1200, 900)}));
        QCOMPARE(pdf.readerWarnings(), QString());
        // Kept as text before the next generation, which has the same number, client and day and
        // therefore writes over this file.
        const QString russian = pdf.allText();
        QVERIFY(russian.contains(QStringLiteral("Фотография недоступна")));

        exec(f.db, "UPDATE documents SET language = 'en' WHERE id = ?", {f.doc});
        const QString english = test::PdfReadBack(f.generate().filePath).allText();
        QVERIFY(english != russian);
        // Works on a copy, since replace() changes the string it is called on. Equality of the
        // whole text shows that headings, labels and sheet numbers stay Russian in an English
        // document.
        QCOMPARE(english, QString(russian).replace(QStringLiteral("Фотография недоступна"),
                                                   QStringLiteral("Photo is unavailable")));
    }
};

// Defines main(), as the other test class does for itself, so the two have to be built as separate
// programs.
QTEST_MAIN(TestPdfLifecycle)
#include "test_pdf_lifecycle.moc"
