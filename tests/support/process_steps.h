#pragma once

#include <QByteArray>

class QProcess;

namespace kelmor::test {

// In the child process of a test that kills it part way: prints a line for each step
// that StepProbe reports ("step 3 restore: unpacked") and stands still for good at step
// `stopAt` (counted from 1; 0 never stands still), so that the test kills it right there.
void printStepsAndStandStillAt(int stopAt);

// In the test: reads the child's output until it reports step `step` and answers that
// line; empty when the child ended first or `timeoutMs` passed.
QByteArray waitForChildStep(QProcess &child, int step, int timeoutMs);

} // namespace kelmor::test
