#pragma once

// The block editor opened through the application's router on a real database, for the
// tests of the editor and its sections.

#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "document_screen_fixture.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_block_edit_screen.h"

#include <sqlite3.h>

namespace kelmor::test {

inline constexpr int kWait = DocumentScreenFixture::kWaitMs;

struct BlockEditorFixture : DocumentScreenFixture {
    QString create(DocumentType type) { return await(repositories.documentCreation().create(type)); }

    // Opens the block's editor and waits until its load has ended.
    DocumentBlockEditScreen *open(const QString &id, const QString &block, bool fromPreview = false)
    {
        // The same block again would keep the screen shown: leave it first.
        if (router->currentIdentity() == QStringLiteral("block-%1-%2").arg(id, block))
            router->go(QStringLiteral("/dashboard"));
        router->go(QStringLiteral("/documents/%1/block/%2%3")
                       .arg(id, block, fromPreview ? QStringLiteral("?from=preview") : QString()));
        auto *screen = shown<DocumentBlockEditScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
            return nullptr;
        return screen;
    }

    // Opens the editor at `route` once the work earlier screens left going has ended, and
    // waits until it shows everything it reads: the document, the persons it lists and
    // the rows of every picker.
    DocumentBlockEditScreen *openReady(const QString &route)
    {
        if (!waitForDetachedTasks())
            return nullptr;
        router->go(route);
        auto *screen = shown<DocumentBlockEditScreen>();
        const auto ready = [screen] {
            if (!screen->isLoaded() || !screen->body())
                return false;
            for (DirectoryRecordPicker *picker : screen->body()->findChildren<DirectoryRecordPicker *>())
                if (!picker->hasRead())
                    return false;
            return !screen->responsibles().requested || screen->responsibles().answered;
        };
        if (!screen || !QTest::qWaitFor(ready, kWaitMs))
            return nullptr;
        return screen;
    }

    // A client with a responsible person and a machine, for the blocks that list them.
    QString clientWithPersonAndMachine()
    {
        DirectoryRepository &directories = repositories.directories();
        const QString client =
            await(directories.save(QStringLiteral("clients"), ColumnMap{{"name", QStringLiteral("ООО «Ромашка»")}}));
        await(directories.save(QStringLiteral("responsibles"),
                               ColumnMap{{"client_id", client}, {"full_name", QStringLiteral("Пётр Петров")}}));
        await(directories.save(QStringLiteral("equipment"), ColumnMap{{"client_id", client},
                                                                      {"brand", QStringLiteral("Komatsu")},
                                                                      {"model", QStringLiteral("PC200")}}));
        return client;
    }

    // Typing into the ready block's `column` runs no statement before the save the typing
    // asks for: with the next statement made to fail, that save is what fails. The next
    // keystroke's save then stores the whole text.
    void checkTypingRunsNothingBeforeItsSave(DocumentBlockEditScreen *screen, const QString &id, const QString &column)
    {
        QWidget *input = nullptr;
        for (QWidget *widget : screen->body()->findChildren<QWidget *>())
            if (widget->property("blockColumn").toString() == column)
                input = widget;
        QVERIFY(input);
        const QVariant stored = documentColumn(id, column);
        statements->failNth(1, SQLITE_IOERR_WRITE);
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("A-1"));
        // Waited for on the screen alone: a read of the test's own would be the next statement.
        const auto saveFailed = [screen] {
            TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
            return bar && bar->message() == QStringLiteral("Save error");
        };
        QVERIFY2(QTest::qWaitFor(saveFailed, kWaitMs), "a statement other than the save's ran first");
        QVERIFY(statements->fired());
        QCOMPARE(documentColumn(id, column), stored);

        QTest::keyClick(input, '2');
        const QString typed = screen->fields().text(column);
        QVERIFY(typed.endsWith(QStringLiteral("A-12")));
        QVERIFY(QTest::qWaitFor([&] { return documentColumn(id, column).toString() == typed; }, kWaitMs));
    }

    qint64 rev(const QString &id) { return documentColumn(id, QStringLiteral("rev")).toLongLong(); }

    void giveCurrentPdf(const QString &id)
    {
        exec(QStringLiteral("UPDATE documents SET status = 'pdf_generated', pdf_path = ?, pdf_generated_at = "
                            "updated_at, is_pdf_outdated = 0 WHERE id = ?"),
             {root.filePath(QStringLiteral("generated/doc.pdf")), id});
    }

    void failDocumentUpdates()
    {
        exec(QStringLiteral("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN "
                            "SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }
    void allowDocumentUpdates() { exec(QStringLiteral("DROP TRIGGER fail_updates")); }

    void showWindow()
    {
        router->show();
        QVERIFY(QTest::qWaitForWindowExposed(router.get()));
    }
};

inline QWidget *inputOf(DocumentBlockEditScreen *screen, const QString &column)
{
    if (!screen->body())
        return nullptr;
    for (QWidget *widget : screen->body()->findChildren<QWidget *>())
        if (widget->property("blockColumn").toString() == column)
            return widget;
    return nullptr;
}

inline LabeledTextField *fieldOf(DocumentBlockEditScreen *screen, const QString &column)
{
    QWidget *input = inputOf(screen, column);
    return input ? qobject_cast<LabeledTextField *>(input->parentWidget()) : nullptr;
}

inline void typeInto(QWidget *input, const QString &text)
{
    input->setFocus();
    QTest::keyClicks(input, text);
}

} // namespace kelmor::test
