/*
 * Edits one defect by filling in the hooks of ChildRecordEditScreen. The constructor builds five
 * fields and starts the load; readDefect then fetches the record and showDefect puts it into the
 * fields. On saving, writeFields gathers the texts into a DefectFields and hands them to the
 * repository. The object group has no field of its own: it travels from showDefect to writeFields
 * in m_objectGroup.
 */
#include "features/documents/presentation/defect_edit_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/labeled_text_field.h"
#include "features/directories/directory_providers.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/presentation/widgets/defect_category_row.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/documents/presentation/widgets/severity_picker.h"

#include <QVBoxLayout>

namespace kelmor {

namespace {

// The screen may be closed while the read waits, so the guarded pointer is checked after the
// await. An id without a record leaves the fields as they are.
QCoro::Task<> readDefect(QPointer<DefectEditScreen> screen, DefectRepository *defects, QString id)
{
    auto read = defects->byId(std::move(id));
    const std::optional<Defect> defect = co_await std::move(read);
    if (screen && defect)
        screen->showDefect(*defect);
}

// A three-line text field of the defect, with the input hints of its column.
RequiredTextField *defectField(const QString &column, const QString &labelKey, TextInputAction action,
                               bool required, QWidget *parent)
{
    auto *field = new RequiredTextField(
        AppLocalizations::text(labelKey), 3,
        KelmorTextInputConfig::forProfile(kelmorProfileForField(column, 3), action, true), required, parent);
    field->setObjectName(QStringLiteral("defect_") + column);
    return field;
}

// Absent and whitespace-only text become no value and the rest is trimmed: "  A " gives "A", "   "
// gives null.
std::optional<QString> blankToNull(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

DefectEditScreen::DefectEditScreen(QString documentId, std::optional<QString> defectId, bool fromPreview,
                                   CoreProviders &core, DirectoryProviders &directories, DocumentProviders &documents,
                                   Navigator &navigator, QWidget *parent)
    : ChildRecordEditScreen({QStringLiteral("defects"), PhotoOwnerType::Defect, QStringLiteral("addDefect"),
                             QStringLiteral("editDefect"), QStringLiteral("defectPhotos"),
                             QStringLiteral("defect_edit")},
                            std::move(documentId), std::move(defectId), fromPreview, core, documents, navigator, parent)
{
    setObjectName(QStringLiteral("DefectEditScreen"));
    // The documentId parameter was moved into the base class above and must not be read any more,
    // so the id comes back through the accessor.
    m_category = new DefectCategoryRow(directories.directoryRepositoryProvider.read(),
                                       DirectoryScope::namedBy(QStringLiteral("documents"), this->documentId()), this);
    m_description = defectField(QStringLiteral("description"), QStringLiteral("defectDescription"),
                                TextInputAction::Next, true, this);
    m_severity = new SeverityPicker(this);
    m_comment = defectField(QStringLiteral("comment"), QStringLiteral("comment"), TextInputAction::Next, false, this);
    m_recommendation = defectField(QStringLiteral("recommendation"), QStringLiteral("recommendation"),
                                   TextInputAction::Done, false, this);
    for (QWidget *field : QList<QWidget *>{m_category, m_description, m_severity, m_comment, m_recommendation})
        fieldColumn()->addWidget(field);
    // Comes last because showDefect writes into the fields without null checks: all of them must
    // exist before a load can answer.
    startLoad();
}

QCoro::Task<> DefectEditScreen::loadFields(QString id)
{
    return readDefect(this, &documents().defectRepositoryProvider.read(), std::move(id));
}

// Absent values become empty text, so once loaded the fields no longer tell null from empty.
void DefectEditScreen::showDefect(const Defect &defect)
{
    m_description->setText(defect.description);
    m_category->setText(defect.category.value_or(QString()));
    m_severity->setText(defect.severity.value_or(QString()));
    m_recommendation->setText(defect.recommendation.value_or(QString()));
    m_comment->setText(defect.comment.value_or(QString()));
    m_objectGroup = defect.objectGroup;
}

// The description is the only field created as required, so it is the only one checked.
bool DefectEditScreen::validateFields()
{
    return m_description->validate();
}

QCoro::Task<QString> DefectEditScreen::writeFields(std::optional<QString> id)
{
    // An emptied text is written as empty text, not as no value.
    DefectFields fields;
    // A blank group is saved as null, unlike the texts below. Until a defect has been shown
    // m_objectGroup is empty, and null is saved as well.
    fields.objectGroup = blankToNull(m_objectGroup);
    fields.category = storedText(m_category->text());
    fields.description = storedText(m_description->text());
    fields.severity = storedText(m_severity->text());
    fields.recommendation = storedText(m_recommendation->text());
    fields.comment = storedText(m_comment->text());
    return documents().defectRepositoryProvider.read().save(documentId(), std::move(id), std::move(fields));
}

// The texts come in their order on the screen. The object group is left out, since the user cannot
// change it here.
QStringList DefectEditScreen::fieldTexts() const
{
    return {m_category->text(), m_description->text(), m_severity->text(), m_comment->text(),
            m_recommendation->text()};
}

QWidget *DefectEditScreen::firstField() const
{
    return m_description->field()->input();
}

} // namespace kelmor
