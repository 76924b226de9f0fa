#pragma once

// The work-order screens opened through the application's router on a real database.

#include "core/widgets/transient_message_bar.h"
#include "features/documents/block_editor_fixture.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/work_order/presentation/work_order_block_edit_screen.h"
#include "features/work_order/presentation/work_order_edit_screen.h"

namespace kelmor::test {

struct WorkOrderFixture : BlockEditorFixture {
    // Opens the work order's overview at "/documents/:id/edit" and waits until the
    // document's overview has read it and shows the work order's editor.
    WorkOrderEditScreen *openOverview(const QString &id)
    {
        router->go(QStringLiteral("/dashboard"));
        router->go(QStringLiteral("/documents/%1/edit").arg(id));
        WorkOrderEditScreen *screen = nullptr;
        const bool loaded = QTest::qWaitFor(
            [&] {
                auto *overview = shown<DocumentEditScreen>();
                screen = overview ? qobject_cast<WorkOrderEditScreen *>(overview->workOrderEditor()) : nullptr;
                return screen != nullptr;
            },
            kWait);
        return loaded ? screen : nullptr;
    }

    // Opens a block's editor and waits until its load has ended.
    WorkOrderBlockEditScreen *openBlock(const QString &id, const QString &block, bool fromPreview = false)
    {
        router->go(QStringLiteral("/dashboard"));
        router->go(QStringLiteral("/documents/%1/work-order/block/%2%3")
                       .arg(id, block, fromPreview ? QStringLiteral("?from=preview") : QString()));
        auto *screen = shown<WorkOrderBlockEditScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
            return nullptr;
        return screen;
    }

    QString saveRow(const QString &table, const ColumnMap &values)
    {
        return await(repositories.directories().save(table, values));
    }

    // Waits until the document's column holds `expected` (NULL for an invalid QVariant).
    bool waitForColumn(const QString &id, const QString &column, const QVariant &expected)
    {
        return QTest::qWaitFor(
            [&] {
                const QVariant value = documentColumn(id, column);
                return value.isValid() == expected.isValid() && value.toString() == expected.toString();
            },
            kWait);
    }
};

inline QString shownMessage(QWidget *screen)
{
    TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
    return bar ? bar->message() : QString();
}

inline bool waitForMessage(QWidget *screen, const QString &message)
{
    return QTest::qWaitFor([&] { return shownMessage(screen) == message; }, kWait);
}

} // namespace kelmor::test
