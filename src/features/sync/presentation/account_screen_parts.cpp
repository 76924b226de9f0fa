/*
 * Builds the widgets, the pixmap and the masked address that the account screens have in common.
 * The functions keep no state between calls, and the notice card gets its label from the same
 * helper as the plain texts. Text styles and card tones are set through theme roles, while the
 * mark is painted with the palette read during the call, so a finished pixmap keeps those colours.
 */
#include "features/sync/presentation/account_screen_parts.h"

#include "core/theme/app_colors.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/text_input_profile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

LabeledTextField *accountTextField(const QString &label, bool secret, QWidget *parent)
{
    const auto profile = secret ? KelmorTextInputProfile::Technical : KelmorTextInputProfile::Email;
    auto *field = new LabeledTextField(label, 1, KelmorTextInputConfig::forProfile(profile), parent);
    if (secret)
        field->lineEdit()->setEchoMode(QLineEdit::Password);
    return field;
}

QWidget *accountPageColumn(QWidget *screen, QVBoxLayout *outer, int maxWidth)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("accountPageColumn"));
    outer->addWidget(centredScrollColumn(column, maxWidth, screen), 1);
    return column;
}

QLabel *accountText(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

QFrame *accountNoticeCard(const QString &text, CardTone tone, QWidget *parent, QLabel **textLabel)
{
    auto *card = new QFrame(parent);
    markToneCard(card, tone);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *label = accountText(text, TextStyle::BodyMedium, card);
    // The text can be selected for copying, which matters when a notice carries a temporary
    // password.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    if (textLabel)
        *textLabel = label;
    return card;
}

QPixmap kelmorMark(int size, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels but painted in logical ones: size 88 at ratio 2.0 gives
    // 176 × 176 pixels, while the coordinates below still run from 0 to 88.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the corners outside the rounded tile are not
    // painted later.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColors colors = AppColors::of();
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, colors.brandMarkStart);
    fill.setColorAt(1, colors.brandMarkEnd);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.fillPath(tile, fill);
    QFont font = painter.font();
    font.setPixelSize(int(size * 0.58));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colors.onBrandMark);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    return pixmap;
}

QString maskedAccount(const QString &email)
{
    const QString text = email.trimmed();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    const QString name = at < 0 ? text : text.left(at);
    const QString domain = at < 0 ? QString() : text.mid(at);
    return name.left(1) + QStringLiteral("•••") + domain;
}

} // namespace kelmor
