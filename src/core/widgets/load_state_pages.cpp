/*
 * Switches a stack between a progress page, an error page built anew for each error, and the
 * content pages added by the screen. The progress page goes in first, which makes it the current
 * one from the start. No separate state is stored: state() derives it from the current page.
 */
#include "core/widgets/load_state_pages.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace kelmor {

LoadStatePages::LoadStatePages(QWidget *parent) : QStackedWidget(parent)
{
    m_loading = progressPage(this);
    m_loading->setObjectName(QStringLiteral("loadStateLoading"));
    addWidget(m_loading);
}

void LoadStatePages::addContent(QWidget *page)
{
    m_content.append(page);
    addWidget(page);
}

void LoadStatePages::showLoading()
{
    setCurrentWidget(m_loading);
}

void LoadStatePages::showError(Error error, bool takeFocus)
{
    // Read before the old error page is hidden, since hiding it takes the focus away from its
    // button.
    const bool hadFocus = takeFocus || (focusWidget() && isAncestorOf(focusWidget()) && focusWidget()->hasFocus());
    m_error = std::move(error);
    // Leaves the stack at once but is deleted only from the event loop, as a click on its own
    // button may have led here.
    if (m_errorView) {
        removeWidget(m_errorView);
        m_errorView->hide();
        m_errorView->deleteLater();
    }
    // Without both a key and an action no button text is passed. The texts start empty and
    // retranslateError() fills them in before the page is shown.
    const bool hasAction = !m_error.actionKey.isEmpty() && m_error.onAction;
    m_errorView = new EmptyState({m_error.icon.isNull() ? AppIcons::errorOutline() : m_error.icon, QString(),
                                  hasAction ? std::optional<QString>(QString()) : std::nullopt,
                                  [this] {
                                      if (m_error.onAction)
                                          m_error.onAction();
                                  }},
                                 this);
    m_errorView->setObjectName(QStringLiteral("loadStateError"));
    retranslateError();
    addWidget(m_errorView);
    setCurrentWidget(m_errorView);
    if (hadFocus && m_errorView->actionButton())
        m_errorView->actionButton()->setFocus();
}

void LoadStatePages::showContent(QWidget *page)
{
    // With no page given and none added, the current page stays.
    if (!page && !m_content.isEmpty())
        page = m_content.constFirst();
    if (page)
        setCurrentWidget(page);
}

LoadStatePages::State LoadStatePages::state() const
{
    if (currentWidget() == m_loading)
        return State::Loading;
    if (m_errorView && currentWidget() == m_errorView)
        return State::Error;
    return State::Content;
}

void LoadStatePages::changeEvent(QEvent *event)
{
    QStackedWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateError();
}

void LoadStatePages::retranslateError()
{
    if (!m_errorView)
        return;
    m_errorView->messageLabel()->setText(m_error.messageKey.isEmpty() ? m_error.message
                                                                      : AppLocalizations::text(m_error.messageKey));
    if (QPushButton *action = m_errorView->actionButton())
        action->setText(AppLocalizations::text(m_error.actionKey));
}

} // namespace kelmor
