#include "features/sync/peer/peer_manifest_text.h"

#include "features/sync/peer/peer_json_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelmor {
namespace {

// Follows the parser through the answer and keeps the keys and stamps of its "manifest"
// member. Values nested anywhere else are passed over by their depth. A value of the
// wrong type is noted and the text read to its end, so that text that is no JSON is told
// as such first, as the document reader tells it.
class ManifestReader : public nlohmann::json_sax<nlohmann::json> {
public:
    enum class Problem { None, ManifestNoObject, StampNoText };

    PeerManifest manifest;
    bool topIsObject = false;
    bool hasManifest = false;
    Problem problem = Problem::None;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool) override { return scalar(nullptr); }
    bool number_integer(number_integer_t) override { return scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
    bool number_float(number_float_t, const string_t &) override { return scalar(nullptr); }
    bool string(string_t &value) override { return scalar(&value); }
    bool binary(binary_t &) override { return scalar(nullptr); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &value) override
    {
        if (m_depth == 1)
            m_nextIsManifest = value == "manifest";
        else if (m_inManifest && m_depth == 2)
            m_key = QString::fromStdString(value);
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // The member "manifest" starts again: of two, the last stands.
    void startManifest(bool isObject)
    {
        hasManifest = true;
        manifest.clear();
        problem = isObject ? Problem::None : Problem::ManifestNoObject;
        m_nextIsManifest = false;
    }

    bool scalar(const string_t *text)
    {
        if (m_depth == 1 && m_nextIsManifest) {
            startManifest(false);
        } else if (m_inManifest && m_depth == 2) {
            if (!text)
                problem = Problem::StampNoText;
            else if (problem == Problem::None)
                // Keys come in the writer's map order: each goes at the end.
                manifest.insert(manifest.cend(), m_key, QString::fromStdString(*text));
        }
        return true;
    }

    bool open(bool isObject)
    {
        if (m_depth == 0) {
            topIsObject = isObject;
        } else if (m_depth == 1 && m_nextIsManifest) {
            startManifest(isObject);
            m_inManifest = isObject;
        } else if (m_inManifest && m_depth == 2) {
            problem = Problem::StampNoText;
        }
        ++m_depth;
        return true;
    }

    bool close()
    {
        --m_depth;
        if (m_depth == 1)
            m_inManifest = false;
        return true;
    }

    int m_depth = 0;
    bool m_nextIsManifest = false;
    bool m_inManifest = false;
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

// The manifest of an answer written exactly as manifestAnswerText writes one (valid
// UTF-8, no spaces, no escapes, no other member); none for any other text, which the
// JSON reader then reads. A key met twice: the last stamp stands, as there.
std::optional<PeerManifest> manifestOfPlainText(QByteArrayView text)
{
    if (!text.isValidUtf8())
        return std::nullopt;
    qsizetype at = 0;
    if (!skipped(text, at, "{\"manifest\":{"))
        return std::nullopt;
    PeerManifest manifest;
    if (skipped(text, at, "}}"))
        return at == text.size() ? std::optional(manifest) : std::nullopt;
    for (;;) {
        const std::optional<QByteArrayView> key = plainString(text, at);
        if (!key || !skipped(text, at, ":"))
            return std::nullopt;
        const std::optional<QByteArrayView> stamp = plainString(text, at);
        if (!stamp)
            return std::nullopt;
        manifest.insert(manifest.cend(), QString::fromUtf8(*key), QString::fromUtf8(*stamp));
        if (skipped(text, at, "}}"))
            return at == text.size() ? std::optional(manifest) : std::nullopt;
        if (!skipped(text, at, ","))
            return std::nullopt;
    }
}

} // namespace

QByteArray manifestAnswerText(const PeerManifest &manifest)
{
    QByteArray text;
    // A key, its stamp of 23 characters, quotes, colon and comma.
    text.reserve(64 * manifest.size() + 16);
    text.append("{\"manifest\":{");
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        if (it != manifest.cbegin())
            text.append(',');
        appendJsonString(text, it.key());
        text.append(':');
        appendJsonString(text, it.value());
    }
    text.append("}}");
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
    if (reader.problem == ManifestReader::Problem::ManifestNoObject)
        throw std::invalid_argument("manifest is no object");
    if (reader.problem == ManifestReader::Problem::StampNoText)
        throw std::invalid_argument("manifest stamp is no text");
    return std::move(reader.manifest);
}

} // namespace kelmor
