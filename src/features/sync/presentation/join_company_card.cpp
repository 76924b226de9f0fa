/*
 * Builds a tone card from an icon, two stacked texts and a chevron, with the frame itself as the
 * button. Both pixmaps take their colour and pixel ratio from `parent` and are drawn once, when
 * the card is built.
 */
#include "features/sync/presentation/join_company_card.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/tappable_frame.h"
#include "features/sync/presentation/account_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

// `parent` must not be null: its theme and its pixel ratio are read here.
QFrame *joinCompanyCard(std::function<void()> onTap, QWidget *parent)
{
    // Serves as the visible heading and as the accessible name, so a screen reader announces the
    // card by the words it shows.
    const QString title = QStringLiteral("Учётная запись пока не в компании");
    auto *card = new TappableFrame(std::move(onTap), parent);
    card->setObjectName(QStringLiteral("joinCompanyCard"));
    card->setAccessibleName(title);
    card->setCursor(Qt::PointingHandCursor);
    markToneCard(card, CardTone::Primary);
    const QColor ink = shownTheme(parent).scheme.onPrimaryContainer;
    const qreal ratio = parent->devicePixelRatioF();
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    auto *icon = new QLabel(card);
    icon->setPixmap(AppIcons::officeBuilding().pixmap(24, ink, false, ratio));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(accountText(title, TextStyle::TitleSmall, card));
    texts->addWidget(accountText(QStringLiteral("Подключитесь к компании: по приглашению, заявкой по её ИНН или "
                                                "создав свою. До этого документы не синхронизируются."),
                                 TextStyle::BodyMedium, card));
    // The stretch gives the texts the spare width and keeps the chevron at the right edge.
    row->addLayout(texts, 1);
    auto *chevron = new QLabel(card);
    chevron->setPixmap(AppIcons::chevronRight().pixmap(20, ink, false, ratio));
    row->addWidget(chevron);
    return card;
}

} // namespace kelmor
