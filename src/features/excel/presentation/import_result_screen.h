#pragma once

#include "features/excel/domain/import_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QFrame;
class QPushButton;
class QVBoxLayout;

namespace kelmor {

class KelmorAppBar;
class Navigator;
struct ExcelProviders;

// The location of the result screen for an applied import: "/excel/result?type=...&total=
// ...&success=...&updated=...&skipped=...&failed=...&errorReport=..." with every value
// percent-encoded ("" when no report was written).
QString importResultLocation(const ImportApplyResult &result);

// The counters of an applied import ("/excel/result"), each shown as it arrives in the
// query or "0" when missing, the way to the import log and, when the query names one, the
// error report to share.
class ImportResultScreen : public QWidget {
    Q_OBJECT
public:
    ImportResultScreen(QHash<QString, QString> query, ExcelProviders &excel, Navigator &navigator,
                       QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }
    // The five values in order: total, imported, updated, skipped, failed.
    QStringList metricValues() const;
    QPushButton *logButton() const { return m_logButton; }
    // None when the query names no report.
    QPushButton *reportButton() const { return m_reportButton; }
    QString errorReport() const { return m_errorReport; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build(QVBoxLayout *layout);
    void retranslate();

    QHash<QString, QString> m_query;
    QString m_errorReport;
    ExcelProviders &m_excel;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    QWidget *m_column = nullptr;
    QList<QFrame *> m_metrics;
    QPushButton *m_logButton = nullptr;
    QPushButton *m_reportButton = nullptr;
};

} // namespace kelmor
