/*
 * Holds one text per column and announces each real change, which keeps bound fields and other
 * listeners in step.
 */
#include "features/documents/presentation/block_field_set.h"

#include "core/widgets/labeled_text_field.h"

namespace kelmor {

BlockFieldSet::BlockFieldSet(const QStringList &columns, QObject *parent) : QObject(parent)
{
    for (const QString &column : columns)
        m_texts.insert(column, QString());
}

void BlockFieldSet::setText(const QString &column, const QString &text)
{
    // Ignoring an equal text ends the round trip of a bound field: typing stores the text and
    // emits changed, and the field is then set to what it already shows.
    auto it = m_texts.find(column);
    if (it == m_texts.end() || *it == text)
        return;
    *it = text;
    Q_EMIT changed(column);
}

void BlockFieldSet::bind(LabeledTextField *field, const QString &column)
{
    field->setText(text(column));
    field->input()->setProperty("blockColumn", column);
    connect(field, &LabeledTextField::textEdited, this, [this, column](const QString &text) { setText(column, text); });
    connect(this, &BlockFieldSet::changed, field, [this, field, column](const QString &changedColumn) {
        if (changedColumn == column)
            field->setText(text(column));
    });
}

} // namespace kelmor
