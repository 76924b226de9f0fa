#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kelmor {

class LabeledTextField;

// The texts a block editor edits, one per column, shared by the editor and every field
// and section that shows them. A change of any text, by the user or by the program,
// emits `changed`; fields bound with `bind` follow changes made elsewhere.
class BlockFieldSet : public QObject {
    Q_OBJECT
public:
    explicit BlockFieldSet(const QStringList &columns, QObject *parent = nullptr);

    bool has(const QString &column) const { return m_texts.contains(column); }
    QString text(const QString &column) const { return m_texts.value(column); }
    // Ignored for a column the set does not hold.
    void setText(const QString &column, const QString &text);
    const QHash<QString, QString> &texts() const { return m_texts; }

    // Shows the column's text in `field` and keeps both the same from now on.
    void bind(LabeledTextField *field, const QString &column);

Q_SIGNALS:
    void changed(const QString &column);

private:
    QHash<QString, QString> m_texts;
};

} // namespace kelmor
