#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// A call was given an argument it cannot work with: an unknown directory table, a blank
// company name, a company id that is no safe folder name. Nothing has been written when
// it is thrown. `what()` reads "Invalid argument (<argument>): <message>[: "<value>"]".
class InvalidArgumentError : public std::invalid_argument {
public:
    InvalidArgumentError(const QString &argument, const QString &message, const QString &value = QString());

    const QString &argument() const { return m_argument; }
    const QString &message() const { return m_message; }
    // The refused value; null when the error names none.
    const QString &value() const { return m_value; }

private:
    QString m_argument;
    QString m_message;
    QString m_value;
};

} // namespace kelmor
