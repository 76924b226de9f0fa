/*
 * Shows the state of the update check in one of two alternative parts: a plain row for messages,
 * or a tappable card for a newer version. Every change of the status holder leads to `refresh()`,
 * which derives a single state from the holder and sets texts, icon and visibility from it. The
 * accessors and the tap read that derived state, so they agree with what is on display. Both the
 * holder and the opener are kept by reference and must outlive the tile.
 */
#include "features/pilot/presentation/about_update_tile.h"

#include "core/platform/system_opener.h"
#include "core/release/download_page.h"
#include "core/release/update_status_holder.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/tappable_frame.h"
#include "features/dashboard/presentation/dashboard_icons.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/pilot/presentation/tester_icons.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

namespace {

QLabel *updateTileText(QWidget *parent, const char *name, TextStyle style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

} // namespace

// Builds both parts at once; `refresh()` later only switches between them and never creates
// widgets.
AboutUpdateTile::AboutUpdateTile(UpdateStatusHolder &updates, SystemOpener &opener,
                                 std::function<QString()> serviceBaseUrl, QWidget *parent)
    : QWidget(parent), m_updates(updates), m_opener(opener), m_serviceBaseUrl(std::move(serviceBaseUrl))
{
    setObjectName(QStringLiteral("aboutUpdateTile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(12);
    m_rowIcon = new ThemedIcon(DocumentIcons::checkCircle(), 24, [](const ColorScheme &s) { return s.primary; }, m_row);
    auto *rowTexts = new QVBoxLayout;
    rowTexts->setSpacing(2);
    m_rowTitle = updateTileText(m_row, "updateTileTitle", TextStyle::BodyLarge);
    // Fixed to plain text, since a label left on automatic detection would render text that looks
    // like markup.
    m_rowTitle->setTextFormat(Qt::PlainText);
    m_rowSubtitle = updateTileText(m_row, "updateTileSubtitle", TextStyle::BodyMediumMuted);
    m_rowSubtitle->setTextFormat(Qt::PlainText);
    rowTexts->addWidget(m_rowTitle);
    rowTexts->addWidget(m_rowSubtitle);
    row->addWidget(m_rowIcon, 0, Qt::AlignVCenter);
    row->addLayout(rowTexts, 1);
    layout->addWidget(m_row);

    m_card = new TappableFrame([this] { open(); }, this);
    m_card->setObjectName(QStringLiteral("aboutUpdateCard"));
    markToneCard(m_card, CardTone::PrimaryAction);
    m_card->setCursor(Qt::PointingHandCursor);
    auto *cardRow = new QHBoxLayout(m_card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    cardRow->setSpacing(12);
    const auto onContainer = [](const ColorScheme &s) { return s.onPrimaryContainer; };
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    // The title is markup only for the bold version, which is escaped: the feed names it.
    m_cardTitle = updateTileText(m_card, "updateCardTitle", TextStyle::TitleMedium);
    m_cardTitle->setTextFormat(Qt::RichText);
    m_cardSubtitle = updateTileText(m_card, "updateCardSubtitle", TextStyle::BodyMedium);
    // The release notes are shown here as they come, so any tags in them appear as characters.
    m_cardSubtitle->setTextFormat(Qt::PlainText);
    cardTexts->addWidget(m_cardTitle);
    cardTexts->addWidget(m_cardSubtitle);
    cardRow->addWidget(new ThemedIcon(DashboardIcons::systemUpdate(), 24, onContainer, m_card), 0, Qt::AlignVCenter);
    cardRow->addLayout(cardTexts, 1);
    cardRow->addWidget(new ThemedIcon(DashboardIcons::openInNew(), 20, onContainer, m_card), 0, Qt::AlignVCenter);
    layout->addWidget(m_card);

    // The order matters: the connection stands before `watch()`, so a change that call sets off is
    // not missed, and `refresh()` in between gives the tile a proper state even if no change
    // follows.
    connect(&m_updates, &UpdateStatusHolder::changed, this, &AboutUpdateTile::refresh);
    refresh();
    m_updates.watch();
}

QString AboutUpdateTile::title() const
{
    return m_shown == Shown::Available ? m_cardTitle->text() : m_rowTitle->text();
}

QString AboutUpdateTile::subtitle() const
{
    return m_shown == Shown::Available ? m_cardSubtitle->text() : m_rowSubtitle->text();
}

// Tests the status as well as the shown state, because the state dates from the last `refresh()`
// while the holder is read now. The base address is also fetched at this moment.
QUrl AboutUpdateTile::page() const
{
    const auto &status = m_updates.status();
    if (m_shown != Shown::Available || !status)
        return {};
    return downloadPageUrl(status->page, m_serviceBaseUrl());
}

// A held status decides alone: not checked gives Unchecked, and only a checked one is asked for a
// newer version. The holder's own state counts just while there is no status, where Failed gives
// Nothing and anything else Checking. A check that runs while an earlier status is still held
// therefore does not bring back the Checking row.
void AboutUpdateTile::refresh()
{
    const auto &status = m_updates.status();
    if (status)
        m_shown = !status->checked         ? Shown::Unchecked
                  : status->updateAvailable() ? Shown::Available
                                              : Shown::Latest;
    else
        m_shown = m_updates.state() == UpdateStatusHolder::State::Failed ? Shown::Nothing : Shown::Checking;

    // Only Unchecked sets a subtitle on the row. Without this, its text would remain after a later
    // check succeeds.
    m_rowSubtitle->clear();
    switch (m_shown) {
    case Shown::Checking:
        m_rowTitle->setText(QStringLiteral("Проверяем обновления…"));
        m_rowIcon->setIcon(DocumentIcons::refresh());
        break;
    case Shown::Unchecked:
        m_rowTitle->setText(QStringLiteral("Не удалось проверить обновления"));
        m_rowSubtitle->setText(QStringLiteral("Нет связи с сервером — проверим позже."));
        m_rowIcon->setIcon(TesterIcons::cloudOff());
        break;
    case Shown::Latest:
        m_rowTitle->setText(QStringLiteral("Установлена последняя версия"));
        m_rowIcon->setIcon(DocumentIcons::checkCircle());
        break;
    case Shown::Available:
        // Relies on `latest` being set whenever an update is available. Escaping turns a version
        // such as "2<b" into "2&lt;b", so it cannot alter the markup around it.
        m_cardTitle->setText(QStringLiteral("Доступна версия <b>%1</b>").arg(status->latest->toHtmlEscaped()));
        m_cardSubtitle->setText(status->notes.isEmpty()
                                    ? QStringLiteral("Откройте страницу загрузок и установите её поверх — "
                                                     "документы останутся на месте.")
                                    : status->notes);
        break;
    case Shown::Nothing:
        break;
    }
    // An empty label would still take up its place and the spacing in the row.
    m_rowSubtitle->setVisible(!m_rowSubtitle->text().isEmpty());
    m_row->setVisible(m_shown != Shown::Available && m_shown != Shown::Nothing);
    m_card->setVisible(m_shown == Shown::Available);
    // For Nothing both parts are hidden already; hiding the tile itself also removes it from the
    // page's layout.
    setVisible(m_shown != Shown::Nothing);
    // Composed from the raw version, because the card's title contains tags and escapes that do
    // not belong in an accessible name.
    m_card->setAccessibleName(m_shown == Shown::Available
                                  ? QStringLiteral("Доступна версия ") + *status->latest
                                  : QString());
}

// An empty address, as when the card is not the part shown, opens nothing.
void AboutUpdateTile::open()
{
    const QUrl url = page();
    if (!url.isEmpty())
        m_opener.openUrl(url);
}

} // namespace kelmor
