#include "features/directories/presentation/directory_selection_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/navigation/system_back.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/directories/presentation/directory_icons.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace kelmor {

DirectorySelectionBar::DirectorySelectionBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DirectorySelectionBar"));
    setSurfaceRole(this, SurfaceRole::AppBar);
    setFixedHeight(KelmorAppBar::kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty(kInterceptsSystemBackProperty, true);

    m_close = makeIconToolButton(DocumentIcons::close(), QString(), QStringLiteral("selectionClose"), this);
    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("selectionTitle"));
    setTextStyle(m_title, TextStyle::TitleLarge);
    m_selectAll = makeIconToolButton(DirectoryIcons::selectAll(), QString(), QStringLiteral("selectionSelectAll"), this);
    m_delete = makeIconToolButton(DocumentIcons::deleteOutline(), QString(), QStringLiteral("selectionDelete"), this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 12, 4);
    layout->setSpacing(8);
    layout->addWidget(m_close);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_selectAll);
    layout->addWidget(m_delete);

    connect(m_close, &QToolButton::clicked, this, &DirectorySelectionBar::closeRequested);
    connect(m_selectAll, &QToolButton::clicked, this, [this] {
        if (m_allSelected)
            Q_EMIT deselectAllRequested();
        else
            Q_EMIT selectAllRequested();
    });
    connect(m_delete, &QToolButton::clicked, this, &DirectorySelectionBar::deleteRequested);
    retranslate();
}

void DirectorySelectionBar::showState(qsizetype count, bool allShownSelected, bool deleteShown, bool deleteEnabled)
{
    m_count = count;
    m_allSelected = allShownSelected;
    m_delete->setVisible(deleteShown);
    m_delete->setEnabled(deleteEnabled);
    retranslate();
}

QString DirectorySelectionBar::title() const
{
    return m_title->text();
}

void DirectorySelectionBar::handleSystemBack()
{
    Q_EMIT closeRequested();
}

void DirectorySelectionBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events during construction (the surface role repolishes) come before the buttons.
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) && m_delete)
        retranslate();
}

void DirectorySelectionBar::retranslate()
{
    const auto label = [](QToolButton *button, const QString &key) {
        button->setToolTip(AppLocalizations::text(key));
        button->setAccessibleName(button->toolTip());
    };
    label(m_close, QStringLiteral("cancel"));
    label(m_selectAll, m_allSelected ? QStringLiteral("deselectAll") : QStringLiteral("selectAll"));
    label(m_delete, QStringLiteral("delete"));
    const QColor primary = shownTheme(this).scheme.primary;
    m_selectAll->setIcon((m_allSelected ? DirectoryIcons::deselect() : DirectoryIcons::selectAll()).icon(22, primary));
    m_title->setText(AppLocalizations::text(QStringLiteral("selected")) + QStringLiteral(": ") +
                     QString::number(m_count));
}

} // namespace kelmor
