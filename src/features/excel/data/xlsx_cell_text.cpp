#include "features/excel/data/xlsx_cell_text.h"

namespace kelmor {
namespace {

bool isXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

bool isTrimmedAway(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The code of the escape "_xHHHH_" that starts at `at`, or -1 when none starts there.
int escapeAt(QStringView text, qsizetype at)
{
    constexpr qsizetype kLength = 7;
    if (at + kLength > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return -1;
    int code = 0;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

// Calls `visit` with every character of `text` that XML 1.0 can hold, in order; a
// surrogate pair is one character.
template <typename Fn>
void forEachXmlChar(QStringView text, Fn visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            visit(text.sliced(i, 2));
            ++i;
        } else if (isXmlChar(text[i].unicode())) {
            visit(text.sliced(i, 1));
        }
    }
}

} // namespace

QString xlsxColumnLetters(int column)
{
    QString letters;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        column = (column - digit - 1) / 26;
    }
    return letters;
}

namespace {

char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    return char16_t(quint8(c));
}

template <typename Units>
std::optional<int> columnIndexOf(const Units &reference)
{
    int value = 0;
    for (const auto unit : reference) {
        char16_t u = unitOf(unit);
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - u'a' + u'A');
        if (u < u'A' || u > u'Z')
            break;
        value = value * 26 + (u - u'A' + 1);
        if (value > kXlsxMaxColumns)
            return std::nullopt;
    }
    return value == 0 ? 0 : value - 1;
}

} // namespace

std::optional<int> xlsxColumnIndex(QStringView reference)
{
    return columnIndexOf(reference);
}

std::optional<int> xlsxColumnIndex(QByteArrayView reference)
{
    // A byte of a multi-byte sequence is no letter A to Z, so it ends the letters as the
    // character it belongs to would.
    return columnIndexOf(reference);
}

QString xlsxEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    forEachXmlChar(text, [&out](QStringView c) {
        switch (c[0].unicode()) {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        case u'"':
            out.append(u"&quot;");
            break;
        case u'\'':
            out.append(u"&apos;");
            break;
        case u'\r':
            out.append(u"&#13;");
            break;
        default:
            out.append(c);
        }
    });
    return out;
}

QString xlsxCellXml(QStringView text)
{
    if (!text.contains(u"_x"))
        return xlsxEscape(text);
    QString literal;
    literal.reserve(text.size() + 14);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapeAt(text, i) >= 0)
            literal.append(u"_x005F");
        literal.append(text[i]);
    }
    return xlsxEscape(literal);
}

QString xlsxDecodeCellText(const QString &text)
{
    if (!text.contains(u"_x"))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = escapeAt(text, i);
        if (code < 0) {
            decoded.append(text[i]);
            continue;
        }
        decoded.append(QChar(char16_t(code)));
        i += 6;
    }
    QString kept;
    kept.reserve(decoded.size());
    forEachXmlChar(decoded, [&kept](QStringView c) { kept.append(c); });
    return kept;
}

void xlsxDecodeCellTextFrom(QString &text, qsizetype from)
{
    const QStringView tail = QStringView(text).sliced(from);
    if (!tail.contains(u"_x"))
        return;
    const QString decoded = xlsxDecodeCellText(tail.toString());
    text.truncate(from);
    text += decoded;
}

QStringView xlsxTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAway(text[begin]))
        ++begin;
    while (end > begin && isTrimmedAway(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString xlsxTrim(const QString &text)
{
    const QStringView trimmed = xlsxTrimmed(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

} // namespace kelmor
