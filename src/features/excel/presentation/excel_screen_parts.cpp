#include "features/excel/presentation/excel_screen_parts.h"

#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/share_sink.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/share_outcome_message.h"
#include "core/widgets/transient_message_bar.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/excel_file_share_service.h"
#include "features/excel/excel_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

QString excelTypeLabel(ExcelDataType type)
{
    switch (type) {
    case ExcelDataType::Clients:
        return AppLocalizations::text(QStringLiteral("clients"));
    case ExcelDataType::Equipment:
        return AppLocalizations::text(QStringLiteral("equipment"));
    case ExcelDataType::DefectTemplates:
        return AppLocalizations::text(QStringLiteral("defectTemplates"));
    case ExcelDataType::Documents:
        return AppLocalizations::text(QStringLiteral("documentsExport"));
    case ExcelDataType::DefectsReport:
        return AppLocalizations::text(QStringLiteral("defectsReportExport"));
    }
    return QString();
}

QLabel *makeExcelSection(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, TextStyle::TitleMedium);
    return label;
}

AppListCard *makeExcelActionCard(const AppIcon &icon, const QString &title, const QString &subtitle,
                                 std::function<void()> onTap, QWidget *parent)
{
    auto *chevron = new QLabel;
    chevron->setPixmap(AppIcons::chevronRight().pixmap(22, shownTheme(parent).scheme.onSurfaceVariant));
    AppListCard::Options options{excelCardAccent(parent), icon, title, subtitle, chevron, std::move(onTap), {}};
    // The subtitle says what the action does: a narrow window shows it on two lines.
    options.subtitleLines = 2;
    return new AppListCard(std::move(options), parent);
}

AppAccent excelCardAccent(const QWidget *widget)
{
    const ColorScheme &scheme = shownTheme(widget).scheme;
    return {scheme.primary, scheme.primaryContainer, scheme.onPrimaryContainer};
}

void refreshExcelCardAccents(QWidget *screen)
{
    const AppAccent accent = excelCardAccent(screen);
    for (AppListCard *card : screen->findChildren<AppListCard *>())
        card->setAccent(accent);
}

QFrame *makeExcelMetric(const QString &label, const QString &value, const QString &valueName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    markCard(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *title = new ElidedLabel(label, card);
    title->setObjectName(QStringLiteral("metricLabel"));
    title->setTextFormat(Qt::PlainText);
    setTextStyle(title, TextStyle::BodyLarge);
    auto *shown = new ElidedLabel(value, card);
    // The value keeps its width while there is room; only a very long one is shortened.
    shown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    shown->setObjectName(valueName);
    shown->setTextFormat(Qt::PlainText);
    setTextStyle(shown, TextStyle::TitleMedium);
    row->addWidget(title, 1);
    row->addWidget(shown);
    return card;
}

QProgressBar *makeExcelBusyBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->hide();
    return bar;
}

QVBoxLayout *makeExcelPage(QWidget *screen, KelmorAppBar *bar, QWidget *column, QWidget *belowBar, int spacing)
{
    auto *page = new QVBoxLayout(screen);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(bar);
    if (belowBar)
        page->addWidget(belowBar);
    page->addWidget(centredScrollColumn(column, kExcelColumnWidth, screen), 1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    return layout;
}

QString excelErrorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const InvalidArgumentError &e) {
        return e.message();
    } catch (...) {
    }
    return errorText(error);
}

QCoro::Task<> shareWrittenWorkbook(QPointer<QWidget> screen, QCoro::Task<QString> writing, ExcelProviders *excel)
{
    QString answer;
    ShareOutcome outcome;
    try {
        answer = co_await std::move(writing);
        auto sharing = excel->excelFileShareServiceProvider.read().share(answer);
        outcome = co_await std::move(sharing);
    } catch (...) {
        answer = excelErrorText(std::current_exception());
    }
    if (!screen)
        co_return;
    if (outcome.folderOpened)
        TransientMessageBar::showMessage(screen, answer);
    else
        tellShareOutcome(screen, outcome);
}

QCoro::Task<> shareErrorReport(QPointer<QWidget> screen, ExcelProviders *excel, QString path)
{
    auto sharing = excel->excelFileShareServiceProvider.read().share(path);
    const ShareOutcome outcome = co_await std::move(sharing);
    tellShareOutcome(screen, outcome);
}

} // namespace kelmor
