#pragma once

#include <QHash>
#include <QString>

#include <stdexcept>

namespace kelmor {

// Thrown when a style sheet template keeps a placeholder that no value fills.
class StyleSheetTemplateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Replaces every "{name}" of `text` with its value. A placeholder left without a value
// (a name of letters and digits in braces) throws StyleSheetTemplateError naming it, so a
// misspelt role never reaches Qt as an invalid colour that it silently ignores.
QString fillStyleSheetTemplate(QString text, const QHash<QString, QString> &values);

} // namespace kelmor
