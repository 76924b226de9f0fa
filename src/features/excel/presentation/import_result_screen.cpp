#include "features/excel/presentation/import_result_screen.h"

#include "core/common/url_segment.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/excel/excel_providers.h"
#include "features/excel/presentation/excel_screen_parts.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

struct Metric {
    const char *key;
    const char *parameter;
};

constexpr Metric kMetrics[] = {{"rowsTotal", "total"},
                               {"rowsImported", "success"},
                               {"rowsUpdated", "updated"},
                               {"rowsSkipped", "skipped"},
                               {"rowsFailed", "failed"}};

} // namespace

QString importResultLocation(const ImportApplyResult &result)
{
    return QStringLiteral("/excel/result?type=%1&total=%2&success=%3&updated=%4&skipped=%5&failed=%6&errorReport=%7")
        .arg(urlSegment(excelDataTypeStorage(result.type)))
        .arg(result.rowsTotal)
        .arg(result.rowsSuccess)
        .arg(result.rowsUpdated)
        .arg(result.rowsSkipped)
        .arg(result.rowsFailed)
        .arg(urlSegment(result.errorReportPath.value_or(QString())));
}

ImportResultScreen::ImportResultScreen(QHash<QString, QString> query, ExcelProviders &excel, Navigator &navigator,
                                       QWidget *parent)
    : QWidget(parent), m_query(std::move(query)), m_errorReport(m_query.value(QStringLiteral("errorReport"))),
      m_excel(excel), m_navigator(navigator)
{
    setObjectName(QStringLiteral("ImportResultScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {QString(), QStringLiteral("/excel"), {}, true, true, {}}, this);
    m_column = new QWidget;
    build(makeExcelPage(this, m_appBar, m_column));
}

void ImportResultScreen::build(QVBoxLayout *layout)
{
    for (const Metric &metric : kMetrics) {
        const QString value = m_query.value(QString::fromLatin1(metric.parameter), QStringLiteral("0"));
        QFrame *card = makeExcelMetric(QString(), value,
                                       QStringLiteral("metricValue_") + QString::fromLatin1(metric.parameter), m_column);
        layout->addWidget(card);
        m_metrics.append(card);
    }

    layout->addSpacing(8);
    m_logButton = new QPushButton(m_column);
    m_logButton->setObjectName(QStringLiteral("openImportLog"));
    setButtonKind(m_logButton, ButtonKind::Filled);
    activateOnReturn(m_logButton);
    connect(m_logButton, &QPushButton::clicked, this, [this] { m_navigator.go(QStringLiteral("/excel/log")); });
    layout->addWidget(m_logButton);

    if (!m_errorReport.isEmpty()) {
        m_reportButton = new QPushButton(m_column);
        m_reportButton->setObjectName(QStringLiteral("openErrorReport"));
        setButtonKind(m_reportButton, ButtonKind::Outlined);
        activateOnReturn(m_reportButton);
        // A report that is gone fails the share; the failure goes to the journal of
        // uncaught errors and the screen stays as it is.
        connect(m_reportButton, &QPushButton::clicked, this,
                [this] { runDetached(shareErrorReport(this, &m_excel, m_errorReport)); });
        layout->addWidget(m_reportButton);
    }
    layout->addStretch();
    retranslate();
}

void ImportResultScreen::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("importResult")));
    for (qsizetype i = 0; i < m_metrics.size(); ++i)
        m_metrics.at(i)->findChild<QLabel *>(QStringLiteral("metricLabel"))
            ->setText(AppLocalizations::text(QString::fromLatin1(kMetrics[i].key)));
    m_logButton->setText(AppLocalizations::text(QStringLiteral("openImportLog")));
    m_logButton->setIcon(AppIcons::receiptLong().icon(18, scheme.onPrimary));
    if (m_reportButton) {
        m_reportButton->setText(AppLocalizations::text(QStringLiteral("openErrorReport")));
        m_reportButton->setIcon(AppIcons::errorOutline().icon(18, scheme.primary));
    }
}

QStringList ImportResultScreen::metricValues() const
{
    QStringList values;
    for (const Metric &metric : kMetrics)
        values.append(m_column
                          ->findChild<QLabel *>(QStringLiteral("metricValue_") + QString::fromLatin1(metric.parameter))
                          ->text());
    return values;
}

void ImportResultScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (m_logButton && (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange))
        retranslate();
}

} // namespace kelmor
