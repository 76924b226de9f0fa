#pragma once

#include "features/excel/domain/excel_data_type.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class QProgressBar;

namespace kelmor {

class AppListCard;
class KelmorAppBar;
class Navigator;
struct ExcelProviders;

// The export screen ("/excel/export"): a card per kind that writes its workbook and hands
// it to the share sheet. One export runs at a time: while it runs the bar at the top
// runs and every card is disabled.
class ExportScreen : public QWidget {
    Q_OBJECT
public:
    ExportScreen(ExcelProviders &excel, Navigator &navigator, QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }
    AppListCard *card(ExcelDataType type) const { return m_cards.value(type); }
    QProgressBar *busyBar() const { return m_busyBar; }
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    void changeEvent(QEvent *event) override;

private:
    friend struct ExportSteps;

    void exportType(ExcelDataType type);
    void setBusy(bool busy);
    void retranslate();

    ExcelProviders &m_excel;
    KelmorAppBar *m_appBar = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QMap<ExcelDataType, AppListCard *> m_cards;
    bool m_busy = false;
    QPointer<QWidget> m_focusAfterBusy;
};

} // namespace kelmor
