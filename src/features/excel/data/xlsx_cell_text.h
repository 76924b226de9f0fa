#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kelmor {

// The highest column a worksheet can have: 16,384, "XFD".
constexpr int kXlsxMaxColumns = 16384;

// The letters of a 1-based column number: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
QString xlsxColumnLetters(int column);

// The 0-based column of a cell reference: the leading run of letters A to Z (either
// case) read in base 26, so "A7" gives 0, "b2" 1, "AA10" 26; no leading letter gives 0.
// Nothing when the column lies past "XFD".
std::optional<int> xlsxColumnIndex(QStringView reference);

// A text as XML character data or an attribute value between double quotes: "&", "<",
// ">", '"' and "'" become entities, and the characters XML 1.0 cannot hold (controls
// other than tab, line feed and carriage return, U+FFFE, U+FFFF, lone surrogates) are
// dropped. Everything else, blanks and line breaks included, stays as it is.
QString xlsxEscape(QStringView text);

// The text without leading and trailing Unicode white space, the no-break space and
// the byte-order mark included.
QString xlsxTrim(const QString &text);

} // namespace kelmor
