#pragma once

#include "core/theme/app_colors.h"
#include "core/widgets/app_icon.h"
#include "features/excel/domain/excel_data_type.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace kelmor {

class AppListCard;
class KelmorAppBar;
struct ExcelProviders;

// The name of a kind on the Excel screens: "Клиенты", "Техника", "Типовые дефекты",
// "Список документов", "Отчет по дефектам" (English in the English interface).
QString excelTypeLabel(ExcelDataType type);

// A section title: the medium title style (bold), not upper-cased.
QLabel *makeExcelSection(const QString &text, QWidget *parent);

// A card of one list row: an icon, a title, a subtitle (not empty) and a chevron; Return, Space and a
// click run `onTap`. Disabled, it takes neither focus nor taps.
AppListCard *makeExcelActionCard(const AppIcon &icon, const QString &title, const QString &subtitle,
                                 std::function<void()> onTap, QWidget *parent);

// The accent of those cards in the theme `widget` is drawn in.
AppAccent excelCardAccent(const QWidget *widget);
// Gives every card under `screen` that accent anew (after a theme change).
void refreshExcelCardAccents(QWidget *screen);

// A card holding a label (named "metricLabel") and, at its end, a value text (named
// `valueName`).
QFrame *makeExcelMetric(const QString &label, const QString &value, const QString &valueName, QWidget *parent);

// A thin bar that runs while something is being done; hidden at first.
QProgressBar *makeExcelBusyBar(const QString &name, QWidget *parent);

// Lays `screen` out as its app bar, an optional `belowBar` (a running bar) and `column`
// in a centred, vertically scrolling page; returns the column's layout (16 px margins,
// `spacing` between items) for the screen to fill.
QVBoxLayout *makeExcelPage(QWidget *screen, KelmorAppBar *bar, QWidget *column, QWidget *belowBar = nullptr,
                           int spacing = 8);

// The text a screen shows for a failed action: an argument error's own message
// ("Excel file not found"), else the error's text.
QString excelErrorText(const std::exception_ptr &error);

// Awaits a workbook being written and shares it; `screen`, while still shown, then tells
// the workbook's path (with the note that it is on the clipboard when its folder did not
// open), or the text of the step that failed (as excelErrorText gives it).
QCoro::Task<> shareWrittenWorkbook(QPointer<QWidget> screen, QCoro::Task<QString> writing, ExcelProviders *excel);

// Shares an import's error report; `screen`, while still shown, tells where the file is
// when its folder did not open. A report that is gone fails the share (for the caller,
// or the journal of uncaught errors).
QCoro::Task<> shareErrorReport(QPointer<QWidget> screen, ExcelProviders *excel, QString path);

// The column width of the Excel screens on a wide window.
inline constexpr int kExcelColumnWidth = 840;

} // namespace kelmor
