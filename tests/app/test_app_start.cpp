// Starts the real application binary with an empty home folder and watches where it goes.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Two seconds for a plain build. Under AddressSanitizer every allocation and the
// loading of the instrumented libraries cost several times more, so the sanitizer
// build gets twice the time.
#ifdef KELMOR_SANITIZED_BUILD
constexpr qint64 kStartLimitMs = 4000;
#else
constexpr qint64 kStartLimitMs = 2000;
#endif

class TestAppStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshHomeReachesTheWelcomeRoute();
};

void TestAppStart::freshHomeReachesTheWelcomeRoute()
{
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("Documents"));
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
    while (!output.contains("location /auth/welcome") && timer.elapsed() < 10'000 &&
           app.state() == QProcess::Running) {
        app.waitForReadyRead(100);
        output += app.readAll();
    }
    const qint64 elapsed = timer.elapsed();
    app.terminate();
    if (!app.waitForFinished(5000))
        app.kill();
    QVERIFY2(output.contains("location /auth/welcome"), output.constData());
    QVERIFY2(output.indexOf("location /") < output.indexOf("location /auth/welcome"), output.constData());
    QVERIFY(QFile::exists(home.filePath("Documents/kelmor_v0_001.sqlite")));
    qInfo("reached the welcome route after %lld ms", elapsed);
    QVERIFY2(elapsed < kStartLimitMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
}

QTEST_GUILESS_MAIN(TestAppStart)
#include "test_app_start.moc"
