#include "features/sync/peer/peer_json_text.h"
#include "features/sync/peer/peer_merge.h"
#include "features/sync/peer/peer_protocol.h"
#include "features/sync/peer/peer_rows_reader.h"

#include <QRegularExpression>
#include <QtTest>

#include <time.h>

using namespace kelmor;

namespace {

// The rows of an answer read the general way: parsed whole, each row by PeerRow::fromJson.
QList<PeerRow> rowsParsedWhole(const QByteArray &answer)
{
    SyncJson json = SyncJson::parse(answer.toStdString());
    QList<PeerRow> rows;
    for (SyncJson &item : json.at("rows"))
        rows.append(PeerRow::fromJson(std::move(item)));
    return rows;
}

} // namespace

class PeerProtocolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Five hours east of UTC: a zoneless 10:00 is 05:00Z, so comparing texts of
        // mixed stamps gives the wrong answer.
        qputenv("TZ", "KLT-5");
        tzset();
    }

    void tokensAreUrlSafeAndUnpadded()
    {
        const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString token = generatePeerToken();
            QVERIFY2(form.match(token).hasMatch(), qPrintable(token));
            seen.insert(token);
        }
        QCOMPARE(seen.size(), 200);
    }

    void pairingCodesAreSixDigitsWithLeadingZeros()
    {
        const QRegularExpression form(QStringLiteral("^[0-9]{6}$"));
        int leadingZeros = 0;
        QSet<QChar> firstDigits;
        for (int i = 0; i < 2000; ++i) {
            const QString code = generatePairingCode();
            QVERIFY2(form.match(code).hasMatch(), qPrintable(code));
            firstDigits.insert(code.at(0));
            if (code.startsWith(QLatin1Char('0')))
                ++leadingZeros;
        }
        QVERIFY(leadingZeros > 0);
        QCOMPARE(firstDigits.size(), 10);
    }

    void rowReadsDefaults_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<qint64>("rev");
        QTest::addColumn<bool>("hasServerRev");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("bare") << "{\"table\":\"defects\",\"id\":\"x\",\"data\":{}}" << "" << qint64(0) << false << false;
        QTest::newRow("dirty as 1") << "{\"table\":\"defects\",\"id\":\"x\",\"dirty\":1,\"data\":{}}" << "" << qint64(0)
                                    << false << true;
        QTest::newRow("dirty as true, null stamp")
            << "{\"table\":\"defects\",\"id\":\"x\",\"dirty\":true,\"updated_at\":null,\"data\":{}}" << "" << qint64(0) << false
            << true;
        QTest::newRow("dirty as 0") << "{\"table\":\"defects\",\"id\":\"x\",\"dirty\":0,\"rev\":3,\"server_rev\":7,\"data\":{}}"
                                    << "" << qint64(3) << true << false;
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
        row.data = SyncJson{{"id", "c-1"}, {"name", "Имя"}, {"deleted_at", nullptr}};
        const PeerRow back = PeerRow::fromJson(SyncJson::parse(row.toJson().dump()));
        QCOMPARE(back.table, row.table);
        QCOMPARE(back.id, row.id);
        QCOMPARE(back.updatedAt, row.updatedAt);
        QCOMPARE(back.rev, qint64(4));
        QCOMPARE(back.serverRev, std::optional<qint64>(9));
        QVERIFY(back.dirty);
        QCOMPARE(back.data, row.data);
    }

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

    void rowsAnswersReadInOnePassAsParsedWhole_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no rows") << QByteArray("{\"rows\":[]}");
        QTest::newRow("as a host writes them")
            << QByteArray("{\"rows\":[{\"table\":\"clients\",\"id\":\"c-1\",\"updated_at\":\"2025-03-01T10:00:00.000\",\"rev\":4,"
                          "\"server_rev\":null,\"dirty\":true,\"data\":{\"id\":\"c-1\",\"name\":\"ООО «Клиент»\",\"n\":-7,\"zero\":0,"
                          "\"most\":999999999999999999,\"least\":-999999999999999999,\"minus zero\":-0,\"off\":false,"
                          "\"on\":true,\"none\":null,\"\":\"\"}},{\"table\":\"clients\",\"id\":\"c-2\",\"updated_at\":\"x\",\"rev\":0,"
                          "\"server_rev\":12,\"dirty\":false,\"data\":{\"id\":\"c-2\",\"name\":\"n\",\"n\":1,\"zero\":0,\"most\":2,"
                          "\"least\":3,\"minus zero\":4,\"off\":true,\"on\":false,\"none\":\"\",\"\":null}}]}");
        QTest::newRow("spaces and escapes")
            << QByteArray(" \r\n\t{ \"rows\" : [ { \"data\" : { \"a\\\"b\" : \"\\\\ \\/ \\b \\f \\n \\r \\t \\u0041 "
                          "\\u0000 \\u00e9 \\u20AC \\ud83d\\ude00 é €\" , \"k\" : -12 } , \"id\" : \"\\u0069d\" , "
                          "\"table\" : \"t\" } ] } \n");
        QTest::newRow("defaults, other members, numeric dirty")
            << QByteArray("{\"rows\":[{\"table\":\"a\",\"id\":\"1\",\"data\":{},\"extra\":\"x\",\"more\":null},"
                          "{\"table\":\"a\",\"id\":\"2\",\"updated_at\":null,\"rev\":null,\"dirty\":1,\"data\":{\"x\":1}},"
                          "{\"table\":\"a\",\"id\":\"3\",\"dirty\":\"yes\",\"rev\":-2,\"data\":{\"x\":1,\"y\":2}},"
                          "{\"table\":\"a\",\"id\":\"4\",\"dirty\":2,\"data\":{\"y\":2,\"x\":1}}]}");
    }

    void rowsAnswersReadInOnePassAsParsedWhole()
    {
        QFETCH(QByteArray, answer);
        const std::optional<QList<PeerRow>> read = readPeerRowsAnswer(answer);
        QVERIFY(read);
        const QList<PeerRow> whole = rowsParsedWhole(answer);
        QCOMPARE(read->size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            const PeerRow &fast = read->at(i);
            const PeerRow &general = whole.at(i);
            QCOMPARE(fast.table, general.table);
            QCOMPARE(fast.id, general.id);
            QCOMPARE(fast.updatedAt, general.updatedAt);
            QCOMPARE(fast.updatedAt.isNull(), general.updatedAt.isNull());
            QCOMPARE(fast.rev, general.rev);
            QCOMPARE(fast.serverRev, general.serverRev);
            QCOMPARE(fast.dirty, general.dirty);
            QCOMPARE(QByteArray::fromStdString(fast.data.dump()), QByteArray::fromStdString(general.data.dump()));
            auto member = general.data.begin();
            for (auto it = fast.data.begin(); it != fast.data.end(); ++it, ++member)
                QCOMPARE(int(it->type()), int(member->type()));
        }
    }

    // Text the one-pass reader leaves to the JSON library, which then gives the rows or
    // the error.
    void rowsAnswersLeftToTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("answer");
        const auto row = [](const char *data) {
            return QByteArray("{\"rows\":[{\"table\":\"a\",\"id\":\"1\",\"data\":{") + data + "}}]}";
        };
        QTest::newRow("no JSON") << QByteArray("rows");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"rows\":[]}");
        QTest::newRow("text after the answer") << QByteArray("{\"rows\":[]} x");
        QTest::newRow("another member") << QByteArray("{\"rows\":[],\"more\":1}");
        QTest::newRow("rows no list") << QByteArray("{\"rows\":{}}");
        QTest::newRow("row no object") << QByteArray("{\"rows\":[1]}");
        QTest::newRow("row without data") << QByteArray("{\"rows\":[{\"table\":\"a\",\"id\":\"1\"}]}");
        QTest::newRow("id no text") << QByteArray("{\"rows\":[{\"table\":\"a\",\"id\":5,\"data\":{}}]}");
        QTest::newRow("member twice in a row") << QByteArray("{\"rows\":[{\"table\":\"a\",\"id\":\"1\",\"id\":\"2\",\"data\":{}}]}");
        QTest::newRow("member twice in data") << row("\"x\":1,\"y\":2,\"x\":3");
        QTest::newRow("nested object") << row("\"x\":{\"y\":1}");
        QTest::newRow("nested list") << row("\"x\":[1]");
        QTest::newRow("fraction") << row("\"x\":1.5");
        QTest::newRow("exponent") << row("\"x\":1e3");
        QTest::newRow("nineteen digits") << row("\"x\":1234567890123456789");
        QTest::newRow("leading zero") << row("\"x\":01");
        QTest::newRow("plus sign") << row("\"x\":+1");
        QTest::newRow("invalid UTF-8") << row("\"x\":\"\xC3\x28\"");
        QTest::newRow("overlong UTF-8") << row("\"x\":\"\xC0\xAF\"");
        QTest::newRow("surrogate in UTF-8") << row("\"x\":\"\xED\xA0\x80\"");
        QTest::newRow("lone surrogate escape") << row("\"x\":\"\\ud800\"");
        QTest::newRow("low surrogate first") << row("\"x\":\"\\udc00\\ud800\"");
        QTest::newRow("unknown escape") << row("\"x\":\"\\q\"");
        QTest::newRow("control character") << row("\"x\":\"a\nb\"");
        QTest::newRow("unterminated text") << QByteArray("{\"rows\":[{\"table\":\"a");
        QTest::newRow("misspelt word") << row("\"x\":nul");
    }

    void rowsAnswersLeftToTheLibrary()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(!readPeerRowsAnswer(answer));
    }

    void manifestAnswersReadInOnePassAsParsedWhole_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty") << QByteArray("{\"manifest\":{}}");
        QTest::newRow("as a host writes it")
            << QByteArray("{\"manifest\":{\"clients|Клиент «1»\":\"2025-03-01T11:00:00.000\",\"clients|c-1\":\"2025-03-01T10:00:00.000\","
                          "\"documents|d\\\"1\\\\\":\"\",\"documents|\\u0001\":\"x\"}}");
        QTest::newRow("spaces, escapes, keys out of order")
            << QByteArray(" {\n \"manifest\" : { \"b|2\" : \"\\u00e9\" , \"a|1\" : \"\\ud83d\\ude00\" ,"
                          " \"\\u0061|0\" : \"t\" } } \r\n");
        QTest::newRow("a key twice") << QByteArray("{\"manifest\":{\"a|1\":\"first\",\"b|1\":\"x\",\"a|1\":\"last\"}}");
        QTest::newRow("past U+FFFF and from U+E000")
            << QByteArray("{\"manifest\":{\"a|\xEE\x80\x80\":\"1\",\"a|\xF0\x90\x80\x80\":\"2\"}}");
    }

    void manifestAnswersReadInOnePassAsParsedWhole()
    {
        QFETCH(QByteArray, answer);
        const std::optional<PeerManifest> read = readPeerManifestAnswer(answer);
        QVERIFY(read);
        const PeerManifest whole = manifestFromJson(nlohmann::json::parse(answer.toStdString()).at("manifest"));
        QCOMPARE(*read, whole);
        QCOMPARE(read->keys(), whole.keys());
    }

    // The check reads eight bytes at a time: every byte value at every place of a word
    // and of the bytes after the last whole word must count, and no other byte.
    void textBytesFindEveryByteAtEveryPlace()
    {
        for (int length : {1, 7, 8, 9, 16, 19}) {
            for (int place = 0; place < length; ++place) {
                for (int value = 0; value < 256; ++value) {
                    QByteArray text(length, 'a');
                    text[place] = char(value);
                    const PeerTextBytes found = peerTextBytesOf(text);
                    const bool ascii = value < 0x80;
                    const bool plain = value >= 0x20 && value != '"' && value != '\\';
                    if (found.ascii != ascii || found.plain != plain)
                        QFAIL(qPrintable(QStringLiteral("byte %1 at %2 of %3").arg(value).arg(place).arg(length)));
                }
            }
        }
        // Bytes next to each other that could borrow from one another.
        const PeerTextBytes mixed = peerTextBytesOf(QByteArrayView("\x21\xff\x23\x5b\x5d\x80\x7f\x20", 8));
        QVERIFY(!mixed.ascii);
        QVERIFY(mixed.plain);
        QVERIFY(peerTextBytesOf(QByteArrayView()).plain);
    }

    void manifestAnswersLeftToTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no JSON") << QByteArray("manifest");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another member") << QByteArray("{\"manifest\":{},\"more\":1}");
        QTest::newRow("another member first") << QByteArray("{\"rows\":[],\"manifest\":{}}");
        QTest::newRow("text after the answer") << QByteArray("{\"manifest\":{}}x");
        QTest::newRow("manifest no object") << QByteArray("{\"manifest\":[]}");
        QTest::newRow("stamp a number") << QByteArray("{\"manifest\":{\"a|1\":5}}");
        QTest::newRow("stamp null") << QByteArray("{\"manifest\":{\"a|1\":null}}");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"manifest\":{\"a|\xC3\x28\":\"1\"}}");
        QTest::newRow("unterminated") << QByteArray("{\"manifest\":{\"a|1\":\"1\"");
    }

    void manifestAnswersLeftToTheLibrary()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(!readPeerManifestAnswer(answer));
    }

    void keysSplitAtTheFirstBar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "defects|d-1" << "defects" << "d-1";
        QTest::newRow("bar in id") << "defects|a|b" << "defects" << "a|b";
        QTest::newRow("empty id") << "defects|" << "defects" << "";
    }

    void keysSplitAtTheFirstBar()
    {
        QFETCH(QString, text);
        const PeerKey key = PeerKey::parse(text);
        QTEST(key.table, "table");
        QTEST(key.id, "id");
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
            QFAIL("a malformed key was accepted");
        } catch (const PeerFormatError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("malformed peer key"));
            QCOMPARE(error.source(), text);
        }
    }

    void manifestsReadBackAsWritten()
    {
        const PeerManifest manifest{{QStringLiteral("clients|c-1"), QStringLiteral("2025-03-01T10:00:00.000")},
                                    {QStringLiteral("clients|Клиент «1»"), QStringLiteral("2025-03-01T11:00:00.000")},
                                    {QStringLiteral("documents|d\"1\\"), QStringLiteral("2025-03-02T10:00:00.000")}};
        const std::string text = manifestToJson(manifest).dump();
        QCOMPARE(manifestFromJson(SyncJson::parse(text)), manifest);
        QCOMPARE(manifestFromJson(nlohmann::json::parse(text)), manifest);
        // Written in the map's order, each key once.
        const SyncJson written = SyncJson::parse(text);
        QStringList keys;
        for (auto it = written.begin(); it != written.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, manifest.keys());

        const std::string wrong = "{\"clients|c-1\": 5}";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, manifestFromJson(SyncJson::parse(wrong)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, manifestFromJson(nlohmann::json::parse(wrong)));
    }

    void infoReadsMissingMembers()
    {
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
        QTest::addColumn<bool>("localMissing");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<bool>("wins");
        QTest::newRow("no local row") << "" << true << "2025-01-01T10:00:00.000" << true;
        QTest::newRow("empty local") << "" << false << "" << true;
        QTest::newRow("empty incoming") << "2025-01-01T10:00:00.000" << false << "" << false;
        QTest::newRow("later") << "2025-01-01T10:00:00.000" << false << "2025-01-01T10:00:00.001" << true;
        QTest::newRow("earlier") << "2025-01-01T10:00:00.000" << false << "2025-01-01T09:59:59.999" << false;
        QTest::newRow("equal text") << "2025-01-01T10:00:00.000" << false << "2025-01-01T10:00:00.000" << false;
        QTest::newRow("equal instant, other form") << "2025-01-01T10:00:00.000" << false << "2025-01-01T10:00:00"
                                                   << false;
        // 06:00Z is 11:00 here: later, though its text sorts first.
        QTest::newRow("utc later than local") << "2025-01-01T10:30:00.000" << false << "2025-01-01T06:00:00.000Z"
                                              << true;
        QTest::newRow("utc earlier than local") << "2025-01-01T10:30:00.000" << false << "2025-01-01T05:00:00.000Z"
                                                << false;
        QTest::newRow("local later than utc") << "2025-01-01T06:00:00.000Z" << false << "2025-01-01T11:30:00.000"
                                              << true;
        QTest::newRow("unparsed, sorts later") << "abc" << false << "abd" << true;
        QTest::newRow("unparsed, sorts earlier") << "b" << false << "a" << false;
        QTest::newRow("one unparsed") << "2025-01-01T10:00:00.000" << false << "zzz" << true;
    }

    void incomingWinsOnlyWhenLater()
    {
        QFETCH(QString, local);
        QFETCH(bool, localMissing);
        QFETCH(QString, incoming);
        const std::optional<QString> localStamp = localMissing ? std::nullopt : std::optional<QString>(local);
        QTEST(incomingWins(localStamp, incoming), "wins");
    }

    void rowStampIsTheLaterOfEditAndDelete_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("stamp");
        const QStringList all{"updated_at", "deleted_at", "created_at"};
        QTest::newRow("edit only") << all << QVariantList{"2025-01-01T10:00:00.000", QVariant(), "2024-01-01T00:00:00.000"}
                                   << "2025-01-01T10:00:00.000";
        QTest::newRow("deleted after edit")
            << all << QVariantList{"2025-01-01T10:00:00.000", "2025-01-01T11:00:00.000", QVariant()}
            << "2025-01-01T11:00:00.000";
        QTest::newRow("deleted before edit")
            << all << QVariantList{"2025-01-01T10:00:00.000", "2025-01-01T09:00:00.000", QVariant()}
            << "2025-01-01T10:00:00.000";
        QTest::newRow("deleted only") << all << QVariantList{"", "2025-01-01T09:00:00.000", "2024-01-01T00:00:00.000"}
                                      << "2025-01-01T09:00:00.000";
        QTest::newRow("created only") << all << QVariantList{QVariant(), QVariant(), "2024-01-01T00:00:00.000"}
                                      << "2024-01-01T00:00:00.000";
        QTest::newRow("nothing") << all << QVariantList{QVariant(), QVariant(), QVariant()}
                                 << "1970-01-01T00:00:00.000";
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

QTEST_GUILESS_MAIN(PeerProtocolTest)
#include "test_peer_protocol.moc"
