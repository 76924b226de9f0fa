#pragma once

// The document screens' fixture with the tester screens on its router, the share sheet and
// the system opener recording what they are handed, and an active crash reporter, so that
// a failure no screen catches lands in the journal as in the application.

#include "../documents/document_screen_fixture.h"
#include "core/diagnostics/crash_reporter.h"
#include "support/recording_opener.h"
#include "support/recording_share_sink.h"

#include <QDialog>
#include <QPushButton>

namespace kelmor::test {

struct TesterScreenFixture : DocumentScreenFixture {
    RecordingShareSink *shares = nullptr;
    RecordingOpener *opener = nullptr;
    CrashReporter reporter{repositories.errorLog()};

    TesterScreenFixture()
    {
        auto sink = std::make_unique<RecordingShareSink>();
        shares = sink.get();
        providers.core.shareSinkProvider.overrideWith(std::move(sink));
        auto recording = std::make_unique<RecordingOpener>();
        opener = recording.get();
        providers.core.systemOpenerProvider.overrideWith(std::move(recording));
        CrashReporter::setActive(&reporter);
        RouteTable table = appRouteTable(providers);
        router = std::make_unique<Router>(std::move(table), Router::Redirect{});
        router->resize(900, 720);
    }

    ~TesterScreenFixture() { CrashReporter::setActive(nullptr); }

    // Opens `route` on top of a home screen and answers the shown screen once it is a `Screen`.
    template <typename Screen>
    Screen *open(const QString &route)
    {
        router->go(route);
        router->show();
        // Keys that move the focus (arrows, Tab) need an active window.
        router->activateWindow();
        if (!QTest::qWaitForWindowActive(router.get()))
            qFatal("the window did not become active");
        return shown<Screen>();
    }

    // Journal entries of a category, newest first.
    QList<ErrorLogEntry> journalledIn(const QString &category)
    {
        QList<ErrorLogEntry> entries;
        for (const ErrorLogEntry &entry : await(repositories.errorLog().list()))
            if (entry.category == category)
                entries.append(entry);
        return entries;
    }

    static void answerConfirmation(QWidget *screen, bool yes)
    {
        QDialog *dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))) != nullptr; },
            kWaitMs));
        dialog->findChild<QPushButton *>(yes ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"))
            ->click();
    }
};

} // namespace kelmor::test
