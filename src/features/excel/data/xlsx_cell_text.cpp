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

std::optional<int> xlsxColumnIndex(QStringView reference)
{
    int value = 0;
    for (QChar c : reference) {
        char16_t u = c.unicode();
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

QString xlsxEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
            continue;
        }
        switch (c.unicode()) {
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
        default:
            if (isXmlChar(c.unicode()))
                out.append(c);
        }
    }
    return out;
}

QString xlsxTrim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAway(text[begin]))
        ++begin;
    while (end > begin && isTrimmedAway(text[end - 1]))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.sliced(begin, end - begin);
}

} // namespace kelmor
