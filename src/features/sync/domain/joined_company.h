#pragma once

#include <QList>
#include <QString>

namespace kelmor {

// A value of a company that did not go into the organisation's row when the company
// became that row: the row held another value of that field.
struct SetAsideValue {
    // The `companies` column: "name", "inn", "address", "phone", "email", "website",
    // "brand_primary_color" or "brand_accent_color".
    QString column;
    QString value;

    bool operator==(const SetAsideValue &) const = default;
};

// A company of this device that became the organisation's row, with what of it the row
// did not take.
struct JoinedCompany {
    QString name;
    QList<SetAsideValue> setAside;

    bool operator==(const JoinedCompany &) const = default;
};

// Adds `added` to `into`: a company by its name (blanks simplified; a blank name is
// dropped), its values set aside to those already listed for that name.
void mergeJoinedCompanies(QList<JoinedCompany> &into, const QList<JoinedCompany> &added);

// The stored form: a JSON list of {"name", "set_aside": [[column, value], ...]}. A text of
// plain lines (one name each, as older versions kept it) reads as those names.
QString joinedCompaniesText(const QList<JoinedCompany> &companies);
QList<JoinedCompany> joinedCompaniesFromText(const QString &text);

} // namespace kelmor
