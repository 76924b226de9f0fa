// Starts the real application binary with an empty home folder and watches where it goes.

#include "core/database/schema.h"
#include "core/database/sql_connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

// Two seconds for a plain build. Under AddressSanitizer every allocation and the
// loading of the instrumented libraries cost several times more, so the sanitizer
// build gets four times the time. On Linux the limit applies to the processor time the
// child spent, which a machine busy with other work does not inflate; elsewhere to
// the time on the clock.
#ifdef KELMOR_SANITIZED_BUILD
constexpr qint64 kStartLimitMs = 8000;
#else
constexpr qint64 kStartLimitMs = 2000;
#endif

namespace {

// User plus system time of a running process in milliseconds, or -1 when unknown.
qint64 processorTimeMs(qint64 pid)
{
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks: count fields after its end.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

} // namespace

class TestAppStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshHomeReachesTheWelcomeRoute();
};

void TestAppStart::freshHomeReachesTheWelcomeRoute()
{
    // Nothing is made beforehand: a fresh account has no documents folder.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DOCUMENTS_DIR", home.filePath("Documents"));
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "kelmor.router.info=true");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);

    QElapsedTimer timer;
    timer.start();
    app.start(QStringLiteral(KELMOR_APP_PATH), {});
    QVERIFY(app.waitForStarted(5000));
    QByteArray output;
    // A loaded machine may keep the process waiting long; the limit below is on its processor time.
    while (!output.contains("location /auth/welcome") && timer.elapsed() < 120'000 &&
           app.state() == QProcess::Running) {
        app.waitForReadyRead(100);
        output += app.readAll();
    }
    const qint64 wallMs = timer.elapsed();
    const qint64 cpuMs = processorTimeMs(app.processId());
    const qint64 elapsed = cpuMs >= 0 ? cpuMs : wallMs;
    app.terminate();
    if (!app.waitForFinished(5000))
        app.kill();
    QVERIFY2(output.contains("location /auth/welcome"), output.constData());
    QVERIFY2(output.indexOf("location /") < output.indexOf("location /auth/welcome"), output.constData());
    const QString databaseFile = home.filePath("Documents/kelmor_v0_001.sqlite");
    QVERIFY2(QFile::exists(databaseFile), output.constData());
    {
        auto connection = kelmor::SqlConnection::open(databaseFile);
        QCOMPARE(connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), kelmor::kSchemaVersion);
    }
    qInfo("reached the welcome route after %lld ms (%lld ms of processor time)", wallMs, cpuMs);
    QVERIFY2(elapsed < kStartLimitMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
}

QTEST_GUILESS_MAIN(TestAppStart)
#include "test_app_start.moc"
