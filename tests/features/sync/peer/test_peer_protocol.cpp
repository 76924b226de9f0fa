/*
 * Checks the wire formats and merge rules by which two peers compare and exchange rows: tokens and
 * pairing codes, rows, keys, manifests, device info, and the choice of the later stamp. Most cases
 * are tables, where a slot ending in _data fills rows and the slot of the same name without it
 * runs once per row. The manifest reader is tested against a second, plainer reader built here on
 * a JSON document, and both results are turned into text so that values and errors compare alike.
 * The stamp cases depend on the time zone set in initTestCase, which QtTest runs before the other
 * slots.
 */
#include "features/sync/peer/peer_manifest_text.h"
#include "features/sync/peer/peer_merge.h"
#include "features/sync/peer/peer_protocol.h"
#include "peer_manifests.h"

#include <QRegularExpression>
#include <QtTest>

#include <time.h>

#include <limits>
#include <variant>

using namespace kelmor;
using test::manifestOf;

namespace {

// What reading an answer's manifest gives, "manifest" or the error as "type: message".
using ManifestOutcome = std::variant<PeerManifest, QString>;

// Runs a reader and turns the two kinds of expected error into text, with a prefix that tells them
// apart. Two readers that refuse the same input with the same message but with different exception
// types therefore still compare as different. An exception of another type is not caught here and
// leaves the test.
template <typename Read>
ManifestOutcome outcomeOf(Read read)
{
    try {
        return read();
    } catch (const PeerFormatError &error) {
        return QStringLiteral("format: ") + QString::fromUtf8(error.what());
    } catch (const std::invalid_argument &error) {
        return QStringLiteral("argument: ") + QString::fromUtf8(error.what());
    }
}

// The answer read as a JSON document first, as the client read it before it read the
// text straight, with its server revisions.
PeerManifest manifestOfDocument(const QByteArray &text)
{
    // The whole text is parsed before a member is looked at, so a syntax error near the end
    // outranks a wrong type near the start. Of members with the same name the last one stays,
    // which is why a wrong "manifest" followed by a right one reads without error.
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text.cbegin(), text.cend());
    } catch (const nlohmann::json::parse_error &) {
        throw PeerFormatError(QStringLiteral("answer is not valid JSON"), QString());
    }
    if (!json.is_object())
        throw PeerFormatError(QStringLiteral("answer is not a JSON object"), QString());
    const auto manifest = json.find("manifest");
    // The manifest is looked up and read before the revisions. An answer that is wrong in both
    // thus reports the manifest's error, whichever member comes first in the text.
    if (manifest == json.end())
        throw PeerFormatError(QStringLiteral("answer without \"manifest\""), QString());
    PeerManifest read = manifestFromJson(*manifest);
    const auto revs = json.find("server_revs");
    // Leaves before tellsServerRevs is set: a missing member means the host said nothing, while an
    // empty object means it said that the server has none of the rows.
    if (revs == json.end())
        return read;
    if (!revs->is_object())
        throw std::invalid_argument("server_revs is no object");
    read.tellsServerRevs = true;
    for (auto it = revs->begin(); it != revs->end(); ++it) {
        // nlohmann parses a whole number without a minus sign as unsigned, so it needs the check
        // against the largest qint64 before the cast. 9223372036854775807 passes and
        // 9223372036854775808 does not. A negative number is stored as signed and passes, and 7.0
        // is a floating-point number, not an integer.
        const bool fits =
            it->is_number_integer() && (!it->is_number_unsigned() ||
                                        it->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()));
        // Thrown before the key is looked up, so a wrong value is an error even for a key that has
        // no row in the manifest.
        if (!fits)
            throw std::invalid_argument("server revision is no integer");
        // The revision of a key without a stamp tells nothing.
        const auto row = read.rows.find(QString::fromStdString(it.key()));
        if (row != read.rows.end())
            row->serverRev = it->get<qint64>();
    }
    return read;
}

// Gives one line that QCOMPARE can print when a case fails. A row "clients|a" with stamp "1" and
// revision 7 becomes "clients|a=1@7 (revisions told)". A revision of 0 prints as "@0" and a
// missing one prints nothing, so the two stay distinct, as do a manifest with no revisions told
// and one that was told of none.
QString describe(const ManifestOutcome &outcome)
{
    if (const QString *error = std::get_if<QString>(&outcome))
        return *error;
    QStringList pairs;
    const PeerManifest &manifest = std::get<PeerManifest>(outcome);
    for (auto it = manifest.rows.cbegin(); it != manifest.rows.cend(); ++it) {
        const std::optional<qint64> rev = it.value().serverRev;
        pairs.append(it.key() + QLatin1Char('=') + it.value().stamp +
                     (rev ? QLatin1Char('@') + QString::number(*rev) : QString()));
    }
    pairs.append(manifest.tellsServerRevs ? QStringLiteral("(revisions told)") : QStringLiteral("(no revisions)"));
    return pairs.join(QLatin1Char(' '));
}

} // namespace

// QtTest finds the tests through the meta-object, so a new test has to be a private slot. A data
// slot has to keep the exact name of its test plus "_data", or the test runs without its rows.
class PeerProtocolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Five hours east of UTC: a zoneless 10:00 is 05:00Z, so comparing texts of
        // mixed stamps gives the wrong answer.
        qputenv("TZ", "KLT-5");
        // Makes the C library read the changed variable; without it a zone that was already loaded
        // could stay in use.
        tzset();
    }

    void tokensAreUrlSafeAndUnpadded()
    {
        // The anchors make the pattern cover the whole token, so "+", "/" or a trailing "=" of
        // ordinary base64 fails. 32 characters of 6 bits each carry 192 bits, or 24 bytes, a
        // length that needs no padding.
        const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString token = generatePeerToken();
            QVERIFY2(form.match(token).hasMatch(), qPrintable(token));
            seen.insert(token);
        }
        // A set drops duplicates, so one repeated token makes the count fall below 200.
        QCOMPARE(seen.size(), 200);
    }

    void pairingCodesAreSixDigitsWithLeadingZeros()
    {
        const QRegularExpression form(QStringLiteral("^[0-9]{6}$"));
        int leadingZeros = 0;
        QSet<QChar> firstDigits;
        // The sample is large enough for the checks after the loop to be stable: with evenly
        // spread digits, the chance that a given first digit never turns up is 0.9 to the power of
        // 2000, far below anything a test run would meet.
        for (int i = 0; i < 2000; ++i) {
            const QString code = generatePairingCode();
            QVERIFY2(form.match(code).hasMatch(), qPrintable(code));
            firstDigits.insert(code.at(0));
            if (code.startsWith(QLatin1Char('0')))
                ++leadingZeros;
        }
        QVERIFY(leadingZeros > 0);
        // Ten different first digits show that codes are drawn from the full range, 000000
        // included, and not from 100000 upwards.
        QCOMPARE(firstDigits.size(), 10);
    }

    void rowReadsDefaults_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<qint64>("rev");
        QTest::addColumn<bool>("hasServerRev");
        QTest::addColumn<bool>("dirty");
        // The qint64 casts are needed: QtTest checks each value against the type of its column,
        // and a plain 0 would be an int. Without the optional members the stamp is empty, the
        // revision 0, the server revision unset and the row not dirty.
        QTest::newRow("bare") << "{\"table\":\"defects\",\"id\":\"x\",\"data\":{}}" << "" << qint64(0) << false << false;
        QTest::newRow("dirty as 1") << "{\"table\":\"defects\",\"id\":\"x\",\"dirty\":1,\"data\":{}}" << "" << qint64(0)
                                    << false << true;
        // A null stamp reads like a missing one, as an empty text, and does not make the row
        // invalid.
        QTest::newRow("dirty as true, null stamp")
            << "{\"table\":\"defects\",\"id\":\"x\",\"dirty\":true,\"updated_at\":null,\"data\":{}}" << "" << qint64(0) << false
            << true;
        // Here "dirty" is the number 0, which must read as false even though the member is
        // present; the server revision 7 is the one case in this table where it is set.
        QTest::newRow("dirty as 0") << "{\"table\":\"defects\",\"id\":\"x\",\"dirty\":0,\"rev\":3,\"server_rev\":7,\"data\":{}}"
                                    << "" << qint64(3) << true << false;
        // The revision is written as 2.0 and must still read as the integer 2. A null "server_rev"
        // counts as absent, not as 0.
        QTest::newRow("full") << "{\"table\":\"defects\",\"id\":\"x\",\"updated_at\":\"2025-01-01T10:00:00.000\",\"rev\":2.0,\"server_rev\":null,\"dirty\":false,\"data\":{\"a\":1}}"
                              << "2025-01-01T10:00:00.000" << qint64(2) << false << false;
    }

    void rowReadsDefaults()
    {
        QFETCH(QString, json);
        const PeerRow row = PeerRow::fromJson(SyncJson::parse(json.toStdString()));
        QCOMPARE(row.table, QStringLiteral("defects"));
        QCOMPARE(row.id, QStringLiteral("x"));
        QTEST(row.updatedAt, "stamp");
        QTEST(row.rev, "rev");
        // Only the presence is compared here; rowRoundTrips checks that the value itself survives.
        QTEST(row.serverRev.has_value(), "hasServerRev");
        QTEST(row.dirty, "dirty");
    }

    void rowRoundTrips()
    {
        PeerRow row;
        row.table = QStringLiteral("clients");
        row.id = QStringLiteral("c-1");
        row.updatedAt = QStringLiteral("2025-01-01T10:00:00.000");
        row.rev = 4;
        row.serverRev = 9;
        row.dirty = true;
        // The data mixes a non-ASCII text with a null member, since both have to come back
        // unchanged: a null "deleted_at" must not be dropped on the way.
        row.data = SyncJson{{"id", "c-1"}, {"name", "Имя"}, {"deleted_at", nullptr}};
        // Goes through dumped text and a new parse, not just through the JSON object, so encoding
        // of the characters is covered as well.
        const PeerRow back = PeerRow::fromJson(SyncJson::parse(row.toJson().dump()));
        QCOMPARE(back.table, row.table);
        QCOMPARE(back.id, row.id);
        QCOMPARE(back.updatedAt, row.updatedAt);
        QCOMPARE(back.rev, qint64(4));
        QCOMPARE(back.serverRev, std::optional<qint64>(9));
        QVERIFY(back.dirty);
        QCOMPARE(back.data, row.data);
    }

    // A row must have a table and a data object, and its id must be a text. Each case breaks one
    // of these and leaves the rest valid, so the refusal can be traced to a single cause.
    void rowWithoutRequiredPartsIsRefused_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("no table") << "{\"id\":\"x\",\"data\":{}}";
        QTest::newRow("no data") << "{\"table\":\"defects\",\"id\":\"x\"}";
        QTest::newRow("data not object") << "{\"table\":\"defects\",\"id\":\"x\",\"data\":[]}";
        QTest::newRow("id a number") << "{\"table\":\"defects\",\"id\":5,\"data\":{}}";
    }

    void rowWithoutRequiredPartsIsRefused()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PeerRow::fromJson(SyncJson::parse(json.toStdString())));
    }

    void keysSplitAtTheFirstBar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "defects|d-1" << "defects" << "d-1";
        // Only the first bar separates: "defects|a|b" gives the table "defects" and the id "a|b",
        // so ids may contain bars themselves.
        QTest::newRow("bar in id") << "defects|a|b" << "defects" << "a|b";
        // An empty id is accepted, unlike an empty table, which malformedKeysAreFormatErrors
        // expects to be refused.
        QTest::newRow("empty id") << "defects|" << "defects" << "";
    }

    void keysSplitAtTheFirstBar()
    {
        QFETCH(QString, text);
        const PeerKey key = PeerKey::parse(text);
        QTEST(key.table, "table");
        QTEST(key.id, "id");
        // Joining the parts again must give the original text, because manifests use that text as
        // the key of a row.
        QCOMPARE(key.text(), text);
    }

    void malformedKeysAreFormatErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no bar") << "x";
        QTest::newRow("bar first") << "|x";
        QTest::newRow("empty") << "";
    }

    void malformedKeysAreFormatErrors()
    {
        QFETCH(QString, text);
        try {
            PeerKey::parse(text);
            // Reached only when parse returned without throwing; it keeps the test from passing
            // with no check made.
            QFAIL("a malformed key was accepted");
        } catch (const PeerFormatError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("malformed peer key"));
            // The error carries the rejected text apart from its message, so the message stays
            // constant while the cause can still be found.
            QCOMPARE(error.source(), text);
        }
    }

    void manifestsReadBackAsWritten()
    {
        PeerManifest manifest =
            manifestOf({{QStringLiteral("clients|c-1"), QStringLiteral("2025-03-01T10:00:00.000")},
                        {QStringLiteral("clients|Клиент «1»"), QStringLiteral("2025-03-01T11:00:00.000")},
                        {QStringLiteral("documents|d\"1\\"), QStringLiteral("2025-03-02T10:00:00.000")}});
        // The text written below holds stamps alone, so what is read from it cannot tell
        // revisions; the manifest it is compared with has to say the same.
        manifest.tellsServerRevs = false;
        const std::string text = manifestToJson(manifest).dump();
        // The same text is read through both JSON types, as manifestFromJson accepts either and
        // the two must agree.
        QVERIFY(manifestFromJson(SyncJson::parse(text)) == manifest);
        QVERIFY(manifestFromJson(nlohmann::json::parse(text)) == manifest);
        // Written in the map's order, each key once.
        const SyncJson written = SyncJson::parse(text);
        QStringList keys;
        for (auto it = written.begin(); it != written.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, manifest.rows.keys());

        // Valid JSON with a number where a stamp belongs: this is refused as an invalid argument,
        // not converted to the text "5".
        const std::string wrong = "{\"clients|c-1\": 5}";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, manifestFromJson(SyncJson::parse(wrong)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, manifestFromJson(nlohmann::json::parse(wrong)));
    }

    // The host writes the manifest's text itself: byte for byte what the JSON writer
    // writes, for keys that need escapes too, and it reads back as the maps it was. A
    // client of an older build reads the stamps of "manifest" and passes the revisions
    // over.
    void manifestAnswerTextsAreTheJsonWritersText()
    {
        // Quote, backslash, tab, newline, U+0001 and U+001F must be escaped in JSON, while the
        // slash and U+007F are written as they are by the JSON writer. Escaping too much would
        // therefore break the byte comparison just as escaping too little would.
        const QString escaped = QStringLiteral("documents|d\"1\\\t\n\u0001\u001f/\u007f");
        // U+E000 and the surrogate pair D83D DE00 sort differently by encoding. QString compares
        // UTF-16 units, so the pair comes first (D83D is below E000); as UTF-8 bytes U+E000 comes
        // first (EE is below F0). A writer or reader that mixes the two orders shows up here. The
        // last stamp is empty, which must survive too.
        const QList<std::pair<QString, QString>> stamps{
            {QStringLiteral("clients|c-1"), QStringLiteral("2025-03-01T10:00:00.000")},
            {QStringLiteral("clients|Клиент «1»"), QStringLiteral("2025-03-01T11:00:00.000")},
            {QStringLiteral("clients|") + QChar(0xE000), QStringLiteral("2025-03-01T12:00:00.000")},
            {QStringLiteral("clients|") + QChar(0xD83D) + QChar(0xDE00), QStringLiteral("x")},
            {escaped, QString()}};
        // "clients|c-1" is left out, so one row has a stamp and no revision. The values include 0,
        // which must not be taken for a missing revision, and the largest qint64.
        const QMap<QString, qint64> revs{{QStringLiteral("clients|Клиент «1»"), 0},
                                         {QStringLiteral("clients|") + QChar(0xD83D) + QChar(0xDE00), 7},
                                         {QStringLiteral("clients|") + QChar(0xE000), 8},
                                         {escaped, std::numeric_limits<qint64>::max()}};
        PeerManifest older = manifestOf(stamps);
        older.tellsServerRevs = false;
        // Without the key that needs escapes, the text the host writes is read straight.
        QList<std::pair<QString, QString>> plainStamps = stamps;
        // Relies on the escaped key being the last entry of the list; a stamp added after it would
        // be removed in its place.
        plainStamps.removeLast();
        QMap<QString, qint64> plainRevs = revs;
        plainRevs.remove(escaped);
        // Covers a default manifest, an empty one, stamps with no revisions told, stamps told to
        // have none, both together, and both without escapes.
        for (const PeerManifest &written : {PeerManifest(), manifestOf({}), older, manifestOf(stamps),
                                            manifestOf(stamps, revs), manifestOf(plainStamps, plainRevs)}) {
            // Builds the expected answer with the JSON writer, member by member and in the order
            // of the rows, since the comparison below is by bytes and would fail on another order.
            SyncJson json = SyncJson::object();
            appendNewMember(json, "manifest", manifestToJson(written));
            // Once revisions are told the member is written even when it is empty, because its
            // presence alone carries that meaning. Rows without a revision are left out of it, not
            // written as null.
            if (written.tellsServerRevs) {
                SyncJson revsJson = SyncJson::object();
                for (auto it = written.rows.cbegin(); it != written.rows.cend(); ++it) {
                    if (it.value().serverRev)
                        appendNewMember(revsJson, it.key().toStdString(), *it.value().serverRev);
                }
                appendNewMember(json, "server_revs", std::move(revsJson));
            }
            const QByteArray text = manifestAnswerText(written);
            QCOMPARE(text, QByteArray::fromStdString(json.dump()));
            const PeerManifest read = manifestOfAnswerText(text);
            // The texts are compared first because a mismatch then prints both manifests, whereas
            // the QVERIFY after it would only say that they differ.
            QCOMPARE(describe(read), describe(written));
            QVERIFY(read == written);
            QCOMPARE(read.rows.keys(), written.rows.keys());
            // Acts as the older client: it takes "manifest" alone out of the text, so what it
            // reads must equal the written rows with the revisions and the flag taken away.
            PeerManifest stampsAlone = written;
            stampsAlone.tellsServerRevs = false;
            for (PeerManifestEntry &entry : stampsAlone.rows)
                entry.serverRev.reset();
            QVERIFY(manifestFromJson(nlohmann::json::parse(text.cbegin(), text.cend())["manifest"]) == stampsAlone);
        }
    }

    // A host of an older build answers with the stamps alone: its manifest tells no
    // revisions, which is not a device whose rows the server never had.
    void answersWithoutRevisionsTellNone_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("told");
        QTest::newRow("an older host's answer") << QByteArray("{\"manifest\":{\"clients|a\":\"1\"}}") << false;
        QTest::newRow("an older host's empty answer") << QByteArray("{\"manifest\":{}}") << false;
        // The name "server_revs" inside another member must not count; only a member at the top
        // level tells revisions.
        QTest::newRow("with other members")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"x\":{\"server_revs\":{}}}") << false;
        // An empty object still counts as told: the server has none of these rows, which is a
        // different statement from silence.
        QTest::newRow("no row the server has")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"server_revs\":{}}") << true;
    }

    void answersWithoutRevisionsTellNone()
    {
        QFETCH(QByteArray, text);
        const PeerManifest read = manifestOfAnswerText(text);
        QTEST(read.tellsServerRevs, "told");
        for (const PeerManifestEntry &entry : read.rows)
            QVERIFY(!entry.serverRev);
    }

    // Answers of another shape than the host's own are read as the JSON document reader
    // reads them: the same map, or the same error.
    void manifestAnswersReadAsTheDocumentReaderReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        // No expected result is given in this table, since the document reader supplies it. A new
        // row needs only its text.
        QTest::newRow("spaces") << QByteArray(" { \"manifest\" : { \"clients|a\" : \"1\" , \"clients|b\":\"2\" } } \n");
        QTest::newRow("escapes") << QByteArray("{\"manifest\":{\"clients|\\u0041\\\"b\":\"2025\\/03\","
                                               "\"clients|\\ud83d\\ude00\":\"x\"}}");
        QTest::newRow("keys out of order") << QByteArray("{\"manifest\":{\"clients|b\":\"2\",\"clients|a\":\"1\"}}");
        // The later value wins, giving "clients|a=2 (no revisions)".
        QTest::newRow("a key twice") << QByteArray("{\"manifest\":{\"clients|a\":\"1\",\"clients|a\":\"2\"}}");
        // The word "manifest" also appears as a nested member and as a list entry, so a reader
        // that merely searched for the name would take the wrong object.
        QTest::newRow("other members around")
            << QByteArray("{\"before\":{\"manifest\":{\"x|y\":\"z\"},\"list\":[1,{\"a\":\"b\"}]},"
                          "\"manifest\":{\"clients|a\":\"1\"},\"after\":[[\"manifest\"]],\"n\":null}");
        QTest::newRow("manifest twice, last stands")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"manifest\":{\"clients|b\":\"2\"}}");
        // The first manifest is replaced before its types matter, so its wrong stamp must not
        // raise an error. A reader that goes through the text once has to hold that error back
        // until the end.
        QTest::newRow("a wrong manifest, then a right one")
            << QByteArray("{\"manifest\":{\"clients|a\":5},\"manifest\":{\"clients|b\":\"2\"}}");
        QTest::newRow("empty") << QByteArray("{\"manifest\":{}}");
        QTest::newRow("trailing member") << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"x\":1}");
        QTest::newRow("no JSON") << QByteArray("manifest");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("cut short") << QByteArray("{\"manifest\":{\"clients|a\":\"1\"");
        QTest::newRow("text after the answer") << QByteArray("{\"manifest\":{}}x");
        // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so the text is not
        // valid JSON.
        QTest::newRow("bad UTF-8") << QByteArray("{\"manifest\":{\"clients|\xC3\x28\":\"1\"}}");
        QTest::newRow("control character in a key") << QByteArray("{\"manifest\":{\"clients|\x01\":\"1\"}}");
        QTest::newRow("a list") << QByteArray("[{\"manifest\":{}}]");
        QTest::newRow("a text") << QByteArray("\"manifest\"");
        QTest::newRow("without manifest") << QByteArray("{\"manifests\":{}}");
        QTest::newRow("manifest no object") << QByteArray("{\"manifest\":[\"clients|a\",\"1\"]}");
        QTest::newRow("manifest null") << QByteArray("{\"manifest\":null}");
        QTest::newRow("stamp a number") << QByteArray("{\"manifest\":{\"clients|a\":1}}");
        QTest::newRow("stamp an object") << QByteArray("{\"manifest\":{\"clients|a\":{\"b\":\"c\"}}}");
        QTest::newRow("stamp null") << QByteArray("{\"manifest\":{\"clients|a\":\"1\",\"clients|b\":null}}");
        // The syntax error wins over the wrong stamp that stands before it, so the outcome is
        // "format: answer is not valid JSON".
        QTest::newRow("wrong stamp, then no JSON") << QByteArray("{\"manifest\":{\"clients|a\":1,");
        QTest::newRow("revisions") << QByteArray("{\"manifest\":{\"clients|a\":\"1\",\"clients|b\":\"2\"},"
                                                 "\"server_revs\":{\"clients|a\":7}}");
        QTest::newRow("revisions of Cyrillic keys")
            << QByteArray("{\"manifest\":{\"clients|Клиент\":\"1\",\"clients|б\":\"2\",\"clients|в\":\"3\"},"
                          "\"server_revs\":{\"clients|б\":3,\"clients|в\":4}}");
        QTest::newRow("revisions empty") << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"server_revs\":{}}");
        // The revisions come before the rows they belong to, so they have to be kept until the
        // manifest is known.
        QTest::newRow("revisions first") << QByteArray(
            "{\"server_revs\":{\"clients|a\":7},\"manifest\":{\"clients|a\":\"1\"}}");
        QTest::newRow("revisions with spaces")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"}, \"server_revs\" : { \"clients|a\" : 7 } }");
        QTest::newRow("revisions twice, last stands")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"server_revs\":{\"clients|a\":7},"
                          "\"server_revs\":{\"clients|a\":8}}");
        QTest::newRow("a wrong revision, then right ones")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":\"7\"},\"server_revs\":{\"clients|a\":8}}");
        // The last value counts here as well: "clients|a=1@8 (revisions told)".
        QTest::newRow("a revision met twice")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"server_revs\":{\"clients|a\":7,\"clients|a\":8}}");
        // Revisions for keys without a row are dropped and create no rows, which leaves
        // "clients|a=1 (revisions told)".
        QTest::newRow("revisions of keys of no stamp")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"server_revs\":{\"clients|z\":1,\"clients|b\":2}}");
        QTest::newRow("revisions out of order") << QByteArray("{\"manifest\":{\"clients|a\":\"1\",\"clients|b\":\"2\"},"
                                                              "\"server_revs\":{\"clients|b\":2,\"clients|a\":1}}");
        // The second manifest replaces the first, and the revisions apply to the rows of the
        // second: "clients|a=2@7 clients|b=3 (revisions told)".
        QTest::newRow("revisions, then the manifest again")
            << QByteArray("{\"manifest\":{\"clients|a\":\"1\"},\"server_revs\":{\"clients|a\":7},"
                          "\"manifest\":{\"clients|a\":\"2\",\"clients|b\":\"3\"}}");
        // With an empty manifest the revisions attach to no row, so the outcome is just
        // "(revisions told)": the case shows that these numbers are accepted. They include 18 and
        // 19 digits and both ends of the 64-bit range.
        QTest::newRow("revisions zero, negative and the largest")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":0,\"clients|b\":-3,"
                          "\"clients|c\":999999999999999999,\"clients|d\":1000000000000000000,"
                          "\"clients|e\":9223372036854775807,\"clients|f\":-9223372036854775808}}");
        // One more than the largest qint64. It is still valid JSON, so the outcome is an argument
        // error and not a format error.
        QTest::newRow("revision past 64 bits")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":9223372036854775808}}");
        // JSON does not allow a leading zero, so this is a format error, unlike 7.0 and 7e0 below,
        // which are valid numbers but not integers.
        QTest::newRow("revision with a leading zero")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":07}}");
        QTest::newRow("revision with a fraction")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":7.0}}");
        QTest::newRow("revision with an exponent")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":7e0}}");
        QTest::newRow("revision a text") << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":\"7\"}}");
        QTest::newRow("revision null") << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":null}}");
        QTest::newRow("revision an object")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":{\"b\":1}}}");
        QTest::newRow("revisions no object") << QByteArray("{\"manifest\":{},\"server_revs\":[7]}");
        QTest::newRow("revisions null") << QByteArray("{\"manifest\":{},\"server_revs\":null}");
        QTest::newRow("revisions without manifest") << QByteArray("{\"server_revs\":{\"clients|a\":7}}");
        // The wrong revision stands first in the text, yet the error about the stamp is the
        // expected one, because the manifest is judged first.
        QTest::newRow("a wrong stamp and a wrong revision")
            << QByteArray("{\"server_revs\":{\"clients|a\":\"7\"},\"manifest\":{\"clients|a\":1}}");
        QTest::newRow("revisions, then text") << QByteArray("{\"manifest\":{},\"server_revs\":{}}x");
        QTest::newRow("revisions cut short") << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":7");
        QTest::newRow("revisions, then another member")
            << QByteArray("{\"manifest\":{},\"server_revs\":{\"clients|a\":7},\"x\":1}");
    }

    void manifestAnswersReadAsTheDocumentReaderReadsThem()
    {
        QFETCH(QByteArray, text);
        const ManifestOutcome expected = outcomeOf([&] { return manifestOfDocument(text); });
        const ManifestOutcome read = outcomeOf([&] { return manifestOfAnswerText(text); });
        // For refused answers this compares the kind of error and its message, so a changed
        // wording in one reader fails here until the other follows.
        QCOMPARE(describe(read), describe(expected));
    }

    void infoReadsMissingMembers()
    {
        // An empty object is accepted: protocol 0, an empty name and no organisation. QString()
        // matches an empty text too, as Qt treats null and empty strings as equal.
        const PeerInfo empty = PeerInfo::fromJson(SyncJson::object());
        QCOMPARE(empty.protocol, 0);
        QCOMPARE(empty.deviceName, QString());
        QVERIFY(!empty.orgId);
        PeerInfo info;
        info.protocol = 1;
        info.deviceName = QStringLiteral("Kelmor");
        info.orgId = QStringLiteral("org-1");
        info.appVersion = QStringLiteral("1.0+3");
        const PeerInfo back = PeerInfo::fromJson(info.toJson());
        QCOMPARE(back.protocol, 1);
        QCOMPARE(back.orgId, info.orgId);
        QCOMPARE(back.appVersion, info.appVersion);
        QVERIFY(info.toJson().contains("org_id"));
        QVERIFY(PeerInfo{}.toJson()["org_id"].is_null());
    }

    void incomingWinsOnlyWhenLater_data()
    {
        QTest::addColumn<QString>("local");
        // A separate flag, because the text column cannot tell a missing local row from a row with
        // an empty stamp.
        QTest::addColumn<bool>("localMissing");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<bool>("wins");
        QTest::newRow("no local row") << "" << true << "2025-01-01T10:00:00.000" << true;
        // An empty local stamp loses even to an empty incoming one, whereas two equal stamps that
        // are not empty leave the local row in place.
        QTest::newRow("empty local") << "" << false << "" << true;
        QTest::newRow("empty incoming") << "2025-01-01T10:00:00.000" << false << "" << false;
        QTest::newRow("later") << "2025-01-01T10:00:00.000" << false << "2025-01-01T10:00:00.001" << true;
        QTest::newRow("earlier") << "2025-01-01T10:00:00.000" << false << "2025-01-01T09:59:59.999" << false;
        QTest::newRow("equal text") << "2025-01-01T10:00:00.000" << false << "2025-01-01T10:00:00.000" << false;
        // The texts differ but the instants are the same, so this is a tie and the local row
        // stays.
        QTest::newRow("equal instant, other form") << "2025-01-01T10:00:00.000" << false << "2025-01-01T10:00:00"
                                                   << false;
        // 06:00Z is 11:00 here: later, though its text sorts first.
        QTest::newRow("utc later than local") << "2025-01-01T10:30:00.000" << false << "2025-01-01T06:00:00.000Z"
                                              << true;
        // 05:00Z is 10:00 here, half an hour before the local 10:30.
        QTest::newRow("utc earlier than local") << "2025-01-01T10:30:00.000" << false << "2025-01-01T05:00:00.000Z"
                                                << false;
        // The zone is on the local side this time: 06:00Z is 11:00 here, and the incoming zoneless
        // 11:30 is later.
        QTest::newRow("local later than utc") << "2025-01-01T06:00:00.000Z" << false << "2025-01-01T11:30:00.000"
                                              << true;
        // Stamps that are no dates still need a fixed order, and here the one whose text sorts
        // later wins.
        QTest::newRow("unparsed, sorts later") << "abc" << false << "abd" << true;
        QTest::newRow("unparsed, sorts earlier") << "b" << false << "a" << false;
        QTest::newRow("one unparsed") << "2025-01-01T10:00:00.000" << false << "zzz" << true;
    }

    void incomingWinsOnlyWhenLater()
    {
        QFETCH(QString, local);
        QFETCH(bool, localMissing);
        QFETCH(QString, incoming);
        // Only the flag yields nullopt; an empty text stays a present value, which the "empty
        // local" case needs.
        const std::optional<QString> localStamp = localMissing ? std::nullopt : std::optional<QString>(local);
        QTEST(incomingWins(localStamp, incoming), "wins");
    }

    void rowStampIsTheLaterOfEditAndDelete_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("stamp");
        // The values in the rows below follow this order of columns, so a change here has to be
        // made in them too.
        const QStringList all{"updated_at", "deleted_at", "created_at"};
        QTest::newRow("edit only") << all << QVariantList{"2025-01-01T10:00:00.000", QVariant(), "2024-01-01T00:00:00.000"}
                                   << "2025-01-01T10:00:00.000";
        QTest::newRow("deleted after edit")
            << all << QVariantList{"2025-01-01T10:00:00.000", "2025-01-01T11:00:00.000", QVariant()}
            << "2025-01-01T11:00:00.000";
        QTest::newRow("deleted before edit")
            << all << QVariantList{"2025-01-01T10:00:00.000", "2025-01-01T09:00:00.000", QVariant()}
            << "2025-01-01T10:00:00.000";
        // An empty edit stamp counts as none. The deletion stamp is then used, and the creation
        // stamp is not considered as long as one of the other two is there.
        QTest::newRow("deleted only") << all << QVariantList{"", "2025-01-01T09:00:00.000", "2024-01-01T00:00:00.000"}
                                      << "2025-01-01T09:00:00.000";
        QTest::newRow("created only") << all << QVariantList{QVariant(), QVariant(), "2024-01-01T00:00:00.000"}
                                      << "2024-01-01T00:00:00.000";
        // With nothing to go by the stamp is a fixed early date and not an empty text.
        QTest::newRow("nothing") << all << QVariantList{QVariant(), QVariant(), QVariant()}
                                 << "1970-01-01T00:00:00.000";
        // Missing columns give the same result as columns that are null, so tables without stamps
        // can be handled too.
        QTest::newRow("no stamp columns") << QStringList{"id"} << QVariantList{"x"} << "1970-01-01T00:00:00.000";
    }

    void rowStampIsTheLaterOfEditAndDelete()
    {
        QFETCH(QStringList, columns);
        QFETCH(QVariantList, values);
        const SqlRow row(std::make_shared<const QStringList>(columns), values);
        QTEST(timestampOf(row), "stamp");
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The generated moc source is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(PeerProtocolTest)
#include "test_peer_protocol.moc"
