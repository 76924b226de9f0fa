#pragma once

#include "features/excel/domain/import_records.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace kelmor {

class KelmorAppBar;
class ImportPreviewModel;
class Navigator;
struct ExcelProviders;

// The import of one kind ("/excel/import/:type"): choose a workbook, look at its checked
// rows, choose how duplicates are handled and confirm. Confirming applies the import and
// replaces the screen by the result screen. While a reading or an import runs, the bar
// under the file button runs and the file button, the mode and confirm are disabled.
class ImportPreviewScreen : public QWidget {
    Q_OBJECT
public:
    ImportPreviewScreen(ExcelDataType type, ExcelProviders &excel, Navigator &navigator, QWidget *parent = nullptr);

    ExcelDataType type() const { return m_type; }
    const std::optional<ExcelImportPreview> &preview() const { return m_preview; }
    DuplicateMode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }

    KelmorAppBar *appBar() const { return m_appBar; }
    QPushButton *fileButton() const { return m_fileButton; }
    QProgressBar *busyBar() const { return m_busyBar; }
    QWidget *summary() const { return m_summary; }
    // The chips in order: file, total, valid, warnings, failed.
    const QList<QLabel *> &chips() const { return m_chips; }
    QComboBox *modeBox() const { return m_modeBox; }
    QLabel *errorLabel() const { return m_error; }
    QTableView *table() const { return m_table; }
    ImportPreviewModel *model() const { return m_model; }
    QPushButton *confirmButton() const { return m_confirm; }

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct ImportPreviewSteps;

    void pick();
    void reload(const QString &filePath, DuplicateMode mode);
    void apply();
    void setBusy(bool busy);
    void showPreview(ExcelImportPreview preview);
    void updateState();
    void retranslate();
    void applyStatusColors();
    void fitTableHeight();
    void elideFileChip();

    ExcelDataType m_type;
    ExcelProviders &m_excel;
    Navigator &m_navigator;
    std::optional<ExcelImportPreview> m_preview;
    DuplicateMode m_mode = DuplicateMode::SkipDuplicates;
    bool m_busy = false;

    KelmorAppBar *m_appBar = nullptr;
    QPushButton *m_fileButton = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QWidget *m_summary = nullptr;
    QList<QLabel *> m_chips;
    QString m_fileChipText;
    QLabel *m_modeLabel = nullptr;
    QComboBox *m_modeBox = nullptr;
    QLabel *m_error = nullptr;
    QTableView *m_table = nullptr;
    ImportPreviewModel *m_model = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace kelmor
