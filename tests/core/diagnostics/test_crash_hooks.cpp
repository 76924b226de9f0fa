#include "app/kelmor_application.h"
#include "core/database/app_database.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/error_log_service.h"
#include "core/storage/app_paths.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <stdexcept>
#include <thread>

using namespace kelmor;

namespace {

// Set in the environment of a child run of this executable that crashes on purpose.
constexpr auto kChildMode = "KELMOR_CRASH_CHILD";
constexpr auto kChildRoot = "KELMOR_CRASH_ROOT";

std::vector<ErrorLogEntry> waitForEntries(ErrorLogService &log, size_t count)
{
    std::vector<ErrorLogEntry> entries;
    // The caller compares the count.
    (void)QTest::qWaitFor(
        [&] {
            entries = test::await(log.list());
            return entries.size() >= count;
        },
        30'000);
    return entries;
}

void crash(const QString &mode)
{
    if (mode == QLatin1String("terminate")) {
        try {
            throw std::runtime_error("terminate boom");
        } catch (...) {
            std::terminate();
        }
    } else if (mode == QLatin1String("thread")) {
        std::thread([] { throw std::runtime_error("thread boom"); }).detach();
    } else if (mode == QLatin1String("fatal")) {
        qFatal("fatal boom %d", 7);
    }
}

// The child: a normal application with its hooks, which then crashes the chosen way.
int runCrashChild(int argc, char **argv)
{
    KelmorApplication app(argc, argv);
    AppPaths::initWithRoot(qEnvironmentVariable(kChildRoot));
    AppDatabase db;
    ErrorLogService log(db);
    CrashReporter reporter(log);
    installCrashHooks(reporter);
    const QString mode = qEnvironmentVariable(kChildMode);
    QTimer::singleShot(0, [mode] { crash(mode); });
    return app.exec();
}

} // namespace

class TestCrashHooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void slotExceptionIsJournalledAsToolkit();
    void processEndingErrorsAreJournalledAsPlatform_data();
    void processEndingErrorsAreJournalledAsPlatform();
};

void TestCrashHooks::cleanup()
{
    CrashReporter::setActive(nullptr);
}

void TestCrashHooks::slotExceptionIsJournalledAsToolkit()
{
    test::TempDataRoot root;
    AppDatabase db;
    ErrorLogService log(db);
    CrashReporter reporter(log);
    installCrashHooks(reporter);

    // The slot runs from the event loop, as a queued connection or a deferred call does.
    // (An exception that unwinds through Qt's own input handling also ends in notify, but
    // QtGui and QtWidgets are built without exceptions and leak that event's data.)
    QPushButton button("Save");
    int clicks = 0;
    connect(
        &button, &QPushButton::clicked, &button,
        [&clicks] {
            ++clicks;
            throw std::runtime_error("slot boom " + std::to_string(clicks));
        },
        Qt::QueuedConnection);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_COMPARE(clicks, 1);
    auto entries = waitForEntries(log, 1);
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].level, QStringLiteral("fatal"));
    QCOMPARE(entries[0].category, QStringLiteral("toolkit"));
    QCOMPARE(entries[0].action, std::optional<QString>("uncaught_error"));
    QCOMPARE(entries[0].technicalMessage, std::optional<QString>("slot boom 1"));
    QVERIFY(!entries[0].screen && !entries[0].userMessage);

    // The window still answers: the button clicks again and later work still runs.
    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_COMPARE(clicks, 2);
    QMetaObject::invokeMethod(
        &button, [] { throw std::runtime_error("deferred boom"); }, Qt::QueuedConnection);
    bool later = false;
    QMetaObject::invokeMethod(
        &button, [&later] { later = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(later);
    entries = waitForEntries(log, 3);
    QCOMPARE(entries.size(), size_t(3));
    QStringList messages;
    for (const ErrorLogEntry &e : entries) {
        QCOMPARE(e.category, QStringLiteral("toolkit"));
        messages << e.technicalMessage.value_or(QString());
    }
    messages.sort();
    QCOMPARE(messages, (QStringList{"deferred boom", "slot boom 1", "slot boom 2"}));
}

void TestCrashHooks::processEndingErrorsAreJournalledAsPlatform_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");

    QTest::newRow("terminate on the main thread") << "terminate"
                                                  << "terminate boom";
    QTest::newRow("exception escaping a thread") << "thread"
                                                 << "thread boom";
    QTest::newRow("fatal message") << "fatal"
                                   << "fatal boom 7";
}

void TestCrashHooks::processEndingErrorsAreJournalledAsPlatform()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);

    test::TempDataRoot root;
    {
        // The child only has a few seconds to journal before it ends: give it a database
        // that exists already, as a running application has, so that a loaded machine
        // does not spend them creating the schema.
        AppDatabase prepared;
        test::await(prepared.instance());
        test::await(prepared.close());
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, mode);
    env.insert(kChildRoot, root.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, output.constData());

    AppDatabase db;
    ErrorLogService log(db);
    const auto entries = test::await(log.list());
    QVERIFY2(entries.size() == 1, output.constData());
    QCOMPARE(entries[0].level, QStringLiteral("fatal"));
    QCOMPARE(entries[0].category, QStringLiteral("platform"));
    QCOMPARE(entries[0].action, std::optional<QString>("uncaught_error"));
    QCOMPARE(entries[0].technicalMessage, std::optional<QString>(message));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return runCrashChild(argc, argv);
    KelmorApplication app(argc, argv);
    TestCrashHooks test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_hooks.moc"
