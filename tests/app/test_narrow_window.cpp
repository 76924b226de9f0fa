// Every route of the application's table shown in the application's window over real
// rows, opened at 1400 px: no screen asks the window to be wider than 400 px, also not a
// screen under the shown one; and at 400 px nothing on the screen reaches past the edge
// of what holds it, no plain label, button or drop-down is narrower than its text, every
// field shows the start of its text, a screen's title takes a second line before it
// elides, and Tab reaches every control that takes the focus, in view.

#include "app/app_routes.h"
#include "app/main_window.h"
#include "core/navigation/nav_button.h"
#include "core/routing/router.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_check_box.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/labeled_combo_box.h"
#include "features/directories/domain/directory_definition.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/work_order_line_kind.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/app_composition.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

namespace {

constexpr int kNarrow = 400;

// The width a layout gives `widget` at the least: its own minimum, else what its size
// policy lets it shrink to.
int layoutMinimumWidth(const QWidget *widget)
{
    if (widget->minimumWidth() > 0)
        return widget->minimumWidth();
    const QSizePolicy::Policy policy = widget->sizePolicy().horizontalPolicy();
    if (policy == QSizePolicy::Ignored)
        return 0;
    if (policy & QSizePolicy::ShrinkFlag)
        return widget->minimumSizeHint().width();
    return qMax(widget->sizeHint().width(), widget->minimumSizeHint().width());
}

QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QString name = w->objectName();
        path.prepend(name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
        if (path.size() == 4)
            break;
    }
    return path.join(QLatin1Char('/'));
}

// The shown widgets under `root` that ask for more than `limit` px and hold no shown
// child that does: where a too wide minimum comes from.
QStringList widerThan(const QWidget *root, int limit)
{
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || layoutMinimumWidth(widget) <= limit)
            continue;
        bool deeper = false;
        for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            deeper = deeper || (child->isVisibleTo(root) && layoutMinimumWidth(child) > limit);
        if (!deeper)
            found.append(QStringLiteral("%1 (%2 px)").arg(describe(widget)).arg(layoutMinimumWidth(widget)));
    }
    return found;
}

// Whether `widget` sits in content that scrolls sideways, where it may reach past the
// viewport's edge.
bool scrollsSideways(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w))
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && w != widget->parentWidget())
                return true;
    return false;
}

// The shown widgets under `root` that reach past the right edge of their parent, and the
// plain labels, buttons and drop-downs narrower than their text. The destinations of the
// home shell elide their labels themselves (tests/support/nav_labels.h checks them).
QStringList cutWidgets(const QWidget *root)
{
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->isWindow())
            continue;
        const QWidget *parent = widget->parentWidget();
        if (parent && !scrollsSideways(widget) && widget->geometry().right() >= parent->width())
            found.append(QStringLiteral("%1 ends at %2 in %3 px: %4")
                             .arg(describe(widget))
                             .arg(widget->geometry().right() + 1)
                             .arg(parent->width())
                             .arg(widerThan(widget, parent->width() - 40).join(QStringLiteral(", "))));
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (label && !qobject_cast<const ElidedLabel *>(label) && !qobject_cast<const ClampedLabel *>(label) &&
            !label->wordWrap() && !label->text().isEmpty() && label->textFormat() != Qt::RichText &&
            !(label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
            if (needed > label->contentsRect().width())
                found.append(QStringLiteral("label %1 \"%2\": %3 px in %4 px")
                                 .arg(describe(label), label->text())
                                 .arg(needed)
                                 .arg(label->contentsRect().width()));
        }
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        if (button && !qobject_cast<const ElidedButton *>(button) && !qobject_cast<const ElidedCheckBox *>(button) &&
            !qobject_cast<const NavButton *>(button) && !button->text().isEmpty() &&
            button->width() < button->sizeHint().width())
            found.append(QStringLiteral("button %1 \"%2\": %3 px, asks %4 px")
                             .arg(describe(button), button->text())
                             .arg(button->width())
                             .arg(button->sizeHint().width()));
        const auto *combo = qobject_cast<const QComboBox *>(widget);
        if (combo && !qobject_cast<const ElidedComboBox *>(combo) && !combo->isEditable()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (needed > field.width())
                found.append(QStringLiteral("drop-down %1 \"%2\": %3 px in %4 px")
                                 .arg(describe(combo), combo->currentText())
                                 .arg(needed)
                                 .arg(field.width()));
        }
    }
    return found;
}

// The shown one-line fields under `root` whose text starts out of view: a form shows
// the start of what it filled in (a long name, not its end) until the user moves into
// the field.
QStringList fieldsShowingTheirEnd(const QWidget *root)
{
    QStringList found;
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->isVisibleTo(root) || field->text().isEmpty())
            continue;
        // The field places its text where it paints it.
        field->grab();
        const int first = field->cursorPositionAt(QPoint(0, field->height() / 2));
        if (first > 0)
            found.append(QStringLiteral("field %1 \"%2\" shows it from character %3")
                             .arg(describe(field), field->text())
                             .arg(first));
    }
    return found;
}

// The titles shown under `root` (labels of the titles' text style: a top bar's, a heading
// beside a status) that elide on one line where a second would hold more, or whose lines
// do not fit in their height.
QStringList titlesCutOnOneLine(const QWidget *root)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->property("textStyle").toString() != QLatin1String("titleLarge"))
            continue;
        QStringList lines;
        bool elided = false;
        if (const auto *clamped = qobject_cast<const ClampedLabel *>(label)) {
            lines = clamped->shownLines();
            elided = clamped->isElided();
        } else if (const auto *elidedLabel = qobject_cast<const ElidedLabel *>(label)) {
            lines = {elidedLabel->shownText()};
            elided = elidedLabel->isElided();
        } else {
            continue; // a plain label: cutWidgets checks it
        }
        if (elided && lines.size() < 2)
            found.append(QStringLiteral("title %1 \"%2\" elided on one line: \"%3\"")
                             .arg(describe(label), label->text(), lines.join(QLatin1Char('|'))));
        if (label->contentsRect().height() < int(lines.size()) * label->fontMetrics().lineSpacing())
            found.append(QStringLiteral("title %1: %2 lines in %3 px")
                             .arg(describe(label))
                             .arg(lines.size())
                             .arg(label->contentsRect().height()));
    }
    return found;
}

// Whether Tab stops at `widget`.
bool isTabStop(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->focusProxy();
}

// The stop `widget` belongs to: a group of choices (segments, destinations, radio
// buttons) is one stop, entered at one of them; the arrows move within it.
const QObject *tabStopOf(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (button && button->isCheckable() && button->group())
        return button->group();
    if (button && button->autoExclusive())
        return button->parentWidget();
    return widget;
}

// The shown controls of `screen` that Tab should stop at but that Tab, pressed over and
// over from where the focus is, never reaches; those it reaches out of view (a page
// scrolls to the control that takes the focus); and stops outside the screen.
QStringList unreachableByTab(QWidget *screen)
{
    QHash<const QObject *, QWidget *> wanted;
    for (QWidget *widget : screen->findChildren<QWidget *>())
        if (isTabStop(widget))
            wanted.insert(tabStopOf(widget), widget);
    QStringList found;
    QSet<const QObject *> reached;
    for (qsizetype press = 0; press < 2 * wanted.size() + 4; ++press) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return {QStringLiteral("no widget has the focus")};
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        if (!focus)
            return {QStringLiteral("Tab leaves no widget with the focus")};
        // Nothing outside the screen shows focus: Tab would stop where nobody sees it.
        if (!screen->isAncestorOf(focus)) {
            found.append(QStringLiteral("Tab stops at %1, outside the screen").arg(describe(focus)));
            continue;
        }
        reached.insert(tabStopOf(focus));
        if (focus->visibleRegion().isEmpty())
            found.append(QStringLiteral("%1 takes the focus out of view").arg(describe(focus)));
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!reached.contains(it.key()))
            found.append(QStringLiteral("Tab never reaches %1").arg(describe(it.value())));
    found.removeDuplicates();
    found.sort();
    return found;
}

} // namespace

class TestNarrowWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void screenFitsNarrowWindow_data();
    void screenFitsNarrowWindow();
    void everyRouteIsWalked();
    void screenUnderTheShownOneDoesNotHoldTheWindow_data();
    void screenUnderTheShownOneDoesNotHoldTheWindow();

private:
    QString located(QString location) const;
    // Shows the window `width` px wide and waits for what the screens started to end.
    bool showAt(int width);
    // The window's minimum width, as the layout sets it and as the window asks for it,
    // with where a larger one comes from.
    QString minimumWidthFault() const;

    std::unique_ptr<test::AppComposition> m_app;
    std::unique_ptr<MainWindow> m_window;
    std::optional<RouteTable> m_table;
    QTemporaryDir m_sources;
    QHash<QString, QString> m_ids;
    QSet<QString> m_walked;
};

void TestNarrowWindow::initTestCase()
{
    m_app = std::make_unique<test::AppComposition>();
    AppRepositories &rows = m_app->repositories;
    Providers &providers = m_app->providers;

    // Signed in, so that the guard lets every screen through.
    SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
    test::await(store.setBaseUrl(providers.core.serviceBaseUrl()));
    test::await(store.setAccessToken(QStringLiteral("token-1")));
    test::await(store.setAccountEmail(QStringLiteral("engineer@example.ru")));
    test::await(providers.sync.syncSessionGateProvider.read().refresh(store));

    // Long names everywhere a screen shows one.
    const QString company = test::await(rows.companyProfiles().save(
        std::nullopt, QStringLiteral("ООО «Северо-Западная сервисная компания гидравлического оборудования»"),
        {.inn = QStringLiteral("7707083893"), .address = QStringLiteral("г. Череповец, Северное шоссе, 75"),
         .makeActive = true}));
    m_ids.insert(QStringLiteral("company"), company);
    const QString employee = test::await(rows.directories().save(
        QStringLiteral("employees"), ColumnMap{{"company_id", company},
                                               {"full_name", "Константинопольский Александр Вячеславович"},
                                               {"position", "Главный инженер по обслуживанию"},
                                               {"is_primary", true}}));
    m_ids.insert(QStringLiteral("employee"), employee);
    const QString client = test::await(rows.directories().save(
        QStringLiteral("clients"), ColumnMap{{"client_type", "organization"},
                                             {"name", "ООО «Региональная строительно-монтажная компания Восток»"},
                                             {"inn", "5408123456"}}));
    m_ids.insert(QStringLiteral("client"), client);

    const QString report = test::await(rows.documentCreation().create(DocumentType::DefectReport));
    test::await(rows.documents().autosave(report, ColumnMap{{"client_id", client}}));
    m_ids.insert(QStringLiteral("report"), report);
    DefectFields leak;
    leak.description = QStringLiteral("Течь масла по разъёму корпуса коробки передач, следы масла на раме");
    m_ids.insert(QStringLiteral("defect"), test::await(rows.defects().save(report, std::nullopt, leak)));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(120, 110, 100));
    const QString photoFile = m_sources.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(picture.save(photoFile, "JPEG"));
    m_ids.insert(QStringLiteral("photo"), test::await(rows.photos().addFromPath(report, photoFile, std::nullopt,
                                                                                 std::nullopt, std::nullopt)));
    const QList<Signature> signatures = test::await(rows.signatures().ensureDefaultSignatures(
        report, {QStringLiteral("Константинопольский Александр Вячеславович"),
                 QStringLiteral("Главный инженер по обслуживанию"), QString(), QString()}));
    m_ids.insert(QStringLiteral("signature"), signatures.first().id);

    const QString act = test::await(rows.documentCreation().create(DocumentType::InspectionAct));
    m_ids.insert(QStringLiteral("act"), act);
    InspectionStageFields stage;
    stage.title = QStringLiteral("Осмотр рамы, подрамника и узлов крепления навесного оборудования");
    m_ids.insert(QStringLiteral("stage"), test::await(rows.inspectionStages().save(act, std::nullopt, stage)));

    const QString order = test::await(rows.documentCreation().create(DocumentType::WorkOrder));
    m_ids.insert(QStringLiteral("order"), order);
    WorkOrderRepository &lines = rows.workOrders();
    m_ids.insert(QStringLiteral("operations"),
                 test::await(lines.saveOperation(order, QStringLiteral("Течь масла из-под гидрораспределителя"),
                                                 QStringLiteral("3"), QStringLiteral("Замена уплотнений золотников"))));
    m_ids.insert(QStringLiteral("cost"),
                 test::await(lines.saveCostLine(order,
                                                QStringLiteral("Выезд специалиста на объект заказчика за пределы "
                                                               "города с доставкой диагностического оборудования"),
                                                QStringLiteral("км"))));
    m_ids.insert(QStringLiteral("materials"),
                 test::await(lines.saveMaterial(order, QStringLiteral("Фильтр гидравлический возвратный"),
                                                QStringLiteral("шт"), QStringLiteral("2"), QStringLiteral("4 850"),
                                                QStringLiteral("9 700,00"), std::nullopt)));
    m_ids.insert(QStringLiteral("periods"),
                 test::await(lines.savePeriod(order, QStringLiteral("05.03.2026"), QStringLiteral("08:30"),
                                              QStringLiteral("17:00"), QStringLiteral("Обед 1 ч"))));

    m_table = appRouteTable(providers);
    m_window = std::make_unique<MainWindow>(providers);
    m_window->resize(1400, 720);
    m_window->show();
    // Keys go to the active window only.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestNarrowWindow::cleanupTestCase()
{
    m_window.reset();
    QVERIFY(m_app->settle());
    m_app.reset();
}

QString TestNarrowWindow::located(QString location) const
{
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        location.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return location;
}

bool TestNarrowWindow::showAt(int width)
{
    m_window->resize(width, 720);
    if (!m_app->settle())
        return false;
    // The layouts that the window's size and the screens' reads asked for.
    QApplication::processEvents();
    return m_window->width() == width;
}

QString TestNarrowWindow::minimumWidthFault() const
{
    const int set = m_window->minimumSize().width();
    const int asked = m_window->minimumSizeHint().width();
    if (set <= kNarrow && asked <= kNarrow)
        return {};
    return QStringLiteral("%1 makes the window at least %2 px wide (asks %3 px): %4")
        .arg(m_window->routes().currentLocation())
        .arg(set)
        .arg(asked)
        .arg(widerThan(m_window.get(), kNarrow).join(QStringLiteral("; ")));
}

// Every route with a screen is in the walk: a route added to the table joins it there.
void TestNarrowWindow::everyRouteIsWalked()
{
    QStringList missing;
    for (const QString &pattern : m_table->patterns()) {
        RouteMatch match;
        const RouteTable::Route *route = m_table->match(ParsedLocation::parse(pattern), &match);
        if (route && !route->redirectTo && !m_walked.contains(pattern))
            missing.append(pattern);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestNarrowWindow::screenFitsNarrowWindow_data()
{
    QTest::addColumn<QString>("location");
    // Why Tab does not reach all of the screen yet; empty where it does.
    QTest::addColumn<QString>("knownTabFault");
    // Forms with fields of several lines built after the screen: Tab goes round the body's
    // controls only, never to the top bar's back arrow and the pickers above the fields
    // (Esc and Alt+Left still go back).
    const QString bodyCycle = QStringLiteral("Tab cycles within the form's body only");
    const QHash<QString, QString> knownTabFaults{
        {QStringLiteral("/auth/welcome"),
         QStringLiteral("the welcome screen's tab order leaves the e-mail field and the page out")},
        {QStringLiteral("/documents/{report}/block/client"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/responsiblePerson"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/employee"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/inspectionBasis"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/inspectionLocation"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/repairObject"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/photos"), bodyCycle},
        {QStringLiteral("/documents/{report}/block/conclusion"), bodyCycle},
        {QStringLiteral("/documents/{order}/work-order/block/workOrderMainInfo"), bodyCycle},
        {QStringLiteral("/documents/{order}/work-order/block/workOrderMachine"), bodyCycle},
        {QStringLiteral("/documents/{order}/work-order/block/workOrderClientInfo"), bodyCycle},
        {QStringLiteral("/documents/{order}/work-order/block/workOrderNote"), bodyCycle},
        {QStringLiteral("/documents/{order}/work-order/items/operations/new"), bodyCycle},
    };
    const auto row = [&knownTabFaults](const QString &location) {
        QTest::newRow(qPrintable(location)) << location << knownTabFaults.value(location);
    };
    for (const char *location :
         {"/", "/startup-error?code=db_open", "/auth/welcome", "/auth/change-password", "/auth/join",
          "/dashboard?tab=home", "/dashboard?tab=history", "/dashboard?tab=directories", "/dashboard?tab=company",
          "/dashboard?tab=settings", "/documents/new", "/documents/new/defect-report", "/documents/new/inspection-act",
          "/documents/new/work-order", "/documents/history", "/documents/{report}/edit", "/documents/{act}/edit",
          "/documents/{order}/edit", "/documents/{report}/photos", "/documents/{report}/photos/{photo}",
          "/documents/{report}/photos/{photo}/annotate", "/documents/{report}/defects",
          "/documents/{report}/defects/new", "/documents/{report}/defects/{defect}/edit", "/documents/{act}/stages",
          "/documents/{act}/stages/new", "/documents/{act}/stages/{stage}/edit", "/documents/{report}/signatures",
          "/documents/{report}/signatures/new", "/documents/{report}/signatures/{signature}/edit",
          "/documents/{report}/signatures/{signature}/pad", "/documents/{report}/preview", "/settings",
          "/settings/directories", "/settings/companies", "/settings/companies/new",
          "/settings/companies/{company}/edit", "/settings/sync", "/settings/sync/register", "/settings/local-sync",
          "/review", "/excel", "/excel/result?type=clients&total=3&success=1&updated=1&skipped=0&failed=1",
          "/excel/log", "/excel/export", "/settings/pilot-readiness", "/settings/test-scenario",
          "/settings/test-rating", "/settings/feedback", "/settings/error-log", "/settings/tester-info",
          "/settings/known-issues", "/settings/status", "/settings/about"})
        row(QString::fromLatin1(location));
    for (DocumentBlock block : allDocumentBlocks()) {
        const QString name = documentBlockStorage(block);
        if (name.startsWith(QLatin1String("workOrder")))
            row(QStringLiteral("/documents/{order}/work-order/block/") + name);
        else
            row(QStringLiteral("/documents/{report}/block/") + name);
    }
    for (WorkOrderLineKind kind : allWorkOrderLineKinds()) {
        const QString key = workOrderLineKindKey(kind);
        row(QStringLiteral("/documents/{order}/work-order/items/") + key);
        row(QStringLiteral("/documents/{order}/work-order/items/") + key + QStringLiteral("/new"));
        row(QStringLiteral("/documents/{order}/work-order/items/%1/{%1}/edit").arg(key));
    }
    for (const DirectoryDefinition &directory : directoryDefinitions()) {
        row(QStringLiteral("/directory/") + directory.table);
        row(QStringLiteral("/directory/") + directory.table + QStringLiteral("/new"));
    }
    row(QStringLiteral("/directory/clients/{client}/edit"));
    row(QStringLiteral("/directory/employees/{employee}/edit"));
    for (ExcelDataType type : allExcelDataTypes())
        row(QStringLiteral("/excel/import/") + excelDataTypeStorage(type));
}

// The screen opened in a wide window leaves the window free to go to 400 px; there it
// fits and Tab reaches all of it.
void TestNarrowWindow::screenFitsNarrowWindow()
{
    QFETCH(QString, location);
    QFETCH(QString, knownTabFault);
    const QString shown = located(location);
    RouteMatch match;
    if (m_table->match(ParsedLocation::parse(shown), &match))
        m_walked.insert(match.pattern);
    Router &routes = m_window->routes();
    QVERIFY(showAt(1400));
    routes.go(shown);
    QVERIFY(m_app->settle());
    QApplication::processEvents();
    const QString wide = minimumWidthFault();
    QVERIFY2(wide.isEmpty(), qPrintable(wide));

    QVERIFY(showAt(kNarrow));
    const QString narrow = minimumWidthFault();
    QVERIFY2(narrow.isEmpty(), qPrintable(narrow));
    const QStringList cut = cutWidgets(routes.currentScreen());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    // Before Tab moves into the fields.
    const QStringList ends = fieldsShowingTheirEnd(routes.currentScreen());
    QVERIFY2(ends.isEmpty(), qPrintable(ends.join(QLatin1Char('\n'))));
    const QStringList titles = titlesCutOnOneLine(routes.currentScreen());
    QVERIFY2(titles.isEmpty(), qPrintable(titles.join(QLatin1Char('\n'))));
    const QStringList untabbed = unreachableByTab(routes.currentScreen());
    if (!knownTabFault.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownTabFault), Continue);
    QVERIFY2(untabbed.isEmpty(), qPrintable(untabbed.join(QLatin1Char('\n'))));
}

void TestNarrowWindow::screenUnderTheShownOneDoesNotHoldTheWindow_data()
{
    QTest::addColumn<QString>("under");
    QTest::addColumn<QString>("over");
    QTest::newRow("company form over the history with its preview")
        << "/documents/history" << "/settings/companies/{company}/edit";
    QTest::newRow("company form over the shell's wide rail") << "/dashboard?tab=company"
                                                             << "/settings/companies/{company}/edit";
    QTest::newRow("document over the history tab") << "/dashboard?tab=history" << "/documents/{report}/edit";
}

// A screen covered by another keeps the layout of the width it was last shown at; the
// window goes to 400 px all the same, and the screen under it shows its narrow form
// when it shows again.
void TestNarrowWindow::screenUnderTheShownOneDoesNotHoldTheWindow()
{
    QFETCH(QString, under);
    QFETCH(QString, over);
    Router &routes = m_window->routes();
    QVERIFY(showAt(1400));
    routes.go(located(under));
    QVERIFY(m_app->settle());
    QWidget *below = routes.currentScreen();
    routes.push(located(over));
    QVERIFY(m_app->settle());
    QApplication::processEvents();
    QCOMPARE(routes.depth(), 2);
    QVERIFY(!below->isVisible());
    QString fault = minimumWidthFault();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QVERIFY(showAt(kNarrow));
    routes.pop();
    QVERIFY(showAt(kNarrow));
    QCOMPARE(routes.currentScreen(), below);
    fault = minimumWidthFault();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QStringList cut = cutWidgets(below);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestNarrowWindow)
#include "test_narrow_window.moc"
