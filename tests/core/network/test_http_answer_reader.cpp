/*
 * Feeds raw HTTP answers to an HttpAnswerReader and checks the state, status, body and connection
 * reuse it reports. A data table drives the main test, which runs each row through two fresh
 * readers, one given the bytes whole and one given them singly, both with a body cap of 16. A
 * second test sets no cap and looks at what surplus bytes do to a finished answer.
 */
#include "core/network/http_answer_reader.h"

#include <QTest>

using namespace kelmor;

using ReaderState = HttpAnswerReader::State;
// Test data columns hold their cells through Qt's meta-type system, so the enum is declared to it
// at global scope, ahead of the first addColumn that names it.
Q_DECLARE_METATYPE(HttpAnswerReader::State)

class TestHttpAnswerReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAnswers_data();
    void readsAnswers();
    void bytesAfterTheAnswerEndTheConnection();
};

// Qt Test runs this before the slot of the same name without the suffix. Cells are streamed in
// column order, so a new column needs a value at the same place in each row.
void TestHttpAnswerReader::readsAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("head");
    QTest::addColumn<bool>("connectionEnds");
    QTest::addColumn<ReaderState>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keeps");
    QTest::addColumn<bool>("tooLarge");

    // The cap of every row is 16 bytes.
    QTest::newRow("sized") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false << false
                           << ReaderState::Complete << 200 << QByteArray("hello") << true << false;
    // Five of nine bytes are in: the body already shows them, but the state stays Reading.
    QTest::newRow("sized, still arriving")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello") << false << false << ReaderState::Reading
        << 200 << QByteArray("hello") << false << false;
    // The same bytes followed by a close must fail, or a truncated body would pass for a whole
    // one.
    QTest::newRow("sized, cut by the close")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello") << false << true << ReaderState::Failed
        << 200 << QByteArray("hello") << false << false;
    // Chunks of 4 and 3 bytes join to seven; the extension after the size and the trailer field
    // stay out of the body. The lower-case header name must match too.
    QTest::newRow("chunked with extension and trailer")
        << QByteArray("HTTP/1.1 201 Created\r\ntransfer-encoding: chunked\r\n\r\n4;x=1\r\nabcd\r\n3\r\nefg\r\n"
                      "0\r\nX-Sum: 1\r\n\r\n")
        << false << false << ReaderState::Complete << 201 << QByteArray("abcdefg") << true << false;
    // The size says 2, so "ab" is taken and the X stands where the line end belongs.
    QTest::newRow("chunk without its line end")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n0\r\n\r\n") << false << false
        << ReaderState::Failed << 200 << QByteArray("ab") << false << false;
    QTest::newRow("to the end of the connection")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\nall of it") << false << true << ReaderState::Complete << 200
        << QByteArray("all of it") << false << false;
    QTest::newRow("interim answers skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
                      "HTTP/1.1 400 Bad Request\r\nContent-Length: 2\r\n\r\n{}")
        << false << false << ReaderState::Complete << 400 << QByteArray("{}") << true << false;
    // 1234 is far over the cap of 16, yet nothing fails, because no body follows a HEAD answer.
    QTest::newRow("head: no body whatever the length says")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n") << true << false << ReaderState::Complete
        << 200 << QByteArray() << true << false;
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << false
                                << ReaderState::Complete << 204 << QByteArray() << true << false;
    QTest::newRow("close asked") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx")
                                 << false << false << ReaderState::Complete << 200 << QByteArray("x") << false
                                 << false;
    QTest::newRow("HTTP/1.0 closes") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx") << false << false
                                     << ReaderState::Complete << 200 << QByteArray("x") << false << false;
    // 17 against 16 fails on the headers alone, before a body byte arrives.
    QTest::newRow("announced length over the cap")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n") << false << false << ReaderState::Failed
        << 200 << QByteArray() << false << true;
    // Sizes are hexadecimal: 10 is 16 bytes and fills the cap exactly, then the size line of one
    // more byte is enough to fail.
    QTest::newRow("chunks over the cap")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n1\r\n")
        << false << false << ReaderState::Failed << 200 << QByteArray() << false << true;
    QTest::newRow("unannounced body over the cap")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\n0123456789abcdefX") << false << false << ReaderState::Failed << 200
        << QByteArray() << false << true;
    // Two different lengths leave the end of the body undecided, so neither is believed.
    QTest::newRow("two lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n")
                                 << false << false << ReaderState::Failed << 200 << QByteArray() << false << false;
    QTest::newRow("unknown coding") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n") << false
                                    << false << ReaderState::Failed << 200 << QByteArray() << false << false;
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << false << ReaderState::Failed << 0
                              << QByteArray() << false << false;
    QTest::newRow("closed without an answer") << QByteArray() << false << true << ReaderState::Failed << 0
                                              << QByteArray() << false << false;
}

void TestHttpAnswerReader::readsAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, head);
    QFETCH(bool, connectionEnds);
    QFETCH(ReaderState, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keeps);
    QFETCH(bool, tooLarge);

    // Whole, and byte by byte as a slow connection delivers it.
    for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
        HttpAnswerReader reader(head, 16);
        // Stops once the reader leaves Reading, so bytewise runs hand over nothing after the end.
        // For the empty row the first step size is 0, but the loop is never entered.
        for (qsizetype at = 0; at < bytes.size() && reader.state() == ReaderState::Reading; at += piece)
            reader.take(bytes.mid(at, piece));
        if (connectionEnds)
            reader.takeEnd();
        QCOMPARE(reader.state(), state);
        QCOMPARE(reader.status(), status);
        // Past the cap the body is whatever arrived before the reading stopped.
        if (!tooLarge)
            QCOMPARE(reader.body(), body);
        // Reuse counts only for a complete answer, so rows that end in Reading or Failed expect
        // false here.
        QCOMPARE(reader.state() == ReaderState::Complete && reader.keepsConnection(), keeps);
        QCOMPARE(reader.tooLarge(), tooLarge);
        QCOMPARE(reader.started(), !bytes.isEmpty());
        if (state == ReaderState::Failed)
            QVERIFY(!reader.failure().isEmpty());
    }
}

void TestHttpAnswerReader::bytesAfterTheAnswerEndTheConnection()
{
    HttpAnswerReader reader(false, std::nullopt);
    // The surplus arrives in the same call as the body; it must neither enter the body nor undo
    // Complete.
    QCOMPARE(reader.take("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1"), ReaderState::Complete);
    QCOMPARE(reader.body(), QByteArray("ok"));
    // Bytes no request asked for: the connection cannot carry another request.
    QVERIFY(!reader.keepsConnection());

    HttpAnswerReader clean(false, std::nullopt);
    QCOMPARE(clean.take("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), ReaderState::Complete);
    QVERIFY(clean.keepsConnection());
    // Here the stray byte comes after completion, so reuse has to be asked again after later
    // input, not remembered from the first answer.
    clean.take("x");
    QVERIFY(!clean.keepsConnection());
}

QTEST_GUILESS_MAIN(TestHttpAnswerReader)
#include "test_http_answer_reader.moc"
