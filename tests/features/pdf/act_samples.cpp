// Not a test: generates a defect report and an inspection act from a fixed set of rows
// in a temporary data root, through the application's own generation, and renders their
// pages with pdftoppm at 60 dpi, so that the layout can be looked at without building.
//   act_samples <output folder>
// Writes defect-report-<page>.png and inspection-act-<page>.png.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

using namespace kelmor;

namespace {

// A picture with a gradient and a label, so pairs and singles are told apart.
QString writePhoto(const QTemporaryDir &folder, const QString &name, const QSize &size, int hue)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 90, 230));
    gradient.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 8);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, name);
    painter.end();
    const QString path = folder.filePath(name + QStringLiteral(".jpg"));
    image.save(path, "JPEG", 85);
    return path;
}

QByteArray signaturePng()
{
    QImage image(QSize(360, 120), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 40, 140), 5));
    QPainterPath path(QPointF(20, 90));
    path.cubicTo(80, 10, 120, 110, 180, 50);
    path.cubicTo(220, 10, 260, 100, 340, 40);
    painter.drawPath(path);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool renderPages(const QString &pdf, const QDir &output, const QString &prefix)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, output.filePath(prefix)});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: act_samples <output folder>\n";
        return 2;
    }
    QDir output(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));

    test::TempDataRoot root;
    AppDatabase database;
    AppRepositories repositories(database);
    QTemporaryDir sources;
    const QDateTime signedAt(QDate(2025, 3, 10), QTime(15, 20));

    const QString company = test::await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("Alfa Service")));
    const QString client = test::await(
        repositories.directories().save(QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
    const QString equipment = test::await(repositories.directories().save(
        QStringLiteral("equipment"), {{QStringLiteral("brand"), QStringLiteral("Volvo")},
                                      {QStringLiteral("model"), QStringLiteral("EC220")},
                                      {QStringLiteral("vin"), QStringLiteral("YV1234")}}));
    const ColumnMap common{{QStringLiteral("client_id"), client},
                           {QStringLiteral("equipment_id"), equipment},
                           {QStringLiteral("employee_name"), QStringLiteral("Ivan Petrov")},
                           {QStringLiteral("employee_position"), QStringLiteral("Service engineer")},
                           {QStringLiteral("inspection_basis"), QStringLiteral("Customer request 14")}};

    // A defect report: two defects, one with three portraits, one whose photo file is gone,
    // one signed slot and one unsigned.
    ColumnMap reportColumns = common;
    reportColumns.set(QStringLiteral("document_number"), QStringLiteral("DR-12"));
    reportColumns.set(QStringLiteral("conclusion"), QStringLiteral("The cylinder needs a new rod and seal kit."));
    const QString report = test::await(repositories.documents().create(DocumentType::DefectReport, company, reportColumns));
    const QString rod = test::await(repositories.defects().save(
        report, std::nullopt,
        DefectFields{std::nullopt, QStringLiteral("Cylinder"), QStringLiteral("Rod scratched along 40 mm"),
                     QStringLiteral("critical"), QStringLiteral("Replace the rod"), std::nullopt}));
    const QString seal = test::await(repositories.defects().save(
        report, std::nullopt,
        DefectFields{std::nullopt, QStringLiteral("Seals"), QStringLiteral("Seal worn"), QStringLiteral("medium"),
                     std::nullopt, QStringLiteral("Oil traces on the housing")}));
    for (int i = 1; i <= 3; ++i) {
        test::await(repositories.photos().addFromPath(
            report, writePhoto(sources, QStringLiteral("rod-%1").arg(i), QSize(900, 1200), 20 * i), rod, std::nullopt,
            std::nullopt));
    }
    const QString gone = test::await(repositories.photos().addFromPath(
        report, writePhoto(sources, QStringLiteral("seal"), QSize(1200, 900), 200), seal, std::nullopt, std::nullopt));
    const DocumentPhoto goneRow = *test::await(repositories.photos().byId(gone));
    for (const std::optional<QString> &path : {goneRow.annotatedPath, goneRow.optimizedPath, goneRow.originalPath}) {
        if (path)
            QFile::remove(*path);
    }
    SignatureSaveRequest executor;
    executor.documentId = report;
    executor.personName = QStringLiteral("Ivan Petrov");
    executor.personPosition = QStringLiteral("Service engineer");
    executor.signatureType = QStringLiteral("executor");
    executor.signedAt = signedAt;
    const QString signer = test::await(repositories.signatures().save(executor));
    test::await(repositories.signatures().saveImage(signer, signaturePng()));
    SignatureSaveRequest customer;
    customer.documentId = report;
    customer.personName = QStringLiteral("Oleg Sidorov");
    customer.personPosition = QStringLiteral("Fleet manager");
    customer.signatureType = QStringLiteral("customer");
    test::await(repositories.signatures().save(customer));

    // An inspection act: a stage with a landscape and two portraits, one without photos,
    // and no signatures (the two placeholder rows).
    ColumnMap actColumns = common;
    actColumns.set(QStringLiteral("document_number"), QStringLiteral("IA-7"));
    actColumns.set(QStringLiteral("inspection_location"), QStringLiteral("Kazan, yard 3"));
    actColumns.set(QStringLiteral("conclusion"), QStringLiteral("Fit for work after the hydraulic repair."));
    const QString act = test::await(repositories.documents().create(DocumentType::InspectionAct, company, actColumns));
    const QString hydraulics = test::await(repositories.inspectionStages().save(
        act, std::nullopt,
        InspectionStageFields{QStringLiteral("Hydraulic system"), QStringLiteral("Pressure checked at 250 bar"),
                              QStringLiteral("Leak at the boom cylinder")}));
    test::await(repositories.photos().addFromPath(
        act, writePhoto(sources, QStringLiteral("boom"), QSize(1600, 1000), 120), std::nullopt, hydraulics, std::nullopt));
    for (int i = 1; i <= 2; ++i) {
        test::await(repositories.photos().addFromPath(
            act, writePhoto(sources, QStringLiteral("hose-%1").arg(i), QSize(800, 1200), 160 + 20 * i), std::nullopt,
            hydraulics, std::nullopt));
    }
    test::await(repositories.inspectionStages().save(
        act, std::nullopt, InspectionStageFields{QStringLiteral("Cab and controls"), std::nullopt, QStringLiteral("Serviceable")}));

    const GeneratedFile reportPdf = test::await(repositories.pdfLifecycle().generate(report));
    const GeneratedFile actPdf = test::await(repositories.pdfLifecycle().generate(act));
    if (!renderPages(reportPdf.filePath, output, QStringLiteral("defect-report")) ||
        !renderPages(actPdf.filePath, output, QStringLiteral("inspection-act"))) {
        QTextStream(stderr) << "pdftoppm failed\n";
        return 1;
    }
    return 0;
}
