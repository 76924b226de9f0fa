#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace kelmor {

class BlockFieldSet;
class LabeledTextField;

// Whether the stored agreement value belongs to the approval workflow ("pending",
// "approved", "rejected"), which the agreement answer must not overwrite.
bool isApprovalAgreementStatus(const QString &status);

// The agreement block: agreed, disagreed or not selected, and the reason of a
// disagreement, shown only while the answer is "disagreed". A choice writes
// `agreement_status` ("" for not selected) and empties the comment unless the answer is
// "disagreed"; the editor's timer saves both. While the document is in approval the
// choice is locked and says so, so that the approval's value is kept, and the comment
// (a reviewer's reason for returning the document) is shown read-only when it has text.
class AgreementFields : public QWidget {
    Q_OBJECT
public:
    // The values of the segments in order; "not_selected" is stored as "".
    static const QStringList &choiceValues();

    explicit AgreementFields(BlockFieldSet &fields, QWidget *parent = nullptr);

    // The segment of each value, in the order of `choiceValues`.
    QList<QAbstractButton *> segments() const;
    // The segment shown as chosen; none for a stored value that is no answer.
    QAbstractButton *checkedSegment() const;
    LabeledTextField *commentField() const { return m_comment; }
    QLabel *lockedNote() const { return m_locked; }

    void choose(const QString &value);

private:
    void refresh();
    void refreshComment();

    BlockFieldSet &m_fields;
    QButtonGroup *m_group = nullptr;
    LabeledTextField *m_comment = nullptr;
    QLabel *m_locked = nullptr;
};

} // namespace kelmor
