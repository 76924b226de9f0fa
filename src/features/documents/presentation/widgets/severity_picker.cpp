/*
 * Keeps a severity text and mirrors it in a combo box whose entries show translated labels and
 * carry the stored values as data. The text is the source of truth: the selection is derived from
 * it in setText, and only a user's pick writes back to it. A language change rebuilds the entries
 * and selects again from the text.
 */
#include "features/documents/presentation/widgets/severity_picker.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/labeled_combo_box.h"
#include "features/documents/domain/defect_severity.h"

#include <QComboBox>
#include <QEvent>
#include <QVBoxLayout>

namespace kelmor {

SeverityPicker::SeverityPicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeverityPicker"));
    m_label = new ElidedLabel(QString(), this);
    m_label->setProperty("fieldLabel", true);
    m_combo = new ElidedComboBox(this);
    m_combo->setObjectName(QStringLiteral("severityCombo"));
    // The width hint comes from eight characters and not from the longest label, so a long
    // translation does not widen the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label->setBuddy(m_combo);
    setFocusProxy(m_combo);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_combo);

    // activated comes only from the user, unlike currentIndexChanged, so setText and refresh emit
    // no textChosen.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString value = m_combo->itemData(index).toString();
        if (value.isEmpty())
            return;
        m_text = value;
        Q_EMIT textChosen(m_text);
    });
    refresh();
}

void SeverityPicker::setText(const QString &text)
{
    m_text = text;
    // Trimmed for the lookup only; m_text keeps its spaces. An unknown text gives index -1, which
    // clears the selection.
    m_combo->setCurrentIndex(int(defectSeverityValues().indexOf(m_text.trimmed())));
}

void SeverityPicker::refresh()
{
    const Translate translate = appTranslate();
    m_label->setText(AppLocalizations::text(QStringLiteral("severity")));
    m_combo->setAccessibleName(m_label->text());
    m_combo->clear();
    for (const QString &value : defectSeverityValues())
        m_combo->addItem(severityLabel(translate, value), value);
    // Filling an empty combo box selects its first entry by itself, so the choice must be set
    // again from the text.
    setText(m_text);
}

void SeverityPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

} // namespace kelmor
