#pragma once

#include "features/excel/domain/excel_data_type.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmor {

class AppListCard;
class KelmorAppBar;
class Navigator;
struct ExcelProviders;

// The Excel hub ("/excel"): the import of each importable kind, its template (written and
// shared at once), the export screen and the import log. Back leads to "/dashboard" when
// there is nothing to go back to.
class ImportExportScreen : public QWidget {
    Q_OBJECT
public:
    ImportExportScreen(ExcelProviders &excel, Navigator &navigator, QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }
    AppListCard *importCard(ExcelDataType type) const { return m_importCards.value(type); }
    QPushButton *templateButton(ExcelDataType type) const { return m_templateButtons.value(type); }
    AppListCard *exportCard() const { return m_exportCard; }
    AppListCard *logCard() const { return m_logCard; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void createTemplate(ExcelDataType type);

    ExcelProviders &m_excel;
    KelmorAppBar *m_appBar = nullptr;
    QLabel *m_importSection = nullptr;
    QLabel *m_templateSection = nullptr;
    QMap<ExcelDataType, AppListCard *> m_importCards;
    QMap<ExcelDataType, QPushButton *> m_templateButtons;
    AppListCard *m_exportCard = nullptr;
    AppListCard *m_logCard = nullptr;
};

} // namespace kelmor
