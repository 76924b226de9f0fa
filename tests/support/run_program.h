#pragma once

#include <QString>
#include <QStringList>

namespace kelmor::test {

// Runs a program and returns its standard output; the error text is set when it could
// not be started or did not exit with 0.
QString runProgram(const QString &program, const QStringList &arguments, QString *error, int timeoutMs = 60'000);

} // namespace kelmor::test
