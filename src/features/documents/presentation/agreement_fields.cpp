/*
 * Offers the agreement answer as three segments and writes it, with the reason for a disagreement,
 * into a shared BlockFieldSet. A click goes through the button group to choose(), which updates
 * the set; the set's changed signal then brings refresh() or refreshComment() back to redraw from
 * the stored texts. The widgets hold no answer of their own, so a change made elsewhere in the set
 * shows up the same way. When the stored status is one of the approval states, the segments are
 * disabled and choose() writes nothing.
 */
#include "features/documents/presentation/agreement_fields.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kStatus = QStringLiteral("agreement_status");
const QString kComment = QStringLiteral("agreement_comment");
// Stands for an empty status on the segments only; choose() turns it back into an empty text
// before storing.
const QString kNotSelected = QStringLiteral("not_selected");

} // namespace

bool isApprovalAgreementStatus(const QString &status)
{
    return status == QLatin1String("pending") || status == QLatin1String("approved") ||
           status == QLatin1String("rejected");
}

const QStringList &AgreementFields::choiceValues()
{
    // The position in this list is also the button id and the index into the constructor's labels
    // and icons, so all of them must keep the same order and length: id 1 is "disagreed"
    // everywhere.
    static const QStringList values{QStringLiteral("agreed"), QStringLiteral("disagreed"), kNotSelected};
    return values;
}

AgreementFields::AgreementFields(BlockFieldSet &fields, QWidget *parent) : QWidget(parent), m_fields(fields)
{
    setObjectName(QStringLiteral("AgreementFields"));
    const ColorScheme &scheme = shownTheme(parent ? parent : this).scheme;
    const QStringList labelKeys{QStringLiteral("agreed"), QStringLiteral("disagreed"), QStringLiteral("notSelected")};
    const QList<AppIcon> icons{DocumentIcons::checkCircle(), DocumentIcons::cancelCircle(),
                               DocumentIcons::emptyCircle()};

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(false); // a stored value that is no answer checks none
    for (qsizetype i = 0; i < choiceValues().size(); ++i) {
        auto *segment = new ElidedButton(AppLocalizations::text(labelKeys.at(i)), this);
        segment->setObjectName(QStringLiteral("agreement_") + choiceValues().at(i));
        segment->setCheckable(true);
        segment->setIcon(icons.at(i).icon(18, scheme.onSurface));
        setButtonKind(segment, ButtonKind::Segment);
        setSegmentPosition(segment, i == 0                              ? SegmentPosition::First
                                    : i + 1 == choiceValues().size() ? SegmentPosition::Last
                                                                       : SegmentPosition::Middle);
        // Ignoring the size hint and giving each segment the same stretch makes them equally wide,
        // however long a translated label is.
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_group->addButton(segment, int(i));
        row->addWidget(segment, 1);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { choose(choiceValues().value(id)); });

    m_locked = new QLabel(this);
    m_locked->setObjectName(QStringLiteral("agreementLockedNote"));
    m_locked->setWordWrap(true);
    setTextStyle(m_locked, TextStyle::BodyMediumMuted);

    m_comment = new LabeledTextField(AppLocalizations::text(QStringLiteral("disagreementComment")), 3,
                                     KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence,
                                                                       TextInputAction::Done, true),
                                     this);
    m_comment->setObjectName(QStringLiteral("field_agreement_comment"));
    m_fields.bind(m_comment, kComment);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(row);
    layout->addWidget(m_locked);
    layout->addWidget(m_comment);
    layout->addSpacing(0);

    connect(&m_fields, &BlockFieldSet::changed, this, [this](const QString &column) {
        if (column == kStatus)
            refresh();
        else if (column == kComment)
            refreshComment();
    });
    // The set may already hold a status, and no changed signal will come for it, so the first
    // state is drawn by hand.
    refresh();
}

QList<QAbstractButton *> AgreementFields::segments() const
{
    return m_group->buttons();
}

QAbstractButton *AgreementFields::checkedSegment() const
{
    for (QAbstractButton *segment : m_group->buttons())
        if (segment->isChecked())
            return segment;
    return nullptr;
}

void AgreementFields::choose(const QString &value)
{
    const QString status = m_fields.text(kStatus);
    if (isApprovalAgreementStatus(status.trimmed())) {
        // The approval owns the value; the answer would overwrite it.
        refresh();
        return;
    }
    // Moving from "disagreed" to another answer drops its reason, so no hidden comment stays
    // behind in the set.
    if (value != QLatin1String("disagreed"))
        m_fields.setText(kComment, QString());
    m_fields.setText(kStatus, value == kNotSelected ? QString() : value);
    // Needed even though a changed status already refreshes: clicking the segment that is already
    // checked unchecks it, the set sees an equal text and emits nothing, and only this call checks
    // it again.
    refresh();
}

void AgreementFields::refresh()
{
    const QString status = m_fields.text(kStatus);
    const QString shown = status.isEmpty() ? kNotSelected : status;
    const bool locked = isApprovalAgreementStatus(status.trimmed());
    for (QAbstractButton *segment : m_group->buttons()) {
        // The comparison uses the untrimmed status, unlike the lock test: "agreed" checks id 0,
        // while an approval status such as "pending" matches no value and leaves all three
        // unchecked. setChecked() does not emit idClicked, so this cannot loop back into choose().
        segment->setChecked(choiceValues().value(m_group->id(segment)) == shown);
        segment->setEnabled(!locked);
    }
    m_locked->setVisible(locked);
    if (locked)
        m_locked->setText(AppLocalizations::text(QStringLiteral("agreementLockedByApproval"))
                              .arg(agreementStatusLabel(appTranslate(), status.trimmed()).value_or(status)));
    refreshComment();
}

void AgreementFields::refreshComment()
{
    const QString status = m_fields.text(kStatus);
    // Under an approval state the comment belongs to the review (a returned document's
    // reason): shown whole for reading while it has text, never edited here.
    const bool locked = isApprovalAgreementStatus(status.trimmed());
    QPlainTextEdit *edit = m_comment->plainTextEdit();
    // The read-only flag doubles as the memory of the last lock state, so the line limit is
    // touched only when the lock changes; leaving the lock restores the field's own line count.
    if (edit->isReadOnly() != locked) {
        edit->setReadOnly(locked);
        m_comment->setMaximumLines(locked ? 0 : m_comment->lines());
    }
    // Without a lock only the exact status "disagreed" shows the field; under a lock a comment of
    // blanks counts as none.
    m_comment->setVisible(locked ? !m_fields.text(kComment).trimmed().isEmpty() : status == QLatin1String("disagreed"));
}

} // namespace kelmor
