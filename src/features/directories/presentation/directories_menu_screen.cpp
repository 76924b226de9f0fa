#include "features/directories/presentation/directories_menu_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/scroll_column.h"
#include "features/directories/application/directory_tables.h"
#include "features/directories/presentation/directory_icons.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {


QLabel *chevron(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(DocumentIcons::chevronRight().pixmap(22, shownTheme(parent).scheme.onSurfaceVariant));
    return label;
}

} // namespace

DirectoriesMenuScreen::DirectoriesMenuScreen(bool asTab, Navigator &navigator, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DirectoriesMenuScreen"));
    setProperty("embedded", asTab);
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {QString(), QStringLiteral("/dashboard"), {}, !asTab, !asTab, {}}, this);

    auto *column = new QWidget;
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(16, 16, 16, 16);
    cards->setSpacing(8);
    const AppAccent accent = directoryCardAccent(shownTheme(this));
    for (const QString &table : menuDirectoryTables()) {
        auto *tile = new AppListCard({accent, directoryTableIcon(table), QString(), std::nullopt, chevron(column),
                                      [&navigator, table] { navigator.push(directoryListRoute(table)); }, {}},
                                     column);
        tile->setObjectName(QStringLiteral("directoryTile_") + table);
        tile->setProperty("table", table);
        cards->addWidget(tile);
        m_tiles.append(tile);
    }
    cards->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(centredScrollColumn(column, kContentMaxWidth, this), 1);
    retranslate();
}

void DirectoriesMenuScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_appBar)
        retranslate();
    else if (event->type() == QEvent::PaletteChange) {
        const AppAccent accent = directoryCardAccent(shownTheme(this));
        for (AppListCard *tile : std::as_const(m_tiles))
            tile->setAccent(accent);
    }
}

void DirectoriesMenuScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("directories")));
    for (AppListCard *tile : std::as_const(m_tiles))
        tile->titleLabel()->setText(directoryListTitle(tile->property("table").toString()));
}

} // namespace kelmor
