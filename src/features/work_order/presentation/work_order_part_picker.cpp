/*
 * Offers the catalogue's parts in a drop-down and reports the user's choice through a callback.
 * The constructor fills in the first entry and starts a detached read, which ends in showParts
 * whether it succeeded or not; that refills the list, or swaps it for a text when there is no
 * part. m_chosenId survives each refill, so an id set before the read has ended is selected as
 * soon as its part is listed.
 */
#include "features/work_order/presentation/work_order_part_picker.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_combo_box.h"
#include "features/directories/data/directory_repository.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The picker can be destroyed while the read runs, so it is held by a QPointer and tested after
// the wait. The repository is a plain pointer and has to outlive the read.
QCoro::Task<> readCatalogueParts(QPointer<WorkOrderPartPicker> picker, DirectoryRepository *directories,
                                 DirectoryScope scope)
{
    QList<DirectoryEntity> parts;
    try {
        auto read = directories->list(QStringLiteral("parts"), std::move(scope));
        parts = co_await std::move(read);
    } catch (...) {
        // A catalogue that cannot be read counts as an empty one.
        qWarning().noquote() << "Parts not read:" << errorText(std::current_exception());
    }
    if (picker)
        picker->showParts(std::move(parts));
}

// A missing article and an empty one both leave the title alone, without a trailing separator.
QString partEntryText(const DirectoryEntity &part)
{
    const QString article = part.subtitle.value_or(QString());
    return article.isEmpty() ? part.title : part.title + QStringLiteral(" · ") + article;
}

} // namespace

WorkOrderPartPicker::WorkOrderPartPicker(std::optional<QString> chosenId, DirectoryRepository &directories,
                                         DirectoryScope scope, OnChosen onChosen, QWidget *parent)
    : QWidget(parent), m_chosenId(std::move(chosenId)), m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("WorkOrderPartPicker"));
    const LabeledComboBox picker = makeLabeledComboBox(AppLocalizations::text(QStringLiteral("selectFromCatalog")),
                                                       QStringLiteral("partCombo"), 8, this);
    m_pickerBox = picker.widget;
    m_combo = picker.comboBox;
    // activated comes from the user's choice and not from setCurrentIndex, so refilling the list
    // or calling setChosenId does not call back.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_combo->itemData(index).toString();
        std::optional<DirectoryEntity> part;
        for (const DirectoryEntity &row : std::as_const(m_parts))
            if (!id.isEmpty() && row.id == id)
                part = row;
        // The first entry carries an empty id, matches no part and so clears the choice.
        m_chosenId = part ? std::optional<QString>(part->id) : std::nullopt;
        if (m_onChosen)
            m_onChosen(part);
    });

    m_empty = new QLabel(AppLocalizations::text(QStringLiteral("noPartsYet")), this);
    m_empty->setObjectName(QStringLiteral("noParts"));
    m_empty->setWordWrap(true);
    setTextStyle(m_empty, TextStyle::BodyMediumMuted);
    m_empty->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pickerBox);
    layout->addWidget(m_empty);
    setFocusProxy(m_combo);

    // The entries come before the read and the read comes last, because showParts works on the
    // drop-down, the text and the focus proxy set up above.
    fillEntries();
    runDetached(readCatalogueParts(this, &directories, std::move(scope)));
}

void WorkOrderPartPicker::showParts(QList<DirectoryEntity> parts)
{
    m_parts = std::move(parts);
    m_read = true;
    fillEntries();
    const bool empty = m_parts.isEmpty();
    m_pickerBox->setVisible(!empty);
    m_empty->setVisible(empty);
    // A hidden drop-down cannot take the focus on the picker's behalf.
    setFocusProxy(empty ? nullptr : m_combo);
}

void WorkOrderPartPicker::fillEntries()
{
    m_combo->clear();
    m_combo->addItem(AppLocalizations::text(QStringLiteral("notSelected")), QString());
    for (const DirectoryEntity &part : std::as_const(m_parts)) {
        const QString text = partEntryText(part);
        m_combo->addItem(text, part.id);
        m_combo->setItemData(m_combo->count() - 1, text, Qt::ToolTipRole);
    }
    setChosenId(m_chosenId);
}

void WorkOrderPartPicker::setChosenId(const std::optional<QString> &id)
{
    m_chosenId = id;
    // findData gives -1 for an unlisted id and 0 is the "not selected" entry, so only a higher
    // index is a part. m_chosenId keeps the unlisted id all the same.
    const int index = id ? m_combo->findData(*id) : -1;
    m_combo->setCurrentIndex(index > 0 ? index : 0);
}

} // namespace kelmor
