// Renders the screens of the application in the light and the dark theme into
// <folder>/<screen>-light.png and <folder>/<screen>-dark.png, over a fresh data root.
// Run with QT_QPA_PLATFORM=offscreen.

#include "app/account_routes.h"
#include "app/app_repositories.h"
#include "app/document_routes.h"
#include "app/providers.h"
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/database/local_data_revision.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "core/routing/navigator.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/stored_row_notice.h"
#include "core/widgets/transient_message_bar.h"
#include "features/work_order/presentation/work_order_times.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_edit_screen.h"
#include "features/company_branding/presentation/company_employees_section.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/directories/presentation/directories_menu_screen.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/directories/presentation/directory_list_screen.h"
#include "features/directories/presentation/directory_toolbar.h"
#include "features/documents/presentation/annotation_canvas.h"
#include "features/documents/presentation/defect_edit_screen.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_type_select_screen.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "features/documents/presentation/inspection_stage_edit_screen.h"
#include "features/documents/presentation/ordered_child_list_screen.h"
#include "features/documents/presentation/photo_annotation_screen.h"
#include "features/documents/presentation/photo_group_screen.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/documents/presentation/photo_tile.h"
#include "features/documents/presentation/photo_viewer_screen.h"
#include "features/documents/presentation/signature_edit_screen.h"
#include "features/documents/presentation/signature_pad_screen.h"
#include "features/documents/presentation/signatures_list_screen.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/signature_pad.h"
#include "features/excel/presentation/export_screen.h"
#include "features/excel/presentation/import_export_screen.h"
#include "features/excel/presentation/import_log_screen.h"
#include "features/excel/presentation/import_preview_screen.h"
#include "features/excel/presentation/import_result_screen.h"
#include "features/pdf/data/pdf_fonts.h"
#include "features/pdf/presentation/draft_preview_screen.h"
#include "features/pilot/presentation/about_app_screen.h"
#include "features/pilot/presentation/app_status_screen.h"
#include "features/pilot/presentation/error_log_screen.h"
#include "features/pilot/presentation/feedback_screen.h"
#include "features/pilot/presentation/known_issues_screen.h"
#include "features/pilot/presentation/pilot_readiness_screen.h"
#include "features/pilot/presentation/test_rating_screen.h"
#include "features/pilot/presentation/test_scenario_screen.h"
#include "features/pilot/presentation/tester_info_screen.h"
#include "features/security/splash_screen.h"
#include "features/security/startup_error_screen.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/presentation/account_change_password_screen.h"
#include "features/sync/presentation/account_welcome_screen.h"
#include "features/sync/presentation/companies_joined_note.h"
#include "features/sync/presentation/join_company_screen.h"
#include "features/sync/presentation/local_sync_screen.h"
#include "features/sync/presentation/photo_quality_card.h"
#include "features/sync/presentation/register_organization_screen.h"
#include "features/sync/presentation/review_queue_screen.h"
#include "features/sync/presentation/sync_mode_card.h"
#include "features/sync/presentation/sync_settings_screen.h"
#include "features/sync/presentation/sync_status_card.h"
#include "features/work_order/presentation/work_order_block_edit_screen.h"
#include "features/work_order/presentation/work_order_edit_screen.h"
#include "features/work_order/presentation/work_order_item_edit_screen.h"
#include "features/work_order/presentation/work_order_items_screen.h"
#include "features/work_order/presentation/work_order_operation_group_form.h"
#include "features/work_order/presentation/work_order_part_picker.h"
#include "support/await_task.h"
#include "support/fixed_excel_picker.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <optional>

#include <functional>

using namespace kelmor;

namespace {

// Screens are shown where they would be; navigating away is not part of a picture.
class StillNavigator : public Navigator {
public:
    // The navigation calls do nothing, so a screen that routes away once its data have arrived
    // stays in place until it is grabbed.
    void go(const QString &, const QVariant &) override {}
    void push(const QString &, const QVariant &) override {}
    void pop() override {}
    // A screen that asks is told that nothing lies beneath it.
    bool canPop() const override { return false; }
    QString currentLocation() const override { return {}; }
};

// Sets the description and leaves the other fields at their defaults; sampleChildLists starts from
// this and adds category, severity and texts for the fuller cards.
DefectFields defectDescribedAs(const QString &description)
{
    DefectFields fields;
    fields.description = description;
    return fields;
}

// A defect report with some blocks filled, some partly and some not.
QString sampleDefectReport(AppRepositories &repositories)
{
    // The rows are saved parent first, because each one needs an id from before: the employee that
    // of the company, the responsible person that of the client, and the defects that of the
    // document.
    const QString companyId = test::await(
        repositories.companyProfiles().save(std::nullopt, QStringLiteral("ООО «ГидроСервис»"), {.makeActive = true}));
    test::await(repositories.directories().save(QStringLiteral("employees"), ColumnMap{{"company_id", companyId},
                                                                                       {"full_name", "Иван Петров"},
                                                                                       {"position", "Механик"},
                                                                                       {"is_primary", true}}));
    const QString id = test::await(repositories.documentCreation().create(DocumentType::DefectReport));
    const QString clientId = test::await(repositories.directories().save(
        QStringLiteral("clients"),
        ColumnMap{{"name", "АО «Северный карьер»"}, {"inn", "7701234567"}, {"client_type", "organization"}}));
    test::await(repositories.directories().save(QStringLiteral("responsibles"),
                                                ColumnMap{{"client_id", clientId},
                                                          {"full_name", "Сергей Волков"},
                                                          {"position", "Главный механик"}}));
    test::await(repositories.documents().autosave(id, ColumnMap{{"client_id", clientId},
                                                                {"inspection_basis", "Заявка № 145 от 03.03.2025"},
                                                                {"repair_object_type", "gearbox"},
                                                                {"repair_object_name", "ZF 4WG-200"},
                                                                {"general_photo_comment", "Общий вид узла"}}));
    test::await(repositories.defects().save(id, std::nullopt, defectDescribedAs("Течь масла")));
    test::await(repositories.defects().save(id, std::nullopt, defectDescribedAs("Износ шлицев")));
    // Makes the default slots without passing a name or a position, and stores no image in them.
    test::await(repositories.signatures().ensureDefaultSignatures(id, {}));
    return id;
}

// Three companies, the active one with a wide logo, its primary employee and two others;
// answers the active one.
QString sampleCompanies(AppRepositories &repositories)
{
    CompanyProfileRepository &companies = repositories.companyProfiles();
    QImage logo(QSize(1600, 500), QImage::Format_ARGB32);
    // A transparent ground lets the background of the light and of the dark theme show around the
    // logo.
    logo.fill(Qt::transparent);
    {
        // The painter has a scope of its own, so that it has finished with the image before the
        // image is saved below.
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x07, 0x1B, 0x3A));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(20, 40, 420, 420), 80, 80);
        painter.setBrush(QColor(0x1E, 0x88, 0xE5));
        painter.drawEllipse(QRectF(120, 140, 220, 220));
        painter.setPen(QColor(0x07, 0x1B, 0x3A));
        QFont font = painter.font();
        font.setPixelSize(220);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(500, 0, 1100, 500), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ГИДРО"));
    }
    // The scratch folder is removed when this function returns. The logo is read from it by
    // saveLogo, which is awaited further down, so the file is still there when it is needed.
    QTemporaryDir scratch;
    const QString source = QDir(scratch.path()).filePath(QStringLiteral("logo.png"));
    logo.save(source, "PNG");
    // The two companies without a logo are saved first and do not ask to be active; the third one
    // does, and it is the one whose id is answered.
    test::await(companies.save(std::nullopt, QStringLiteral("ИП Смирнов Алексей Викторович, выездной сервис"),
                               {.address = QStringLiteral("г. Вологда, ул. Мира, 12")}));
    test::await(companies.save(std::nullopt, QStringLiteral("ООО «Северный сервис»"),
                               {.inn = QStringLiteral("3525123456")}));
    const QString id = test::await(companies.save(
        std::nullopt, QStringLiteral("ООО «ГидроСервис»"),
        {.inn = QStringLiteral("7707083893"), .address = QStringLiteral("г. Череповец, Северное шоссе, 75"),
         .phone = QStringLiteral("+7 8202 55-01-02"), .email = QStringLiteral("info@gidroservis.ru"),
         .website = QStringLiteral("gidroservis.ru"), .makeActive = true}));
    // The logo is stored under the company's id, so the company has to exist first. It is saved a
    // second time afterwards, with the paths and the type that the logo storage answered.
    const StoredLogo stored = test::await(repositories.logoStorage().saveLogo(id, source));
    CompanyProfileChanges changes;
    // Repeats the values of the first save, so the stored company has the same texts whether a
    // save replaces the whole row or just the fields it is given. A change to one of these texts
    // has to be made in both places.
    changes.inn = QStringLiteral("7707083893");
    changes.address = QStringLiteral("г. Череповец, Северное шоссе, 75");
    changes.phone = QStringLiteral("+7 8202 55-01-02");
    changes.email = QStringLiteral("info@gidroservis.ru");
    changes.website = QStringLiteral("gidroservis.ru");
    changes.logoOriginalPath = stored.originalPath;
    changes.logoOptimizedPath = stored.optimizedPath;
    changes.logoType = stored.analysis.type;
    test::await(companies.save(id, QStringLiteral("ООО «ГидроСервис»"), changes));
    DirectoryRepository &directories = repositories.directories();
    test::await(directories.save(QStringLiteral("employees"), ColumnMap{{"company_id", id},
                                                                        {"full_name", "Иван Петров"},
                                                                        {"position", "Главный инженер"},
                                                                        {"phone", "+7 900 123-45-67"},
                                                                        {"is_primary", true}}));
    test::await(directories.save(QStringLiteral("employees"),
                                 ColumnMap{{"company_id", id}, {"full_name", "Сергей Кузнецов"}, {"position", "Механик"}}));
    // Has no position, unlike the two before, so the list of employees also has a card with a name
    // alone.
    test::await(directories.save(QStringLiteral("employees"),
                                 ColumnMap{{"company_id", id}, {"full_name", "Анна Соколова-Ильинская"}}));
    return id;
}

// A work order and a work completion act for one customer and machine, partly filled.
struct WorkOrderSamples {
    // The ids of the two documents, which workOrderOverview and workOrderBlock choose between by
    // their `act` flag.
    QString workOrder;
    QString act;
};

WorkOrderSamples sampleWorkOrders(AppRepositories &repositories)
{
    const QString customer = test::await(repositories.directories().save(
        QStringLiteral("clients"), ColumnMap{{"name", "ООО «СтройТехМонтаж Северо-Запад»"},
                                             {"inn", "7801234567"},
                                             {"client_type", "organization"}}));
    // A second client who owns the machine, so the documents have a customer and an owner who
    // differ.
    const QString owner = test::await(repositories.directories().save(
        QStringLiteral("clients"), ColumnMap{{"name", "АО «Лизинг-Трейд»"}, {"client_type", "organization"}}));
    const QString person = test::await(repositories.directories().save(
        QStringLiteral("responsibles"),
        ColumnMap{{"client_id", customer}, {"full_name", "Андрей Смирнов"}, {"position", "Начальник участка"}}));
    // The machine is filed under the owner and not under the customer.
    const QString machine = test::await(repositories.directories().save(
        QStringLiteral("equipment"), ColumnMap{{"client_id", owner},
                                               {"brand", "Komatsu"},
                                               {"equipment_type", "Экскаватор"},
                                               {"model", "PC200-8"},
                                               {"serial_number", "KMTPC200C55312"}}));
    WorkOrderSamples samples;
    samples.workOrder = test::await(repositories.documentCreation().create(DocumentType::WorkOrder));
    samples.act = test::await(repositories.documentCreation().create(DocumentType::WorkCompletionAct));
    // Both documents get the same people, machine and operation, so that their pictures can be
    // compared side by side; what belongs to the act alone is added after the loop.
    for (const QString &id : {samples.workOrder, samples.act}) {
        // Writes the ids of the directory rows and also the texts that stand in those rows.
        // Nothing here copies one from the other, so a name, a position or a model changed above
        // has to be changed here too.
        test::await(repositories.documents().autosave(
            id, ColumnMap{{"work_order_customer_id", customer},
                          {"client_id", customer},
                          {"work_order_owner_id", owner},
                          {"responsible_id", person},
                          {"responsible_person_name", "Андрей Смирнов"},
                          {"responsible_person_position", "Начальник участка"},
                          {"responsible_person_phone", "+7 921 555-12-34"},
                          {"equipment_id", machine},
                          {"work_order_brand", "Komatsu"},
                          {"work_order_machine_type_model_article", "Экскаватор PC200-8"},
                          {"work_order_chassis_or_serial_number", "KMTPC200C55312"},
                          {"work_order_operating_hours", "12450"},
                          {"work_order_client_reported_issue", "Не поднимается стрела, течь масла из-под "
                                                               "гидрораспределителя"}}));
        test::await(repositories.workOrders().saveOperation(id, QStringLiteral("Течь масла"), QStringLiteral("3"),
                                                           QStringLiteral("Замена уплотнений")));
    }
    // A second autosave with other columns: the request date and the three act_ fields go to the
    // act, and the work order is left without them.
    test::await(repositories.documents().autosave(samples.act, ColumnMap{{"work_order_request_date", "05.03.2026"},
                                                                         {"act_warranty_work", "yes"},
                                                                         {"act_start_date", "10.03.2026"},
                                                                         {"act_commissioning_date", "14.06.2021"}}));
    return samples;
}

// Line items of the sample work order: the standard cost lines, one filled in and one with
// a long name, a material taken from the parts catalogue, a work period.
struct LineItemSamples {
    // The ids of the lines that the item editors open. The cost line with the long name is not
    // among them: it is there for the list.
    QString costLine;
    QString material;
    QString period;
};

LineItemSamples sampleLineItems(AppRepositories &repositories, const QString &workOrder)
{
    WorkOrderRepository &lines = repositories.workOrders();
    LineItemSamples samples;
    const QList<WorkOrderCostLine> standard = test::await(lines.costLines(workOrder));
    // first() needs a list that is not empty, so this relies on costLines answering the standard
    // lines for a work order that nobody has edited yet.
    const WorkOrderCostLine &first = standard.first();
    // The id of the standard line is passed along, so that this line is filled in; the next call
    // passes none and adds a line. The total is handed over as text and not computed here, so it
    // has to agree with the other two: 3,5 times 2 400 is 8 400,00.
    samples.costLine = test::await(lines.saveCostLine(workOrder, first.name, QStringLiteral("н/ч"), first.id,
                                                      QStringLiteral("3,5"), QStringLiteral("2 400"),
                                                      QStringLiteral("8 400,00")));
    // Again the total is written out by hand: 120 times 45 is 5 400,00.
    test::await(lines.saveCostLine(workOrder,
                                   QStringLiteral("Выезд специалиста на объект заказчика за пределы города с "
                                                  "доставкой диагностического оборудования"),
                                   QStringLiteral("км"), std::nullopt, QStringLiteral("120"), QStringLiteral("45"),
                                   QStringLiteral("5 400,00")));
    // The material below refers to this part by its id, which gives the picker in the material's
    // editor an entry to select.
    const QString part = test::await(repositories.directories().save(
        QStringLiteral("parts"), ColumnMap{{"name", "Фильтр гидравлический возвратный"},
                                           {"article_number", "HF-35519"},
                                           {"unit", "шт"},
                                           {"unit_price", "4 850"}}));
    // A second part, so that the catalogue has more than the one already chosen. It has an article
    // number but neither unit nor price.
    test::await(repositories.directories().save(
        QStringLiteral("parts"), ColumnMap{{"name", "Уплотнение штока"}, {"article_number", "PC200-RK"}}));
    // Name, unit and price repeat those of the part, and two pieces at 4 850 make 9 700,00.
    samples.material = test::await(lines.saveMaterial(workOrder, QStringLiteral("Фильтр гидравлический возвратный"),
                                                      QStringLiteral("шт"), QStringLiteral("2"),
                                                      QStringLiteral("4 850"), QStringLiteral("9 700,00"), part));
    // A period is stored as text throughout; the two times have the two-digit form that
    // formatWorkOrderTime writes.
    samples.period = test::await(lines.savePeriod(workOrder, QStringLiteral("05.03.2026"), QStringLiteral("08:30"),
                                                  QStringLiteral("17:00"), QStringLiteral("Обед 1 ч")));
    return samples;
}

// Clients of both kinds (one with a long name), equipment and employees for the directory
// pictures; answers the id of the organisation and of the primary employee.
std::pair<QString, QString> sampleDirectoryRows(AppRepositories &repositories)
{
    DirectoryRepository &directories = repositories.directories();
    // The fullest row of the list: tax number, telephone and contact person are all present. It is
    // also the client that the edit form opens.
    const QString organisation = test::await(directories.save(
        QStringLiteral("clients"), ColumnMap{{"client_type", "organization"},
                                             {"name", "АО «Северный карьер»"},
                                             {"inn", "7701234567"},
                                             {"phone", "+7 495 123-45-67"},
                                             {"contact_person", "Сергей Волков"}}));
    test::await(directories.save(QStringLiteral("clients"),
                                 ColumnMap{{"client_type", "organization"},
                                           {"name", "ООО «Региональная строительно-монтажная компания Восток»"},
                                           {"inn", "5408123456"},
                                           {"contact_person", "Анна Смирнова"}}));
    test::await(directories.save(QStringLiteral("clients"), ColumnMap{{"client_type", "private_person"},
                                                                      {"name", "Олег Иванов"},
                                                                      {"phone", "+7 900 765-43-21"}}));
    // A client with a name and a type and nothing more, so the list also has a row without
    // details.
    test::await(directories.save(QStringLiteral("clients"),
                                 ColumnMap{{"client_type", "organization"}, {"name", "ИП Кузнецова М. А."}}));
    // The employee needs a company to belong to. It is saved without being made active, so that it
    // does not take the place of the company that other pictures rely on.
    const QString company = test::await(
        repositories.companyProfiles().save(std::nullopt, QStringLiteral("ООО «ГидроСервис»"), {.makeActive = false}));
    const QString employee = test::await(directories.save(
        QStringLiteral("employees"), ColumnMap{{"company_id", company},
                                               {"full_name", "Иван Петров"},
                                               {"position", "Механик"},
                                               {"phone", "+7 900 111-22-33"},
                                               {"is_primary", true},
                                               {"registration_code", "EMP-4821"}}));
    // The organisation comes first and the employee second; directoryRow picks them by this
    // position.
    return {organisation, employee};
}

// The burnt copy of an annotated photograph beside the editor, drawn at the size the
// editor's canvas shows the picture and level with it: the marks compare at one scale.
class BurntCopyView : public QWidget {
public:
    // The canvas is held by a plain pointer. The picture that uses this view puts it and the
    // editor under one parent, so the canvas is still there whenever this view paints.
    BurntCopyView(QImage copy, const AnnotationCanvas *canvas) : m_copy(std::move(copy)), m_canvas(canvas) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rectangle is in the canvas's own coordinates. Its size is used as it is, which gives
        // both pictures one scale; its left edge is not, as the copy is centred in the width of
        // this view.
        const QRectF shown = m_canvas->imageRect();
        QRectF target(QPointF(0, 0), shown.size());
        // Both origins are mapped to the shared window and subtracted, which gives the canvas's
        // top in the coordinates of this view. With the canvas 60 below the top of the window,
        // this view at 0 and a picture that starts 12 down in the canvas, the copy is drawn from y
        // = 60 + 12 = 72.
        const QPoint canvasTop = m_canvas->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
        target.moveTopLeft(QPointF((width() - shown.width()) / 2, canvasTop.y() + shown.top()));
        painter.drawImage(target, m_copy);
    }

private:
    QImage m_copy;
    const AnnotationCanvas *m_canvas;
};

// Waits until `done` holds, handling events; at most a few seconds.
void waitFor(const std::function<bool()> &done)
{
    // Gives up after ten seconds without telling the caller, who then goes on with whatever state
    // has been reached. A picture that shows a screen still loading therefore means that the
    // condition it waited for did not come true in time.
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any event is handled, so one that already holds costs
    // nothing. processEvents returns early when there is nothing to do, so `done` is called very
    // often and should be cheap.
    while (!done() && timer.elapsed() < 10'000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A few more documents beside the defect report, for the history.
void sampleHistoryDocuments(AppRepositories &repositories)
{
    // Used by the work order and the completion act below; the inspection act has no client, so
    // the history shows a row without one as well.
    const QString clientId = test::await(repositories.directories().save(
        QStringLiteral("clients"), ColumnMap{{"name", "ИП Соколов"}, {"client_type", "individual"}}));
    // Begun the day before and filled in since: an untouched draft would be taken up again by
    // the next "new work order" of the pictures.
    test::await(repositories.documents().create(DocumentType::WorkOrder, std::nullopt,
                                                ColumnMap{{"created_at", toLocalIso(localNow().addDays(-1))},
                                                          {"client_id", clientId},
                                                          {"work_order_brand", "Volvo"},
                                                          {"work_order_machine_type_model_article", "EC210"},
                                                          {"agreement_status", "pending"}}));
    // The status and the path are written into the row directly. No PDF is made here, so this
    // document serves for its row in the list and not for opening.
    test::await(repositories.documents().create(DocumentType::InspectionAct, std::nullopt,
                                                ColumnMap{{"status", "pdf_generated"}, {"pdf_path", "act.pdf"}}));
    // Status and agreement are set by hand too, so that the rows of the history differ in both.
    test::await(repositories.documents().create(
        DocumentType::WorkCompletionAct, std::nullopt,
        ColumnMap{{"client_id", clientId}, {"status", "synced"}, {"agreement_status", "agreed"}}));
}

// A photograph-like picture: a lit metal part on a workbench, as a JPEG file.
QString samplePhotoFile(const QDir &folder, const QString &name, const QColor &tone, int seed)
{
    // `tone` colours the background and `seed` moves the part sideways, so that pictures made by
    // the same code can be told apart.
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bench(0, 0, 0, 1200);
    // The ground runs from a lighter to a darker shade of the tone, top to bottom, as if lit from
    // above.
    bench.setColorAt(0, tone.lighter(160));
    bench.setColorAt(1, tone.darker(180));
    painter.fillRect(image.rect(), bench);
    QRadialGradient metal(QPointF(700 + seed * 60, 560), 520);
    metal.setColorAt(0, QColor(235, 235, 240));
    metal.setColorAt(0.6, QColor(140, 145, 155));
    metal.setColorAt(1, QColor(60, 62, 70));
    painter.setBrush(metal);
    painter.setPen(QPen(QColor(40, 40, 45), 6));
    // The body moves by 40 for each step of the seed: it starts at x = 300 for seed 0 and at 380
    // for seed 2. It is 900 wide, so for the seeds used here it ends at 1280 at most and stays
    // inside the 1600 of the picture.
    painter.drawRoundedRect(QRectF(300 + seed * 40, 280, 900, 620), 80, 80);
    painter.setBrush(QColor(50, 52, 58));
    // Four discs, 220 apart, which move along with the body: for seed 0 their centres are at 420,
    // 640, 860 and 1080.
    for (int i = 0; i < 4; ++i)
        painter.drawEllipse(QPointF(420 + seed * 40 + i * 220, 800), 46, 46);
    // An alpha of 170 out of 255 lets the metal show through the stain.
    painter.setBrush(QColor(120, 70, 30, 170));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(820 + seed * 30, 520), 160, 90);
    // Ended by hand, because the image must not be saved while a painter is still at work on it.
    painter.end();
    const QString path = folder.filePath(name);
    image.save(path, "JPEG", 88);
    return path;
}

// A defect report and an inspection act whose lists show every kind of card.
struct ChildListSamples {
    QString defectReport;
    QString inspectionAct;
    // The first signature slot of the defect report, the one that gets an image; the signature
    // editor and the signature pad open it.
    QString signedSlot;
    // The defect with the most fields filled in. The editor pictures open it, and childEditor adds
    // its photograph.
    QString leakDefect;
    // The stage with a comment and a conclusion, opened and given a photograph in the same way.
    QString frameStage;
};

ChildListSamples sampleChildLists(AppRepositories &repositories)
{
    ChildListSamples samples;
    // The names and positions are written into the document itself; there is no employee, client
    // or responsible person in the directories behind them. The signature slots further down are
    // given the same four texts.
    samples.defectReport = test::await(repositories.documents().create(
        DocumentType::DefectReport, std::nullopt,
        ColumnMap{{"employee_name", "Иван Петров"}, {"employee_position", "Механик"},
                  {"responsible_person_name", "Сергей Волков"}, {"responsible_person_position", "Главный механик"}}));
    DefectFields leak = defectDescribedAs("Течь масла по разъёму корпуса коробки передач, следы масла на раме");
    leak.category = QStringLiteral("Гидравлика");
    leak.severity = QStringLiteral("critical");
    leak.comment = QStringLiteral("Подтекание усиливается под нагрузкой");
    leak.recommendation = QStringLiteral("Заменить уплотнения");
    samples.leakDefect = test::await(repositories.defects().save(samples.defectReport, std::nullopt, leak));
    DefectFields wear = defectDescribedAs("Износ шлицев выходного вала");
    wear.category = QStringLiteral("Трансмиссия");
    // A Russian word here and an English one for the defect before, so that the cards show how
    // each of these stored values is presented.
    wear.severity = QStringLiteral("Высокая");
    test::await(repositories.defects().save(samples.defectReport, std::nullopt, wear));
    // A defect with an empty description: the list has to show a card for it as well.
    test::await(repositories.defects().save(samples.defectReport, std::nullopt, defectDescribedAs("")));

    samples.inspectionAct = test::await(repositories.documentCreation().create(DocumentType::InspectionAct));
    InspectionStageFields frame;
    frame.title = QStringLiteral("Осмотр рамы и подрамника");
    frame.comment = QStringLiteral("Без трещин");
    frame.conclusion = QStringLiteral("Годен");
    samples.frameStage = test::await(repositories.inspectionStages().save(samples.inspectionAct, std::nullopt, frame));
    // This stage gets just a title, beside the first one that has a comment and a conclusion too.
    InspectionStageFields hydraulics;
    hydraulics.title = QStringLiteral("Проверка гидросистемы");
    test::await(repositories.inspectionStages().save(samples.inspectionAct, std::nullopt, hydraulics));

    // The four texts are a name and a position for one side and then for the other. The variable
    // ends in an underscore because Qt defines `slots` as a macro, which would make the plain name
    // vanish.
    const QList<Signature> slots_ = test::await(repositories.signatures().ensureDefaultSignatures(
        samples.defectReport, {QStringLiteral("Иван Петров"), QStringLiteral("Механик"), QStringLiteral("Сергей Волков"),
                               QStringLiteral("Главный механик")}));
    samples.signedSlot = slots_.first().id;
    // The pad is not shown at any time; it serves to turn a stroke into a PNG image. It is given a
    // size first, since the points of the stroke are positions within it.
    SignaturePad pad;
    pad.resize(300, 120);
    pad.beginStroke({30, 80});
    // 23 points, 10 apart, from x = 40 to x = 260. They swing by 20 around y = 70, so the stroke
    // stays between 50 and 90 and within the pad's height of 120.
    for (int x = 40; x <= 260; x += 10)
        pad.extendStroke({qreal(x), 70 + 20 * std::sin(x / 15.0)});
    test::await(repositories.signatures().saveImage(samples.signedSlot, pad.toPng()));
    return samples;
}

// A workbook of 120 clients: most new, a few without a name, a few already stored.
QString sampleClientWorkbook(AppRepositories &repositories, const QDir &folder)
{
    // The first row holds the column names and the others follow its order. As the clients here
    // are all organisations, the column for a person's full name stays empty.
    QList<QStringList> rows{{QStringLiteral("client_type"), QStringLiteral("organization_name"),
                             QStringLiteral("full_name"), QStringLiteral("inn"), QStringLiteral("phone")}};
    for (int i = 0; i < 120; ++i) {
        // A remainder of 5 leaves the name out for i = 5, 22, 39, 56, 73, 90 and 107, which is
        // seven of the 120 rows.
        const bool nameless = i % 17 == 5;
        // The tax number is 77 followed by 10000000 + i, so it has ten digits and differs from row
        // to row: i = 3 gives 7710000003. The telephone number counts upwards in the same way.
        rows.append({QStringLiteral("organization"),
                     nameless ? QString() : QStringLiteral("ООО «Карьер %1»").arg(i + 1), QString(),
                     QStringLiteral("77%1").arg(10000000 + i), QStringLiteral("+7 900 %1").arg(1000000 + i)});
    }
    // Stores the first three clients of the workbook beforehand, with the same names and tax
    // numbers, so that the import finds rows it already knows. The two loops build these texts
    // separately and have to stay alike. None of the three is among the nameless rows.
    for (int i = 0; i < 3; ++i)
        test::await(repositories.directories().save(
            QStringLiteral("clients"), ColumnMap{{"name", QStringLiteral("ООО «Карьер %1»").arg(i + 1)},
                                                 {"inn", QStringLiteral("77%1").arg(10000000 + i)},
                                                 {"client_type", "organization"}}));
    const QString path = folder.filePath(QStringLiteral("Клиенты_март.xlsx"));
    test::await(repositories.workbooks().writeWorkbook(path, {XlsxSheet{QStringLiteral("clients"), rows}}));
    return path;
}

} // namespace

// Prepares one data root, one database and one set of providers, and then draws the pictures one
// after the other over data that grow as they go. The lambdas below capture by reference and are
// called within this function. The answer is 2 without an output folder, 1 when a picture cannot
// be written, and 0 otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: app_screenshots <output folder> [name prefix]\n";
        return 2;
    }
    // The folder is used as given and is not created here; a picture saved into one that does not
    // exist fails and ends the run.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Only the pictures whose names start with it, when given.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Style and font are set before the first widget is made, and do not depend on the desktop of
    // the machine that draws the pictures.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    // Declared ahead of the database, so it is destroyed after it: the folder has to last as long
    // as the files in it are open. The repositories and the providers follow for the same reason,
    // each using what stands before it.
    test::TempDataRoot root;
    AppDatabase database;
    AppRepositories repositories(database);
    Providers providers(repositories);
    // Replaced before anything asks for the credentials, so that the sample accounts are kept in
    // memory and leave nothing behind on the machine.
    providers.sync.credentialStoreProvider.overrideWith(std::make_unique<InMemoryCredentialStore>());
    // One update status for the whole run, as screens and the sync controller keep it: the
    // pictures that show it set the running version (none: the application's) and check again.
    std::optional<QString> runningVersion;
    // A pointer can be copied into callbacks that run long after the lambda around them has
    // returned; the providers themselves last until the end of main.
    Providers *shared = &providers;
    // runningVersion is captured by reference and read when a check is made. A picture that wants
    // another version therefore assigns it first and then invalidates the holder.
    providers.core.updateStatusProvider.overrideWith(std::make_unique<UpdateStatusHolder>([shared, &runningVersion] {
        UpdateChecker::Options options{[shared] { return shared->core.serviceBaseUrl(); }};
        // The version is copied into the callback, so a check that is under way keeps the one it
        // began with, even when a later picture assigns another.
        if (runningVersion)
            options.currentVersion = [running = *runningVersion] { return running; };
        // The checker is passed to the coroutine as a parameter and not captured. Parameters are
        // moved into the coroutine's frame and live until it ends, whereas the captures of a
        // temporary lambda would be gone after the first suspension.
        return [](UpdateChecker checker) -> QCoro::Task<UpdateStatus> {
            auto checking = checker.check();
            UpdateStatus status = co_await std::move(checking);
            co_return status;
        }(UpdateChecker(std::move(options)));
    }));
    StillNavigator navigator;
    // The LAN exchange listens on loopback and a free port here; the device has a company.
    providers.sync.peerHostControllerProvider.overrideFactory([&providers] {
        // The controller receives a function that makes the host, not a finished host, so that the
        // options below and the callback for applied changes come together at the moment a host is
        // made.
        return std::make_unique<PeerHostController>(
            [&providers](PeerHost::OnApplied onApplied) {
                PeerHost::Options options;
                options.address = QHostAddress::LocalHost;
                // Port 0 leaves the choice to the system, so two runs at once do not compete for
                // one port. hostPort() tells later which one it is.
                options.port = 0;
                // The address of the store is captured and the organisation is asked for at the
                // time of the call, so the host sees the value that is set further below.
                SyncConfigStore *store = &providers.sync.syncConfigStoreProvider.read();
                return std::make_unique<PeerHost>(
                    QStringLiteral("0.1.0+0"), QStringLiteral("Kelmor"), std::move(onApplied),
                    [store] { return store->orgId(); }, providers.sync.peerRepositoryProvider.read(), options);
            },
            providers.core.localDataRevisionProvider.read());
    });
    test::await(providers.sync.syncConfigStoreProvider.read().setOrgId(QStringLiteral("org-1")));
    // A peer that takes the connection and never answers keeps an exchange running.
    QTcpServer silentPeer;
    // Nothing handles the connections of this server. They wait in its queue until localSyncError,
    // or the end of main, takes them out and aborts them.
    silentPeer.listen(QHostAddress::LocalHost, 0);
    PeerHostController &peerHost = providers.sync.peerHostControllerProvider.read();
    PeerLinkController &peerLink = providers.sync.peerLinkControllerProvider.read();
    // The screen once it offers the address of the last exchange that reached a device.
    const auto shownLocalSync = [&]() -> QWidget * {
        // Read before the screen is made, because the wait below compares the address field with
        // it. When no exchange has succeeded yet, the text to wait for is the empty one.
        const QString last = test::await(peerLink.lastAddress()).value_or(QString());
        auto *screen = new LocalSyncScreen(providers.sync.peerHostControllerProvider.read(),
                                           providers.sync.peerLinkControllerProvider.read(), navigator);
        waitFor([screen, last] { return screen->addressField()->text() == last; });
        return screen;
    };
    // The host is shared by the pictures, so the closed state has to be brought about as well: a
    // host started for an earlier picture would otherwise still be open.
    const auto localSync = [&](bool open) -> QWidget * {
        if (open)
            peerHost.start();
        else
            peerHost.stop();
        return shownLocalSync();
    };
    const auto localSyncRunning = [&]() -> QWidget * {
        peerHost.start();
        // An exchange that still waits for the silent peer is used again, so the other sizes and
        // themes do not start a second one. It is detached because it does not end by itself as
        // long as the peer keeps quiet.
        if (!peerLink.state().busy)
            runDetached(peerLink.connectAndSync(QStringLiteral("127.0.0.1:%1").arg(silentPeer.serverPort()),
                                                QStringLiteral("123456")));
        // The exchange runs on its own from here, so the screen is made only after it has reported
        // itself busy; otherwise the picture could catch the idle state.
        waitFor([&] { return peerLink.state().busy; });
        return shownLocalSync();
    };
    const auto localSyncError = [&]() -> QWidget * {
        // Ends the running exchange above, then one with a wrong code.
        while (QTcpSocket *socket = silentPeer.nextPendingConnection())
            socket->abort();
        // The peer stays closed for the rest of the run, so the pictures of a running exchange
        // have to stand before these in the table. On a second call there is no connection left to
        // abort and the wait below ends at once.
        silentPeer.close();
        waitFor([&] { return !peerLink.state().busy; });
        peerHost.start();
        // The code that is sent must not be the host's own. It is 000000 as a rule, and 111111 in
        // the one case in which the host happens to have drawn 000000.
        const QString code = peerHost.state().pairingCode.value_or(QString());
        // Awaited, unlike the running exchange above, so the failure is already part of the state
        // when the screen is made.
        test::await(peerLink.connectAndSync(QStringLiteral("127.0.0.1:%1").arg(peerHost.hostPort()),
                                            code == QLatin1String("000000") ? QStringLiteral("111111")
                                                                            : QStringLiteral("000000")));
        return shownLocalSync();
    };
    // Widgets that a picture needs besides the one it shows.
    std::vector<std::unique_ptr<QWidget>> owners;
    // An empty file next to the database is enough as the copy; opening it for writing creates it,
    // and QFile closes it at the end of the scope. It stays there, so the startup error without
    // the restore choice has to be drawn before.
    const auto withPreMigrationCopy = [&] {
        QFile copy(root.databasePath() + QStringLiteral(".pre_migration"));
        copy.open(QIODevice::WriteOnly);
    };
    // Empty until a picture first needs the sample report, which is then made once and shared. The
    // samples below follow the same pattern. It lets a run with a name prefix make only what it
    // needs, and it also means that a change made for one picture is seen by the later ones.
    QString defectReport;
    // The editor of one block of the sample report, once its document and lists are read.
    const auto blockEditor = [&](DocumentBlock block) -> QWidget * {
        if (defectReport.isEmpty())
            defectReport = sampleDefectReport(repositories);
        auto *screen = new DocumentBlockEditScreen(defectReport, block, false, providers.core, providers.directories,
                                                   providers.documents, navigator);
        // The body is made when the document has been read, so a null body means that the screen
        // is still loading.
        waitFor([screen] { return screen->body() != nullptr; });
        QElapsedTimer lists;
        lists.start();
        // The drop-downs fill after the body has appeared, and there is no condition here that
        // tells when they are done. Events are therefore handled for another 300 ms in every case.
        waitFor([&lists] { return lists.elapsed() > 300; });
        return screen;
    };
    // Tells whether the further documents of the history have been stored. The history and the
    // dashboard both test it, because storing them twice would double the rows.
    bool historySamples = false;
    // Three photographs of the sample report's general group, the first one annotated.
    QStringList photoIds;
    // Does its work once: the list of ids is also the mark that the photographs are there. It
    // makes the sample report when needed, so callers may use defectReport right after this call,
    // and should not read it before.
    const auto samplePhotos = [&] {
        if (defectReport.isEmpty())
            defectReport = sampleDefectReport(repositories);
        if (!photoIds.isEmpty())
            return;
        // The source pictures are put inside the run's own data root, so nothing is written next
        // to the program or into the output folder.
        const QDir sources(root.filePath(QStringLiteral("sample_sources")));
        QDir().mkpath(sources.path());
        const QList<QColor> tones{QColor(150, 120, 90), QColor(90, 110, 130), QColor(120, 130, 100)};
        // One index gives the file name, the tone and the seed, so the three photographs differ in
        // colour and in the place of the part.
        for (int i = 0; i < tones.size(); ++i) {
            const QString file = samplePhotoFile(sources, QStringLiteral("sample_%1.jpg").arg(i), tones.at(i), i);
            photoIds.append(test::await(repositories.photos().addFromPath(
                defectReport, file, std::nullopt, std::nullopt, QStringLiteral("pre_defect_inspection"))));
        }
        // Positions are given as fractions of the picture and not as pixels. On a photograph of
        // 1600 by 1200 the arrow runs from (352, 216) to (768, 480). It is the first of the two
        // elements, which the annotation picture relies on when it selects it.
        test::await(repositories.photoAnnotationService().save(
            defectReport,
            {PhotoAnnotationElement::arrow(QStringLiteral("#FF0000"), {0.22, 0.18}, {0.48, 0.4}),
             PhotoAnnotationElement::rectangle(QStringLiteral("#FFFF00"), 0.42, 0.32, 0.3, 0.2)},
            photoIds.first()));
    };
    std::optional<ChildListSamples> childLists;
    // Answers a reference into the optional. That is filled once and not assigned again, so
    // callers may hold on to the reference while other lambdas run.
    const auto lists = [&]() -> const ChildListSamples & {
        if (!childLists)
            childLists = sampleChildLists(repositories);
        return *childLists;
    };
    // The editor of a defect or stage with one photograph, once its tiles are drawn.
    bool ownerPhotoAdded = false;
    const auto childEditor = [&](bool defect) -> QWidget * {
        const ChildListSamples &samples = lists();
        // This lambda runs for four names in two themes. Without the flag each run would add the
        // two photographs again, and the tiles would differ from picture to picture.
        if (!ownerPhotoAdded) {
            const QDir sources(root.filePath(QStringLiteral("sample_sources")));
            QDir().mkpath(sources.path());
            // The owner of a photograph is told by position: the defect's id comes third and the
            // stage's fourth, with the other one left empty. The photographs of the general group
            // above pass neither and name the group instead.
            test::await(repositories.photos().addFromPath(
                samples.defectReport,
                samplePhotoFile(sources, QStringLiteral("defect.jpg"), QColor(110, 100, 90), 1), samples.leakDefect,
                std::nullopt, std::nullopt));
            test::await(repositories.photos().addFromPath(
                samples.inspectionAct,
                samplePhotoFile(sources, QStringLiteral("stage.jpg"), QColor(90, 110, 130), 2), std::nullopt,
                samples.frameStage, std::nullopt));
            ownerPhotoAdded = true;
        }
        // The cast gives both branches of the conditional the type of the shared base class;
        // pointers to the two screens have no common type that the compiler would find by itself.
        ChildRecordEditScreen *screen =
            defect ? static_cast<ChildRecordEditScreen *>(
                         new DefectEditScreen(samples.defectReport, samples.leakDefect, false, providers.core,
                                              providers.directories, providers.documents, navigator))
                   : new InspectionStageEditScreen(samples.inspectionAct, samples.frameStage, false, providers.core,
                                                   providers.documents, navigator);
        // Waits for the record and for the list of its photographs, which may arrive one after the
        // other. The list is an optional, so an empty but finished list would count as read too.
        waitFor([screen] { return screen->isLoaded() && screen->photoSection()->photos().has_value(); });
        QElapsedTimer tiles;
        tiles.start();
        // The section knows its photographs before their thumbnails are drawn, so the events get
        // another 300 ms.
        waitFor([&tiles] { return tiles.elapsed() > 300; });
        return screen;
    };
    std::optional<WorkOrderSamples> workOrders;
    const auto workOrderSamples = [&]() -> const WorkOrderSamples & {
        if (!workOrders)
            workOrders = sampleWorkOrders(repositories);
        return *workOrders;
    };
    const auto workOrderOverview = [&](bool act) -> QWidget * {
        const QString id = act ? workOrderSamples().act : workOrderSamples().workOrder;
        // As its overview route reads it: the executor's and customer's slots completed.
        DocumentSnapshot snapshot = test::await(
            providers.documents.documentSnapshotReaderProvider.read().read(id, SignatureSlots::CompleteForWorkOrders));
        // The overview is handed a snapshot that has been read already, so there is no loading
        // state to wait for here, unlike with the editors below.
        return new WorkOrderEditScreen(std::move(snapshot), providers.core, providers.documents, navigator);
    };
    // A work-order block editor once its document, lists and pickers are read.
    const auto workOrderBlock = [&](bool act, DocumentBlock block) -> QWidget * {
        const QString id = act ? workOrderSamples().act : workOrderSamples().workOrder;
        auto *screen = new WorkOrderBlockEditScreen(id, block, false, providers.core, providers.directories,
                                                    providers.documents, navigator);
        // As in blockEditor: first the body, then a fixed time for the lists and pickers that are
        // read after it.
        waitFor([screen] { return screen->body() != nullptr; });
        QElapsedTimer lists;
        lists.start();
        waitFor([&lists] { return lists.elapsed() > 300; });
        return screen;
    };
    std::optional<LineItemSamples> lineItems;
    // Adds lines to the sample work order, which is made first if it does not exist. In the table
    // the overviews of the work order stand before the pictures that call this, so they show their
    // counts without these lines.
    const auto lineItemSamples = [&]() -> const LineItemSamples & {
        if (!lineItems)
            lineItems = sampleLineItems(repositories, workOrderSamples().workOrder);
        return *lineItems;
    };
    const auto workOrderItems = [&](WorkOrderLineKind kind) -> QWidget * {
        // Called for its effect: the lines have to be stored before the screen reads them.
        lineItemSamples();
        auto *screen =
            new WorkOrderItemsScreen(workOrderSamples().workOrder, kind, false, providers.documents, navigator);
        // The navigation bar is built apart from the list, so both have to be there before the
        // picture is taken.
        waitFor([screen] { return screen->isLoaded() && screen->navBar()->bar(); });
        return screen;
    };
    // A line item's editor once it and its parts catalogue are read.
    const auto workOrderItem = [&](WorkOrderLineKind kind, std::optional<QString> itemId) -> QWidget * {
        lineItemSamples();
        auto *screen =
            new WorkOrderItemEditScreen(workOrderSamples().workOrder, kind, std::move(itemId), false, providers.core,
                                        providers.directories, providers.documents, navigator);
        // A kind without a parts catalogue has no picker, and there is nothing more to wait for.
        // Where there is one, isRead() also becomes true after a read that failed, because the
        // picker's showParts runs in both cases.
        waitFor([screen] { return screen->isLoaded() && (!screen->partPicker() || screen->partPicker()->isRead()); });
        // The group form is there when new operations are added; for the other editors this is
        // null and the screen is answered as it was read.
        if (WorkOrderOperationGroupForm *form = screen->groupForm()) {
            form->reasonField()->setText(QStringLiteral("Течь масла из-под гидрораспределителя"));
            form->rows().first().name->setText(QStringLiteral("Снятие гидрораспределителя"));
            form->rows().first().hours->setText(QStringLiteral("1,5"));
            // Called directly and not by a click on the button, so the focus does not move to the
            // new row. With two rows the delete buttons appear. The second row keeps its hours
            // empty, so a filled and an unfilled field are both in the picture.
            form->addRow();
            form->rows().last().name->setText(QStringLiteral("Замена уплотнений золотников"));
        }
        return screen;
    };
    // A screen once `loaded` holds.
    const auto loadedScreen = [&](QWidget *screen, const std::function<bool()> &loaded) -> QWidget * {
        waitFor(loaded);
        return screen;
    };
    // The sync settings and the review queue against a sync server of their own: the
    // administrator of a company with a long name signs in (after the sign-in form's
    // pictures), syncs once and finds two documents waiting for review.
    std::unique_ptr<test::TestSyncServer> syncServer;
    QString chiefToken;
    const QString reviewPath = QStringLiteral("/auth/documents/pending-review");
    // The server pointer marks the set-up as done. Later calls return at once, so the pictures of
    // the sync screens share one server, one account and the state that the first sync left.
    const auto syncAccount = [&] {
        if (syncServer)
            return;
        syncServer = std::make_unique<test::TestSyncServer>();
        const QString name = QStringLiteral("ООО «Северо-Западная сервисная компания гидравлического оборудования»");
        const QString inn = QStringLiteral("7707083893");
        const QString email = QStringLiteral("chief@example.ru");
        const QString password = QStringLiteral("chief-pass-1");
        // The account and its company are created on the server before the device signs in. The
        // token belongs to that account and lets the code below speak to the server as a second
        // client, beside the device's own controller.
        const QString token = syncServer->createCompanyAccount(email, password, name, inn);
        chiefToken = token;
        // Gives the device an active company with the name and tax number of the company on the
        // server, so that the two sides describe the same organisation when the account signs in.
        test::await(repositories.companyProfiles().save(std::nullopt, name, {.inn = inn, .makeActive = true}));
        SyncController &controller = providers.sync.syncControllerProvider.read();
        // A clock that stands still gives the time of the last sync the same text in every run, so
        // pictures of two runs can be compared.
        controller.setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 3)); });
        test::await(controller.signIn(syncServer->baseUrl(), email, password));
        // A sync that fails is reported on the error stream and the run goes on: the pictures are
        // still made and show whatever state the failure has left.
        try {
            test::await(controller.syncNow());
        } catch (...) {
            QTextStream(stderr) << "the sample sync failed\n";
        }
        // The two documents are pushed straight to the server, as another device would do it, and
        // do not pass through the repositories of this one.
        const SyncApiClient author(syncServer->baseUrl(), token);
        const QList<std::pair<const char *, const char *>> documents{{"work_order", "ЗН-2026-014"},
                                                                     {"defect_report", "ДВ-2026-031"}};
        for (const auto &[type, number] : documents) {
            PushEvent event;
            event.table = QStringLiteral("documents");
            // The id is formed from the type, for example work_order-review, so the two documents
            // cannot collide and the push and the request for approval name the same row.
            event.id = QString::fromLatin1(type) + QStringLiteral("-review");
            event.operation = QStringLiteral("upsert");
            event.data = SyncJson{{"id", event.id.toStdString()}, {"document_type", type}, {"document_number", number}};
            // The order matters: a document has to be on the server before it can be sent for
            // approval there.
            test::await(author.push({event}));
            test::await(author.sendForApproval(event.id));
        }
    };
    // The pictures of the sign-in form have to come before those of a signed-in account, because
    // syncAccount signs in and nothing here signs out again.
    const auto syncSettings = [&](bool signedIn) -> QWidget * {
        if (signedIn)
            syncAccount();
        // The form shows the service address as a newcomer's build has it.
        const QString serviceUrl = providers.core.serviceBaseUrl();
        // The address is replaced while the screen is being built and put back right after. The
        // server of the update feed, if a dashboard has already set it, thus stays in force for
        // the later pictures.
        providers.setServiceBaseUrl(QStringLiteral("https://sync.kelmor.example"));
        auto *screen = new SyncSettingsScreen(providers.core, providers.companies, providers.sync, navigator);
        providers.setServiceBaseUrl(serviceUrl);
        // The expected body alone is not enough for a signed-in account: the cards read their own
        // values, and the company label shows a loading text until the name is known. That text is
        // compared literally, so this condition has to follow any change of its wording.
        waitFor([screen, signedIn] {
            if (!signedIn)
                return screen->body() == SyncSettingsScreen::Body::SignIn;
            return screen->body() == SyncSettingsScreen::Body::SignedIn && screen->modeCard()->isLoaded() &&
                   screen->photoCard()->isLoaded() && screen->companyLabel() != QStringLiteral("Загрузка…");
        });
        return screen;
    };
    // The download the receiving pictures hold at the server (below).
    std::shared_ptr<devserver::RequestGate> heldDownload;
    // The run of the receiving pictures ends, and the sample account's data are up to date
    // again: the pictures after these show its last run.
    const auto sampleSyncSettled = [&] {
        SyncController &controller = providers.sync.syncControllerProvider.read();
        // Opening the gate lets the held download go through. The run has to leave the syncing
        // phase before anything else is asked of the controller, since the pictures after it need
        // a finished run.
        if (heldDownload && heldDownload->holding()) {
            heldDownload->open();
            waitFor([&controller] { return controller.state().phase != SyncPhase::Syncing; });
        }
        // Data marked as restored by an earlier picture are brought up to date by one more run. If
        // that fails, the message is printed and the pictures go on with the mark still set.
        if (controller.state().restoredBehind) {
            try {
                test::await(controller.syncNow());
            } catch (...) {
                QTextStream(stderr) << "the sample sync after the restored pictures failed\n";
            }
        }
    };
    // As a restore leaves the sample account's device: no run told, the data to bring up to date.
    const auto restoredData = [&] {
        // Settles what earlier pictures have left before it marks the data again, so every call
        // starts from the same finished state, whichever picture came before it.
        syncAccount();
        sampleSyncSettled();
        providers.sync.syncControllerProvider.read().dataRestored();
    };
    // The device's own company became the organisation's when it joined: the sync screen
    // tells it once.
    const auto companiesJoined = [&]() -> QWidget * {
        syncAccount();
        sampleSyncSettled();
        SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
        // The store adds to what it holds, so it is emptied first. Otherwise each size and theme
        // would lengthen the note by one more company.
        test::await(store.clearCompaniesJoined());
        test::await(store.addCompaniesJoined(
            {{QStringLiteral("ИП Иванов"), {{QStringLiteral("phone"), QStringLiteral("+7 912 345-67-89")}}}}));
        auto *screen = new SyncSettingsScreen(providers.core, providers.companies, providers.sync, navigator);
        // The conditions of the signed-in settings, and the note besides. The screen itself is not
        // shown yet, so isVisible() would be false throughout; isVisibleTo(screen) asks whether
        // the note will be seen once the screen is.
        waitFor([screen] {
            return screen->body() == SyncSettingsScreen::Body::SignedIn && screen->modeCard()->isLoaded() &&
                   screen->photoCard()->isLoaded() && screen->companyLabel() != QStringLiteral("Загрузка…") &&
                   screen->companiesJoinedNote() && screen->companiesJoinedNote()->isVisibleTo(screen);
        });
        return screen;
    };
    // Tells whether the second account and the company of its device exist; companyTaken makes
    // them on its first call.
    bool newcomer = false;
    const QString newcomerEmail = QStringLiteral("ivan.petrov@example.ru");
    const QString newcomerPassword = QStringLiteral("ivan-pass-1");
    // The sync settings once the screen's preparation has ended, with `shown` holding.
    const auto preparedSyncSettings = [&](const std::function<bool(SyncSettingsScreen *)> &shown) -> QWidget * {
        auto *screen = new SyncSettingsScreen(providers.core, providers.companies, providers.sync, navigator);
        // Shared and not a local bool, because the wait below may give up before the signal comes.
        // The connection lives as long as the screen, and its slot must still have something valid
        // to write to after this function has returned.
        const auto prepared = std::make_shared<bool>(false);
        // Connected before any event is handled, so a preparation that finishes through the event
        // loop cannot be missed.
        QObject::connect(screen, &SyncSettingsScreen::prepared, screen, [prepared] { *prepared = true; });
        // The caller's condition stands last in the chain, so it is evaluated only when the
        // signed-in body and its cards are there. The conditions passed in can therefore use the
        // status card and the note without testing for them.
        waitFor([&] {
            return *prepared && screen->body() == SyncSettingsScreen::Body::SignedIn && screen->modeCard()->isLoaded() &&
                   screen->photoCard()->isLoaded() && screen->companyLabel() != QStringLiteral("Загрузка…") &&
                   shown(screen);
        });
        return screen;
    };
    // Two photographs another device sent come down with a run; the second waits at the
    // server, so the card shows the first received.
    const auto receivingFiles = [&]() -> QWidget * {
        syncAccount();
        SyncController &controller = providers.sync.syncControllerProvider.read();
        // The gate is also the mark that the set-up is done. On later calls the run is still held
        // at the second photograph, and only a new screen has to be made over it.
        if (!heldDownload) {
            const QString document = test::await(repositories.documentCreation().create(DocumentType::WorkOrder));
            const SyncApiClient author(syncServer->baseUrl(), chiefToken);
            // Shared between the scripted reply on the server and this function, which opens it
            // later in sampleSyncSettled. Until then the request that meets it is not answered.
            heldDownload = std::make_shared<devserver::RequestGate>();
            for (const char *name : {"first", "second"}) {
                // These bytes are no picture. The sync card counts transferred files, so any
                // content will do as long as the two differ and have different hashes.
                const QByteArray bytes = QByteArray("photograph ") + name;
                // The hash is the name of the content: the same value is used for the upload, for
                // the row on the device and for the path of the request that is held back.
                const QString hash = sha256OfBytes(bytes);
                test::await(author.putBlob(hash, bytes));
                // As a pull leaves a row whose file is on the server only.
                test::await(providers.core.appDatabaseProvider.read().run([document, hash, name](SqlConnection &c) {
                    // Written in SQL because addFromPath of the repository starts from a file on
                    // this device, and here the file must be missing. The row has a content hash
                    // and the status remote, and no path.
                    c.execute(QStringLiteral("INSERT INTO document_photos (id, document_id, content_hash, blob_status, "
                                             "created_at, updated_at) VALUES (?, ?, ?, 'remote', ?, ?)"),
                              {QStringLiteral("photo-") + QLatin1String(name), document, hash,
                               QStringLiteral("2026-03-04T09:00:00.000"), QStringLiteral("2026-03-04T09:00:00.000")});
                }));
                // Only the second download is held. The run therefore takes in one file and stops
                // in the middle of the next, so the number of processed files stays at 1, which is
                // what the wait below looks for.
                if (QLatin1String(name) == QLatin1String("second")) {
                    devserver::ScriptedReply held;
                    held.gate = heldDownload;
                    syncServer->script("GET", QStringLiteral("/blobs/") + hash, held);
                }
            }
            // Started detached, since the run cannot finish while the gate is shut and waiting for
            // it here would block the pictures. The controller is handed over as a parameter,
            // which is kept in the coroutine's frame after the temporary lambda is gone.
            runDetached([](SyncController *running) -> QCoro::Task<> {
                try {
                    auto syncing = running->syncNow();
                    co_await std::move(syncing);
                } catch (...) {
                }
            }(&controller));
        }
        // The screen's binding waits for the run, so its preparation ends only after it.
        auto *screen = new SyncSettingsScreen(providers.core, providers.companies, providers.sync, navigator);
        // Besides the usual conditions this asks the controller's state for a download with one
        // file done. That is the moment between the two photographs, and it lasts because the
        // second is held.
        waitFor([screen, &controller] {
            const SyncState &state = controller.state();
            return screen->body() == SyncSettingsScreen::Body::SignedIn && screen->modeCard()->isLoaded() &&
                   screen->photoCard()->isLoaded() && screen->companyLabel() != QStringLiteral("Загрузка…") &&
                   state.fileTransfer == FileTransfer::Download && state.filesProcessed == 1;
        });
        return screen;
    };
    // An account in no company signs in on a device whose active company, its own, has the
    // tax number of the sample company on the server: the binding as the screen opens is
    // refused.
    const auto companyTaken = [&]() -> QWidget * {
        syncAccount();
        SyncController &controller = providers.sync.syncControllerProvider.read();
        if (!newcomer) {
            // The sample account's server is only a name: what the earlier pages wrote
            // counts as sent, since a device holding another account's unsent work is
            // refused to a newcomer.
            test::await(repositories.database().run(
                [](SqlConnection &c) { c.execute(QStringLiteral("DELETE FROM sync_outbox")); }));
            // Only the account is made and no company for it, unlike with the sample account. The
            // company of the newcomer exists on the device alone.
            syncServer->createAccount(newcomerEmail, newcomerPassword);
            test::await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("ООО «СЗ Гидросервис»"),
                                                            {.inn = QStringLiteral("7707083893"), .makeActive = true}));
            newcomer = true;
        }
        // Signs in on each call, while the account and its company are made once. The sign-in
        // replaces the account that the pictures before this one used, which is why these entries
        // stand at the end of the table.
        test::await(controller.signIn(syncServer->baseUrl(), newcomerEmail, newcomerPassword));
        // The button that asks to join appears with the refusal, so its presence tells that the
        // binding was attempted and turned down.
        return preparedSyncSettings(
            [](SyncSettingsScreen *screen) { return screen->statusCard()->askToJoinButton()->isVisibleTo(screen); });
    };
    // The sample company took the newcomer's request: the binding as the screen opens
    // replaces the refusal, and the device's own company has become the organisation's.
    std::optional<QList<JoinedCompany>> joinedOnAcceptance;
    const auto requestAccepted = [&]() -> QWidget * {
        SyncController &controller = providers.sync.syncControllerProvider.read();
        SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
        // Needs the newcomer to be signed in, which companyTaken, standing before it in the table,
        // has done. The request and its acceptance can happen once, so the result is kept for the
        // other size and the other theme.
        if (!joinedOnAcceptance) {
            test::await(controller.joinByInn(QStringLiteral("7707083893")));
            // Accepted with the token of the sample account, whose company it is; the device
            // itself stays signed in as the newcomer.
            syncServer->acceptJoinRequests(chiefToken);
            // Repeats the binding that was refused before. This time it goes through and leaves
            // the list of joined companies in the store, from where the next line takes it.
            test::await(controller.ensureSyncReady());
            joinedOnAcceptance = test::await(store.companiesJoined());
        }
        // Each picture tells it once.
        test::await(store.clearCompaniesJoined());
        test::await(store.addCompaniesJoined(*joinedOnAcceptance));
        // The first status line is recognised by the beginning of its Russian text. value(0) gives
        // an empty text when there is no line yet, so the condition simply does not hold then,
        // instead of reading past the end.
        return preparedSyncSettings([](SyncSettingsScreen *screen) {
            return screen->companiesJoinedNote()->isVisibleTo(screen) &&
                   screen->statusCard()->shownLines().value(0).startsWith(QStringLiteral("Готово"));
        });
    };
    // The server behind a gateway cannot end the session: signed out here, the message says
    // what stays.
    const auto signedOutServerFailed = [&]() -> QWidget * {
        SyncController &controller = providers.sync.syncControllerProvider.read();
        // The call before this one has ended in a signed-out device, so the newcomer signs in
        // again when needed. Asking for the account, and not keeping a flag, makes this work
        // whatever picture came before.
        if (!test::await(controller.account()).signedIn)
            test::await(controller.signIn(syncServer->baseUrl(), newcomerEmail, newcomerPassword));
        // Replies with status 503 and an HTML page, as a gateway does, where the client would
        // expect the JSON of the service. It is scripted again for each call.
        syncServer->script("POST", QStringLiteral("/auth/logout"), {503, "<html><body>Service Unavailable</body></html>"});
        // preparedSyncSettings answers a plain QWidget, and signOut belongs to the settings
        // screen, hence the cast back. Its condition is always true, as the ordinary signed-in
        // state is all that is needed here.
        auto *screen = qobject_cast<SyncSettingsScreen *>(preparedSyncSettings([](SyncSettingsScreen *) { return true; }));
        screen->signOut(false);
        // Waits for the sign-in form and for the message together. The message goes away by itself
        // after a while, so the screen is answered as soon as both are there.
        waitFor([screen] {
            return screen->body() == SyncSettingsScreen::Body::SignIn && TransientMessageBar::shownIn(screen);
        });
        return screen;
    };
    const auto reviewQueue = [&](std::optional<int> status, const QByteArray &body) -> QWidget * {
        syncAccount();
        // Without a status the server answers by itself, with the two documents that syncAccount
        // has sent for approval. With one, the reply is scripted, which gives the empty queue and
        // the refusal without changing what the server holds.
        if (status)
            syncServer->script("GET", reviewPath, {*status, body});
        auto *screen = new ReviewQueueScreen(providers.sync.syncServiceProvider.read(), navigator, reviewDocumentTitle);
        // Any state but loading ends the wait, since the list, the empty text and the refusal are
        // all results that a picture may be meant to show.
        waitFor([screen] { return screen->body() != ReviewQueueScreen::Body::Loading; });
        return screen;
    };
    // The pictures not taken at 900 by 640.
    const QMap<QString, QSize> sizes{{QStringLiteral("documents-history-wide"), QSize(1280, 720)},
                                     {QStringLiteral("document-type-select-400"), QSize(400, 640)},
                                     {QStringLiteral("document-type-select-1400"), QSize(1400, 640)},
                                     {QStringLiteral("document-block-agreement-400"), QSize(400, 640)},
                                     {QStringLiteral("defects-list-400"), QSize(400, 720)},
                                     {QStringLiteral("defect-edit"), QSize(900, 900)},
                                     {QStringLiteral("defect-edit-400"), QSize(400, 900)},
                                     {QStringLiteral("defect-edit-1400"), QSize(1400, 900)},
                                     {QStringLiteral("stage-edit"), QSize(900, 800)},
                                     {QStringLiteral("draft-preview"), QSize(420, 1400)},
                                     {QStringLiteral("draft-preview-wide"), QSize(1280, 1500)},
                                     {QStringLiteral("photo-annotation-burnt"), QSize(1400, 640)},
                                     {QStringLiteral("photo-annotation-400"), QSize(400, 720)},
                                     {QStringLiteral("photo-annotation-1400"), QSize(1400, 720)},
                                     {QStringLiteral("document-edit-400"), QSize(400, 1100)},
                                     {QStringLiteral("document-edit-1400"), QSize(1400, 1000)},
                                     {QStringLiteral("draft-preview-400"), QSize(400, 1500)},
                                     {QStringLiteral("draft-preview-1400"), QSize(1400, 1500)},
                                     {QStringLiteral("account-welcome-400"), QSize(400, 720)},
                                     {QStringLiteral("account-welcome-1400"), QSize(1400, 800)},
                                     {QStringLiteral("account-welcome-signup-400"), QSize(400, 720)},
                                     {QStringLiteral("account-change-password-400"), QSize(400, 640)},
                                     {QStringLiteral("account-change-password-1400"), QSize(1400, 640)},
                                     {QStringLiteral("join-company-400"), QSize(400, 1400)},
                                     {QStringLiteral("join-company-1400"), QSize(1400, 1200)},
                                     {QStringLiteral("join-company-from-settings-400"), QSize(400, 1400)},
                                     {QStringLiteral("join-company-from-settings-1400"), QSize(1400, 1200)},
                                     {QStringLiteral("register-organization-400"), QSize(400, 760)},
                                     {QStringLiteral("register-organization-1400"), QSize(1400, 760)},
                                     {QStringLiteral("local-sync-400"), QSize(400, 1000)},
                                     {QStringLiteral("sync-settings-sign-in-400"), QSize(400, 640)},
                                     {QStringLiteral("sync-settings-sign-in-1400"), QSize(1400, 640)},
                                     {QStringLiteral("sync-settings-400"), QSize(400, 1500)},
                                     {QStringLiteral("sync-settings-1400"), QSize(1400, 1250)},
                                     {QStringLiteral("sync-settings-receiving-400"), QSize(400, 1500)},
                                     {QStringLiteral("sync-settings-receiving-1400"), QSize(1400, 1250)},
                                     {QStringLiteral("sync-settings-restored-400"), QSize(400, 1500)},
                                     {QStringLiteral("sync-settings-restored-1400"), QSize(1400, 1250)},
                                     {QStringLiteral("dashboard-restored-400"), QSize(400, 900)},
                                     {QStringLiteral("dashboard-restored-1400"), QSize(1400, 900)},
                                     {QStringLiteral("sync-settings-companies-joined-400"), QSize(400, 1600)},
                                     {QStringLiteral("sync-settings-companies-joined-1400"), QSize(1400, 1350)},
                                     {QStringLiteral("sync-settings-company-taken-400"), QSize(400, 1500)},
                                     {QStringLiteral("sync-settings-company-taken-1400"), QSize(1400, 1250)},
                                     {QStringLiteral("sync-settings-request-accepted-400"), QSize(400, 1600)},
                                     {QStringLiteral("sync-settings-request-accepted-1400"), QSize(1400, 1350)},
                                     {QStringLiteral("sync-settings-signed-out-server-failed-400"), QSize(400, 640)},
                                     {QStringLiteral("sync-settings-signed-out-server-failed-1400"), QSize(1400, 640)},
                                     {QStringLiteral("review-queue-400"), QSize(400, 520)},
                                     {QStringLiteral("review-queue-1400"), QSize(1400, 520)},
                                     {QStringLiteral("review-queue-empty-400"), QSize(400, 520)},
                                     {QStringLiteral("review-queue-empty-1400"), QSize(1400, 520)},
                                     {QStringLiteral("review-queue-no-permission-400"), QSize(400, 520)},
                                     {QStringLiteral("review-queue-no-permission-1400"), QSize(1400, 520)},
                                     {QStringLiteral("local-sync-1400"), QSize(1400, 900)},
                                     {QStringLiteral("local-sync-open-400"), QSize(400, 1100)},
                                     {QStringLiteral("local-sync-open-1400"), QSize(1400, 1000)},
                                     {QStringLiteral("local-sync-running-400"), QSize(400, 1100)},
                                     {QStringLiteral("local-sync-running-1400"), QSize(1400, 1000)},
                                     {QStringLiteral("local-sync-error-400"), QSize(400, 1150)},
                                     {QStringLiteral("local-sync-error-1400"), QSize(1400, 1000)},
                                     {QStringLiteral("work-order-edit-400"), QSize(400, 1180)},
                                     {QStringLiteral("work-order-edit-1400"), QSize(1400, 1100)},
                                     {QStringLiteral("work-completion-act-edit-400"), QSize(400, 1180)},
                                     {QStringLiteral("work-completion-act-edit-1400"), QSize(1400, 1100)},
                                     {QStringLiteral("work-order-main-info-act-400"), QSize(400, 2200)},
                                     {QStringLiteral("work-order-main-info-act-1400"), QSize(1400, 2000)},
                                     {QStringLiteral("work-order-machine-400"), QSize(400, 1000)},
                                     {QStringLiteral("work-order-machine-1400"), QSize(1400, 900)},
                                     {QStringLiteral("work-order-items-cost-400"), QSize(400, 760)},
                                     {QStringLiteral("work-order-items-cost-1400"), QSize(1400, 760)},
                                     {QStringLiteral("work-order-item-cost-400"), QSize(400, 760)},
                                     {QStringLiteral("work-order-item-cost-1400"), QSize(1400, 760)},
                                     {QStringLiteral("work-order-item-material-400"), QSize(400, 860)},
                                     {QStringLiteral("work-order-item-material-1400"), QSize(1400, 860)},
                                     {QStringLiteral("work-order-item-period-400"), QSize(400, 640)},
                                     {QStringLiteral("work-order-item-period-1400"), QSize(1400, 640)},
                                     {QStringLiteral("work-order-item-operations-new-400"), QSize(400, 1000)},
                                     {QStringLiteral("work-order-item-operations-new-1400"), QSize(1400, 1000)},
                                     {QStringLiteral("directories-menu-400"), QSize(400, 640)},
                                     {QStringLiteral("directories-menu-1400"), QSize(1400, 640)},
                                     {QStringLiteral("directory-list-400"), QSize(400, 640)},
                                     {QStringLiteral("excel-hub-400"), QSize(400, 760)},
                                     {QStringLiteral("excel-hub-1400"), QSize(1400, 700)},
                                     {QStringLiteral("excel-export-400"), QSize(400, 640)},
                                     {QStringLiteral("excel-export-1400"), QSize(1400, 640)},
                                     {QStringLiteral("excel-import-log-empty-400"), QSize(400, 640)},
                                     {QStringLiteral("excel-import-log-empty-1400"), QSize(1400, 640)},
                                     {QStringLiteral("excel-import-preview-400"), QSize(400, 1200)},
                                     {QStringLiteral("excel-import-preview-1400"), QSize(1400, 1000)},
                                     {QStringLiteral("excel-import-result-400"), QSize(400, 640)},
                                     {QStringLiteral("excel-import-result-1400"), QSize(1400, 640)},
                                     {QStringLiteral("excel-import-log-400"), QSize(400, 640)},
                                     {QStringLiteral("excel-import-log-1400"), QSize(1400, 640)},
                                     {QStringLiteral("pilot-readiness-400"), QSize(400, 900)},
                                     {QStringLiteral("pilot-readiness-1400"), QSize(1400, 800)},
                                     {QStringLiteral("pilot-readiness-failed-400"), QSize(400, 1000)},
                                     {QStringLiteral("pilot-readiness-failed-1400"), QSize(1400, 800)},
                                     {QStringLiteral("directory-list-1400"), QSize(1400, 640)},
                                     {QStringLiteral("directory-list-selection-400"), QSize(400, 640)},
                                     {QStringLiteral("directory-list-selection-1400"), QSize(1400, 640)},
                                     {QStringLiteral("directory-edit-client-400"), QSize(400, 900)},
                                     {QStringLiteral("directory-edit-client-1400"), QSize(1400, 900)},
                                     {QStringLiteral("directory-edit-employee-400"), QSize(400, 900)},
                                     {QStringLiteral("directory-edit-employee-1400"), QSize(1400, 900)},
                                     {QStringLiteral("dashboard-400"), QSize(400, 900)},
                                     {QStringLiteral("dashboard-1400"), QSize(1400, 900)},
                                     {QStringLiteral("dashboard-update-400"), QSize(400, 900)},
                                     {QStringLiteral("dashboard-update-1400"), QSize(1400, 900)},
                                     {QStringLiteral("company-list-empty-400"), QSize(400, 640)},
                                     {QStringLiteral("company-list-empty-1400"), QSize(1400, 640)},
                                     {QStringLiteral("company-list-400"), QSize(400, 640)},
                                     {QStringLiteral("company-list-1400"), QSize(1400, 640)},
                                     {QStringLiteral("company-edit-new-400"), QSize(400, 1640)},
                                     {QStringLiteral("company-edit-new-1400"), QSize(1400, 1560)},
                                     {QStringLiteral("company-edit-logo-400"), QSize(400, 1900)},
                                     {QStringLiteral("company-edit-logo-1400"), QSize(1400, 1760)},
                                     {QStringLiteral("company-edit-updated-400"), QSize(400, 1960)},
                                     {QStringLiteral("company-edit-updated-1400"), QSize(1400, 1820)},
                                     {QStringLiteral("settings-tab-400"), QSize(400, 1900)},
                                     {QStringLiteral("settings-tab-1400"), QSize(1400, 1800)},
                                     {QStringLiteral("settings-400"), QSize(400, 2000)},
                                     {QStringLiteral("settings-1400"), QSize(1400, 1900)},
                                     {QStringLiteral("tester-scenario-400"), QSize(400, 1040)},
                                     {QStringLiteral("tester-scenario-1400"), QSize(1400, 960)},
                                     {QStringLiteral("tester-rating-400"), QSize(400, 1020)},
                                     {QStringLiteral("tester-rating-1400"), QSize(1400, 1050)},
                                     {QStringLiteral("tester-error-log-empty-400"), QSize(400, 640)},
                                     {QStringLiteral("tester-error-log-empty-1400"), QSize(1400, 640)},
                                     {QStringLiteral("tester-error-log-400"), QSize(400, 640)},
                                     {QStringLiteral("tester-error-log-1400"), QSize(1400, 640)},
                                     {QStringLiteral("tester-error-details"), QSize(520, 400)},
                                     {QStringLiteral("tester-info-400"), QSize(400, 2000)},
                                     {QStringLiteral("tester-info-1400"), QSize(1400, 1500)},
                                     {QStringLiteral("tester-known-issues-400"), QSize(400, 640)},
                                     {QStringLiteral("tester-known-issues-1400"), QSize(1400, 640)},
                                     {QStringLiteral("tester-about-400"), QSize(400, 1060)},
                                     {QStringLiteral("tester-about-1400"), QSize(1400, 1100)},
                                     {QStringLiteral("tester-feedback-400"), QSize(400, 1500)},
                                     {QStringLiteral("tester-feedback-1400"), QSize(1400, 1400)},
                                     {QStringLiteral("tester-status-400"), QSize(400, 800)},
                                     {QStringLiteral("tester-status-1400"), QSize(1400, 800)}};
    // The narrow picture shows both memberships and the wide one just the first. The long name in
    // the second shows how the card wraps at a width of 400.
    const QList<PendingMembership> pendingSample{{QStringLiteral("ООО «Ромашка»"), QStringLiteral("Инженер")},
                                                 {QStringLiteral("АО «Северный сервис с очень длинным названием»"),
                                                  QStringLiteral("Руководитель")}};
    const auto joinFromSettings = [&]() -> QWidget * {
        // Starts with no pending memberships. The number passed is the tax number that syncAccount
        // gives to the sample company.
        return new JoinCompanyScreen({}, providers.sync, navigator, {true, QStringLiteral("7707083893")});
    };
    const auto history = [&](const QString &name, bool chooseFirst) -> QWidget * {
        if (defectReport.isEmpty())
            defectReport = sampleDefectReport(repositories);
        // The same flag as on the dashboard, so the documents are stored once, whichever of the
        // two is drawn first.
        if (!historySamples) {
            sampleHistoryDocuments(repositories);
            historySamples = true;
        }
        auto *screen = new DocumentsHistoryScreen(false, providers.core, providers.documents, navigator,
                                                  historyPreviewFactory(providers, navigator));
        // Sized and shown here already, and not just in the loop at the end, because opening a row
        // acts on the screen as it is laid out. The size falls back to the same 900 by 640 as in
        // that loop, so the later resize changes nothing.
        screen->resize(sizes.value(name, QSize(900, 640)));
        screen->show();
        waitFor([screen] {
            return !screen->isLoading() && screen->body() != DocumentsHistoryScreen::Body::Loading;
        });
        if (chooseFirst) {
            screen->openRow(0);
            // The cast gives null when the screen has no preview or holds another kind of widget;
            // the wait then ends at once. Otherwise it lasts until the preview has read its
            // document.
            auto *preview = qobject_cast<DraftPreviewScreen *>(screen->preview());
            waitFor([preview] { return !preview || preview->state().has_value(); });
        }
        return screen;
    };
    // Tells whether the PDF of the sample report has been generated, which is done once for both
    // themes.
    bool previewPdf = false;
    // The preview of the sample report; the wide one after its PDF was generated.
    const auto preview = [&](bool withPdf) -> QWidget * {
        if (defectReport.isEmpty())
            defectReport = sampleDefectReport(repositories);
        // The conclusion and the agreement status are stored before the PDF is generated, so it
        // contains them. They stay in the shared report, so the previews without a PDF have to be
        // drawn before this one to show the unfinished state.
        if (withPdf && !previewPdf) {
            test::await(repositories.documents().autosave(
                defectReport, ColumnMap{{"conclusion", "Требуется замена уплотнений"}, {"agreement_status", "pending"}}));
            test::await(repositories.pdfLifecycle().generate(defectReport));
            previewPdf = true;
        }
        auto *screen = new DraftPreviewScreen(defectReport, std::nullopt, false,
                                              DraftPreviewProviders{providers.core, providers.companies, providers.sync,
                                                                    providers.documents, providers.pdf},
                                              navigator);
        // The state is an optional that stays empty until the draft has been read.
        waitFor([screen] { return screen->state().has_value(); });
        return screen;
    };

    // The sample report's overview once read.
    const auto overview = [&]() -> QWidget * {
        if (defectReport.isEmpty())
            defectReport = sampleDefectReport(repositories);
        auto *screen = new DocumentEditScreen(defectReport, providers.core, providers.documents, navigator, {});
        waitFor([screen] { return screen->overview().has_value(); });
        return screen;
    };
    // The first sample photograph in the annotation editor, its arrow chosen.
    const auto annotation = [&]() -> QWidget * {
        samplePhotos();
        auto *screen = new PhotoAnnotationScreen({defectReport}, photoIds.first(), providers.core,
                                                 providers.documents, navigator);
        // The editor may be loaded before its picture has been decoded, and without the picture
        // the canvas has nothing to draw the marks on, so both are waited for.
        waitFor([screen] { return screen->isLoaded() && !screen->canvas()->picture().isNull(); });
        // With nothing selected yet this goes to the first mark, which is the arrow that
        // samplePhotos has stored ahead of the rectangle.
        screen->session()->selectNext(false);
        return screen;
    };

    std::optional<std::pair<QString, QString>> directoryRows;
    // Makes the rows on the first call and answers the id of one of them. The directory list calls
    // it for that effect and ignores the answer.
    const auto directoryRow = [&](bool employee) {
        if (!directoryRows)
            directoryRows = sampleDirectoryRows(repositories);
        return employee ? directoryRows->second : directoryRows->first;
    };
    // The clients list, read; in selection mode with two rows selected and a search typed.
    const auto directoryList = [&](const QString &name, bool selecting) -> QWidget * {
        directoryRow(false);
        auto *screen = new DirectoryListScreen(QStringLiteral("clients"), providers.core, providers.directories,
                                               providers.sync, navigator);
        // There is no fallback size here, unlike elsewhere, so a new name that uses this lambda
        // needs an entry in `sizes`.
        screen->resize(sizes.value(name));
        screen->show();
        waitFor([screen] { return !screen->isLoading(); });
        if (selecting) {
            // The long press on the first row turns the selection mode on and the tap on the third
            // adds to it; the four sample clients are enough for both to exist. The search text is
            // typed afterwards, so the picture shows a selection and a search together.
            screen->longPressRow(0);
            screen->tapRow(2);
            screen->toolbar()->searchField()->setText(QStringLiteral("ООО"));
        }
        return screen;
    };
    const auto directoryForm = [&](bool employee) -> QWidget * {
        // The table and the id are chosen by the same flag, so that the form is not asked for an
        // employee's id among the clients.
        const QString table = employee ? QStringLiteral("employees") : QStringLiteral("clients");
        auto *screen = new DirectoryEditScreen({table, directoryRow(employee), std::nullopt, {}}, providers.core,
                                               providers.directories, providers.documents, navigator);
        waitFor([screen] { return screen->state() == DirectoryEditScreen::State::Form; });
        // The drop-downs read their rows after the form shows.
        QElapsedTimer rows;
        rows.start();
        waitFor([&rows] { return rows.elapsed() > 300; });
        return screen;
    };

    // The dashboard over the sample documents and company, its update check answered by
    // a feed on the test server: with the banner when the feed's version is newer.
    std::unique_ptr<test::TestSyncServer> feedServer;
    const auto dashboard = [&](bool update) -> QWidget * {
        if (defectReport.isEmpty())
            defectReport = sampleDefectReport(repositories);
        if (!historySamples) {
            sampleHistoryDocuments(repositories);
            historySamples = true;
        }
        // One server for the update feed, shared with the about screen: whichever is drawn first
        // starts it. From then on the service address points to it, except while syncSettings
        // builds its screen.
        if (!feedServer) {
            feedServer = std::make_unique<test::TestSyncServer>();
            feedServer->script("GET", QStringLiteral("/download/latest.json"),
                               {200, R"({"platforms":{"windows":{"version":"1.3.0"}}})"}, -1);
            providers.setServiceBaseUrl(feedServer->baseUrl());
        }
        // The feed publishes 1.3.0. A running 1.2.9 is older and brings up the banner; a running
        // 1.3.0 is equal to it and does not.
        runningVersion = update ? QStringLiteral("1.2.9") : QStringLiteral("1.3.0");
        UpdateStatusHolder *updates = &providers.core.updateStatusProvider.read();
        // Drops the result of the check before, which was made for another running version perhaps
        // and would otherwise be shown again.
        updates->invalidate();
        auto *screen = new DashboardScreen({providers.core, providers.companies, providers.sync, providers.documents},
                                           navigator);
        // Shown before its reads land, as in the home shell: a later show would read again.
        screen->show();
        // The read of the stored session too, which decides what the sync banner says.
        waitFor([screen, updates] {
            // The last condition counts the detached tasks of the whole program, so any one left
            // hanging by another picture would keep it from holding. That is why the silent
            // exchange is ended by the error pictures, and the held download by restoredData,
            // before a dashboard follows them.
            return !screen->isLoading() && screen->isBrandLoaded() &&
                   updates->state() != UpdateStatusHolder::State::Loading && !updates->isChecking() &&
                   runningDetachedTasks() == 0;
        });
        return screen;
    };
    // The company list once read, and the form of a company with a logo and employees.
    std::optional<QString> logoCompany;
    const auto companySamples = [&]() -> QString {
        if (!logoCompany)
            logoCompany = sampleCompanies(repositories);
        return *logoCompany;
    };
    const auto companyList = [&](bool withRows) -> QWidget * {
        if (withRows)
            companySamples();
        auto *screen = new CompaniesScreen(false, providers.core, providers.companies, providers.sync, navigator);
        // Shown before its read lands: a later show would read again.
        screen->show();
        // Either the list or the text for no companies will do; which of the two it is follows
        // from the data stored so far.
        waitFor([screen] { return screen->body() != CompaniesScreen::Body::Loading; });
        return screen;
    };
    const auto companyForm = [&](bool withLogo) -> QWidget * {
        // Without an id the form is one for a new company. With the id the sample companies are
        // made first, as this is where they are asked for.
        auto *screen = new CompanyEditScreen(
            withLogo ? std::optional<QString>(companySamples()) : std::nullopt,
            CompanyFormProviders{providers.core, providers.directories, providers.companies},
            navigator);
        // The employees are read apart from the company itself, so the form can be loaded while
        // its list of employees is still on the way.
        waitFor([screen] { return screen->isLoaded() && !screen->employeesSection()->isLoading(); });
        return screen;
    };
    // The form of that company while another device's address and a longer position of the
    // primary employee arrive: the fields show them from their start, under the notice.
    const auto companyFormUpdated = [&]() -> QWidget * {
        // companyForm makes nothing but a CompanyEditScreen, which this cast relies on.
        auto *screen = static_cast<CompanyEditScreen *>(companyForm(true));
        const QString company = *screen->companyId();
        const QString employee = screen->primaryEmployeeId().value_or(QString());
        // Written as a pull writes what it received: without change records.
        const auto write = [&](const QString &address, const QString &position) {
            // Captures by value, so the function that is run against the database has its own
            // copies of the two texts and the two ids and refers to nothing of this one.
            test::await(repositories.database().run([=](SqlConnection &c) {
                c.execute(QStringLiteral("UPDATE companies SET address = ? WHERE id = ?"), {address, company});
                c.execute(QStringLiteral("UPDATE employees SET position = ? WHERE id = ?"), {position, employee});
            }));
        };
        write(QStringLiteral("г. Череповец, Северное шоссе, 75, корпус 2, административно-бытовой комплекс, офис 14"),
              QStringLiteral("Главный инженер по сервисному обслуживанию гидравлического оборудования"));
        // The rows were changed without the repositories, so nothing has told the open form about
        // it. Raising the revision does, and makes it read them again.
        providers.core.localDataRevisionProvider.read().bump();
        // The notice appears when the form has taken the new values in, so after this wait the
        // rows may be changed back.
        waitFor([screen] { return screen->storedRowNotice()->isVisibleTo(screen); });
        // The sample rows as they were, for the pages after this one (the form keeps what it
        // took).
        write(QStringLiteral("г. Череповец, Северное шоссе, 75"), QStringLiteral("Главный инженер"));
        // The second write is not followed by a new revision, so the form is not told of it and
        // still shows the longer texts when it is grabbed.
        return screen;
    };

    // The settings: the tab before anyone signed in (no account card), the page of a
    // signed-in engineer.
    const auto settings = [&](bool signedIn) -> QWidget * {
        if (signedIn) {
            SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
            // The address, a token and the e-mail are written to the store and no sign-in takes
            // place, so no server is asked. The values stay stored after this picture, which is
            // why the tab without an account is drawn before.
            test::await(store.setBaseUrl(QStringLiteral("https://sync.example.ru")));
            test::await(store.setAccessToken(QStringLiteral("sample-token")));
            test::await(store.setAccountEmail(QStringLiteral("ivan.petrov@example.ru")));
        }
        // The first argument tells the tab from the page, and only the page is drawn with the
        // account set above.
        auto *screen = new SettingsScreen(
            !signedIn,
            SettingsScreenProviders{providers.core, providers.sync, providers.dataMaintenance, providers.settings},
            navigator);
        waitFor([screen] { return screen->isAccountRead(); });
        return screen;
    };

    // The import of the sample workbook, previewed; applied once for the log and result.
    auto excelPicker = std::make_unique<test::FixedExcelPicker>();
    // The plain pointer is taken before the picker is moved into its provider, so that
    // importPreview can still give it the path once the workbook has been written.
    test::FixedExcelPicker *picker = excelPicker.get();
    providers.excel.excelFilePickerProvider.overrideWith(std::move(excelPicker));
    const auto importPreview = [&]() -> ImportPreviewScreen * {
        // An empty path means that there is no workbook yet. It is made at the first preview and
        // used for all later ones, which therefore read the same rows.
        if (picker->path.isEmpty()) {
            const QDir sources(root.filePath(QStringLiteral("sample_sources")));
            QDir().mkpath(sources.path());
            picker->path = sampleClientWorkbook(repositories, sources);
        }
        auto *screen = new ImportPreviewScreen(ExcelDataType::Clients, providers.excel, navigator);
        // Goes the way of a user: the button asks the picker, which answers the set path without
        // showing a dialog, and the screen reads the workbook behind it.
        screen->fileButton()->click();
        waitFor([screen] { return screen->preview().has_value() && !screen->isBusy(); });
        return screen;
    };
    std::optional<ImportApplyResult> applied;
    const auto appliedImport = [&]() -> const ImportApplyResult & {
        // Applied once, since a second time all its clients would already be stored and the
        // figures would differ. The previews stand earlier in the table for the same reason: after
        // this their rows are no longer new.
        if (!applied) {
            // The screen is needed just for its preview and is deleted at the end of this block,
            // after the import has been awaited.
            std::unique_ptr<ImportPreviewScreen> screen(importPreview());
            applied = test::await(repositories.importApply().apply(*screen->preview()));
        }
        return *applied;
    };
    const auto importResult = [&]() -> QWidget * {
        const ImportApplyResult &result = appliedImport();
        // The result screen takes its figures from the query of its route, so they are passed as
        // text. Without an error report its path becomes an empty text.
        QHash<QString, QString> query{{QStringLiteral("type"), QStringLiteral("clients")},
                                      {QStringLiteral("total"), QString::number(result.rowsTotal)},
                                      {QStringLiteral("success"), QString::number(result.rowsSuccess)},
                                      {QStringLiteral("updated"), QString::number(result.rowsUpdated)},
                                      {QStringLiteral("skipped"), QString::number(result.rowsSkipped)},
                                      {QStringLiteral("failed"), QString::number(result.rowsFailed)},
                                      {QStringLiteral("errorReport"), result.errorReportPath.value_or(QString())}};
        return new ImportResultScreen(query, providers.excel, navigator);
    };
    const auto importLog = [&](bool withEntries) -> QWidget * {
        // The entries come from applying the import. The empty log has to be drawn before anything
        // has called this, and so stands before the result in the table.
        if (withEntries)
            appliedImport();
        auto *screen = new ImportLogScreen(providers.core, providers.excel, navigator);
        waitFor([screen] { return screen->isLoaded(); });
        return screen;
    };

    // The readiness checks once answered; `withoutBold` reads the PDF fonts from a folder
    // that lacks the bold face, so that one more check fails.
    QTemporaryDir regularFontOnly;
    QFile::copy(PdfFonts::regularAsset(), regularFontOnly.filePath(QStringLiteral("KelmorSans.ttf")));
    const auto readiness = [&](bool withoutBold) -> QWidget * {
        PilotReadinessService &checks = providers.pilot.pilotReadinessServiceProvider.read();
        // Set for both cases, as the service is shared by all four names and must not keep the
        // folder of the picture before.
        checks.setFontFolder(withoutBold ? regularFontOnly.path() : QLatin1String(PdfFonts::kAssetFolder));
        auto *screen = new PilotReadinessScreen(providers.pilot, navigator);
        // Put back as soon as the screen exists and before any event is handled. This relies on
        // the screen starting its checks, and these taking the folder, while it is being built.
        checks.setFontFolder(QLatin1String(PdfFonts::kAssetFolder));
        waitFor([screen] { return !screen->isRunning(); });
        return screen;
    };
    // The tester screens: the scenario with a few steps ticked, the rating as stored, the
    // journal empty and with entries (one opened), and about with an update published.
    const auto testScenario = [&]() -> QWidget * {
        // Three steps are marked as done so that the progress shows a beginning and not the end.
        // Marking them again for the next size or theme leaves the same state.
        for (const char *key : {"create_organization_client", "create_private_client", "create_equipment"})
            test::await(repositories.testScenario().setCompleted(QString::fromLatin1(key), true));
        auto *screen = new TestScenarioScreen(providers.core, providers.pilot, navigator);
        waitFor([screen] { return screen->isContentShown(); });
        return screen;
    };
    const auto testRating = [&]() -> QWidget * {
        // Four marks and one text are given, and the other two texts are empty, so the form shows
        // filled and empty fields. The same rating is stored again for each picture.
        test::await(repositories.testRating().save(
            {4, 5, 3, 4, QStringLiteral("Быстро собирается PDF с фотографиями."), QString(), QString()}));
        auto *screen = new TestRatingScreen(providers.core, providers.pilot, navigator);
        waitFor([screen] { return screen->isLoaded(); });
        return screen;
    };
    const auto errorLog = [&](bool withEntries, bool details) -> QWidget * {
        // Cleared for each picture, because screens drawn earlier may have written entries of
        // their own, and because the two entries below are added anew every time.
        test::await(repositories.errorLog().clear());
        if (withEntries) {
            ErrorLogRequest failed;
            failed.action = QStringLiteral("export_feedback");
            failed.category = QStringLiteral("export");
            failed.error = QStringLiteral("Cannot write feedback file: No space left on device");
            failed.screen = QStringLiteral("FeedbackScreen");
            failed.userMessage = AppLocalizations::text(QStringLiteral("unexpected_error"));
            test::await(repositories.errorLog().log(failed));
            // This entry has the level fatal and names neither a screen nor a message for the
            // user, where the first one has both and leaves the level at its default. The log so
            // shows a full and a sparse card.
            ErrorLogRequest uncaught;
            uncaught.action = QStringLiteral("uncaught_error");
            uncaught.category = QStringLiteral("zone");
            uncaught.level = QStringLiteral("fatal");
            uncaught.error = QStringLiteral("database or disk is full");
            test::await(repositories.errorLog().log(uncaught));
        }
        auto *screen = new ErrorLogScreen(providers.core, navigator);
        waitFor([screen] { return screen->isLoaded(); });
        if (details) {
            // The loop takes over the dialog alone. Its screen is kept here until the end of the
            // run, so that it is neither lost nor deleted while the dialog is being drawn.
            owners.emplace_back(screen);
            screen->resize(900, 640);
            // The index of the last card, which is one of the two entries logged above.
            screen->showDetails(int(screen->cards().size()) - 1);
            auto *dialog = screen->findChild<QDialog *>(QStringLiteral("errorDetailsDialog"));
            // The loop deletes the dialog itself when the picture is done, so it must not delete
            // itself on being closed as well.
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            // Without a parent the dialog is a window of its own that the screen no longer
            // deletes. setParent also hides it; the loop shows it again.
            dialog->setParent(nullptr);
            return dialog;
        }
        return screen;
    };
    const auto about = [&]() -> QWidget * {
        // The name and the version are set on the application, and they stay so for the pictures
        // that follow. 1.2.9 is older than the 1.3.0 of the feed, so the page has an update to
        // tell of.
        QCoreApplication::setApplicationName(QStringLiteral("Kelmor"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.9"));
        if (!feedServer) {
            feedServer = std::make_unique<test::TestSyncServer>();
            feedServer->script("GET", QStringLiteral("/download/latest.json"),
                               {200, R"({"platforms":{"windows":{"version":"1.3.0"}}})"}, -1);
            providers.setServiceBaseUrl(feedServer->baseUrl());
        }
        // With no version given, the check compares with that of the application set above, and
        // not with the one a dashboard has left behind.
        runningVersion.reset();
        UpdateStatusHolder *updates = &providers.core.updateStatusProvider.read();
        updates->invalidate();
        auto *screen = new AboutAppScreen(providers.core, navigator);
        screen->show();
        waitFor([screen, updates] {
            return screen->info().has_value() && updates->state() != UpdateStatusHolder::State::Loading &&
                   !updates->isChecking();
        });
        return screen;
    };

    // The feedback form after an export was asked for without a short title; the status
    // over the sample data.
    const auto feedback = [&]() -> QWidget * {
        auto *screen = new FeedbackScreen(providers.core, providers.pilot, navigator);
        // The fields are addressed by their position. The first one, at 0, is left empty, so that
        // the export asked for below finds something missing.
        screen->textField(1)->setText(QStringLiteral("Фото дефекта не добавляется, если выбрать сразу несколько."));
        screen->textField(2)->setText(QStringLiteral("Открыть дефект, добавить пять фото из галереи."));
        screen->exportButton()->click();
        return screen;
    };
    const auto status = [&]() -> QWidget * {
        auto *screen = new AppStatusScreen(providers.dataMaintenance, navigator);
        screen->show();
        waitFor([screen] { return screen->report().has_value(); });
        return screen;
    };

    // The name of each picture and the function that makes its screen, in drawing order. The order
    // is part of the set-up: stored samples, sign-ins and the service address carry over from one
    // entry to the next, so an entry that is moved may show other data. Each function is called
    // twice, once for each theme, and has to answer a new widget, which the caller deletes.
    const std::vector<std::pair<QString, std::function<QWidget *()>>> screens{
        // Before any sample makes a company.
        {QStringLiteral("company-list-empty-400"), [&] { return companyList(false); }},
        {QStringLiteral("company-list-empty-1400"), [&] { return companyList(false); }},
        {QStringLiteral("splash"), [&] { return new SplashScreen(providers.security, navigator); }},
        {QStringLiteral("startup-error"),
         [&] { return new StartupErrorScreen(QStringLiteral("STARTUP_DB_TIMEOUT"), database, navigator); }},
        {QStringLiteral("startup-error-restore"),
         [&]() -> QWidget * {
             withPreMigrationCopy();
             return new StartupErrorScreen(QStringLiteral("STARTUP_DB_FAILED"), database, navigator);
         }},
        {QStringLiteral("restore-confirm-dialog"),
         [&]() -> QWidget * {
             // The screen serves as the parent of the dialog and is not the picture itself, so it
             // is kept in `owners` until the end of the run.
             owners.push_back(
                 std::make_unique<StartupErrorScreen>(QStringLiteral("STARTUP_DB_FAILED"), database, navigator));
             askConfirmation(owners.back().get(),
                             {AppLocalizations::text(QStringLiteral("restore_pre_migration_backup")),
                              AppLocalizations::text(QStringLiteral("restore_pre_migration_confirm")),
                              AppLocalizations::text(QStringLiteral("cancel")),
                              AppLocalizations::text(QStringLiteral("restore_pre_migration_action"))},
                             [](ConfirmAnswer) {});
             // The dialog is opened without blocking, so it can be found right away among the
             // children of its parent, by its object name.
             auto *dialog = owners.back()->findChild<QDialog *>(QStringLiteral("confirmDialog"));
             // The loop deletes the dialog after the picture, so it must not delete itself on
             // closing. A deleted child takes itself off its parent's list, so the parent does not
             // delete it again.
             dialog->setAttribute(Qt::WA_DeleteOnClose, false);
             // 480 wide, and as high as the wrapped texts need at that width. With a fixed size
             // the resize to 900 by 640 in the loop has no effect on the dialog.
             dialog->setFixedSize(480, dialog->layout()->totalHeightForWidth(480));
             return dialog;
         }},
        {QStringLiteral("document-type-select-400"),
         [&] { return new DocumentTypeSelectScreen(std::nullopt, providers.core, providers.documents, navigator); }},
        {QStringLiteral("document-type-select-1400"),
         [&] { return new DocumentTypeSelectScreen(std::nullopt, providers.core, providers.documents, navigator); }},
        {QStringLiteral("document-edit"), [&] { return overview(); }},
        {QStringLiteral("document-edit-400"), [&] { return overview(); }},
        {QStringLiteral("document-edit-1400"), [&] { return overview(); }},
        {QStringLiteral("document-block-client"), [&] { return blockEditor(DocumentBlock::Client); }},
        {QStringLiteral("document-block-employee"), [&] { return blockEditor(DocumentBlock::Employee); }},
        {QStringLiteral("document-block-repair-object"), [&] { return blockEditor(DocumentBlock::RepairObject); }},
        {QStringLiteral("document-block-agreement"), [&] { return blockEditor(DocumentBlock::Agreement); }},
        {QStringLiteral("document-block-agreement-400"), [&] { return blockEditor(DocumentBlock::Agreement); }},
        {QStringLiteral("document-block-inspection-basis"),
         [&] { return blockEditor(DocumentBlock::InspectionBasis); }},
        {QStringLiteral("documents-history"), [&] { return history(QStringLiteral("documents-history"), false); }},
        {QStringLiteral("photo-group"),
         [&]() -> QWidget * {
             // Comes before the screen is made, because it also creates the report whose id the
             // next line passes on.
             samplePhotos();
             auto *screen = new PhotoGroupScreen({defectReport}, providers.core, providers.documents, navigator);
             waitFor([screen] {
                 // Neither the section nor its photographs have to exist at first, so both are
                 // tested before the tiles are looked at.
                 if (!screen->section() || !screen->section()->photos())
                     return false;
                 const auto &tiles = screen->section()->tiles();
                 // all_of is true for an empty range. Without the first test the wait would end
                 // before a single tile had been made.
                 return !tiles.isEmpty() &&
                        std::all_of(tiles.begin(), tiles.end(), [](PhotoTile *t) { return t->isPictureLoaded(); });
             });
             return screen;
         }},
        {QStringLiteral("photo-viewer"),
         [&]() -> QWidget * {
             samplePhotos();
             auto *screen = new PhotoViewerScreen({defectReport}, photoIds.first(), providers.core, providers.documents,
                                                  navigator);
             waitFor([screen] { return screen->isPictureLoaded(); });
             return screen;
         }},
        {QStringLiteral("photo-annotation"), [&] { return annotation(); }},
        {QStringLiteral("photo-annotation-400"), [&] { return annotation(); }},
        {QStringLiteral("photo-annotation-1400"), [&] { return annotation(); }},
        {QStringLiteral("photo-annotation-burnt"),
         [&]() -> QWidget * {
             samplePhotos();
             // A plain widget holds the editor and the copy side by side. Both have the stretch
             // factor 1, so in a picture 1400 wide each gets about 700.
             auto *pair = new QWidget;
             auto *row = new QHBoxLayout(pair);
             row->setContentsMargins(0, 0, 0, 0);
             auto *screen = new PhotoAnnotationScreen({defectReport}, photoIds.first(), providers.core,
                                                      providers.documents, navigator);
             waitFor([screen] { return screen->isLoaded() && !screen->canvas()->picture().isNull(); });
             // The photograph and its annotated path are used without a test, which relies on
             // samplePhotos having stored and annotated the first one.
             const DocumentPhoto photo = *test::await(repositories.photos().byId(photoIds.first()));
             // Reads the file back from the disk, so the right half shows what was burnt into the
             // copy and the left half what the canvas draws.
             QImageReader reader(*AppPaths::resolve(*photo.annotatedPath));
             row->addWidget(screen, 1);
             row->addWidget(new BurntCopyView(reader.read(), screen->canvas()), 1);
             return pair;
         }},
        {QStringLiteral("account-welcome-400"),
         [&] { return new AccountWelcomeScreen(providers.core, providers.sync, navigator); }},
        {QStringLiteral("account-welcome-1400"),
         [&] { return new AccountWelcomeScreen(providers.core, providers.sync, navigator); }},
        {QStringLiteral("account-welcome-signup-400"),
         [&] {
             // Brings the screen by hand into the state after a registration: the e-mail is filled
             // in, a notice with two paragraphs is shown and the sign-up page is open. Nothing is
             // sent to a server.
             auto *screen = new AccountWelcomeScreen(providers.core, providers.sync, navigator);
             screen->emailField()->setText(QStringLiteral("ivan.petrov@example.ru"));
             screen->setNotice(QStringLiteral("Временный пароль: k7Hq2mPx9RtA\n\nСохраните его и войдите на вкладке «Вход»."));
             screen->showPage(AccountWelcomeScreen::kSignUpPage);
             return screen;
         }},
        {QStringLiteral("account-change-password-400"),
         [&] { return new AccountChangePasswordScreen(providers.sync, navigator); }},
        {QStringLiteral("account-change-password-1400"),
         [&] { return new AccountChangePasswordScreen(providers.sync, navigator); }},
        {QStringLiteral("join-company-400"),
         [&] { return new JoinCompanyScreen(pendingSample, providers.sync, navigator); }},
        {QStringLiteral("join-company-1400"),
         [&] { return new JoinCompanyScreen(pendingSample.mid(0, 1), providers.sync, navigator); }},
        // Over the sync settings, asked to request the company that has the device's tax number.
        {QStringLiteral("join-company-from-settings-400"), [&] { return joinFromSettings(); }},
        {QStringLiteral("join-company-from-settings-1400"), [&] { return joinFromSettings(); }},
        {QStringLiteral("register-organization-400"),
         [&] { return new RegisterOrganizationScreen(providers.core, providers.sync, navigator); }},
        {QStringLiteral("register-organization-1400"),
         [&] {
             // The e-mail has no dot after its @ sign and no other field is filled in here, so
             // submitting gives the form something to object to.
             auto *screen = new RegisterOrganizationScreen(providers.core, providers.sync, navigator);
             screen->field(RegisterOrganizationScreen::Email)->setText(QStringLiteral("boss@example"));
             screen->submit();
             return screen;
         }},
        {QStringLiteral("local-sync-400"), [&] { return localSync(false); }},
        {QStringLiteral("local-sync-1400"), [&] { return localSync(false); }},
        {QStringLiteral("local-sync-open-400"), [&] { return localSync(true); }},
        {QStringLiteral("local-sync-open-1400"), [&] { return localSync(true); }},
        {QStringLiteral("local-sync-running-400"), localSyncRunning},
        {QStringLiteral("local-sync-running-1400"), localSyncRunning},
        {QStringLiteral("local-sync-error-400"), localSyncError},
        {QStringLiteral("local-sync-error-1400"), localSyncError},
        {QStringLiteral("documents-history-wide"),
         [&] { return history(QStringLiteral("documents-history-wide"), true); }},
        {QStringLiteral("defects-list"),
         [&] {
             auto *screen = new DefectsListScreen(lists().defectReport, false, providers.documents, navigator);
             // The condition captures the screen with its own type, because loadedScreen knows it
             // as a QWidget, which has no isLoaded().
             return loadedScreen(screen, [screen] { return screen->isLoaded(); });
         }},
        {QStringLiteral("defects-list-400"),
         [&] {
             auto *screen = new DefectsListScreen(lists().defectReport, false, providers.documents, navigator);
             return loadedScreen(screen, [screen] { return screen->isLoaded(); });
         }},
        {QStringLiteral("stages-list"),
         [&] {
             auto *screen =
                 new InspectionStagesListScreen(lists().inspectionAct, false, providers.documents, navigator);
             return loadedScreen(screen, [screen] { return screen->isLoaded(); });
         }},
        {QStringLiteral("defect-edit"), [&] { return childEditor(true); }},
        {QStringLiteral("defect-edit-400"), [&] { return childEditor(true); }},
        {QStringLiteral("defect-edit-1400"), [&] { return childEditor(true); }},
        {QStringLiteral("stage-edit"), [&] { return childEditor(false); }},
        {QStringLiteral("signatures-list"),
         [&] {
             auto *screen = new SignaturesListScreen(lists().defectReport, false, providers.documents, navigator);
             return loadedScreen(screen, [screen] { return screen->isLoaded(); });
         }},
        {QStringLiteral("signature-edit"),
         [&] {
             // The slot that was given an image in sampleChildLists, so the editor has a signature
             // to show.
             auto *screen = new SignatureEditScreen(lists().defectReport, lists().signedSlot, false, providers.core,
                                                    providers.documents, navigator);
             return loadedScreen(screen, [screen] { return screen->isLoaded(); });
         }},
        {QStringLiteral("signature-pad"),
         [&]() -> QWidget * {
             auto *screen = new SignaturePadScreen(lists().defectReport, lists().signedSlot, false, providers.core,
                                                   providers.documents, navigator);
             // The screen gets its final size and is laid out before the stroke is drawn, since
             // the points are computed from the size of the pad. Before the layout that size is
             // not the one in the picture.
             screen->resize(900, 640);
             screen->show();
             QApplication::processEvents();
             SignaturePad *pad = screen->pad();
             const QSizeF size = pad->size();
             pad->beginStroke({size.width() * 0.2, size.height() * 0.6});
             // Forty steps from 20 to 80 percent of the width. The factor 1 - t lets the swing die
             // down towards the end: at t = 1 the stroke arrives at 0.8 of the width and 0.55 of
             // the height.
             for (int i = 1; i <= 40; ++i) {
                 const qreal t = i / 40.0;
                 pad->extendStroke({size.width() * (0.2 + 0.6 * t),
                                    size.height() * (0.55 - 0.2 * std::sin(t * 9.0) * (1 - t))});
             }
             pad->endStroke();
             return screen;
         }},
        {QStringLiteral("work-order-edit-400"), [&] { return workOrderOverview(false); }},
        {QStringLiteral("work-order-edit-1400"), [&] { return workOrderOverview(false); }},
        {QStringLiteral("work-completion-act-edit-400"), [&] { return workOrderOverview(true); }},
        {QStringLiteral("work-completion-act-edit-1400"), [&] { return workOrderOverview(true); }},
        {QStringLiteral("work-order-main-info-act-400"),
         [&] { return workOrderBlock(true, DocumentBlock::WorkOrderMainInfo); }},
        {QStringLiteral("work-order-main-info-act-1400"),
         [&] { return workOrderBlock(true, DocumentBlock::WorkOrderMainInfo); }},
        {QStringLiteral("work-order-machine-400"),
         [&] { return workOrderBlock(false, DocumentBlock::WorkOrderMachine); }},
        {QStringLiteral("work-order-machine-1400"),
         [&] { return workOrderBlock(false, DocumentBlock::WorkOrderMachine); }},
        {QStringLiteral("work-order-items-cost-400"), [&] { return workOrderItems(WorkOrderLineKind::CostLine); }},
        {QStringLiteral("work-order-items-cost-1400"), [&] { return workOrderItems(WorkOrderLineKind::CostLine); }},
        {QStringLiteral("work-order-item-cost-400"),
         [&] { return workOrderItem(WorkOrderLineKind::CostLine, lineItemSamples().costLine); }},
        {QStringLiteral("work-order-item-cost-1400"),
         [&] { return workOrderItem(WorkOrderLineKind::CostLine, lineItemSamples().costLine); }},
        {QStringLiteral("work-order-item-material-400"),
         [&] { return workOrderItem(WorkOrderLineKind::Material, lineItemSamples().material); }},
        {QStringLiteral("work-order-item-material-1400"),
         [&] { return workOrderItem(WorkOrderLineKind::Material, lineItemSamples().material); }},
        {QStringLiteral("work-order-item-period-400"),
         [&] { return workOrderItem(WorkOrderLineKind::Period, lineItemSamples().period); }},
        {QStringLiteral("work-order-item-period-1400"),
         [&] { return workOrderItem(WorkOrderLineKind::Period, lineItemSamples().period); }},
        {QStringLiteral("work-order-date-picker"),
         [&]() -> QWidget * {
             // Over a window of 1024 by 720, as a newcomer's first work order opens it.
             owners.push_back(std::make_unique<QWidget>());
             // An empty widget is enough as the parent, since the picture is taken of the dialog
             // alone.
             owners.back()->resize(1024, 720);
             // The chosen day lies between the first and the last day that may be picked, which
             // are passed after it. The callback does nothing, as no one answers the dialog.
             askForDate(owners.back().get(),
                        {AppLocalizations::text(QStringLiteral("request_date")), QDate(2026, 3, 5), QDate(2026, 1, 1),
                         QDate(2026, 12, 31), AppLocalizations::text(QStringLiteral("cancel")),
                         AppLocalizations::text(QStringLiteral("confirm"))},
                        [](QDate) {});
             auto *dialog = owners.back()->findChild<QDialog *>(QStringLiteral("datePickerDialog"));
             dialog->setAttribute(Qt::WA_DeleteOnClose, false);
             // Takes the size that the content asks for and then fixes it, so that the loop cannot
             // stretch the dialog to 900 by 640.
             dialog->adjustSize();
             dialog->setFixedSize(dialog->size());
             return dialog;
         }},
        {QStringLiteral("work-order-time-picker"),
         [&]() -> QWidget * {
             owners.push_back(std::make_unique<QWidget>());
             owners.back()->resize(1024, 720);
             // The text is a valid time, so the picker starts at 08:30. With a text that does not
             // parse it would start at the current time, and the picture would differ from run to
             // run.
             pickWorkOrderTime(owners.back().get(), AppLocalizations::text(QStringLiteral("start_time")),
                               QStringLiteral("08:30"), [](QString) {});
             auto *dialog = owners.back()->findChild<QDialog *>(QStringLiteral("timePickerDialog"));
             // pickWorkOrderTime makes its dialog delete itself on closing; this is taken back, as
             // the loop deletes it.
             dialog->setAttribute(Qt::WA_DeleteOnClose, false);
             dialog->adjustSize();
             dialog->setFixedSize(dialog->size());
             return dialog;
         }},
        {QStringLiteral("work-order-item-operations-new-400"),
         [&] { return workOrderItem(WorkOrderLineKind::Operation, std::nullopt); }},
        {QStringLiteral("work-order-item-operations-new-1400"),
         [&] { return workOrderItem(WorkOrderLineKind::Operation, std::nullopt); }},
        {QStringLiteral("directories-menu-400"), [&] { return new DirectoriesMenuScreen(false, navigator); }},
        {QStringLiteral("directories-menu-1400"), [&] { return new DirectoriesMenuScreen(true, navigator); }},
        {QStringLiteral("directory-list-400"),
         [&] { return directoryList(QStringLiteral("directory-list-400"), false); }},
        {QStringLiteral("directory-list-1400"),
         [&] { return directoryList(QStringLiteral("directory-list-1400"), false); }},
        {QStringLiteral("directory-list-selection-400"),
         [&] { return directoryList(QStringLiteral("directory-list-selection-400"), true); }},
        {QStringLiteral("directory-list-selection-1400"),
         [&] { return directoryList(QStringLiteral("directory-list-selection-1400"), true); }},
        {QStringLiteral("directory-edit-client-400"), [&] { return directoryForm(false); }},
        {QStringLiteral("directory-edit-client-1400"), [&] { return directoryForm(false); }},
        {QStringLiteral("directory-edit-employee-400"), [&] { return directoryForm(true); }},
        {QStringLiteral("directory-edit-employee-1400"), [&] { return directoryForm(true); }},
        {QStringLiteral("dashboard-400"), [&] { return dashboard(false); }},
        {QStringLiteral("dashboard-1400"), [&] { return dashboard(false); }},
        {QStringLiteral("dashboard-update-400"), [&] { return dashboard(true); }},
        {QStringLiteral("dashboard-update-1400"), [&] { return dashboard(true); }},
        {QStringLiteral("company-list-400"), [&] { return companyList(true); }},
        {QStringLiteral("company-list-1400"), [&] { return companyList(true); }},
        {QStringLiteral("company-edit-new-400"), [&] { return companyForm(false); }},
        {QStringLiteral("company-edit-new-1400"), [&] { return companyForm(false); }},
        {QStringLiteral("company-edit-logo-400"), [&] { return companyForm(true); }},
        {QStringLiteral("company-edit-logo-1400"), [&] { return companyForm(true); }},
        {QStringLiteral("company-edit-updated-400"), [&] { return companyFormUpdated(); }},
        {QStringLiteral("company-edit-updated-1400"), [&] { return companyFormUpdated(); }},
        {QStringLiteral("draft-preview"), [&] { return preview(false); }},
        {QStringLiteral("draft-preview-400"), [&] { return preview(false); }},
        {QStringLiteral("draft-preview-1400"), [&] { return preview(false); }},
        {QStringLiteral("draft-preview-wide"), [&] { return preview(true); }},
        {QStringLiteral("excel-hub-400"), [&] { return new ImportExportScreen(providers.excel, navigator); }},
        {QStringLiteral("excel-hub-1400"), [&] { return new ImportExportScreen(providers.excel, navigator); }},
        {QStringLiteral("excel-export-400"), [&] { return new ExportScreen(providers.excel, navigator); }},
        {QStringLiteral("excel-export-1400"), [&] { return new ExportScreen(providers.excel, navigator); }},
        {QStringLiteral("excel-import-log-empty-400"), [&] { return importLog(false); }},
        {QStringLiteral("excel-import-log-empty-1400"), [&] { return importLog(false); }},
        {QStringLiteral("excel-import-preview-400"), [&] { return importPreview(); }},
        {QStringLiteral("excel-import-preview-1400"), [&] { return importPreview(); }},
        {QStringLiteral("excel-import-result-400"), [&] { return importResult(); }},
        {QStringLiteral("excel-import-result-1400"), [&] { return importResult(); }},
        {QStringLiteral("excel-import-log-400"), [&] { return importLog(true); }},
        {QStringLiteral("excel-import-log-1400"), [&] { return importLog(true); }},
        {QStringLiteral("pilot-readiness-400"), [&] { return readiness(false); }},
        {QStringLiteral("pilot-readiness-1400"), [&] { return readiness(false); }},
        {QStringLiteral("pilot-readiness-failed-400"), [&] { return readiness(true); }},
        {QStringLiteral("pilot-readiness-failed-1400"), [&] { return readiness(true); }},
        {QStringLiteral("tester-scenario-400"), [&] { return testScenario(); }},
        {QStringLiteral("tester-scenario-1400"), [&] { return testScenario(); }},
        {QStringLiteral("tester-rating-400"), [&] { return testRating(); }},
        {QStringLiteral("tester-rating-1400"), [&] { return testRating(); }},
        {QStringLiteral("tester-error-log-empty-400"), [&] { return errorLog(false, false); }},
        {QStringLiteral("tester-error-log-empty-1400"), [&] { return errorLog(false, false); }},
        {QStringLiteral("tester-error-log-400"), [&] { return errorLog(true, false); }},
        {QStringLiteral("tester-error-log-1400"), [&] { return errorLog(true, false); }},
        {QStringLiteral("tester-error-details"), [&] { return errorLog(true, true); }},
        {QStringLiteral("tester-info-400"), [&] { return new TesterInfoScreen(navigator); }},
        {QStringLiteral("tester-info-1400"), [&] { return new TesterInfoScreen(navigator); }},
        {QStringLiteral("tester-known-issues-400"),
         [&] { return new KnownIssuesScreen(providers.pilot.knownIssuesServiceProvider.read(), navigator); }},
        {QStringLiteral("tester-known-issues-1400"),
         [&] { return new KnownIssuesScreen(providers.pilot.knownIssuesServiceProvider.read(), navigator); }},
        {QStringLiteral("tester-about-400"), [&] { return about(); }},
        {QStringLiteral("tester-about-1400"), [&] { return about(); }},
        {QStringLiteral("tester-feedback-400"), [&] { return feedback(); }},
        {QStringLiteral("tester-feedback-1400"), [&] { return feedback(); }},
        {QStringLiteral("tester-status-400"), [&] { return status(); }},
        {QStringLiteral("tester-status-1400"), [&] { return status(); }},
        // The account signs in for these.
        {QStringLiteral("sync-settings-sign-in-400"), [&] { return syncSettings(false); }},
        {QStringLiteral("sync-settings-sign-in-1400"), [&] { return syncSettings(false); }},
        {QStringLiteral("sync-settings-400"), [&] { return syncSettings(true); }},
        {QStringLiteral("sync-settings-1400"), [&] { return syncSettings(true); }},
        {QStringLiteral("sync-settings-receiving-400"), [&] { return receivingFiles(); }},
        {QStringLiteral("sync-settings-receiving-1400"), [&] { return receivingFiles(); }},
        {QStringLiteral("sync-settings-restored-400"),
         [&] {
             // The data are marked as restored before the screen is made, so that it finds the
             // mark while it reads its state.
             restoredData();
             return preparedSyncSettings([](SyncSettingsScreen *) { return true; });
         }},
        {QStringLiteral("sync-settings-restored-1400"),
         [&] {
             restoredData();
             return preparedSyncSettings([](SyncSettingsScreen *) { return true; });
         }},
        {QStringLiteral("dashboard-restored-400"),
         [&] {
             // Marks the data first, for the sync banner. The dashboard is then drawn with the
             // feed's own version running, so the update banner does not appear beside it.
             restoredData();
             return dashboard(false);
         }},
        {QStringLiteral("dashboard-restored-1400"),
         [&] {
             restoredData();
             return dashboard(false);
         }},
        // The pictures from here on see the sample account's data up to date again.
        {QStringLiteral("sync-settings-companies-joined-400"), [&] { return companiesJoined(); }},
        {QStringLiteral("sync-settings-companies-joined-1400"), [&] { return companiesJoined(); }},
        {QStringLiteral("review-queue-400"), [&] { return reviewQueue(std::nullopt, {}); }},
        {QStringLiteral("review-queue-1400"), [&] { return reviewQueue(std::nullopt, {}); }},
        {QStringLiteral("review-queue-empty-400"), [&] { return reviewQueue(200, R"({"documents":[]})"); }},
        {QStringLiteral("review-queue-empty-1400"), [&] { return reviewQueue(200, R"({"documents":[]})"); }},
        {QStringLiteral("review-queue-no-permission-400"),
         [&] { return reviewQueue(403, R"({"detail":"Not allowed to review documents"})"); }},
        {QStringLiteral("review-queue-no-permission-1400"),
         [&] { return reviewQueue(403, R"({"detail":"Not allowed to review documents"})"); }},
        // Last: the page signs the sample engineer in.
        {QStringLiteral("settings-tab-400"), [&] { return settings(false); }},
        {QStringLiteral("settings-tab-1400"), [&] { return settings(false); }},
        {QStringLiteral("settings-400"), [&] { return settings(true); }},
        {QStringLiteral("settings-1400"), [&] { return settings(true); }},
        // After every other page that uses the sample account: another account signs in.
        {QStringLiteral("sync-settings-company-taken-400"), [&] { return companyTaken(); }},
        {QStringLiteral("sync-settings-company-taken-1400"), [&] { return companyTaken(); }},
        {QStringLiteral("sync-settings-request-accepted-400"), [&] { return requestAccepted(); }},
        {QStringLiteral("sync-settings-request-accepted-1400"), [&] { return requestAccepted(); }},
        {QStringLiteral("sync-settings-signed-out-server-failed-400"), [&] { return signedOutServerFailed(); }},
        {QStringLiteral("sync-settings-signed-out-server-failed-1400"), [&] { return signedOutServerFailed(); }},
    };
    for (const auto &[name, make] : screens) {
        // A skipped entry does not call its function, so a run with a prefix makes no more samples
        // than the chosen pictures ask for. The comparison is with the start of the name: "defect"
        // takes defects-list and defect-edit alike.
        if (!only.isEmpty() && !name.startsWith(only))
            continue;
        for (const bool dark : {false, true}) {
            // The theme is applied before the screen is made, because some colours are taken over
            // during construction, such as that of the plus icon on the add button of the
            // operation form.
            ThemeApplier::apply(dark ? AppTheme::dark() : AppTheme::light());
            // Owns the screen for one picture. It is deleted at the end of the pass, before the
            // other theme is applied.
            std::unique_ptr<QWidget> screen(make());
            // Sizes by name, with 900 by 640 for the rest. Screens that were sized while being
            // made have the same size already.
            screen->resize(sizes.value(name, QSize(900, 640)));
            screen->show();
            // Lets the layout and paint events that show() has posted run before the picture is
            // taken.
            QApplication::processEvents();
            // Inputs that fit their height to the shown style ask for one more layout pass.
            QApplication::processEvents();
            const QString path =
                folder.filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            // The first picture that cannot be written ends the run: a folder that is missing or
            // cannot be written to would fail for the others too.
            if (!screen->grab().save(path)) {
                QTextStream(stderr) << "cannot write " << path << "\n";
                return 1;
            }
        }
    }
    // A LAN exchange still waiting on the silent peer ends before the process does.
    while (QTcpSocket *socket = silentPeer.nextPendingConnection())
        socket->abort();
    // When the error pictures were drawn, the peer is closed already and none of this has any
    // effect. A run limited to the pictures of a running exchange gets here with it still open.
    silentPeer.close();
    // Aborting the connection ends the exchange, but the controller learns of it through the event
    // loop, so events are handled until it is idle. The locals it uses are destroyed after that.
    waitFor([&] { return !peerLink.state().busy; });
    return 0;
}
