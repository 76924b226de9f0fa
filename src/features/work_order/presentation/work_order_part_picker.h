#pragma once

#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_definition.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace kelmor {

class DirectoryRepository;

// The parts catalogue above a material's fields: a full-width drop-down whose first entry
// is "not selected" and then one entry per live part ("name · article number"), most
// recently updated first. It reads the catalogue when it is built; while the read runs
// the drop-down shows only the first entry. A read that finds no part, or fails, shows
// the text that the catalogue is empty instead. Choosing an entry hands the part, or none,
// to `onChosen`. It lists the parts of `scope` (those the work order may name).
class WorkOrderPartPicker : public QWidget {
    Q_OBJECT
public:
    using OnChosen = std::function<void(const std::optional<DirectoryEntity> &part)>;

    WorkOrderPartPicker(std::optional<QString> chosenId, DirectoryRepository &directories, DirectoryScope scope,
                        OnChosen onChosen, QWidget *parent = nullptr);

    QComboBox *comboBox() const { return m_combo; }
    QLabel *emptyLabel() const { return m_empty; }
    bool isRead() const { return m_read; }
    // Shows `id` as the chosen entry (the first one when no listed part has it).
    void setChosenId(const std::optional<QString> &id);

    // Called by the running read; not for other callers.
    void showParts(QList<DirectoryEntity> parts);

private:
    void fillEntries();

    std::optional<QString> m_chosenId;
    OnChosen m_onChosen;
    QList<DirectoryEntity> m_parts;
    bool m_read = false;
    QWidget *m_pickerBox = nullptr;
    QComboBox *m_combo = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace kelmor
