// Not a test: generates a defect report, an inspection act, a work order and a work
// completion act from a fixed set of rows in a temporary data root, through the
// application's own generation, and renders their pages with pdftoppm at 60 dpi, so that
// the layout can be looked at without building.
//   act_samples <output folder>
// Writes defect-report-<page>.png, inspection-act-<page>.png, work-order-<page>.png and
// work-completion-act-<page>.png.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "features/documents/data/work_order_repository.h"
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

    // A work order and a completion act of the same job: parties, machine, lines of every
    // kind, signatures (the executor's drawn), and two general photographs.
    const QString owner = test::await(repositories.directories().save(
        QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Beta Leasing")}}));
    ColumnMap orderColumns{{QStringLiteral("work_order_customer_id"), client},
                           {QStringLiteral("work_order_owner_id"), owner},
                           {QStringLiteral("work_order_request_date"), QStringLiteral("10.03.2025")},
                           {QStringLiteral("work_order_service_mechanic_name"), QStringLiteral("Petrov Ivan Sergeevich")},
                           {QStringLiteral("work_order_service_mechanic_phone"), QStringLiteral("+7 900 123-45-67")},
                           {QStringLiteral("work_order_brand"), QStringLiteral("Volvo")},
                           {QStringLiteral("work_order_machine_type_model_article"), QStringLiteral("Excavator EC220")},
                           {QStringLiteral("work_order_chassis_or_serial_number"), QStringLiteral("YV1234")},
                           {QStringLiteral("work_order_operating_hours"), QStringLiteral("5 120")},
                           {QStringLiteral("work_order_client_reported_issue"),
                            QStringLiteral("Boom cylinder leaks oil; slow boom lift when warm.")},
                           {QStringLiteral("work_order_note"), QStringLiteral("Check the seal again after 50 hours.")},
                           {QStringLiteral("act_warranty_work"), QStringLiteral("no")},
                           {QStringLiteral("act_paid_work"), QStringLiteral("yes")},
                           {QStringLiteral("act_start_date"), QStringLiteral("11.03.2025")},
                           {QStringLiteral("act_end_date"), QStringLiteral("12.03.2025")},
                           {QStringLiteral("act_commissioning_date"), QStringLiteral("01.06.2022")},
                           {QStringLiteral("act_warranty_period_from"), QStringLiteral("12.03.2025")}};
    QStringList blanks;
    for (const DocumentType type : {DocumentType::WorkOrder, DocumentType::WorkCompletionAct}) {
        ColumnMap columns = orderColumns;
        columns.set(QStringLiteral("document_number"),
                    type == DocumentType::WorkOrder ? QStringLiteral("WO-3") : QStringLiteral("WCA-3"));
        const QString id = test::await(repositories.documents().create(type, company, columns));
        WorkOrderRepository &lines = repositories.workOrders();
        test::await(lines.saveOperation(id, QStringLiteral("Oil leak at the rod seal"), QStringLiteral("2,5"),
                                        QStringLiteral("Replace the boom cylinder seal kit")));
        test::await(lines.saveOperation(id, std::nullopt, QStringLiteral("0,5"), QStringLiteral("Pressure test")));
        test::await(lines.saveCostLine(id, QStringLiteral("Labour"), QStringLiteral("h"), std::nullopt,
                                       QStringLiteral("3"), QStringLiteral("2 500"), QStringLiteral("7 500,00")));
        test::await(lines.saveCostLine(id, QStringLiteral("Travel"), QStringLiteral("km"), std::nullopt,
                                       QStringLiteral("40"), QStringLiteral("35"), QStringLiteral("1 400")));
        test::await(lines.saveMaterial(id, QStringLiteral("SK-220 seal kit"), QStringLiteral("pcs"), QStringLiteral("1"),
                                       QStringLiteral("12 300,50"), QStringLiteral("12 300,50"), std::nullopt));
        test::await(lines.savePeriod(id, QStringLiteral("11.03.2025"), QStringLiteral("08:00"), QStringLiteral("17:00"),
                                     QStringLiteral("Disassembly")));
        test::await(lines.savePeriod(id, QStringLiteral("12.03.2025"), QStringLiteral("08:30"), std::nullopt,
                                     std::nullopt));
        SignatureSaveRequest mechanic = executor;
        mechanic.documentId = id;
        mechanic.personName = QStringLiteral("Petrov I. S.");
        mechanic.personPosition = QStringLiteral("Service mechanic");
        const QString mechanicId = test::await(repositories.signatures().save(mechanic));
        test::await(repositories.signatures().saveImage(mechanicId, signaturePng()));
        SignatureSaveRequest fleet = customer;
        fleet.documentId = id;
        test::await(repositories.signatures().save(fleet));
        for (const auto &[name, hue] : {std::pair{QStringLiteral("before"), 30}, std::pair{QStringLiteral("after"), 90}})
            test::await(repositories.photos().addFromPath(id, writePhoto(sources, name, QSize(1600, 1000), hue),
                                                          std::nullopt, std::nullopt, std::nullopt));
        blanks.append(id);
    }

    const GeneratedFile reportPdf = test::await(repositories.pdfLifecycle().generate(report));
    const GeneratedFile actPdf = test::await(repositories.pdfLifecycle().generate(act));
    const GeneratedFile orderPdf = test::await(repositories.pdfLifecycle().generate(blanks[0]));
    const GeneratedFile completionPdf = test::await(repositories.pdfLifecycle().generate(blanks[1]));
    if (!renderPages(reportPdf.filePath, output, QStringLiteral("defect-report")) ||
        !renderPages(actPdf.filePath, output, QStringLiteral("inspection-act")) ||
        !renderPages(orderPdf.filePath, output, QStringLiteral("work-order")) ||
        !renderPages(completionPdf.filePath, output, QStringLiteral("work-completion-act"))) {
        QTextStream(stderr) << "pdftoppm failed\n";
        return 1;
    }
    return 0;
}
