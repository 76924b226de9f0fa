#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kelmor {

// JSON text written straight into an answer, byte for byte as the JSON writer (dump)
// writes the same values, for the exchange's large answers: a document of every row's
// members first would cost more than the text itself.

// Appends well-formed UTF-8 as a JSON string: quotes, backslashes and control characters
// escaped, everything else as it is.
void appendJsonString(QByteArray &out, QByteArrayView utf8);
// The same for a text, as its UTF-8.
void appendJsonString(QByteArray &out, const QString &text);

} // namespace kelmor
