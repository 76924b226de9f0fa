#include "core/widgets/stored_row_notice.h"

#include "core/database/local_data_revision.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/clamped_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <utility>

namespace kelmor {

QStringList takeStoredTexts(FormTexts &shown, FormTexts &saved, const FormTexts &stored)
{
    QStringList taken;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QString &key = it.key();
        const QString text = shown.value(key);
        if (text != saved.value(key) || text == it.value())
            continue;
        shown.insert(key, it.value());
        saved.insert(key, it.value());
        taken.append(key);
    }
    return taken;
}

StoredRowNotice::StoredRowNotice(LocalDataRevision &revision, std::function<void()> reread, QWidget *parent)
    : QWidget(parent), m_reread(std::move(reread))
{
    setObjectName(QStringLiteral("storedRowNotice"));
    // Above the form's column and as wide as its fields.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 0);
    auto *panel = new QFrame(this);
    setSurfaceRole(panel, SurfaceRole::OutlinedPanel);
    panel->setMaximumWidth(kContentMaxWidth - 32);
    row->addWidget(panel);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    m_icon = new QLabel(panel);
    m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_text = new ClampedLabel(2, panel);
    m_text->setObjectName(QStringLiteral("storedRowNoticeText"));
    setTextStyle(m_text, TextStyle::BodyMedium);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1);
    retranslate();
    setVisible(false);
    connect(&revision, &LocalDataRevision::changed, this, &StoredRowNotice::changed);
}

void StoredRowNotice::changed()
{
    if (m_held) {
        m_pending = true;
        m_tellPending = true;
        return;
    }
    m_tellNext = true;
    m_reread();
    m_tellNext = false;
}

void StoredRowNotice::setHold(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held || !m_pending)
        return;
    m_pending = false;
    m_tellNext = std::exchange(m_tellPending, false);
    m_reread();
    m_tellNext = false;
}

QString StoredRowNotice::text() const
{
    return m_text->text();
}

void StoredRowNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (m_text && (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange))
        retranslate();
}

void StoredRowNotice::retranslate()
{
    m_icon->setPixmap(AppIcons::download().pixmap(20, shownTheme(this).scheme.primary));
    m_text->setText(AppLocalizations::text(QStringLiteral("formUpdatedFromAnotherDevice")));
}

} // namespace kelmor
