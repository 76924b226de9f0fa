#pragma once

#include <QList>

#include <QCoro/QCoroTask>

class QWidget;

namespace kelmor {

// What a screen, or a part of one, holds that closing the window must not lose unasked.
// The window asks before it drops the edits of a form that saves explicitly, and lets
// a screen that saves on its own write before the window goes.
class UnsavedWork {
public:
    // Edits that only an explicit save would keep.
    virtual bool hasUnsavedEdits() const { return false; }
    // Writes what the screen keeps on its own; the window goes once the task has ended.
    // The task must not touch the screen after its first await (the screen may go).
    virtual QCoro::Task<> saveBeforeClose();

protected:
    ~UnsavedWork() = default;
};

// The unsaved work of `screen` and the widgets under it, the screen's own first.
QList<UnsavedWork *> unsavedWorkIn(QWidget *screen);

} // namespace kelmor
