#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/presentation/child_record_edit_screen.h"

namespace kelmor {

class DefectCategoryRow;
struct DirectoryProviders;
class RequiredTextField;
class SeverityPicker;

// One defect at "/documents/:id/defects/new" and "/documents/:id/defects/:defectId/edit":
// category, description (required), severity, comment and recommendation over the
// defect's photographs. A stored category or severity that no picker offers is written
// back unchanged until the user picks another.
class DefectEditScreen : public ChildRecordEditScreen {
    Q_OBJECT
public:
    DefectEditScreen(QString documentId, std::optional<QString> defectId, bool fromPreview, CoreProviders &core,
                     DirectoryProviders &directories, DocumentProviders &documents, Navigator &navigator,
                     QWidget *parent = nullptr);

    DefectCategoryRow *categoryRow() const { return m_category; }
    RequiredTextField *descriptionField() const { return m_description; }
    SeverityPicker *severityPicker() const { return m_severity; }
    RequiredTextField *commentField() const { return m_comment; }
    RequiredTextField *recommendationField() const { return m_recommendation; }

    // Called by the running load; not for other callers.
    void showDefect(const Defect &defect);

protected:
    QCoro::Task<> loadFields(QString id) override;
    bool validateFields() override;
    QCoro::Task<QString> writeFields(std::optional<QString> id) override;
    QStringList fieldTexts() const override;
    QWidget *firstField() const override;

private:
    // Kept as read: the editor does not show it.
    std::optional<QString> m_objectGroup;
    DefectCategoryRow *m_category = nullptr;
    RequiredTextField *m_description = nullptr;
    SeverityPicker *m_severity = nullptr;
    RequiredTextField *m_comment = nullptr;
    RequiredTextField *m_recommendation = nullptr;
};

} // namespace kelmor
