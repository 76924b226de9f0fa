#pragma once

#include "core/widgets/app_icon.h"

#include <QStackedWidget>

#include <functional>

namespace kelmor {

class EmptyState;

// The body of a screen that reads before it shows: a 40-pixel progress ring while the
// read runs, an error (icon, message and, when given, one button: retry, or another way
// on) when it failed, and otherwise the content pages the screen added: one, or several
// that stand for its outcomes (a list and its empty state).
class LoadStatePages : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, Error, Content };

    // What the error page shows. A text key is looked up now and again on a change of
    // language; a fixed text (a server's message) is shown as it is.
    struct Error {
        QString messageKey;
        QString message;
        // The button's text key; no key or no action: no button.
        QString actionKey;
        std::function<void()> onAction;
        // None: the error outline.
        AppIcon icon;
    };

    explicit LoadStatePages(QWidget *parent = nullptr);

    // Adds a content page; the first one added is the one `showContent()` shows.
    void addContent(QWidget *page);

    void showLoading();
    // Shows the error; its button (if any) takes the focus when the focus was inside
    // these pages or `takeFocus` says so.
    void showError(Error error, bool takeFocus = false);
    // Shows `page` (one added with addContent), or the first content page.
    void showContent(QWidget *page = nullptr);

    State state() const;
    QWidget *loadingPage() const { return m_loading; }
    // None until the first error.
    EmptyState *errorView() const { return m_errorView; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateError();

    QWidget *m_loading = nullptr;
    EmptyState *m_errorView = nullptr;
    Error m_error;
    QList<QWidget *> m_content;
};

} // namespace kelmor
