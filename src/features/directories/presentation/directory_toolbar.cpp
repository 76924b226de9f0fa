#include "features/directories/presentation/directory_toolbar.h"

#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/search_field.h"
#include "features/directories/presentation/directory_icons.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/list_card_icons.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

QPushButton *segment(QWidget *parent, const char *name, SegmentPosition position)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus);
    setButtonKind(button, ButtonKind::Segment);
    setSegmentPosition(button, position);
    button->setMinimumWidth(56);
    activateOnReturn(button);
    return button;
}

} // namespace

DirectoryToolbar::DirectoryToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DirectoryToolbar"));
    m_search = new SearchField(this);
    m_search->setObjectName(QStringLiteral("directorySearch"));
    const QColor muted = palette().color(QPalette::PlaceholderText);
    m_search->addAction(DocumentIcons::search().icon(20, muted), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(DocumentIcons::close().icon(20, muted), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("directorySearchClear"));
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_search->setFocus();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        updateCounter();
        Q_EMIT searchTextChanged(text);
    });

    m_controls = new QWidget(this);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(0);
    m_byTitle = segment(m_controls, "directorySortByTitle", SegmentPosition::First);
    m_byUpdated = segment(m_controls, "directorySortByUpdated", SegmentPosition::Last);
    m_sortGroup = new QButtonGroup(this);
    m_sortGroup->setExclusive(true);
    m_sortGroup->addButton(m_byTitle, int(DirectorySort::Title));
    m_sortGroup->addButton(m_byUpdated, int(DirectorySort::RecentlyUpdated));
    m_byTitle->setChecked(true);
    connect(m_sortGroup, &QButtonGroup::idClicked, this, [this](int id) {
        const auto sort = DirectorySort(id);
        if (sort == m_sort)
            return;
        m_sort = sort;
        Q_EMIT sortChosen(sort);
    });
    m_direction = new QToolButton(m_controls);
    m_direction->setObjectName(QStringLiteral("directorySortDirection"));
    m_direction->setFocusPolicy(Qt::StrongFocus);
    setButtonKind(m_direction, ButtonKind::Icon);
    activateOnReturn(m_direction);
    connect(m_direction, &QToolButton::clicked, this, [this] {
        m_descending = !m_descending;
        updateIcons();
        Q_EMIT descendingChanged(m_descending);
    });
    controls->addWidget(m_byTitle);
    controls->addWidget(m_byUpdated);
    controls->addSpacing(8);
    controls->addWidget(m_direction);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("directoryCounter"));
    setTextStyle(m_counter, TextStyle::BodySmall);
    m_counter->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(4);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(8);
    layout->addLayout(m_grid);
    layout->addWidget(m_counter);

    setTabOrder(m_search, m_byTitle);
    setTabOrder(m_byTitle, m_byUpdated);
    setTabOrder(m_byUpdated, m_direction);
    retranslate();
    arrange();
}

QString DirectoryToolbar::searchText() const
{
    return m_search->text();
}

void DirectoryToolbar::setCounts(int shown, int total)
{
    m_shown = shown;
    m_total = total;
    updateCounter();
}

void DirectoryToolbar::updateCounter()
{
    const bool searching = !m_search->text().trimmed().isEmpty();
    m_counter->setText(QString::number(m_shown) + QStringLiteral(" / ") + QString::number(m_total));
    m_counter->setVisible(searching);
}

void DirectoryToolbar::arrange()
{
    const bool oneRow = useSideNavigation(this);
    if (m_arranged && oneRow == m_oneRow)
        return;
    m_arranged = true;
    m_oneRow = oneRow;
    m_grid->removeWidget(m_search);
    m_grid->removeWidget(m_controls);
    if (oneRow) {
        m_grid->addWidget(m_search, 0, 0);
        m_grid->addWidget(m_controls, 0, 1);
        m_grid->setColumnStretch(0, 1);
    } else {
        m_grid->addWidget(m_search, 0, 0, 1, 2);
        m_grid->addWidget(m_controls, 1, 0, 1, 1, Qt::AlignLeft);
        m_grid->setColumnStretch(0, 1);
    }
}

void DirectoryToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DirectoryToolbar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    arrange();
}

void DirectoryToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events during construction come before the controls.
    if (!m_direction)
        return;
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcons();
}

void DirectoryToolbar::retranslate()
{
    m_search->setPlaceholderText(AppLocalizations::text(QStringLiteral("search")));
    m_search->setAccessibleName(m_search->placeholderText());
    m_clear->setToolTip(AppLocalizations::text(QStringLiteral("cancel")));
    m_clear->setText(m_clear->toolTip());
    const std::pair<QPushButton *, const char *> segments[] = {{m_byTitle, "sortByName"},
                                                               {m_byUpdated, "sortByUpdated"}};
    for (const auto &[button, key] : segments) {
        button->setToolTip(AppLocalizations::text(QLatin1String(key)));
        button->setAccessibleName(button->toolTip());
    }
    m_direction->setToolTip(AppLocalizations::text(QStringLiteral("sortDirection")));
    m_direction->setAccessibleName(m_direction->toolTip());
    updateIcons();
}

void DirectoryToolbar::updateIcons()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_byTitle->setIcon(DirectoryIcons::sortByAlpha().icon(20, scheme.onSurface));
    m_byUpdated->setIcon(DirectoryIcons::clock().icon(20, scheme.onSurface));
    m_direction->setIcon((m_descending ? ListCardIcons::arrowDown() : ListCardIcons::arrowUp())
                             .icon(22, scheme.primary));
}

} // namespace kelmor
