#pragma once

#include "core/widgets/busy_button.h"

#include <functional>

namespace kelmor {

// The full-width "Review and save" button of a document editor, 56 high. Busy, it shows
// a progress ring and "Saving..." and is disabled.
class DocumentReviewSaveButton : public BusyButton {
    Q_OBJECT
public:
    explicit DocumentReviewSaveButton(std::function<void()> onPressed, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
};

} // namespace kelmor
