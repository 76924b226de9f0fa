#include "features/sync/peer/peer_manifest_text.h"

#include "features/sync/peer/peer_json_text.h"

#include <QAnyStringView>
#include <QMap>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelmor {
namespace {

// Follows the parser through the answer and keeps the keys and values of its "manifest"
// and "server_revs" members. Values nested anywhere else are passed over by their depth.
// A value of the wrong type is noted and the text read to its end, so that text that is
// no JSON is told as such first, as the document reader tells it.
class ManifestReader : public nlohmann::json_sax<nlohmann::json> {
public:
    enum class Problem { None, NoObject, WrongValue };

    PeerManifest manifest;
    // Kept apart until the end: "server_revs" may stand before "manifest", and either
    // may come again.
    QMap<QString, qint64> revs;
    bool topIsObject = false;
    bool hasManifest = false;
    Problem stampsProblem = Problem::None;
    Problem revsProblem = Problem::None;

    bool null() override { return scalar(nullptr, std::nullopt); }
    bool boolean(bool) override { return scalar(nullptr, std::nullopt); }
    bool number_integer(number_integer_t value) override { return scalar(nullptr, qint64(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar(nullptr, value <= number_unsigned_t(std::numeric_limits<qint64>::max())
                                   ? std::optional<qint64>(qint64(value))
                                   : std::nullopt);
    }
    bool number_float(number_float_t, const string_t &) override { return scalar(nullptr, std::nullopt); }
    bool string(string_t &value) override { return scalar(&value, std::nullopt); }
    bool binary(binary_t &) override { return scalar(nullptr, std::nullopt); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &value) override
    {
        if (m_depth == 1)
            m_next = value == "manifest" ? Member::Stamps : value == "server_revs" ? Member::Revs : Member::Other;
        else if (m_in != Member::Other && m_depth == 2)
            m_key = QString::fromStdString(value);
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    enum class Member { Other, Stamps, Revs };

    // A member read starts again: of two, the last stands.
    void start(bool isObject)
    {
        const Problem problem = isObject ? Problem::None : Problem::NoObject;
        if (m_next == Member::Stamps) {
            hasManifest = true;
            manifest.rows.clear();
            stampsProblem = problem;
        } else {
            manifest.tellsServerRevs = true;
            revs.clear();
            revsProblem = problem;
        }
    }

    bool scalar(const string_t *text, std::optional<qint64> integer)
    {
        if (m_depth == 1 && m_next != Member::Other) {
            start(false);
            m_next = Member::Other;
        } else if (m_in == Member::Stamps && m_depth == 2) {
            if (!text)
                stampsProblem = Problem::WrongValue;
            else if (stampsProblem == Problem::None)
                // Keys come in the writer's map order: each goes at the end.
                manifest.rows.insert(manifest.rows.cend(), m_key,
                                     PeerManifestEntry{QString::fromStdString(*text), std::nullopt});
        } else if (m_in == Member::Revs && m_depth == 2) {
            if (!integer)
                revsProblem = Problem::WrongValue;
            else if (revsProblem == Problem::None)
                revs.insert(m_key, *integer);
        }
        return true;
    }

    bool open(bool isObject)
    {
        if (m_depth == 0) {
            topIsObject = isObject;
        } else if (m_depth == 1 && m_next != Member::Other) {
            start(isObject);
            m_in = isObject ? m_next : Member::Other;
            m_next = Member::Other;
        } else if (m_in == Member::Stamps && m_depth == 2) {
            stampsProblem = Problem::WrongValue;
        } else if (m_in == Member::Revs && m_depth == 2) {
            revsProblem = Problem::WrongValue;
        }
        ++m_depth;
        return true;
    }

    bool close()
    {
        --m_depth;
        if (m_depth == 1)
            m_in = Member::Other;
        return true;
    }

    int m_depth = 0;
    Member m_next = Member::Other;
    Member m_in = Member::Other;
    QString m_key;
};

// The text between the quote at `from` and the next quote, when it holds no escape and
// no control character (as manifestAnswerText writes keys and stamps); `from` moves past
// the closing quote.
std::optional<QByteArrayView> plainString(QByteArrayView text, qsizetype &from)
{
    if (from >= text.size() || text.at(from) != '"')
        return std::nullopt;
    const qsizetype start = from + 1;
    for (qsizetype i = start; i < text.size(); ++i) {
        const auto byte = uchar(text.at(i));
        if (byte == '"') {
            from = i + 1;
            return text.sliced(start, i - start);
        }
        if (byte == '\\' || byte < 0x20)
            return std::nullopt;
    }
    return std::nullopt;
}

bool skipped(QByteArrayView text, qsizetype &from, QByteArrayView expected)
{
    if (!text.sliced(std::min(from, text.size())).startsWith(expected))
        return false;
    from += expected.size();
    return true;
}

// The integer at `from` when it has no sign, no leading zero and at most 18 digits (so
// no overflow), as manifestAnswerText writes the server's revisions; `from` moves past it.
std::optional<qint64> plainInteger(QByteArrayView text, qsizetype &from)
{
    qsizetype end = from;
    while (end < text.size() && end - from <= 18 && text.at(end) >= '0' && text.at(end) <= '9')
        ++end;
    const qsizetype digits = end - from;
    if (digits == 0 || digits > 18 || (digits > 1 && text.at(from) == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (; from < end; ++from)
        value = value * 10 + (text.at(from) - '0');
    return value;
}

// The members of an object written as manifestAnswerText writes one, from just past its
// "{" to just past its "}": `readValue` reads each key's value from `from` and keeps it.
// False for any other text.
template <typename ReadValue>
bool plainMembers(QByteArrayView text, qsizetype &from, ReadValue readValue)
{
    if (skipped(text, from, "}"))
        return true;
    for (;;) {
        const std::optional<QByteArrayView> key = plainString(text, from);
        if (!key || !skipped(text, from, ":") || !readValue(*key))
            return false;
        if (skipped(text, from, "}"))
            return true;
        if (!skipped(text, from, ","))
            return false;
    }
}

// The manifest of an answer written exactly as manifestAnswerText writes one (valid
// UTF-8, no spaces, no escapes, no other member), with or without "server_revs"; none
// for any other text, which the JSON reader then reads. A key met twice in "manifest":
// the last stamp stands, as there.
std::optional<PeerManifest> manifestOfPlainText(QByteArrayView text)
{
    if (!text.isValidUtf8())
        return std::nullopt;
    qsizetype at = 0;
    if (!skipped(text, at, "{\"manifest\":{"))
        return std::nullopt;
    PeerManifest manifest;
    QMap<QString, PeerManifestEntry> &rows = manifest.rows;
    const bool stampsRead = plainMembers(text, at, [&](QByteArrayView key) {
        const std::optional<QByteArrayView> stamp = plainString(text, at);
        if (stamp)
            rows.insert(rows.cend(), QString::fromUtf8(key),
                        PeerManifestEntry{QString::fromUtf8(*stamp), std::nullopt});
        return stamp.has_value();
    });
    if (!stampsRead)
        return std::nullopt;
    if (skipped(text, at, ",\"server_revs\":{")) {
        manifest.tellsServerRevs = true;
        // The writer's revisions follow the rows' order: each key is looked for from the
        // one before on, and compared without a copy.
        auto row = rows.begin();
        const bool revsRead = plainMembers(text, at, [&](QByteArrayView key) {
            const std::optional<qint64> rev = plainInteger(text, at);
            while (rev && row != rows.end() && !QAnyStringView::equal(row.key(), QUtf8StringView(key)))
                ++row;
            if (!rev || row == rows.end())
                return false;
            row->serverRev = *rev;
            ++row;
            return true;
        });
        if (!revsRead)
            return std::nullopt;
    }
    if (!skipped(text, at, "}") || at != text.size())
        return std::nullopt;
    return manifest;
}

} // namespace

QByteArray manifestAnswerText(const PeerManifest &manifest)
{
    const QMap<QString, PeerManifestEntry> &rows = manifest.rows;
    QByteArray text;
    // A key, its stamp of 23 characters, quotes, colon and comma; the key again with a
    // revision.
    text.reserve((manifest.tellsServerRevs ? 104 : 64) * rows.size() + 32);
    text.append("{\"manifest\":{");
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it != rows.cbegin())
            text.append(',');
        appendJsonString(text, it.key());
        text.append(':');
        appendJsonString(text, it.value().stamp);
    }
    text.append('}');
    if (manifest.tellsServerRevs) {
        text.append(",\"server_revs\":{");
        bool first = true;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (!it.value().serverRev)
                continue;
            if (!first)
                text.append(',');
            first = false;
            appendJsonString(text, it.key());
            text.append(':');
            char digits[24];
            const auto written = std::to_chars(std::begin(digits), std::end(digits), *it.value().serverRev);
            text.append(digits, written.ptr - digits);
        }
        text.append('}');
    }
    text.append('}');
    return text;
}

PeerManifest manifestOfAnswerText(QByteArrayView text)
{
    // The text a host writes is read without the JSON reader, which takes each character
    // apart; any other text goes through it.
    if (std::optional<PeerManifest> plain = manifestOfPlainText(text))
        return std::move(*plain);
    ManifestReader reader;
    const char *begin = text.data();
    if (!nlohmann::json::sax_parse(begin, begin + text.size(), &reader))
        throw PeerFormatError(QStringLiteral("answer is not valid JSON"),
                              QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 200))));
    if (!reader.topIsObject)
        throw PeerFormatError(QStringLiteral("answer is not a JSON object"),
                              QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 200))));
    if (!reader.hasManifest)
        throw PeerFormatError(QStringLiteral("answer without \"manifest\""), QString());
    if (reader.stampsProblem == ManifestReader::Problem::NoObject)
        throw std::invalid_argument("manifest is no object");
    if (reader.stampsProblem == ManifestReader::Problem::WrongValue)
        throw std::invalid_argument("manifest stamp is no text");
    if (reader.revsProblem == ManifestReader::Problem::NoObject)
        throw std::invalid_argument("server_revs is no object");
    if (reader.revsProblem == ManifestReader::Problem::WrongValue)
        throw std::invalid_argument("server revision is no integer");
    for (auto it = reader.revs.cbegin(); it != reader.revs.cend(); ++it) {
        const auto row = reader.manifest.rows.find(it.key());
        if (row != reader.manifest.rows.end())
            row->serverRev = it.value();
    }
    return std::move(reader.manifest);
}

} // namespace kelmor
