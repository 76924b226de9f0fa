/*
 * Writes JSON strings straight into a byte buffer, copying runs of plain bytes whole and stopping
 * only at bytes that need an escape.
 */
#include "features/sync/peer/peer_json_text.h"

namespace kelmor {

void appendJsonString(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    // Start of the run not copied yet. For `a"b`, the quote at 1 appends `a` and its escape and
    // moves this to 2; the end appends `b`.
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 on do not turn negative and pass for control
        // characters.
        const auto byte = uchar(utf8.at(i));
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(utf8.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00").append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
        }
    }
    out.append(utf8.sliced(plainFrom));
    out.append('"');
}

void appendJsonString(QByteArray &out, const QString &text)
{
    appendJsonString(out, QByteArrayView(text.toUtf8()));
}

} // namespace kelmor
