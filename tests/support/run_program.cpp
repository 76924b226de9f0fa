#include "support/run_program.h"

#include <QProcess>

namespace kelmor::test {

QString runProgram(const QString &program, const QStringList &arguments, QString *error, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        *error = QStringLiteral("%1 could not be started (%2)").arg(program, process.errorString());
        return {};
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("%1 did not finish in time").arg(program);
        return {};
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed (%2): %3")
                     .arg(program)
                     .arg(process.exitCode())
                     .arg(QString::fromUtf8(process.readAllStandardError()));
    }
    return output;
}

} // namespace kelmor::test
