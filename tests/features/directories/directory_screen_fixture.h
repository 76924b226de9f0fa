/*
 * Adds to the document screens' fixture what the directory tests need: rows written through the
 * repository, single columns read back by SQL, and a window that is shown and active. The writes
 * are awaited, so a read on the next line sees their result.
 */
#pragma once

// The directory screens opened through the application's router on a real database.

#include "core/widgets/transient_message_bar.h"
#include "features/documents/document_screen_fixture.h"
#include "features/sync/data/sync_config_store.h"

namespace kelmor::test {

struct DirectoryScreenFixture : DocumentScreenFixture {
    static constexpr int kWait = kWaitMs;

    QString saveRow(const QString &table, const ColumnMap &values)
    {
        return await(repositories.directories().save(table, values));
    }
    QVariant column(const QString &table, const QString &id, const QString &name)
    {
        // SQL cannot bind table and column names, so these go into the text; the id is bound.
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(name, table), {id});
    }
    bool isDeleted(const QString &table, const QString &id)
    {
        return !column(table, id, QStringLiteral("deleted_at")).isNull();
    }
    void setAdministrator(bool admin) { await(providers.sync.syncConfigStoreProvider.read().setIsAdmin(admin)); }

    void showWindow(int width = 900, int height = 720)
    {
        router->resize(width, height);
        router->show();
        router->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(router.get()));
    }

    // The text of the transient message shown over `screen`, once there is one.
    QString awaitMessage(QWidget *screen)
    {
        TransientMessageBar *bar = nullptr;
        // No message within kWait gives an empty string, so callers check isEmpty() to tell that
        // nothing was shown.
        if (!QTest::qWaitFor([&] { return (bar = TransientMessageBar::shownIn(screen)) != nullptr; }, kWait))
            return QString();
        return bar->message();
    }
};

} // namespace kelmor::test
