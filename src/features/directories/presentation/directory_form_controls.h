#pragma once

#include "features/directories/domain/directory_definition.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QComboBox;

namespace kelmor {

class ElidedButton;
class ElidedLabel;

// A labelled drop-down of a directory's live rows, valued by id and showing each row's
// display name; optionally led by an empty item. The value it shows is its holder's
// text when a listed row has that id, else the empty item (or none without one); the
// holder keeps its text until the user picks an item.
class DirectoryRowDropdown : public QWidget {
    Q_OBJECT
public:
    DirectoryRowDropdown(const QString &label, std::optional<QString> emptyItem, QString value,
                         QWidget *parent = nullptr);

    // Replaces the listed rows (the fixed empty item stays).
    void showRows(const QList<DirectoryEntity> &rows);
    QString value() const { return m_value; }
    // Shows `value` as the program sets it; no valueChosen.
    void setValue(const QString &value);
    QComboBox *comboBox() const { return m_combo; }

Q_SIGNALS:
    void valueChosen(const QString &value);

private:
    void showValue();

    std::optional<QString> m_emptyItem;
    QString m_value;
    QComboBox *m_combo = nullptr;
};

// The two segments of a client's type: "Organization" ("organization") and "Client"
// ("private_person"); exactly one is checked, "Organization" for any other text.
class ClientTypeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ClientTypeSwitch(const QString &value, QWidget *parent = nullptr);

    // "organization" or "private_person".
    QString value() const;
    ElidedButton *organizationSegment() const { return m_organization; }
    ElidedButton *privateSegment() const { return m_private; }

    // The segment a stored text checks: "private_person" for that text, else "organization".
    static QString shownValue(const QString &text);

Q_SIGNALS:
    void valueChosen(const QString &value);

private:
    QButtonGroup *m_group = nullptr;
    ElidedButton *m_organization = nullptr;
    ElidedButton *m_private = nullptr;
};

} // namespace kelmor
