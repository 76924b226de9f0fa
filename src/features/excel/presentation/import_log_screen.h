#pragma once

#include "core/common/latest_read.h"
#include "features/excel/domain/import_log_entry.h"

#include <QList>
#include <QWidget>

class QToolButton;

namespace kelmor {

class KelmorAppBar;
class LoadStatePages;
class Navigator;
struct CoreProviders;
struct ExcelProviders;

// The import log ("/excel/log"): a card per applied import, newest first, with its
// counters and, when it wrote one, a button that shares its error report. Reads the log
// when it is made; a ring turns until the list arrives (and stays when the read fails).
class ImportLogScreen : public QWidget {
    Q_OBJECT
public:
    ImportLogScreen(CoreProviders &core, ExcelProviders &excel, Navigator &navigator, QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }
    bool isLoaded() const { return m_loaded; }
    // The cards shown, one per entry, in the order of the log.
    const QList<QWidget *> &cards() const { return m_cards; }
    // The report button of the card at `index`; none when its entry has no report.
    QToolButton *reportButton(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showEntries(const QList<ImportLogEntry> &entries);
    QWidget *makeCard(const ImportLogEntry &entry, QWidget *parent);

    CoreProviders &m_core;
    ExcelProviders &m_excel;
    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    LatestRead m_read;
    QList<QWidget *> m_cards;
    bool m_loaded = false;
};

} // namespace kelmor
