/*
 * Lays out one tappable card with a status icon, two texts and a chevron, and lets its content be
 * replaced without making new widgets. The constructor builds the empty parts once and then fills
 * them through showOptions, the same path later updates take. The chevron's colour comes from the
 * theme instead of the options, so it is refreshed separately on a palette change.
 */
#include "features/documents/presentation/widgets/block_list_tile.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/clamped_label.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/icon_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelmor {

// Only onTap is moved out of the options; the other fields are still intact for showOptions at the
// end of the body.
BlockListTile::BlockListTile(Options options, QWidget *parent)
    : TappableFrame(std::move(options.onTap), parent)
{
    setObjectName(QStringLiteral("BlockListTile"));
    markCard(this);

    m_tile = new IconTile(40, 11, 20, this);
    m_tile->setObjectName(QStringLiteral("blockStatusTile"));

    m_title = new ClampedLabel(2, this);
    m_title->setObjectName(QStringLiteral("blockTitle"));
    setTextStyle(m_title, TextStyle::TitleSmall);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // This stretch and the one after the summary share the spare height, which centres the texts
    // vertically.
    texts->addStretch();
    texts->addWidget(m_title);
    m_summary = new ClampedLabel(2, this);
    m_summary->setObjectName(QStringLiteral("blockSummary"));
    setTextStyle(m_summary, TextStyle::BodySmall);
    texts->addWidget(m_summary);
    texts->addStretch();

    m_chevron = new IconTile(24, 0, 24, this);
    m_chevron->setObjectName(QStringLiteral("blockChevron"));
    m_chevron->setIcon(DocumentIcons::chevronRight());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 10, 12);
    layout->setSpacing(12);
    layout->addWidget(m_tile, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_chevron, 0, Qt::AlignVCenter);

    // Has to follow the creation of the tile and both labels, since it writes to them.
    showOptions(options);
    updateChevron();
}

void BlockListTile::showOptions(const Options &options)
{
    m_statusLabel = options.statusLabel;
    QColor fill = options.color;
    fill.setAlphaF(0.14f);
    m_tile->setColors(fill, options.color);
    m_tile->setIcon(options.icon, options.iconFilled);
    m_tile->setAccessibleName(m_statusLabel);
    m_title->setText(options.title);
    m_summary->setText(options.summary);
    // No summary: no line, and the title sits in the middle of the card.
    m_summary->setVisible(!options.summary.isEmpty());
    setAccessibleName(options.title);
    // Joins both parts for assistive tools: status "Done" and summary "Two rooms" give "Done. Two
    // rooms", while an empty summary leaves just "Done".
    setAccessibleDescription(options.summary.isEmpty() ? m_statusLabel
                                                       : m_statusLabel + QStringLiteral(". ") + options.summary);
}

ClampedLabel *BlockListTile::summaryLabel() const
{
    // Judged by the text, not by visibility, because a label also counts as invisible while its
    // card has not been shown.
    return m_summary->text().isEmpty() ? nullptr : m_summary;
}

void BlockListTile::changeEvent(QEvent *event)
{
    TappableFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateChevron();
}

void BlockListTile::updateChevron()
{
    // Null until the constructor has made the chevron.
    if (m_chevron)
        m_chevron->setColors(Qt::transparent, shownTheme(this).scheme.onSurfaceVariant);
}

} // namespace kelmor
