/*
 * Gives the shared child record editor its three inspection stage fields and ties them to the
 * stage repository. The constructor builds the fields and only then starts the load, which passes
 * through loadFields and readStage and ends in showStage. In the other direction, writeFields
 * gathers the texts and hands them to the repository's save. The only state kept here is the three
 * field pointers.
 */
#include "features/documents/presentation/inspection_stage_edit_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/presentation/widgets/required_text_field.h"

#include <QVBoxLayout>

namespace kelmor {

namespace {

// A free coroutine, so after the wait it reaches the screen only through the QPointer, which turns
// null if the screen is destroyed while the read is pending.
QCoro::Task<> readStage(QPointer<InspectionStageEditScreen> screen, InspectionStageRepository *stages, QString id)
{
    auto read = stages->byId(std::move(id));
    const std::optional<InspectionStage> stage = co_await std::move(read);
    // With no stage under this id the fields stay as they are.
    if (screen && stage)
        screen->showStage(*stage);
}

RequiredTextField *stageField(const QString &name, const QString &labelKey, int lines, TextInputAction action,
                              bool required, QWidget *parent)
{
    auto *field = new RequiredTextField(
        AppLocalizations::text(labelKey), lines,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, action, lines > 1), required, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

InspectionStageEditScreen::InspectionStageEditScreen(QString documentId, std::optional<QString> stageId,
                                                     bool fromPreview, CoreProviders &core,
                                                     DocumentProviders &documents, Navigator &navigator,
                                                     QWidget *parent)
    : ChildRecordEditScreen({QStringLiteral("stages"), PhotoOwnerType::InspectionStage, QStringLiteral("addStage"),
                             QStringLiteral("editStage"), QStringLiteral("stagePhotos"), QStringLiteral("stage_edit")},
                            std::move(documentId), std::move(stageId), fromPreview, core, documents, navigator, parent)
{
    setObjectName(QStringLiteral("InspectionStageEditScreen"));
    m_title = stageField(QStringLiteral("stage_title"), QStringLiteral("stageTitle"), 1, TextInputAction::Next, true,
                         this);
    m_comment = stageField(QStringLiteral("stage_comment"), QStringLiteral("comment"), 3, TextInputAction::Next,
                           false, this);
    m_conclusion = stageField(QStringLiteral("stage_conclusion"), QStringLiteral("stageConclusion"), 3,
                              TextInputAction::Done, false, this);
    for (QWidget *field : QList<QWidget *>{m_title, m_comment, m_conclusion})
        fieldColumn()->addWidget(field);
    // Has to come last: showStage writes to the fields without a null check, and from the base
    // constructor virtual calls would not reach this class's overrides.
    startLoad();
}

QCoro::Task<> InspectionStageEditScreen::loadFields(QString id)
{
    return readStage(this, &documents().inspectionStageRepositoryProvider.read(), std::move(id));
}

// A missing comment or conclusion appears as empty text, so on screen the two look alike.
void InspectionStageEditScreen::showStage(const InspectionStage &stage)
{
    m_title->setText(stage.title);
    m_comment->setText(stage.comment.value_or(QString()));
    m_conclusion->setText(stage.conclusion.value_or(QString()));
}

bool InspectionStageEditScreen::validateFields()
{
    // The title is the only field built as required; the other two may stay empty.
    return m_title->validate();
}

// Not a coroutine itself: the texts are taken from the widgets during the call, so typing while
// the save runs does not change what is written.
QCoro::Task<QString> InspectionStageEditScreen::writeFields(std::optional<QString> id)
{
    // An emptied text is written as empty text, not as no value.
    InspectionStageFields fields;
    fields.title = storedText(m_title->text());
    fields.comment = storedText(m_comment->text());
    fields.conclusion = storedText(m_conclusion->text());
    return documents().inspectionStageRepositoryProvider.read().save(documentId(), std::move(id), std::move(fields));
}

// The texts as typed, without the storedText step of writeFields.
QStringList InspectionStageEditScreen::fieldTexts() const
{
    return {m_title->text(), m_comment->text(), m_conclusion->text()};
}

QWidget *InspectionStageEditScreen::firstField() const
{
    return m_title->field()->input();
}

} // namespace kelmor
