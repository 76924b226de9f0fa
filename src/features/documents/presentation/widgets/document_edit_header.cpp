/*
 * Builds the top card of a document editor from one record and afterwards only restyles it. The
 * constructor creates the child widgets, lays them out and ends with refresh(), which sets the
 * type title and the tile colours. changeEvent() calls refresh() again when the language or
 * palette changes. Of the record only the type is kept: the number and the chips are set once, so
 * a later change to the record does not reach a card already built.
 */
#include "features/documents/presentation/widgets/document_edit_header.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/wrap_layout.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/icon_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelmor {

DocumentEditHeader::DocumentEditHeader(const DocumentRecord &document, const QList<QWidget *> &chips, QWidget *parent)
    : QFrame(parent), m_type(document.documentType)
{
    setObjectName(QStringLiteral("DocumentEditHeader"));
    markCard(this);

    m_tile = new IconTile(44, 12, 24, this);
    m_tile->setObjectName(QStringLiteral("documentTypeTile"));
    m_tile->setIcon(documentTypeIcon(m_type));

    m_typeTitle = new ElidedLabel(QString(), this);
    m_typeTitle->setObjectName(QStringLiteral("documentTypeTitle"));
    setTextStyle(m_typeTitle, TextStyle::BodySmall);
    m_number = new ElidedLabel(QString(), this);
    m_number->setObjectName(QStringLiteral("documentNumber"));
    // The number tells the document apart: never cut.
    m_number->setTextKeepingEnd(QString(), document.documentNumber);
    setTextStyle(m_number, TextStyle::TitleMedium);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_typeTitle);
    texts->addWidget(m_number);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    // Stretch 1 gives the texts all the width the tile leaves.
    row->addLayout(texts, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(row);
    // Without chips m_chipRow stays null, so chipRow() returns null and callers have to check it.
    if (!chips.isEmpty()) {
        m_chipRow = new QWidget(this);
        m_chipRow->setObjectName(QStringLiteral("headerChips"));
        auto *wrap = new WrapLayout(m_chipRow, 8);
        for (QWidget *chip : chips)
            wrap->addWidget(chip);
        layout->addWidget(m_chipRow);
    }
    // Last, because refresh() returns early until the tile and the title exist.
    refresh();
}

void DocumentEditHeader::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void DocumentEditHeader::refresh()
{
    // A change event can arrive while the constructor is still styling widgets, before these two
    // are set.
    if (!m_tile || !m_typeTitle)
        return;
    const AppAccent accent = documentTypeAccent(this, m_type);
    // The soft tone fills the tile and the main tone draws the icon on it.
    m_tile->setColors(accent.soft, accent.main);
    m_typeTitle->setText(documentTitle(appTranslate(), m_type));
}

} // namespace kelmor
