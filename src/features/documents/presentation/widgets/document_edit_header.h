#pragma once

#include "features/documents/domain/document_record.h"

#include <QFrame>
#include <QList>

namespace kelmor {

class ElidedLabel;
class IconTile;

// The header card of a document editor: the type's icon tile, the type's title over the
// document number (never cut), and under them the given chips in a wrapping row (none: no
// row and no gap). The header takes ownership of the chips.
class DocumentEditHeader : public QFrame {
    Q_OBJECT
public:
    DocumentEditHeader(const DocumentRecord &document, const QList<QWidget *> &chips, QWidget *parent = nullptr);

    ElidedLabel *typeTitleLabel() const { return m_typeTitle; }
    ElidedLabel *numberLabel() const { return m_number; }
    // The row of chips; none when no chip was given.
    QWidget *chipRow() const { return m_chipRow; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    DocumentType m_type;
    IconTile *m_tile = nullptr;
    ElidedLabel *m_typeTitle = nullptr;
    ElidedLabel *m_number = nullptr;
    QWidget *m_chipRow = nullptr;
};

} // namespace kelmor
