/*
 * Checks how document numbers are read, written and handed out. The parse test splits a text into
 * type, year and counter and formats the parts back. The counter test seeds document_counters and
 * documents, asks takeNextDocumentNumber for the next number and reads the stored counter, all in
 * one transaction. Both are driven by data rows: a slot ending in _data fills a table and the slot
 * without that ending runs once for each row, so a new case is a new row.
 */
#include "core/database/app_database.h"
#include "core/database/document_numbers.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

// Qt Test finds the data slot by name, the test's name plus _data, so the two have to be renamed
// together.
class TestDocumentNumbers : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void nextNumberPassesHeldNumbers_data();
    void nextNumberPassesHeldNumbers();
};

void TestDocumentNumbers::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typeKey"); // empty: not a number of that format
    // Year and counter are compared only for texts that parse; the rejected ones carry 0 in both.
    QTest::addColumn<int>("year");
    QTest::addColumn<qint64>("counter");

    // The prefix gives the type and the padded digits a plain number: DV-2025-000007 becomes
    // defect_report, 2025 and 7.
    QTest::newRow("defect report") << QStringLiteral("DV-2025-000007") << QStringLiteral("defect_report") << 2025
                                   << qint64(7);
    QTest::newRow("inspection act") << QStringLiteral("IA-2025-000042") << QStringLiteral("inspection_act") << 2025
                                    << qint64(42);
    QTest::newRow("work order") << QStringLiteral("WO-2026-999999") << QStringLiteral("work_order") << 2026
                                << qint64(999999);
    // Six digits are the least width of the counter, not its limit: 1234567 is written with all
    // seven and no padding.
    QTest::newRow("seven digits") << QStringLiteral("WCA-2026-1234567") << QStringLiteral("work_completion_act") << 2026
                                  << qint64(1234567);

    // Near misses, each wrong in its own way: too few digits, needless zeros (0000007 is seven
    // digits for 7), an extra part before or after, an unknown or lower-case prefix, a missing
    // part, and signs or spaces that a lenient number conversion would let through.
    // 99999999999999999999 is above the largest qint64, 9223372036854775807.
    const QStringList others{
        QStringLiteral("IA-7"),
        QStringLiteral("DV-2025-7"),
        QStringLiteral("DV-2025-0000007"),
        QStringLiteral("DEMO-DV-2026-001"),
        QStringLiteral("XX-2025-000001"),
        QStringLiteral("dv-2025-000001"),
        QStringLiteral("DV-2025-000007-2"),
        QStringLiteral("DV-+2025-000007"),
        QStringLiteral("DV-2025- 000007"),
        QStringLiteral("DV-2025-000007 "),
        QStringLiteral("DV--000001"),
        QStringLiteral("DV-2025-"),
        QStringLiteral("DV-2025-00000a"),
        QStringLiteral("DV-2025-99999999999999999999"),
        QString(),
    };
    // The quotes in the row name make a trailing space or the empty text visible when a row fails.
    for (const QString &text : others)
        QTest::newRow(qPrintable(QStringLiteral("not one: \"%1\"").arg(text))) << text << QString() << 0 << qint64(0);
}

void TestDocumentNumbers::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, typeKey);
    QFETCH(int, year);
    QFETCH(qint64, counter);

    const std::optional<DocumentNumberParts> parts = parseDocumentNumber(text);
    // An empty typeKey means the text must be rejected, so the two sides are false together or
    // true together.
    QCOMPARE(parts.has_value(), !typeKey.isEmpty());
    if (!parts)
        return;
    QCOMPARE(parts->typeKey, typeKey);
    QCOMPARE(parts->year, year);
    QCOMPARE(parts->counter, counter);
    // The parts must give back the very text they came from, padding included: 7 turns into 000007
    // again.
    QCOMPARE(formatDocumentNumber(*parts), text);
}

void TestDocumentNumbers::nextNumberPassesHeldNumbers_data()
{
    // Counters already here, as "type year last_number"; the numbers of the rows that
    // `documents` holds, each maybe followed by " deleted" (soft-deleted) or by the type
    // of the row when it is not the number's; the next number this device then gives for
    // `typeKey` in `year`. The rows are written without the counters, as received rows,
    // typed numbers and the rows of an older database stand.
    QTest::addColumn<QStringList>("counters");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("typeKey");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("next");

    const QString dv = QStringLiteral("defect_report");
    QTest::newRow("nothing yet") << QStringList{} << QStringList{} << dv << 2026 << QStringLiteral("DV-2026-000001");
    QTest::newRow("held, no counter") << QStringList{} << QStringList{QStringLiteral("DV-2026-000005")} << dv << 2026
                                      << QStringLiteral("DV-2026-000006");
    // The next number is one past the larger of the counter and the highest held number: max(1,
    // 12) + 1 = 13. The 12 stands between 3 and 7, so taking the first or the last row would not
    // pass.
    QTest::newRow("the highest of several")
        << QStringList{QStringLiteral("defect_report 2026 1")}
        << QStringList{QStringLiteral("DV-2026-000003"), QStringLiteral("DV-2026-000012"),
                       QStringLiteral("DV-2026-000007")}
        << dv << 2026 << QStringLiteral("DV-2026-000013");
    // A held number below the counter does not pull it back: max(9, 5) + 1 = 10.
    QTest::newRow("never back") << QStringList{QStringLiteral("defect_report 2026 9")}
                                << QStringList{QStringLiteral("DV-2026-000005")} << dv << 2026
                                << QStringLiteral("DV-2026-000010");
    QTest::newRow("the same number") << QStringList{QStringLiteral("defect_report 2026 5")}
                                     << QStringList{QStringLiteral("DV-2026-000005")} << dv << 2026
                                     << QStringLiteral("DV-2026-000006");
    // Deletion does not free a number: the deleted row's 8 still outranks the counter's 2.
    QTest::newRow("a soft-deleted row") << QStringList{QStringLiteral("defect_report 2026 2")}
                                        << QStringList{QStringLiteral("DV-2026-000008 deleted")} << dv << 2026
                                        << QStringLiteral("DV-2026-000009");
    // The number says its type, whatever row holds it.
    QTest::newRow("in a row of another type")
        << QStringList{} << QStringList{QStringLiteral("DV-2026-000020 work_order")} << dv << 2026
        << QStringLiteral("DV-2026-000021");
    QTest::newRow("another type leaves this one")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("IA-2026-000040")} << dv
        << 2026 << QStringLiteral("DV-2026-000003");
    // The same rows asked for the other type: inspection_act has no counter of its own, so the
    // held 40 alone gives 41.
    QTest::newRow("another type passes its own")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("IA-2026-000040")}
        << QStringLiteral("inspection_act") << 2026 << QStringLiteral("IA-2026-000041");
    // Years count apart, too: the 40 of 2025 leaves the 2026 counter to go from 2 to 3.
    QTest::newRow("another year leaves this one")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("DV-2025-000040")} << dv
        << 2026 << QStringLiteral("DV-2026-000003");
    QTest::newRow("another year passes its own")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("DV-2025-000040")} << dv
        << 2025 << QStringLiteral("DV-2025-000041");
    // None of these is a number of the format, so they must not move the counter. Two have seven
    // digits starting with 0, and the last is an empty text.
    const QStringList otherShapes{QStringLiteral("WO-2026-9"),       QStringLiteral("DEMO-WO-2026-001"),
                                  QStringLiteral("WO-2026-0000009"), QStringLiteral("WO-7"),
                                  QStringLiteral("WO-2026-00000a"),  QStringLiteral("WO-2026-99999999999999999999"),
                                  QStringLiteral("WO-2026-0999999"), QString()};
    QTest::newRow("numbers of another shape")
        << QStringList{} << otherShapes << QStringLiteral("work_order") << 2026 << QStringLiteral("WO-2026-000001");
    // Texts of the numbers' own lengths that sort above them.
    QTest::newRow("numbers of another shape above one")
        << QStringList{} << otherShapes + QStringList{QStringLiteral("WO-2026-000003")} << QStringLiteral("work_order")
        << 2026 << QStringLiteral("WO-2026-000004");
    QTest::newRow("past six digits") << QStringList{} << QStringList{QStringLiteral("WCA-2026-1234567")}
                                     << QStringLiteral("work_completion_act") << 2026
                                     << QStringLiteral("WCA-2026-1234568");
    // "DV-2026-999999" sorts after "DV-2026-1000000".
    QTest::newRow("a longer counter is the larger")
        << QStringList{} << QStringList{QStringLiteral("DV-2026-999999"), QStringLiteral("DV-2026-1000000")} << dv
        << 2026 << QStringLiteral("DV-2026-1000001");
    // 9223372036854775807 is the largest qint64, so one more would overflow. That row is passed
    // over and the 4 beside it decides, giving 5.
    QTest::newRow("a counter with no next one")
        << QStringList{} << QStringList{QStringLiteral("DV-2026-9223372036854775807"), QStringLiteral("DV-2026-000004")}
        << dv << 2026 << QStringLiteral("DV-2026-000005");
}

void TestDocumentNumbers::nextNumberPassesHeldNumbers()
{
    QFETCH(QStringList, counters);
    QFETCH(QStringList, held);
    QFETCH(QString, typeKey);
    QFETCH(int, year);
    QFETCH(QString, next);

    // Declared before the database so that it outlives it: locals are destroyed in reverse order.
    test::TempDataRoot root;
    AppDatabase db;
    // The middle of the year, so no time zone shift can move the date into another year.
    const QDateTime time(QDate(year, 6, 15), QTime(12, 0));
    const auto [given, counter] = test::await(db.transaction([&](SqlConnection &c) {
        for (const QString &counter : counters) {
            // An entry needs all its three fields, since at() does not tolerate a missing one:
            // "defect_report 2026 9" gives the type, 2026 and 9.
            const QStringList parts = counter.split(QLatin1Char(' '));
            c.execute(QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                                     "VALUES (?, ?, ?, '2026-01-01T00:00:00.000')"),
                      {parts.at(0), parts.at(1).toInt(), parts.at(2).toLongLong()});
        }
        int row = 0;
        for (const QString &entry : held) {
            const QStringList parts = entry.split(QLatin1Char(' '));
            // Never a null string, which would be bound as NULL.
            const QString number = parts.at(0).isNull() ? QStringLiteral("") : parts.at(0);
            // The second field is optional: value(1) gives an empty string where at(1) would fail.
            const QString also = parts.value(1);
            // The row takes the type named after the number, else the number's own type, else
            // defect_report for a text that does not parse. "DV-2026-000020 work_order" becomes a
            // work_order row, while "DV-2026-000008 deleted" stays a defect_report.
            const std::optional<DocumentNumberParts> own = parseDocumentNumber(number);
            const QString rowType = !also.isEmpty() && also != QLatin1String("deleted") ? also
                                    : own                                               ? own->typeKey
                                          : QStringLiteral("defect_report");
            c.execute(
                QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                               "created_at, updated_at, deleted_at) VALUES (?, ?, ?, 'draft', 'ru', "
                               "'2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000', ?)"),
                {QStringLiteral("held-%1").arg(++row), rowType, number,
                 also == QLatin1String("deleted") ? QVariant(QStringLiteral("2026-02-01T00:00:00.000")) : QVariant()});
        }
        // Runs on the connection that wrote the rows, so it sees them before they are committed.
        const QString number = takeNextDocumentNumber(c, typeKey, time);
        const QVariant stored =
            c.scalar(QStringLiteral("SELECT last_number FROM document_counters WHERE document_type = ? AND year = ?"),
                     {typeKey, year});
        return std::pair(number, stored.toLongLong());
    }));
    QCOMPARE(given, next);
    // The counter stands at the number given, so the next one follows it.
    QCOMPARE(counter, parseDocumentNumber(next)->counter);
}

// The tests need an event loop but no GUI. The .moc include has to follow because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestDocumentNumbers)
#include "test_document_numbers.moc"
