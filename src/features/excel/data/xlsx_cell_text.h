#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kelmor {

// The highest column a worksheet can have: 16,384, "XFD".
constexpr int kXlsxMaxColumns = 16384;

// The most characters (UTF-16 units) a spreadsheet cell holds.
constexpr int kXlsxMaxCellCharacters = 32767;
// The most UTF-8 bytes of XML text a cell within that limit takes: seven for a character
// written as "_xHHHH_". A cell's text is refused once it passes this while it streams, so
// a longer one is never built; its decoded length is checked against the limit at its end.
constexpr qint64 kXlsxMaxCellTextBytes = 7 * qint64(kXlsxMaxCellCharacters);

// The letters of a 1-based column number: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
QString xlsxColumnLetters(int column);

// The 0-based column of a cell reference: the leading run of letters A to Z (either
// case) read in base 26, so "A7" gives 0, "b2" 1, "AA10" 26; no leading letter gives 0.
// Nothing when the column lies past "XFD".
std::optional<int> xlsxColumnIndex(QStringView reference);
// The same for a reference in UTF-8.
std::optional<int> xlsxColumnIndex(QByteArrayView reference);

// A text as XML character data or an attribute value between double quotes: "&", "<",
// ">", '"' and "'" become entities, a carriage return becomes "&#13;" (a raw one would be
// turned into a line feed by every XML reader's line-end handling), and the characters
// XML 1.0 cannot hold (controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, lone surrogates) are dropped. Everything else, blanks and line feeds included,
// stays as it is.
QString xlsxEscape(QStringView text);

// The XML text of a cell: spreadsheet programs read "_xHHHH_" in cell text as the
// character with that hex code, so a literal one gets its underscore written as
// "_x005F_" ("_x000D_" becomes "_x005F_x000D_"); then escaped as by xlsxEscape.
QString xlsxCellXml(QStringView text);

// A cell text as spreadsheet programs meant it: every "_xHHHH_" (four hex digits, either
// case) becomes the character with that code, read from left to right, so
// "_x005F_x0041_" gives "_x0041_". Characters XML 1.0 cannot hold that an escape
// produced (NUL, other controls, lone surrogates) are dropped, as the writer drops them.
QString xlsxDecodeCellText(const QString &text);
// The same in place, for the part of `text` from `from` on.
void xlsxDecodeCellTextFrom(QString &text, qsizetype from);

// The text without leading and trailing Unicode white space, the no-break space and
// the byte-order mark included.
QString xlsxTrim(const QString &text);
// The same as a view into `text`.
QStringView xlsxTrimmed(QStringView text);

} // namespace kelmor
