#include "core/database/app_database.h"
#include "core/database/document_numbers.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

class TestDocumentNumbers : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void countersMovePastReceivedNumbers_data();
    void countersMovePastReceivedNumbers();
};

void TestDocumentNumbers::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typeKey"); // empty: not a number of that format
    QTest::addColumn<int>("year");
    QTest::addColumn<qint64>("counter");

    QTest::newRow("defect report") << QStringLiteral("DV-2025-000007") << QStringLiteral("defect_report") << 2025
                                   << qint64(7);
    QTest::newRow("inspection act") << QStringLiteral("IA-2025-000042") << QStringLiteral("inspection_act") << 2025
                                    << qint64(42);
    QTest::newRow("work order") << QStringLiteral("WO-2026-999999") << QStringLiteral("work_order") << 2026
                                << qint64(999999);
    QTest::newRow("seven digits") << QStringLiteral("WCA-2026-1234567") << QStringLiteral("work_completion_act") << 2026
                                  << qint64(1234567);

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
    QCOMPARE(parts.has_value(), !typeKey.isEmpty());
    if (!parts)
        return;
    QCOMPARE(parts->typeKey, typeKey);
    QCOMPARE(parts->year, year);
    QCOMPARE(parts->counter, counter);
    QCOMPARE(formatDocumentNumber(*parts), text);
}

void TestDocumentNumbers::countersMovePastReceivedNumbers_data()
{
    // Counters already here, as "type year last_number"; the numbers received; the next
    // number this device then gives for `typeKey` in `year`.
    QTest::addColumn<QStringList>("counters");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QString>("typeKey");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("next");

    const QString dv = QStringLiteral("defect_report");
    QTest::newRow("no counter yet") << QStringList{} << QStringList{QStringLiteral("DV-2026-000005")} << dv << 2026
                                    << QStringLiteral("DV-2026-000006");
    QTest::newRow("the highest of several")
        << QStringList{QStringLiteral("defect_report 2026 1")}
        << QStringList{QStringLiteral("DV-2026-000003"), QStringLiteral("DV-2026-000012"),
                       QStringLiteral("DV-2026-000007")}
        << dv << 2026 << QStringLiteral("DV-2026-000013");
    QTest::newRow("never back") << QStringList{QStringLiteral("defect_report 2026 9")}
                                << QStringList{QStringLiteral("DV-2026-000005")} << dv << 2026
                                << QStringLiteral("DV-2026-000010");
    QTest::newRow("the same number") << QStringList{QStringLiteral("defect_report 2026 5")}
                                     << QStringList{QStringLiteral("DV-2026-000005")} << dv << 2026
                                     << QStringLiteral("DV-2026-000006");
    QTest::newRow("another type leaves this one")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("IA-2026-000040")} << dv
        << 2026 << QStringLiteral("DV-2026-000003");
    QTest::newRow("another type moves its own")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("IA-2026-000040")}
        << QStringLiteral("inspection_act") << 2026 << QStringLiteral("IA-2026-000041");
    QTest::newRow("another year leaves this one")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("DV-2025-000040")} << dv
        << 2026 << QStringLiteral("DV-2026-000003");
    QTest::newRow("another year moves its own")
        << QStringList{QStringLiteral("defect_report 2026 2")} << QStringList{QStringLiteral("DV-2025-000040")} << dv
        << 2025 << QStringLiteral("DV-2025-000041");
    QTest::newRow("numbers of another shape")
        << QStringList{}
        << QStringList{QStringLiteral("WO-2026-9"), QStringLiteral("DEMO-WO-2026-001"),
                       QStringLiteral("WO-2026-0000009"), QStringLiteral("WO-7"), QString()}
        << QStringLiteral("work_order") << 2026 << QStringLiteral("WO-2026-000001");
    QTest::newRow("past six digits") << QStringList{} << QStringList{QStringLiteral("WCA-2026-1234567")}
                                     << QStringLiteral("work_completion_act") << 2026
                                     << QStringLiteral("WCA-2026-1234568");
    QTest::newRow("a counter with no next one")
        << QStringList{QStringLiteral("defect_report 2026 4")}
        << QStringList{QStringLiteral("DV-2026-9223372036854775807")} << dv << 2026 << QStringLiteral("DV-2026-000005");
}

void TestDocumentNumbers::countersMovePastReceivedNumbers()
{
    QFETCH(QStringList, counters);
    QFETCH(QStringList, received);
    QFETCH(QString, typeKey);
    QFETCH(int, year);
    QFETCH(QString, next);

    test::TempDataRoot root;
    AppDatabase db;
    const QString given = test::await(db.transaction([&](SqlConnection &c) {
        for (const QString &counter : counters) {
            const QStringList parts = counter.split(QLatin1Char(' '));
            c.execute(QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                                     "VALUES (?, ?, ?, '2026-01-01T00:00:00.000')"),
                      {parts.at(0), parts.at(1).toInt(), parts.at(2).toLongLong()});
        }
        ReceivedDocumentNumbers numbers;
        for (const QString &number : received)
            numbers.add(number);
        numbers.moveCountersPast(c);
        return takeNextDocumentNumber(c, typeKey, QDateTime(QDate(year, 6, 15), QTime(12, 0)));
    }));
    QCOMPARE(given, next);
}

QTEST_GUILESS_MAIN(TestDocumentNumbers)
#include "test_document_numbers.moc"
