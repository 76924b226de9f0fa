/*
 * Parses two fixed shapes of JSON answer, a list of rows and a map of stamps, by moving one
 * pointer forward through the bytes. Small helpers each consume one piece of the grammar and throw
 * LeftToLibrary at the first thing they do not handle. The two functions at the end turn that
 * exception into an empty optional, so a caller gets a complete result or none, never the part
 * read so far.
 */
#include "features/sync/peer/peer_rows_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelmor {
namespace {

// Thrown inside the reader for text it leaves to the JSON library; never leaves it.
struct LeftToLibrary {};

// A scalar JSON value as the reader met it.
struct ReadValue {
    enum class Kind { Null, Boolean, Integer, Text } kind = Kind::Null;
    bool boolean = false;
    // Non-negative integers are unsigned in parsed JSON, negative ones signed.
    bool negative = false;
    // At most 18 digits when it comes from readInteger, so it fits a signed 64-bit integer and the
    // casts below cannot overflow.
    std::uint64_t magnitude = 0;
    std::string text;

    // Callable on a temporary or moved value alone, because it gives its text away instead of
    // copying it.
    SyncJson json() &&
    {
        switch (kind) {
        case Kind::Null:
            return SyncJson(nullptr);
        case Kind::Boolean:
            return SyncJson(boolean);
        case Kind::Integer:
            // The sign picks the JSON number type: -5 is kept as magnitude 5 with negative set and
            // becomes a signed -5, while 5 becomes an unsigned 5.
            return negative ? SyncJson(-std::int64_t(magnitude)) : SyncJson(magnitude);
        case Kind::Text:
            return SyncJson(std::move(text));
        }
        return SyncJson(nullptr);
    }

    qint64 integer() const { return negative ? -qint64(magnitude) : qint64(magnitude); }
};

// Reads one answer, front to back. It keeps pointers into the caller's bytes and copies none of
// them up front, so the bytes must outlive the reader. Where a method throws, the position is left
// in the middle of the text and the reader is of no further use.
class PeerAnswerReader {
public:
    explicit PeerAnswerReader(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    QList<PeerRow> read()
    {
        expect('{');
        if (readKey() != "rows")
            throw LeftToLibrary{};
        expect('[');
        QList<PeerRow> rows;
        // An empty list is settled here, since the loop below needs at least one row. After a
        // comma another row must follow, so a trailing comma fails in readRow.
        if (!consume(']')) {
            do
                rows.append(readRow());
            while (consume(','));
            expect(']');
        }
        // The list has to be the sole member: a comma here, before a second one, leaves the text
        // to the library.
        expect('}');
        skipSpace();
        if (m_at != m_end)
            throw LeftToLibrary{};
        return rows;
    }

    PeerManifest readManifest()
    {
        expect('{');
        if (readKey() != "manifest")
            throw LeftToLibrary{};
        expect('{');
        PeerManifest manifest;
        QString lastKey;
        if (!consume('}')) {
            do {
                // readQString wants the quote at the current position and skips no space itself,
                // unlike consume and expect.
                skipSpace();
                QString key = readQString();
                expect(':');
                skipSpace();
                QString stamp = readQString();
                // A host writes its keys in the map's order: each goes after the one
                // before without a search. A key out of order, or met twice (the last
                // stamp stays, as when parsed), is inserted the usual way.
                if (manifest.isEmpty() || lastKey < key) {
                    // The key is copied into the map because lastKey takes the original on the
                    // next line.
                    manifest.insert(manifest.cend(), key, std::move(stamp));
                    lastKey = std::move(key);
                } else {
                    // lastKey stays as it is, so it remains the greatest key so far. With keys a,
                    // c, b, d, the b is inserted by search, and d is still compared with c and
                    // goes at the end.
                    manifest.insert(key, std::move(stamp));
                }
            } while (consume(','));
            expect('}');
        }
        expect('}');
        skipSpace();
        if (m_at != m_end)
            throw LeftToLibrary{};
        return manifest;
    }

private:
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // Skips space and takes `c` if it comes next. Otherwise the position stays at the character
    // found, so a caller can try something else there, as the loops do with a comma and then a
    // closing bracket.
    bool consume(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    void expect(char c)
    {
        if (!consume(c))
            throw LeftToLibrary{};
    }

    // A member's name and the colon after it.
    std::string readKey()
    {
        skipSpace();
        std::string key = readText();
        expect(':');
        return key;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw LeftToLibrary{};
    }

    unsigned readHex4()
    {
        if (m_end - m_at < 4)
            throw LeftToLibrary{};
        // Each digit shifts the value by four bits: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 =
        // 233, which is U+00E9.
        unsigned value = 0;
        for (int i = 0; i < 4; ++i)
            value = value * 16 + unsigned(hexDigit(*m_at++));
        return value;
    }

    // Writes one code point as one to four bytes, six bits to each continuation byte. U+00E9 takes
    // two: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Surrogates must not get here; appendEscape
    // joins or refuses them first.
    static void appendUtf8(std::string &out, unsigned codepoint)
    {
        if (codepoint < 0x80) {
            out += char(codepoint);
        } else if (codepoint < 0x800) {
            out += char(0xC0 | (codepoint >> 6));
            out += char(0x80 | (codepoint & 0x3F));
        } else if (codepoint < 0x10000) {
            out += char(0xE0 | (codepoint >> 12));
            out += char(0x80 | ((codepoint >> 6) & 0x3F));
            out += char(0x80 | (codepoint & 0x3F));
        } else {
            out += char(0xF0 | (codepoint >> 18));
            out += char(0x80 | ((codepoint >> 12) & 0x3F));
            out += char(0x80 | ((codepoint >> 6) & 0x3F));
            out += char(0x80 | (codepoint & 0x3F));
        }
    }

    // Decodes one escape, the backslash already consumed, and leaves the position after its last
    // character.
    void appendEscape(std::string &out)
    {
        if (m_at == m_end)
            throw LeftToLibrary{};
        const char c = *m_at++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u': {
            unsigned codepoint = readHex4();
            // A low surrogate with no high one before it stands for no character.
            if (codepoint >= 0xDC00 && codepoint <= 0xDFFF)
                throw LeftToLibrary{};
            if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
                if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                    throw LeftToLibrary{};
                m_at += 2;
                const unsigned low = readHex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    throw LeftToLibrary{};
                codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, codepoint);
            return;
        }
        default:
            throw LeftToLibrary{};
        }
    }

    // Whether the `count` bytes after the current one are continuation bytes, the first of
    // them within [low, high].
    bool continues(int count, unsigned char low, unsigned char high) const
    {
        // The current byte counts too, so `count` more bytes need at least count + 1 left. This
        // check comes before any look ahead.
        if (m_end - m_at <= count)
            return false;
        const auto first = static_cast<unsigned char>(m_at[1]);
        if (first < low || first > high)
            return false;
        for (int i = 2; i <= count; ++i) {
            const auto next = static_cast<unsigned char>(m_at[i]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        return true;
    }

    // The length of the well-formed UTF-8 sequence that starts here (RFC 3629: no
    // overlong forms, no surrogates, nothing past U+10FFFF), as the JSON library checks it.
    int sequenceLength() const
    {
        // The caller has made sure that a byte is here and that it is not ASCII. The narrower
        // ranges for the second byte carry the rules: after 0xE0 and 0xF0 a lower one would be
        // overlong, after 0xED a higher one would be a surrogate, and after 0xF4 a higher one
        // would pass U+10FFFF.
        const auto lead = static_cast<unsigned char>(*m_at);
        if (lead >= 0xC2 && lead <= 0xDF && continues(1, 0x80, 0xBF))
            return 2;
        if (lead == 0xE0 && continues(2, 0xA0, 0xBF))
            return 3;
        if (((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) && continues(2, 0x80, 0xBF))
            return 3;
        if (lead == 0xED && continues(2, 0x80, 0x9F))
            return 3;
        if (lead == 0xF0 && continues(3, 0x90, 0xBF))
            return 4;
        if (lead >= 0xF1 && lead <= 0xF3 && continues(3, 0x80, 0xBF))
            return 4;
        if (lead == 0xF4 && continues(3, 0x80, 0x8F))
            return 4;
        // Reached for a stray continuation byte, for a lead byte that no sequence may start with,
        // and for a sequence cut short or malformed.
        throw LeftToLibrary{};
    }

    // A string, the opening quote next, as a QString: text without escapes goes from the
    // answer's bytes to the QString in one step.
    QString readQString()
    {
        const char *start = m_at;
        if (m_at == m_end || *m_at != '"')
            throw LeftToLibrary{};
        ++m_at;
        while (m_at != m_end) {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                const QString text = QString::fromUtf8(start + 1, m_at - start - 1);
                ++m_at;
                return text;
            }
            // An escape means the bytes differ from the text, so the scan is dropped and readText
            // starts over from the opening quote. A string without its closing quote ends up there
            // as well, and readText throws for it.
            if (byte == '\\')
                break;
            // JSON allows no raw control character inside a string.
            if (byte < 0x20)
                throw LeftToLibrary{};
            m_at += byte < 0x80 ? 1 : sequenceLength();
        }
        m_at = start;
        return QString::fromStdString(readText());
    }

    // A string, the opening quote next.
    std::string readText()
    {
        if (m_at == m_end || *m_at != '"')
            throw LeftToLibrary{};
        ++m_at;
        std::string out;
        // Start of the stretch not yet copied. Plain bytes are only stepped over and are appended
        // together at the next escape or at the closing quote: for a\nb, first a, then the
        // newline, then b.
        const char *run = m_at;
        while (true) {
            if (m_at == m_end)
                throw LeftToLibrary{};
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                out.append(run, std::size_t(m_at - run));
                ++m_at;
                return out;
            }
            if (byte == '\\') {
                out.append(run, std::size_t(m_at - run));
                ++m_at;
                appendEscape(out);
                run = m_at;
            } else if (byte < 0x20) {
                throw LeftToLibrary{};
            } else if (byte < 0x80) {
                ++m_at;
            } else {
                m_at += sequenceLength();
            }
        }
    }

    // Needs a character at the current position, which readScalar has checked. It is also where
    // any character that starts no other scalar ends up, such as the bracket of a nested list;
    // that gives no digits and is refused below.
    ReadValue readInteger()
    {
        ReadValue value;
        value.kind = ReadValue::Kind::Integer;
        if (*m_at == '-') {
            value.negative = true;
            ++m_at;
        }
        const char *digits = m_at;
        // A very long number may wrap here, which is defined for unsigned arithmetic. The result
        // is then thrown away, because the digit count is over 18.
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            value.magnitude = value.magnitude * 10 + std::uint64_t(*m_at++ - '0');
        const auto count = m_at - digits;
        // No digits, a leading zero, more digits than surely fit, a fraction or an exponent.
        if (count == 0 || count > 18 || (count > 1 && *digits == '0'))
            throw LeftToLibrary{};
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E'))
            throw LeftToLibrary{};
        return value;
    }

    // Does not look at what follows the word. In truex the x is left for the caller, which finds
    // neither a comma nor a closing brace and throws.
    void expectWord(const char *word)
    {
        for (; *word; ++word) {
            if (m_at == m_end || *m_at != *word)
                throw LeftToLibrary{};
            ++m_at;
        }
    }

    // A string, number, true, false or null.
    ReadValue readScalar()
    {
        skipSpace();
        if (m_at == m_end)
            throw LeftToLibrary{};
        ReadValue value;
        switch (*m_at) {
        case '"':
            value.kind = ReadValue::Kind::Text;
            value.text = readText();
            return value;
        case 't':
            expectWord("true");
            value.kind = ReadValue::Kind::Boolean;
            value.boolean = true;
            return value;
        case 'f':
            expectWord("false");
            value.kind = ReadValue::Kind::Boolean;
            return value;
        // The kind of a new ReadValue is already Null.
        case 'n':
            expectWord("null");
            return value;
        default:
            return readInteger();
        }
    }

    // Whether the members' names are all different. The rows of one table come with the
    // same names in the same order: a list of names met before is known to be unique.
    bool namesAreUnique(const SyncJson::object_t::Container &members)
    {
        // The comparison with the remembered names is linear, while the check of all pairs below
        // is quadratic. The latter runs again when a row's names or their order differ from the
        // last list that passed.
        bool known = members.size() == m_uniqueNames.size();
        for (std::size_t i = 0; known && i < members.size(); ++i)
            known = members[i].first == m_uniqueNames[i];
        if (known)
            return true;
        for (std::size_t i = 0; i < members.size(); ++i) {
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                if (members[i].first == members[j].first)
                    return false;
            }
        }
        m_uniqueNames.clear();
        for (const auto &member : members)
            m_uniqueNames.push_back(member.first);
        return true;
    }

    SyncJson readData()
    {
        expect('{');
        SyncJson data = SyncJson::object();
        // Members are appended straight to the vector under the ordered object, which keeps the
        // answer's order and skips the search for an equal name on each insert. Nothing stops a
        // repeated name here, so namesAreUnique must run before the object is handed out.
        auto &members = static_cast<SyncJson::object_t::Container &>(data.get_ref<SyncJson::object_t &>());
        // The last list of names that passed is a good guess at the size, as rows of one table
        // have the same columns.
        members.reserve(m_uniqueNames.size());
        if (!consume('}')) {
            do {
                std::string name = readKey();
                members.emplace_back(std::move(name), readScalar().json());
            } while (consume(','));
            expect('}');
        }
        if (!namesAreUnique(members))
            throw LeftToLibrary{};
        return data;
    }

    PeerRow readRow()
    {
        // One bit for each known member, to catch a repeated one and, at the end, a missing one.
        enum Seen : unsigned { Table = 1, Id = 2, UpdatedAt = 4, Rev = 8, ServerRev = 16, Dirty = 32, Data = 64 };
        unsigned seen = 0;
        const auto first = [&seen](Seen member) {
            if (seen & member)
                throw LeftToLibrary{};
            seen |= member;
        };
        PeerRow row;
        expect('{');
        if (!consume('}')) {
            do {
                const std::string name = readKey();
                // Handled before readScalar, which cannot read an object. The continue goes to the
                // loop's condition, so the comma after the data is still consumed.
                if (name == "data") {
                    first(Data);
                    row.data = readData();
                    continue;
                }
                ReadValue value = readScalar();
                using Kind = ReadValue::Kind;
                if (name == "table" || name == "id") {
                    first(name == "table" ? Table : Id);
                    if (value.kind != Kind::Text)
                        throw LeftToLibrary{};
                    (name == "table" ? row.table : row.id) = QString::fromStdString(value.text);
                } else if (name == "updated_at") {
                    first(UpdatedAt);
                    // A null leaves the field as a new PeerRow has it; any other kind goes to the
                    // library.
                    if (value.kind == Kind::Text)
                        row.updatedAt = QString::fromStdString(value.text);
                    else if (value.kind != Kind::Null)
                        throw LeftToLibrary{};
                } else if (name == "rev" || name == "server_rev") {
                    first(name == "rev" ? Rev : ServerRev);
                    // emplace runs for an integer alone, so a null server_rev leaves the optional
                    // empty, apart from a revision of 0.
                    if (value.kind == Kind::Integer)
                        (name == "rev" ? row.rev : row.serverRev.emplace()) = value.integer();
                    else if (value.kind != Kind::Null)
                        throw LeftToLibrary{};
                } else if (name == "dirty") {
                    first(Dirty);
                    // Either true or the integer 1 counts as dirty. Anything else, a text or a
                    // null included, reads as false and is not refused.
                    row.dirty = (value.kind == Kind::Boolean && value.boolean) ||
                                (value.kind == Kind::Integer && !value.negative && value.magnitude == 1);
                }
                // Other members are read over, as PeerRow::fromJson passes them by.
            } while (consume(','));
            expect('}');
        }
        // A row needs these three members; the others keep their defaults when absent.
        if (!(seen & Table) || !(seen & Id) || !(seen & Data))
            throw LeftToLibrary{};
        return row;
    }

    const char *m_at;
    const char *m_end;
    // Names of the last data object that passed the check, kept across the rows of one answer.
    std::vector<std::string> m_uniqueNames;
};

} // namespace

std::optional<PeerManifest> readPeerManifestAnswer(QByteArrayView text)
{
    // Other exceptions, such as a failed allocation, pass through to the caller.
    try {
        return PeerAnswerReader(text).readManifest();
    } catch (const LeftToLibrary &) {
        return std::nullopt;
    }
}

std::optional<QList<PeerRow>> readPeerRowsAnswer(QByteArrayView text)
{
    // If a late row is refused, the rows read before it are dropped with the reader's list, so the
    // caller can read the whole text again without meeting any row twice.
    try {
        return PeerAnswerReader(text).read();
    } catch (const LeftToLibrary &) {
        return std::nullopt;
    }
}

} // namespace kelmor
