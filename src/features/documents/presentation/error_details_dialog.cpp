/*
 * Shows the technical text of a failure in a scrolling label and copies it on request. The
 * constructor builds everything once from the given text, and copyDetails takes the stored text
 * rather than the label's selection.
 */
#include "features/documents/presentation/error_details_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/transient_message_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

ErrorDetailsDialog::ErrorDetailsDialog(const QString &details, QWidget *parent) : QDialog(parent), m_details(details)
{
    setObjectName(QStringLiteral("ErrorDetailsDialog"));
    setWindowTitle(AppLocalizations::text(QStringLiteral("saveError")));
    setMinimumWidth(360);
    resize(560, 420);

    // Reuses the window title, so that has to be set first.
    auto *title = new QLabel(windowTitle(), this);
    setTextStyle(title, TextStyle::TitleLarge);

    m_label = new QLabel(m_details);
    m_label->setObjectName(QStringLiteral("errorDetailsText"));
    // Error text may contain angle brackets, which automatic detection could take for markup and
    // swallow.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextStyle(m_label, TextStyle::BodySmall);
    auto *scroll = new QScrollArea(this);
    // Lets the label follow the width of the view, so long lines wrap and the text grows
    // downwards.
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the label, which is why it was created without a parent.
    scroll->setWidget(m_label);

    m_copy = new QPushButton(AppLocalizations::text(QStringLiteral("copy_technical_info")), this);
    m_copy->setObjectName(QStringLiteral("copyTechnicalInfo"));
    setButtonKind(m_copy, ButtonKind::Text);
    // Buttons in a dialog are auto-default, so a focused Copy would take over Enter. Turned off,
    // Enter stays with Close.
    m_copy->setAutoDefault(false);
    m_close = new QPushButton(AppLocalizations::text(QStringLiteral("close")), this);
    m_close->setObjectName(QStringLiteral("closeErrorDetails"));
    setButtonKind(m_close, ButtonKind::Filled);
    m_close->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    connect(m_copy, &QPushButton::clicked, this, &ErrorDetailsDialog::copyDetails);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_close->setFocus();
}

// Copies the whole text even when only part of it is selected. Without a parent the message
// appears on the dialog itself.
void ErrorDetailsDialog::copyDetails()
{
    QGuiApplication::clipboard()->setText(m_details);
    // The message shows on the window beneath, which the dialog does not cover whole.
    TransientMessageBar::showMessage(parentWidget() ? parentWidget() : this,
                                     AppLocalizations::text(QStringLiteral("technical_info_copied")));
}

} // namespace kelmor
