#pragma once

// A data root, the database, the composition root and the application's router with the
// document screens, for the tests of the document screens.

#include "app/app_repositories.h"
#include "app/app_routes.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/database/statement_faults.h"
#include "core/diagnostics/error_log_service.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/sync/data/credential_store.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/temp_data_root.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace kelmor::test {

struct DocumentScreenFixture {
    TempDataRoot root;
    // Counts the statements the screens run; a test may make one fail.
    std::shared_ptr<StatementFaults> statements = std::make_shared<StatementFaults>();
    AppDatabase db{AppDatabase::Options{.statementFaults = statements}};
    AppRepositories repositories{db};
    Providers providers{repositories};
    std::unique_ptr<Router> router;

    // How long a test waits for a screen's database work on a loaded machine.
    static constexpr int kWaitMs = 20'000;

    DocumentScreenFixture()
    {
        // Screens that read the sync account must not wait for the system's key store.
        providers.sync.credentialStoreProvider.overrideWith(std::make_unique<InMemoryCredentialStore>());
        // Nothing listens at this service address: the home screen's update check ends at
        // once instead of reaching for the network.
        providers.setServiceBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        // Created before the screens ask, so that no wait of a test includes it.
        await(db.instance());
        RouteTable table = appRouteTable(providers);
        // Signed in: no redirect.
        router = std::make_unique<Router>(std::move(table), Router::Redirect{});
        router->resize(900, 720);
    }

    ~DocumentScreenFixture()
    {
        router.reset();
        // Let screens that were closed go before the database does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Work the screens started (a journal entry, a read of the sync account) goes on
        // after them: let it end while the services it runs on still exist.
        QVERIFY(waitForDetachedTasks());
    }

    template <typename Screen>
    Screen *shown() const
    {
        return qobject_cast<Screen *>(router->currentScreen());
    }

    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        return await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
    }
    void exec(const QString &sql, const SqlParams &params = {})
    {
        await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    QVariant documentColumn(const QString &id, const QString &column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column), {id});
    }
    qint64 documentCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(); }

    // Journal entries of an action, newest first.
    QList<ErrorLogEntry> journalled(const QString &action)
    {
        QList<ErrorLogEntry> entries;
        for (const ErrorLogEntry &entry : await(repositories.errorLog().list()))
            if (entry.action == action)
                entries.append(entry);
        return entries;
    }

    // The confirmation dialog over `screen` once it is there; null when none came (also
    // when the screen went instead).
    static QDialog *waitForConfirmation(QWidget *screen)
    {
        const QPointer<QWidget> guard(screen);
        QDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                return !guard || (dialog = guard->findChild<QDialog *>(QStringLiteral("confirmDialog"))) != nullptr;
            },
            kWaitMs);
        return shown && guard ? dialog : nullptr;
    }
    static void answerConfirmation(QWidget *screen, bool yes)
    {
        QDialog *dialog = waitForConfirmation(screen);
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(yes ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"))
            ->click();
    }

    // The back request as the user gives it on `screen`: "arrow" (the top bar's), "esc",
    // "alt-left" or "mouse" (the mouse's back button).
    static void requestBack(QWidget *screen, const QString &way)
    {
        QWidget *target = screen->focusWidget() ? screen->focusWidget() : screen;
        if (way == QLatin1String("arrow"))
            screen->findChild<KelmorAppBar *>()->backButton()->click();
        else if (way == QLatin1String("esc"))
            QTest::keyClick(target, Qt::Key_Escape);
        else if (way == QLatin1String("alt-left"))
            QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(target, Qt::BackButton);
    }

    // The ways out of an editor with an explicit save, for a test that takes the columns
    // "way", "edited" and "answer" ("" when no question is due; else "cancel", "discard"
    // or "close": the dialog closed with Esc).
    static void leaveQuestionRows()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("answer");
        QTest::newRow("untouched, Esc") << "esc" << false << "";
        QTest::newRow("untouched, arrow") << "arrow" << false << "";
        QTest::newRow("edited, arrow, Cancel") << "arrow" << true << "cancel";
        QTest::newRow("edited, Esc, discard") << "esc" << true << "discard";
        QTest::newRow("edited, Alt+Left, discard") << "alt-left" << true << "discard";
        QTest::newRow("edited, mouse back, dialog closed") << "mouse" << true << "close";
    }
    // Asks to leave `screen` the row's way and answers the question the row expects.
    // False (with a warning saying why) when the question is not "discardEditsQuestion",
    // or comes where none is due, or does not come where one is.
    [[nodiscard]] static bool leaveAnswering(QWidget *screen, const QString &way, const QString &answer)
    {
        const QPointer<QWidget> guard(screen);
        requestBack(screen, way);
        if (answer.isEmpty()) {
            if (guard && guard->findChild<QDialog *>(QStringLiteral("confirmDialog"))) {
                qWarning("A question came where none is due");
                return false;
            }
            return true;
        }
        QDialog *dialog = waitForConfirmation(screen);
        if (!dialog) {
            qWarning("No question came");
            return false;
        }
        const QString title = dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text();
        if (title != AppLocalizations::text(QStringLiteral("discardEditsQuestion"))) {
            qWarning().noquote() << "Another question came:" << title;
            return false;
        }
        if (answer == QLatin1String("close"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog
                ->findChild<QPushButton *>(answer == QLatin1String("discard") ? QStringLiteral("confirmButton")
                                                                              : QStringLiteral("cancelButton"))
                ->click();
        return true;
    }

    // An active company with a primary employee; returns the company id.
    QString activeCompanyWithEmployee()
    {
        const QString companyId =
            await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("Сервис"), {.makeActive = true}));
        await(repositories.directories().save(QStringLiteral("employees"), ColumnMap{{"company_id", companyId},
                                                                                     {"full_name", "Иван Петров"},
                                                                                     {"position", "Механик"},
                                                                                     {"is_primary", true}}));
        return companyId;
    }
};

} // namespace kelmor::test
