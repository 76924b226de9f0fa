// The Excel screens through the application's router on a real database and real
// workbooks: the hub, the import preview with its modes, the result, the import log and
// the export screen. Files go to a recording share sheet; the open-file dialog is a
// fixed path.

#include "core/common/local_time.h"
#include "core/storage/app_paths.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/directories/directory_screen_fixture.h"
#include "features/excel/data/excel_file_share_service.h"
#include "features/excel/data/xlsx_writer.h"
#include "features/excel/presentation/export_screen.h"
#include "features/excel/presentation/import_export_screen.h"
#include "features/excel/presentation/import_log_screen.h"
#include "features/excel/presentation/import_preview_model.h"
#include "features/excel/presentation/import_preview_screen.h"
#include "features/excel/presentation/import_result_screen.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/fixed_excel_picker.h"
#include "support/recording_opener.h"
#include "support/recording_share_sink.h"
#include "support/state_recorder.h"
#include "support/stepping_clock.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

using namespace kelmor;

namespace {

// A long preview or import on a loaded machine, in a sanitizer build too.
constexpr int kLongWait = 120'000;

struct Fixture : test::DirectoryScreenFixture {
    test::RecordingShareSink *sink = nullptr;
    test::RecordingOpener *opener = nullptr;
    test::FixedExcelPicker *picker = nullptr;

    // `noFileManager`: the desktop's own sink shares, and no folder opens.
    explicit Fixture(bool noFileManager = false)
    {
        if (noFileManager) {
            opener = test::shareWithoutFileManager(providers.core);
        } else {
            auto ownSink = std::make_unique<test::RecordingShareSink>();
            sink = ownSink.get();
            providers.core.shareSinkProvider.overrideWith(std::move(ownSink));
        }
        auto ownPicker = std::make_unique<test::FixedExcelPicker>();
        picker = ownPicker.get();
        providers.excel.excelFilePickerProvider.overrideWith(std::move(ownPicker));
        RouteTable table = appRouteTable(providers);
        router = std::make_unique<Router>(std::move(table), Router::Redirect{});
        showWindow();
    }

    // A clients workbook of `count` rows: every `nameless`-th row without a name (an
    // error), the rest named "Клиент <n>" with INN "77<n>".
    QString clientsWorkbook(const QString &name, int count, int nameless = 0)
    {
        QList<QStringList> rows{{QStringLiteral("client_type"), QStringLiteral("organization_name"),
                                 QStringLiteral("inn"), QStringLiteral("phone")}};
        for (int i = 1; i <= count; ++i) {
            const bool error = nameless > 0 && i % nameless == 0;
            rows.append({QStringLiteral("organization"), error ? QString() : QStringLiteral("Клиент %1").arg(i),
                         QStringLiteral("77%1").arg(100000 + i), QStringLiteral("+7 900 %1").arg(1000000 + i)});
        }
        const QString path = QDir(AppPaths::root()).filePath(name);
        writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), rows}});
        return path;
    }
    void storedClient(int n)
    {
        saveRow(QStringLiteral("clients"), ColumnMap{{"name", QStringLiteral("Клиент %1").arg(n)},
                                                     {"inn", QStringLiteral("77%1").arg(100000 + n)},
                                                     {"client_type", "organization"}});
    }

    ImportPreviewScreen *openPreview(const QString &type)
    {
        router->go(QStringLiteral("/excel/import/") + type);
        return shown<ImportPreviewScreen>();
    }
    // Chooses the picker's file and waits for the screen to settle.
    static bool choose(ImportPreviewScreen *screen, int wait = kWait)
    {
        screen->fileButton()->click();
        return QTest::qWaitFor([screen] { return !screen->isBusy(); }, wait);
    }
    static int rowsWith(const ExcelImportPreview &preview, ImportRowStatus status)
    {
        return int(std::count_if(preview.rows.cbegin(), preview.rows.cend(),
                                 [status](const ExcelImportRow &row) { return row.status == status; }));
    }
    static QString shownMessage(QWidget *screen)
    {
        TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
        return bar ? bar->message() : QString();
    }
    static QString chip(ImportPreviewScreen *screen, int index) { return screen->chips().at(index)->text(); }

    static void press(QWidget *widget, Qt::Key key)
    {
        widget->setFocus();
        QTest::keyClick(widget, key);
    }
};

} // namespace

class TestExcelScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The hub's cards open their screens from the keyboard; back from the hub with
    // nothing to go back to leads to the dashboard.
    void hubCardsAndBack()
    {
        Fixture f;
        f.router->go(QStringLiteral("/excel"));
        auto *hub = f.shown<ImportExportScreen>();
        QVERIFY(hub);
        QCOMPARE(hub->appBar()->title(), QStringLiteral("Импорт / Экспорт"));
        QCOMPARE(hub->importCard(ExcelDataType::Equipment)->titleLabel()->text(), QStringLiteral("Техника"));

        const QList<std::pair<QWidget *, QString>> cards{
            {hub->importCard(ExcelDataType::Clients), QStringLiteral("/excel/import/clients")},
            {hub->importCard(ExcelDataType::DefectTemplates), QStringLiteral("/excel/import/defect_templates")},
            {hub->exportCard(), QStringLiteral("/excel/export")},
            {hub->logCard(), QStringLiteral("/excel/log")}};
        bool space = false;
        for (const auto &[card, location] : cards) {
            Fixture::press(card, space ? Qt::Key_Space : Qt::Key_Return);
            space = !space;
            QCOMPARE(f.router->currentLocation(), location);
            Fixture::press(f.router->currentScreen(), Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/excel"), Fixture::kWait);
            hub = f.shown<ImportExportScreen>();
        }
        Fixture::press(hub, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), Fixture::kWait);
    }

    // A template button (Return on it) writes its template and shares it; the message
    // names the file.
    void hubTemplateIsWrittenAndShared()
    {
        Fixture f;
        f.router->go(QStringLiteral("/excel"));
        auto *hub = f.shown<ImportExportScreen>();
        Fixture::press(hub->templateButton(ExcelDataType::Equipment), Qt::Key_Return);
        const QString message = f.awaitMessage(hub);
        QCOMPARE(QFileInfo(message).fileName(), QStringLiteral("Kelmor_equipment_template.xlsx"));
        QVERIFY(QFileInfo(message).isFile());
        QCOMPARE(f.sink->shared.size(), 1);
        QCOMPARE(f.sink->shared.at(0).path, message);
        QCOMPARE(f.sink->shared.at(0).mimeType, QString::fromLatin1(ExcelFileShareService::kMimeType));
    }

    void aFolderThatDoesNotOpenIsToldWithThePath_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("template") << "template";
        QTest::newRow("export") << "export";
        QTest::newRow("error report") << "report";
    }

    // Without a file manager a shared workbook's folder does not open: the message names
    // the path, which is on the clipboard.
    void aFolderThatDoesNotOpenIsToldWithThePath()
    {
        QFETCH(QString, what);
        Fixture f(true);
        QGuiApplication::clipboard()->clear();
        QWidget *screen = nullptr;
        if (what == QLatin1String("template")) {
            f.router->go(QStringLiteral("/excel"));
            auto *hub = f.shown<ImportExportScreen>();
            screen = hub;
            Fixture::press(hub->templateButton(ExcelDataType::Clients), Qt::Key_Return);
        } else if (what == QLatin1String("export")) {
            f.router->go(QStringLiteral("/excel/export"));
            auto *exports = f.shown<ExportScreen>();
            screen = exports;
            Fixture::press(exports->card(ExcelDataType::Clients), Qt::Key_Return);
        } else {
            ImportApplyResult result;
            result.errorReportPath = f.clientsWorkbook(QStringLiteral("errors.xlsx"), 1);
            f.router->go(importResultLocation(result));
            auto *shownResult = f.shown<ImportResultScreen>();
            screen = shownResult;
            QVERIFY(shownResult->reportButton());
            Fixture::press(shownResult->reportButton(), Qt::Key_Return);
        }
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(f.opener->opened.size(), 1, Fixture::kWait);
        const QString path = QGuiApplication::clipboard()->text();
        const QFileInfo file(QDir::fromNativeSeparators(path));
        QVERIFY2(file.isFile() && file.suffix() == QLatin1String("xlsx"), qPrintable(path));
        QCOMPARE(f.opener->opened.first(), QUrl::fromLocalFile(file.absolutePath()));
        QTRY_COMPARE_WITH_TIMEOUT(
            Fixture::shownMessage(screen),
            QStringLiteral("Не удалось открыть папку. Путь к файлу скопирован в буфер обмена: ") + path,
            Fixture::kWait);
    }

    // Before a file is chosen only the file button shows; a cancelled dialog changes
    // nothing, also when a preview is shown.
    void previewBeforeFileAndCancelledDialog()
    {
        Fixture f;
        auto *screen = f.openPreview(QStringLiteral("clients"));
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Клиенты"));
        QVERIFY(screen->fileButton()->isVisible());
        QVERIFY(!screen->summary()->isVisible());
        QVERIFY(!screen->modeBox()->isVisible());
        QVERIFY(!screen->table()->isVisible());
        QVERIFY(!screen->confirmButton()->isVisible());

        screen->fileButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.picker->asked, 1, Fixture::kWait);
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(!screen->preview());
        QVERIFY(!screen->isBusy());

        f.picker->path = f.clientsWorkbook(QStringLiteral("a.xlsx"), 3);
        QVERIFY(Fixture::choose(screen));
        QCOMPARE(screen->preview()->rowsTotal(), 3);
        f.picker->path.clear();
        screen->fileButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.picker->asked, 3, Fixture::kWait);
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(screen->preview()->fileName, QStringLiteral("a.xlsx"));
        QVERIFY(screen->summary()->isVisible());
        QVERIFY(screen->confirmButton()->isEnabled());
    }

    // 120 rows: every row counted by the chips, 50 in the table; update mode re-reads the
    // file and turns the skipped duplicates into updates, which count as warnings.
    void previewOf120RowsAndModeChange()
    {
        Fixture f;
        for (int n : {2, 3, 4})
            f.storedClient(n);
        f.picker->path = f.clientsWorkbook(QStringLiteral("clients_120.xlsx"), 120, 10);
        auto *screen = f.openPreview(QStringLiteral("clients"));
        QVERIFY(Fixture::choose(screen));
        QVERIFY(screen->preview());
        const ExcelImportPreview skip = *screen->preview();
        QCOMPARE(Fixture::chip(screen, 0), QStringLiteral("Файл: clients_120.xlsx"));
        QCOMPARE(Fixture::chip(screen, 1), QStringLiteral("Всего строк: 120"));
        QCOMPARE(Fixture::rowsWith(skip, ImportRowStatus::WillSkip), 3);
        QCOMPARE(Fixture::rowsWith(skip, ImportRowStatus::Error), 12);
        QCOMPARE(Fixture::chip(screen, 2), QStringLiteral("Корректные строки: %1").arg(skip.rowsValid()));
        QCOMPARE(Fixture::chip(screen, 3), QStringLiteral("Предупреждения: %1").arg(skip.rowsWarnings()));
        QCOMPARE(Fixture::chip(screen, 4), QStringLiteral("Ошибки: 12"));
        QCOMPARE(screen->model()->rowCount(), 50);
        QCOMPARE(screen->table()->model()->columnCount(), 8);
        QCOMPARE(screen->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("client_type"));
        // Row 3 of the workbook (data row 2) is a stored client: skipped, in the skip colour.
        const QModelIndex skipped = screen->model()->index(1, 1);
        QCOMPARE(skipped.data().toString(), QStringLiteral("willSkip"));
        QCOMPARE(skipped.data(Qt::BackgroundRole).value<QColor>(), shownTheme(screen).scheme.surfaceContainerHighest);
        QCOMPARE(screen->model()->index(9, 1).data(Qt::BackgroundRole).value<QColor>(),
                 shownTheme(screen).scheme.errorContainer);
        QVERIFY(!screen->model()->index(0, 1).data(Qt::BackgroundRole).isValid());

        QCOMPARE(screen->modeBox()->currentText(), QStringLiteral("Пропускать дубли"));
        test::StateRecorder<QString> states(screen, &ImportPreviewScreen::busyChanged, [screen] {
            return QStringLiteral("%1, mode %2")
                .arg(screen->isBusy() ? "busy" : "idle", test::enabledState({screen->modeBox()}));
        });
        screen->modeBox()->setCurrentIndex(1);
        Q_EMIT screen->modeBox()->activated(1);
        QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"busy, mode off", "idle, mode on"}), Fixture::kWait);
        const ExcelImportPreview update = *screen->preview();
        QCOMPARE(update.duplicateMode, DuplicateMode::UpdateExisting);
        QCOMPARE(screen->modeBox()->currentText(), QStringLiteral("Обновлять существующие"));
        QCOMPARE(Fixture::rowsWith(update, ImportRowStatus::WillSkip), 0);
        QCOMPARE(Fixture::rowsWith(update, ImportRowStatus::WillUpdate), 3);
        QCOMPARE(update.rowsWarnings(), skip.rowsWarnings() + 3);
        QCOMPARE(Fixture::chip(screen, 3), QStringLiteral("Предупреждения: %1").arg(update.rowsWarnings()));
        QCOMPARE(screen->model()->index(1, 1).data().toString(), QStringLiteral("willUpdate"));

        // The controls are Tab stops in their order.
        QWidget *order[] = {screen->fileButton(), screen->modeBox(), screen->table(), screen->confirmButton()};
        for (QWidget *control : order)
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        screen->fileButton()->setFocus();
        for (int i = 1; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    // A preview whose rows are all errors or skips cannot be confirmed.
    void nothingToImportDisablesConfirm()
    {
        Fixture f;
        f.storedClient(1);
        f.picker->path = f.clientsWorkbook(QStringLiteral("none.xlsx"), 2, 2);
        auto *screen = f.openPreview(QStringLiteral("clients"));
        QVERIFY(Fixture::choose(screen));
        QCOMPARE(screen->preview()->rowsTotal(), 2);
        QVERIFY(!screen->confirmButton()->isEnabled());
    }

    // The documents list cannot be imported: its screen carries its name, and a chosen
    // file is refused with the invalid-file message. A file name is shown as typed.
    void documentsImportAndPlainFileName()
    {
        Fixture f;
        f.picker->path = f.clientsWorkbook(QStringLiteral("<b>x.xlsx"), 2);
        auto *screen = f.openPreview(QStringLiteral("documents"));
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Список документов"));
        screen->fileButton()->click();
        QCOMPARE(f.awaitMessage(screen), QStringLiteral("Не удалось прочитать Excel-файл"));
        QVERIFY(!screen->preview());

        screen = f.openPreview(QStringLiteral("clients"));
        QVERIFY(Fixture::choose(screen));
        QVERIFY2(screen->preview(), qPrintable(Fixture::shownMessage(screen)));
        QCOMPARE(Fixture::chip(screen, 0), QStringLiteral("Файл: <b>x.xlsx"));
        QCOMPARE(screen->chips().at(0)->textFormat(), Qt::PlainText);

        // A file that is no workbook: the reader's own message after "Ошибка импорта".
        QFile junk(QDir(AppPaths::root()).filePath(QStringLiteral("junk.xlsx")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a workbook");
        junk.close();
        f.picker->path = junk.fileName();
        screen->fileButton()->click();
        // The bar may still show the earlier message: wait for the new one.
        QTRY_VERIFY_WITH_TIMEOUT(Fixture::shownMessage(screen).startsWith(QStringLiteral("Ошибка импорта: ")),
                                 Fixture::kWait);
        QCOMPARE(screen->preview()->fileName, QStringLiteral("<b>x.xlsx"));
    }

    // Confirming goes to the result with every counter, and the error report's path comes
    // through a data root holding " ", "&", "%", "\" and ":" intact; its button shares
    // that very file. Back from the result leads to the hub.
    void applyShowsResultWithIntactReportPath()
    {
        Fixture f;
        const QString odd = f.root.filePath(QStringLiteral("data a&b%41c\\d:e"));
        QVERIFY(QDir().mkpath(odd));
        AppPaths::initWithRoot(odd);
        f.storedClient(1);
        f.picker->path = f.clientsWorkbook(QStringLiteral("mixed.xlsx"), 9, 3);
        auto *screen = f.openPreview(QStringLiteral("clients"));
        QVERIFY(Fixture::choose(screen));
        QVERIFY(screen->confirmButton()->isEnabled());
        screen->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.shown<ImportResultScreen>() != nullptr, Fixture::kWait);

        auto *result = f.shown<ImportResultScreen>();
        QCOMPARE(result->appBar()->title(), QStringLiteral("Итог импорта"));
        // 9 rows: 3 without a name, 1 stored and skipped, 5 new.
        QCOMPARE(result->metricValues(), (QStringList{"9", "5", "0", "1", "3"}));
        const QString report = result->errorReport();
        QVERIFY(report.startsWith(odd + QLatin1Char('/')));
        QVERIFY(QFileInfo(report).isFile());
        QVERIFY(f.router->currentLocation().contains(QStringLiteral("errorReport=")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 6);

        QVERIFY(result->reportButton());
        QCOMPARE(result->reportButton()->text(), QStringLiteral("Открыть отчет ошибок"));
        result->reportButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.sink->shared.size(), 1, Fixture::kWait);
        QCOMPARE(f.sink->shared.at(0).path, report);

        QVERIFY(!f.router->canPop());
        Fixture::press(result, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/excel"), Fixture::kWait);
    }

    // Without parameters: five "0" and no report button; the log button replaces the
    // result by the log.
    void resultWithoutParameters()
    {
        Fixture f;
        f.router->go(QStringLiteral("/excel/result"));
        auto *result = f.shown<ImportResultScreen>();
        QCOMPARE(result->metricValues(), (QStringList{"0", "0", "0", "0", "0"}));
        QVERIFY(!result->reportButton());
        result->logButton()->click();
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/excel/log"));
        QVERIFY(!f.router->canPop());
    }

    // The log: empty at first; then one card per import, newest first, the report button
    // only where a report was written, and no file line where the name is empty.
    void importLog()
    {
        Fixture f;
        f.router->go(QStringLiteral("/excel/log"));
        auto *log = f.shown<ImportLogScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(log->isLoaded(), Fixture::kWait);
        auto *empty = log->findChild<QLabel *>(QStringLiteral("importLogEmpty"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("Пока нет записей"));

        test::startSteppingClock();
        const auto importWorkbook = [&](const QString &name, int nameless) {
            const QString path = f.clientsWorkbook(name, 4, nameless);
            const ExcelImportPreview preview = test::await(
                f.repositories.excelImport().preview(path, ExcelDataType::Clients, DuplicateMode::SkipDuplicates));
            return test::await(f.repositories.importApply().apply(preview));
        };
        importWorkbook(QStringLiteral("first.xlsx"), 0);
        const ImportApplyResult second = importWorkbook(QStringLiteral("second.xlsx"), 2);
        clearClockOverride();
        QVERIFY(second.errorReportPath);
        f.exec(QStringLiteral("UPDATE import_logs SET file_name = '' WHERE file_name = 'first.xlsx'"));

        f.router->go(QStringLiteral("/excel/log"));
        log = f.shown<ImportLogScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(log->isLoaded(), Fixture::kWait);
        QCOMPARE(log->cards().size(), 2);
        const auto lines = [&](int card) {
            QStringList texts;
            for (QLabel *label : log->cards().at(card)->findChildren<QLabel *>(QStringLiteral("importLogLine")))
                texts.append(label->text());
            return texts;
        };
        // The second workbook repeats the first one's clients: two skipped, two without a name.
        QCOMPARE(lines(0), (QStringList{"second.xlsx", "Всего строк: 4", "Импортировано: 0", "Обновлено: 0",
                                        "Пропущено: 2", "Ошибки: 2"}));
        QCOMPARE(lines(1).size(), 5);
        QCOMPARE(lines(1).first(), QStringLiteral("Всего строк: 4"));
        QVERIFY(!log->reportButton(1));
        QVERIFY(log->reportButton(0));
        Fixture::press(log->reportButton(0), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.sink->shared.size(), 1, Fixture::kWait);
        QCOMPARE(f.sink->shared.at(0).path, *second.errorReportPath);
    }

    // One export at a time: a second card pressed while the first export runs starts
    // nothing; the finished export is shared and its path told.
    void exportRunsOneAtATime()
    {
        Fixture f;
        f.storedClient(1);
        f.router->go(QStringLiteral("/excel/export"));
        auto *screen = f.shown<ExportScreen>();
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Экспорт данных"));
        QCOMPARE(screen->card(ExcelDataType::DefectsReport)->titleLabel()->text(),
                 QStringLiteral("Отчет по дефектам"));
        test::StateRecorder<QString> states(screen, &ExportScreen::busyChanged, [screen] {
            return QStringLiteral("%1, bar %2, cards %3")
                .arg(screen->isBusy() ? "busy" : "idle", screen->busyBar()->isVisible() ? "shown" : "hidden",
                     test::enabledState({screen->card(ExcelDataType::Equipment)}));
        });
        Fixture::press(screen->card(ExcelDataType::Clients), Qt::Key_Return);
        // The presses come before the event loop runs again: the first export is under way.
        QTest::mouseClick(screen->card(ExcelDataType::Equipment), Qt::LeftButton);
        QTest::keyClick(screen->card(ExcelDataType::Equipment), Qt::Key_Space);

        const QString message = f.awaitMessage(screen);
        QTRY_COMPARE_WITH_TIMEOUT(states.states(),
                                  (QStringList{"busy, bar shown, cards off", "idle, bar hidden, cards on"}), Fixture::kWait);
        QVERIFY(screen->card(ExcelDataType::Equipment)->isEnabled());
        QCOMPARE(QFileInfo(message).fileName(),
                 QStringLiteral("Kelmor_clients_export_%1.xlsx")
                     .arg(localNow().toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(f.sink->shared.size(), 1);
        QCOMPARE(f.sink->shared.at(0).path, message);
        QCOMPARE(QDir(f.root.filePath(QStringLiteral("excel/exports"))).entryList(QDir::Files).size(), 1);
    }

    // The screens build under an applied theme, and the rows table takes its status colours
    // from the theme shown.
    void screensFollowTheTheme()
    {
        Fixture f;
        ThemeApplier::apply(AppTheme::dark());
        for (const char *location : {"/excel", "/excel/export", "/excel/log", "/excel/result?total=3"})
            f.router->go(QString::fromLatin1(location));
        f.picker->path = f.clientsWorkbook(QStringLiteral("colours.xlsx"), 2, 2);
        auto *screen = f.openPreview(QStringLiteral("clients"));
        QVERIFY(Fixture::choose(screen));
        const QModelIndex error = screen->model()->index(1, 1);
        QCOMPARE(error.data().toString(), QStringLiteral("error"));
        QCOMPARE(error.data(Qt::BackgroundRole).value<QColor>(), AppTheme::dark().scheme.errorContainer);
        ThemeApplier::apply(AppTheme::light());
        QTRY_COMPARE_WITH_TIMEOUT(error.data(Qt::BackgroundRole).value<QColor>(),
                                  AppTheme::light().scheme.errorContainer, Fixture::kWait);
    }

    // A workbook of 10,000 rows: the screen shows it is working while the file is read and
    // checked, then counts every row and imports them all.
    void tenThousandRowImport()
    {
        Fixture f;
        f.picker->path = f.clientsWorkbook(QStringLiteral("big.xlsx"), 10'000);
        auto *screen = f.openPreview(QStringLiteral("clients"));
        test::StateRecorder<QString> states(screen, &ImportPreviewScreen::busyChanged, [screen] {
            return QStringLiteral("%1, bar %2, file %3")
                .arg(screen->isBusy() ? "busy" : "idle", screen->busyBar()->isVisible() ? "shown" : "hidden",
                     test::enabledState({screen->fileButton()}));
        });
        screen->fileButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(states.states(),
                                  (QStringList{"busy, bar shown, file off", "idle, bar hidden, file on"}), kLongWait);
        QVERIFY(!screen->busyBar()->isVisible());
        QCOMPARE(Fixture::chip(screen, 1), QStringLiteral("Всего строк: 10000"));
        QCOMPARE(screen->model()->rowCount(), 50);

        states.clear();
        screen->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.shown<ImportResultScreen>() != nullptr, kLongWait);
        QCOMPARE(states.states().value(0), QStringLiteral("busy, bar shown, file off"));
        QCOMPARE(f.shown<ImportResultScreen>()->metricValues(), (QStringList{"10000", "10000", "0", "0", "0"}));
        QVERIFY(!f.shown<ImportResultScreen>()->reportButton());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 10'000);
    }
};

QTEST_MAIN(TestExcelScreens)
#include "test_excel_screens.moc"
