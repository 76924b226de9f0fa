// Workbook benchmark: writes 10,000 client rows (the thirteen columns of a client export)
// and reads them back, with the time and the peak resident memory of each direction.
// Prints the figures; it is not a test. Build without sanitizers for meaningful numbers.

#include "features/excel/data/xlsx_reader.h"
#include "features/excel/data/xlsx_writer.h"
#include "features/excel/domain/excel_schema.h"

#include "peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kRows = 10'000;

QList<QStringList> clientRows()
{
    QStringList header;
    for (const ExcelColumnDefinition &column : ExcelSchema::columns(ExcelDataType::Clients))
        header.append(column.name);
    QList<QStringList> rows{header};
    rows.reserve(kRows + 1);
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        rows.append({i % 3 ? QStringLiteral("organization") : QStringLiteral("private_person"),
                     QStringLiteral("ООО «Ромашка-%1» & партнёры").arg(n),
                     QStringLiteral("Иванов Иван Иванович %1").arg(n),
                     QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0')),
                     QStringLiteral("+7 (900) %1").arg(i, 7, 10, QLatin1Char('0')),
                     QStringLiteral("client%1@example.ru").arg(n),
                     QStringLiteral("Петров Пётр"),
                     QStringLiteral("Постоянный клиент, обслуживание по договору № %1 от 01.02.2024").arg(n),
                     QStringLiteral("Ромашка-%1").arg(n),
                     QStringLiteral("Ромашка-%1").arg(n),
                     QStringLiteral("главный инженер"),
                     QStringLiteral("г. Москва, ул. Ленина, д. %1, офис <%2>").arg(i % 200).arg(n),
                     QStringLiteral("1027700%1").arg(i, 6, 10, QLatin1Char('0'))});
    }
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("excel/exports/clients.xlsx"));

    const QList<QStringList> rows = clientRows();
    const double baseline = bench::residentMemoryMiB();

    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), rows}});
    const double writeMs = double(timer.nsecsElapsed()) / 1e6;
    const double writePeak = bench::peakMemoryMiB();

    bench::resetPeakMemory();
    const double beforeRead = bench::residentMemoryMiB();
    timer.restart();
    const XlsxRows read = readXlsxRows(path, QStringLiteral("clients"));
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    const double readPeak = bench::peakMemoryMiB();

    if (read.rows.size() != kRows || read.columns.size() != rows.first().size()) {
        std::printf("read back %lld rows of %lld columns: wrong\n", qlonglong(read.rows.size()),
                    qlonglong(read.columns.size()));
        return 1;
    }
    std::printf("workbook of %d client rows x %lld columns: %.1f MiB on disk\n", kRows,
                qlonglong(rows.first().size()), double(QFileInfo(path).size()) / (1 << 20));
    std::printf("resident before writing (rows in memory): %.1f MiB\n", baseline);
    std::printf("write: %.0f ms, peak resident %.1f MiB (+%.1f over the rows) (target < 1 s)\n", writeMs, writePeak,
                writePeak - baseline);
    std::printf("read:  %.0f ms, peak resident %.1f MiB (+%.1f over what was resident before) (target < 1 s)\n",
                readMs, readPeak, readPeak - beforeRead);
    return 0;
}
