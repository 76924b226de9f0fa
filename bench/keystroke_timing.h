#pragma once

// Types a search into a line edit one key at a time and deletes it again, timing each
// key from its event to the repainted list, as the search benchmarks of the list screens
// measure it.

#include "peak_memory.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <cstdio>

namespace bench {

inline double millis(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// Prints each typed key's time and the shown rows, then the mean and the maximum over
// every key typed and deleted, for `rows` rows of `what`.
inline void timeKeystrokes(QLineEdit *search, QListView *list, const QString &typed, int rows, const char *what)
{
    QElapsedTimer timer;
    QList<qint64> times;
    const auto measure = [&](QKeyEvent &press) {
        timer.restart();
        QApplication::sendEvent(search, &press);
        QApplication::processEvents();
        list->viewport()->repaint();
        times.append(timer.nsecsElapsed());
    };
    search->setFocus();
    for (const QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        measure(press);
        std::printf("  \"%s\": %d rows, %.2f ms\n", qPrintable(search->text()), list->model()->rowCount(),
                    millis(times.last()));
    }
    // Deleting back to the whole list shows the most rows again.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        measure(press);
    }
    qint64 total = 0;
    for (const qint64 t : times)
        total += t;
    std::printf("Per keystroke over %d %s (%lld keys typed and deleted): mean %.2f ms, max %.2f ms; "
                "resident %.0f MiB\n",
                rows, what, qint64(times.size()), millis(total / times.size()),
                millis(*std::max_element(times.begin(), times.end())), residentMemoryMiB());
}

} // namespace bench
