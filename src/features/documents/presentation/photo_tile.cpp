#include "features/documents/presentation/photo_tile.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "features/documents/presentation/photo_picture.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kelmor {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr int kBadgeIcon = 16;
constexpr int kBadgePadding = 5;
constexpr int kBadgeInset = 6;

} // namespace

// The annotated check reads m_photo, not the moved-from parameter, so m_photo must stay declared
// before m_annotated.
PhotoTile::PhotoTile(DocumentPhoto photo, QWidget *parent)
    : QAbstractButton(parent), m_photo(std::move(photo)), m_annotated(isPhotoAnnotated(m_photo))
{
    setObjectName(QStringLiteral("photoTile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(AppLocalizations::text(QStringLiteral("openPhoto")));
    if (m_annotated)
        setAccessibleDescription(AppLocalizations::text(QStringLiteral("annotated")));

    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture so that a decode which ends at once is not missed. The watcher is
    // a child of the tile, so a tile destroyed earlier gets no call.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        m_picture = watcher->result();
        m_loaded = true;
        watcher->deleteLater();
        update();
    });
    watcher->setFuture(loadPhotoPicture(shownPhotoPath(m_photo), kDecodeSide));
}

void PhotoTile::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Emits the same signals as a mouse click.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PhotoTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath card;
    card.addRoundedRect(box, kCornerRadius, kCornerRadius);

    // The clip ends at restore: the border is centred on the card's edge, and its outer half would
    // otherwise be cut off.
    painter.save();
    painter.setClipPath(card);
    painter.fillRect(box, scheme.surfaceContainerHigh);
    if (showsMissingPhoto())
        paintMissingPhoto(painter, box.toRect(), PhotoFit::Cover, this);
    else if (!m_picture.isNull())
        painter.drawImage(fittedPictureRect(m_picture.size(), box, PhotoFit::Cover), m_picture);
    painter.restore();

    if (m_annotated) {
        // 16 + 2 * 5 gives a circle 26 across.
        const int diameter = kBadgeIcon + 2 * kBadgePadding;
        const QRectF badge(box.right() - kBadgeInset - diameter, box.top() + kBadgeInset, diameter, diameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        painter.drawEllipse(badge);
        painter.drawPixmap(badge.adjusted(kBadgePadding, kBadgePadding, -kBadgePadding, -kBadgePadding).toRect(),
                           DocumentIcons::edit().pixmap(kBadgeIcon, scheme.onPrimary));
    }

    const bool focused = hasFocus() || isDown();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focused ? scheme.primary : scheme.outlineVariant, focused ? 3 : 1));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

} // namespace kelmor
