#pragma once

// The block editor opened through the application's router on a real database, for the
// tests of the editor and its sections.

#include "core/widgets/labeled_text_field.h"
#include "document_screen_fixture.h"
#include "features/documents/presentation/document_block_edit_screen.h"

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
