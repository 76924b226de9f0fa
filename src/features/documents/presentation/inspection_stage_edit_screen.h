#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/presentation/child_record_edit_screen.h"

namespace kelmor {

class RequiredTextField;

// One inspection stage at "/documents/:id/stages/new" and
// "/documents/:id/stages/:stageId/edit": title (required), comment and conclusion over
// the stage's photographs.
class InspectionStageEditScreen : public ChildRecordEditScreen {
    Q_OBJECT
public:
    InspectionStageEditScreen(QString documentId, std::optional<QString> stageId, bool fromPreview, CoreProviders &core,
                              DocumentProviders &documents, Navigator &navigator, QWidget *parent = nullptr);

    RequiredTextField *titleField() const { return m_title; }
    RequiredTextField *commentField() const { return m_comment; }
    RequiredTextField *conclusionField() const { return m_conclusion; }

    // Called by the running load; not for other callers.
    void showStage(const InspectionStage &stage);

protected:
    QCoro::Task<> loadFields(QString id) override;
    bool validateFields() override;
    QCoro::Task<QString> writeFields(std::optional<QString> id) override;
    QStringList fieldTexts() const override;
    QWidget *firstField() const override;

private:
    RequiredTextField *m_title = nullptr;
    RequiredTextField *m_comment = nullptr;
    RequiredTextField *m_conclusion = nullptr;
};

} // namespace kelmor
