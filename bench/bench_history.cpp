// History search benchmark: 10,000 documents in the history list model shown by a list
// view, and the search text typed one key at a time into a line edit. Prints, per
// keystroke, the time from the key event to the repainted list, and the time and memory
// of setting the items (the search texts are built there, once per load); it is not a test.

#include "core/l10n/app_localizations.h"
#include "features/documents/application/document_history_model.h"
#include "peak_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kDocuments = 10000;

QList<DocumentHistoryItem> documents()
{
    const QStringList clients{QStringLiteral("Alfa Trade"), QStringLiteral("Beta Build"), QStringLiteral("Gamma Logistics"),
                              QStringLiteral("Delta Mining"), QStringLiteral("Omega Agro")};
    const QStringList machines{QStringLiteral("Volvo EC220"), QStringLiteral("Komatsu PC200"), QStringLiteral("CAT 320"),
                               QStringLiteral("Hitachi ZX200")};
    QList<DocumentHistoryItem> items;
    items.reserve(kDocuments);
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < kDocuments; ++i) {
        DocumentHistoryItem item;
        DocumentRecord &d = item.document;
        d.id = QStringLiteral("doc-%1").arg(i);
        d.documentType = allDocumentTypes()[i % 4];
        d.status = allDocumentStatuses()[i % 7];
        d.documentNumber = QStringLiteral("DV-2025-%1").arg(i, 5, 10, QLatin1Char('0'));
        d.createdAt = start.addSecs(i * 3600);
        d.updatedAt = d.createdAt.addSecs(600);
        d.employeeName = QStringLiteral("Engineer %1").arg(i % 37);
        d.responsiblePersonName = QStringLiteral("Manager %1").arg(i % 11);
        d.workOrderBrand = QStringLiteral("Brand %1").arg(i % 13);
        d.workOrderChassisOrSerialNumber = QStringLiteral("SN-%1").arg(i * 7);
        if (i % 3 == 0) {
            d.pdfPath = QStringLiteral("generated/doc-%1/file.pdf").arg(i);
            d.isPdfOutdated = i % 2 == 0;
        }
        item.displayNames.clientName = clients[i % clients.size()] + QStringLiteral(" %1").arg(i % 101);
        item.displayNames.equipmentTitle = machines[i % machines.size()];
        items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Translate translate = [](const QString &key) { return AppLocalizations::text(key, QStringLiteral("en")); };
    const QList<DocumentHistoryItem> items = documents();

    DocumentHistoryModel model(translate);
    bench::resetPeakMemory();
    const double before = bench::residentMemoryMiB();
    QElapsedTimer timer;
    timer.start();
    model.setItems(items);
    std::printf("Setting %d documents (search texts and subtitles built): %lld ms, +%.0f MiB resident, peak %.0f MiB\n",
                kDocuments, timer.elapsed(), bench::residentMemoryMiB() - before, bench::peakMemoryMiB());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *search = new QLineEdit;
    auto *list = new QListView;
    list->setUniformItemSizes(true);
    list->setModel(&model);
    layout->addWidget(search);
    layout->addWidget(list);
    QObject::connect(search, &QLineEdit::textChanged, &model, &DocumentHistoryModel::setQuery);
    window.resize(420, 900);
    window.show();
    QApplication::processEvents();

    const QString typed = QStringLiteral("alfa trade 42");
    QList<qint64> times;
    for (const QChar c : typed) {
        timer.restart();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(search, &press);
        list->viewport()->repaint();
        QApplication::processEvents();
        times.append(timer.nsecsElapsed() / 1000);
        std::printf("  \"%s\": %d rows, %.2f ms\n", qPrintable(search->text()), model.rowCount(), times.last() / 1000.0);
    }
    // Deleting back to the whole list shows the most rows again.
    for (int i = 0; i < typed.size(); ++i) {
        timer.restart();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(search, &press);
        list->viewport()->repaint();
        QApplication::processEvents();
        times.append(timer.nsecsElapsed() / 1000);
    }
    qint64 total = 0;
    for (const qint64 t : times)
        total += t;
    std::printf("Per keystroke over %d documents (%lld keys typed and deleted): mean %.2f ms, max %.2f ms\n", kDocuments,
                qint64(times.size()), double(total) / times.size() / 1000.0,
                double(*std::max_element(times.begin(), times.end())) / 1000.0);
    return 0;
}
