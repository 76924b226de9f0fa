// Closing the application's window (the title bar's close, Alt+F4) over the real route
// table, database and data root: forms that save explicitly ask before their edits go,
// screens that save on their own have written before the window is gone.

#include "../features/documents/document_screen_fixture.h"
#include "app/main_window.h"
#include "core/database/sql_connection.h"
#include "core/routing/router.h"
#include "core/routing/unsaved_work.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/photo_group_screen.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "features/sync/sync_providers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kelmor;

namespace {

constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// The window over the fixture's composition, signed in so that the guard lets every
// screen through.
struct Fixture : test::DocumentScreenFixture {
    std::unique_ptr<MainWindow> window;

    Fixture()
    {
        SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
        test::await(store.setBaseUrl(providers.core.serviceBaseUrl()));
        test::await(store.setAccessToken(QStringLiteral("token-1")));
        test::await(store.setAccountEmail(QStringLiteral("engineer@example.ru")));
        test::await(providers.sync.syncSessionGateProvider.read().refresh(store));
        window = std::make_unique<MainWindow>(providers);
        window->resize(900, 720);
        window->show();
    }

    ~Fixture()
    {
        // The window's screens go before the services they were built with.
        window.reset();
    }

    Router &routes() { return window->routes(); }
    QString document(DocumentType type) { return test::await(repositories.documentCreation().create(type)); }

    // The location of a form, with the rows it edits made first.
    QString formRoute(const QString &form)
    {
        if (form == QLatin1String("company"))
            return QStringLiteral("/settings/companies/%1/edit")
                .arg(test::await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("Сервис"))));
        if (form == QLatin1String("directory row"))
            return QStringLiteral("/directory/parts/%1/edit")
                .arg(test::await(repositories.directories().save(
                    QStringLiteral("parts"), ColumnMap{{"article_number", "A-1"}, {"name", "Фильтр"}})));
        if (form == QLatin1String("line item"))
            return QStringLiteral("/documents/%1/work-order/items/cost/new").arg(document(DocumentType::WorkOrder));
        if (form == QLatin1String("operation group"))
            return QStringLiteral("/documents/%1/work-order/items/operations/new")
                .arg(document(DocumentType::WorkOrder));
        if (form == QLatin1String("defect"))
            return QStringLiteral("/documents/%1/defects/new").arg(document(DocumentType::DefectReport));
        if (form == QLatin1String("stage"))
            return QStringLiteral("/documents/%1/stages/new").arg(document(DocumentType::InspectionAct));
        if (form == QLatin1String("signer"))
            return QStringLiteral("/documents/%1/signatures/new").arg(document(DocumentType::DefectReport));
        if (form == QLatin1String("rating"))
            return QStringLiteral("/settings/test-rating");
        return QStringLiteral("/settings/feedback");
    }

    QDialog *question() const { return window->findChild<QDialog *>(QStringLiteral("confirmDialog")); }
};

// The first input of `screen` that takes typing now.
QWidget *firstTextInput(QWidget *screen)
{
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        const auto *line = qobject_cast<QLineEdit *>(widget);
        const auto *plain = qobject_cast<QPlainTextEdit *>(widget);
        if ((line && !line->isReadOnly()) || (plain && !plain->isReadOnly()))
            return widget;
    }
    return nullptr;
}

QString inputText(const QWidget *input)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(input))
        return line->text();
    return qobject_cast<const QPlainTextEdit *>(input)->toPlainText();
}

bool holdsEdits(QWidget *screen)
{
    for (const UnsavedWork *work : unsavedWorkIn(screen))
        if (work->hasUnsavedEdits())
            return true;
    return false;
}

// Types into the screen's first text field until that counts as an edit: a form typed
// into before its read has ended may put the stored texts over what was typed.
QWidget *typeIntoForm(QWidget *screen)
{
    QWidget *typed = nullptr;
    const bool edited = QTest::qWaitFor(
        [&] {
            if (typed && holdsEdits(screen))
                return true;
            typed = firstTextInput(screen);
            if (!typed)
                return false;
            typed->setFocus();
            QTest::keyClicks(typed, QStringLiteral("Edit"));
            return holdsEdits(screen);
        },
        kWait);
    return edited ? typed : nullptr;
}

} // namespace

class TestWindowClose : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        // The windows of one test after another: none of them ends the process.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void closingWithEditsAsksFirst_data();
    void closingWithEditsAsksFirst();
    void closingWritesWhatScreensSaveOnTheirOwn_data();
    void closingWritesWhatScreensSaveOnTheirOwn();
};

void TestWindowClose::closingWithEditsAsksFirst_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("answer"); // "" when no question is due; "cancel", "discard", "close" (Esc)
    QTest::newRow("company untouched") << "company" << false << "";
    QTest::newRow("signer untouched") << "signer" << false << "";
    QTest::newRow("feedback untouched") << "feedback" << false << "";
    for (const char *form : {"company", "directory row", "line item", "operation group", "defect", "stage", "signer",
                             "feedback", "rating"}) {
        QTest::addRow("%s, Cancel", form) << form << true << "cancel";
        QTest::addRow("%s, discard", form) << form << true << "discard";
    }
    QTest::newRow("defect, dialog closed") << "defect" << true << "close";
    // The edits are on a screen under the one shown.
    QTest::newRow("feedback under the rating, Cancel") << "feedback under the rating" << true << "cancel";
    QTest::newRow("feedback under the rating, discard") << "feedback under the rating" << true << "discard";
}

void TestWindowClose::closingWithEditsAsksFirst()
{
    QFETCH(QString, form);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    Fixture f;
    f.routes().go(f.formRoute(form));
    QWidget *screen = f.routes().currentScreen();
    QVERIFY(screen);
    QWidget *typed = nullptr;
    if (edited) {
        typed = typeIntoForm(screen);
        QVERIFY(typed);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(firstTextInput(screen), kWait);
    }
    if (form.endsWith(QLatin1String("under the rating"))) {
        f.routes().push(QStringLiteral("/settings/test-rating"));
        QVERIFY(f.routes().currentScreen() != screen);
        QVERIFY(!holdsEdits(f.routes().currentScreen()));
    }
    const QWidget *shown = f.routes().currentScreen();
    const QString text = typed ? inputText(typed) : QString();

    QVERIFY(!f.window->close() || !edited);
    if (answer.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->isVisible(), kWait);
        QVERIFY(!f.question());
        return;
    }
    QDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = f.question()), kWait);
    QCOMPARE(dialog->windowTitle(), AppLocalizations::text(QStringLiteral("discardEditsQuestion")));
    QVERIFY(f.window->isVisible());
    if (answer == QLatin1String("close"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog
            ->findChild<QPushButton *>(answer == QLatin1String("discard") ? QStringLiteral("confirmButton")
                                                                          : QStringLiteral("cancelButton"))
            ->click();
    if (answer == QLatin1String("discard")) {
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->isVisible(), kWait);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.question(), kWait);
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->isPreparingToClose());
    QCOMPARE(f.routes().currentScreen(), shown);
    QCOMPARE(inputText(typed), text);
    QVERIFY(holdsEdits(screen));

    // Asked again at the next close, and the discard closes then.
    QVERIFY(!f.window->close());
    QTRY_VERIFY_WITH_TIMEOUT((dialog = f.question()), kWait);
    dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->isVisible(), kWait);
}

void TestWindowClose::closingWritesWhatScreensSaveOnTheirOwn_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("column");
    QTest::newRow("block editor") << "/documents/%1/block/conclusion" << int(DocumentType::DefectReport)
                                  << "conclusion";
    QTest::newRow("work-order block editor")
        << "/documents/%1/work-order/block/workOrderNote" << int(DocumentType::WorkOrder) << "work_order_note";
    QTest::newRow("photographs' description")
        << "/documents/%1/photos" << int(DocumentType::InspectionAct) << "general_photo_comment";
}

// Typed a moment ago, before the pause that saves it: written by the time the window is
// gone, with no question.
void TestWindowClose::closingWritesWhatScreensSaveOnTheirOwn()
{
    QFETCH(QString, route);
    QFETCH(int, type);
    QFETCH(QString, column);
    Fixture f;
    const QString id = f.document(DocumentType(type));
    f.routes().go(route.arg(id));
    QWidget *screen = f.routes().currentScreen();
    QVERIFY(screen);
    const auto ready = [screen] {
        if (auto *block = qobject_cast<DocumentBlockEditScreen *>(screen))
            return block->isLoaded() && block->body() != nullptr;
        auto *photos = qobject_cast<PhotoGroupScreen *>(screen);
        return photos && photos->section() && photos->section()->isCommentLoaded();
    };
    QTRY_VERIFY_WITH_TIMEOUT(ready(), kWait);
    QWidget *input = firstTextInput(screen);
    QVERIFY(input);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("Worn seals"));

    f.window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->isVisible(), kWait);
    QVERIFY(!f.question());
    // Read from the file at once, by a connection of its own: nothing may still be on its way.
    const std::unique_ptr<SqlConnection> file = SqlConnection::open(f.db.databasePath());
    QCOMPARE(file->scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column), {id}).toString(),
             QStringLiteral("Worn seals"));
}

QTEST_MAIN(TestWindowClose)
#include "test_window_close.moc"
