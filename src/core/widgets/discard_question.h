#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kelmor {

// Leaving an editor: at once when nothing changed; with changes, only after the question
// `questionKey` is answered with "Discard changes" (Cancel or closing the dialog stays,
// and runs `stay` when given).
void leaveOrAskToDiscard(QWidget *screen, bool changed, const QString &questionKey, std::function<void()> leave,
                         std::function<void()> stay = {});

} // namespace kelmor
