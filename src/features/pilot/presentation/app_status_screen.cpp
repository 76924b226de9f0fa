#include "features/pilot/presentation/app_status_screen.h"

#include "core/common/display_text.h"
#include "core/l10n/app_localizations.h"
#include "features/data_maintenance/data_maintenance_providers.h"

#include <QVBoxLayout>

namespace kelmor {

namespace {

// The tiles in order: the counters are the report's keys of the same name.
constexpr const char *kStatusCounterKeys[] = {"documents_count", "drafts_count",          "clients_count",
                                              "equipment_count", "defect_templates_count", "photos_count",
                                              "pdf_count"};

QString statusTileName(const QString &labelKey)
{
    return QStringLiteral("statusTile_") + labelKey;
}

// A value of the report as plain text: a number in decimal digits, a text as it is.
QString statusValueText(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

} // namespace

AppStatusScreen::AppStatusScreen(DataMaintenanceProviders &dataMaintenance, Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("AppStatusScreen"), QStringLiteral("app_status"), navigator, parent),
      m_dataMaintenance(dataMaintenance)
{
    QVBoxLayout *layout = columnLayout();
    QStringList keys;
    for (const char *key : kStatusCounterKeys)
        keys.append(QString::fromLatin1(key));
    keys += {QStringLiteral("local_storage_size"), QStringLiteral("platform"), QStringLiteral("storage_available")};
    for (const QString &key : std::as_const(keys))
        layout->addWidget(new TesterTile(key, QString(), statusTileName(key), column()));
    layout->addStretch();
}

TesterTile *AppStatusScreen::tile(const QString &labelKey) const
{
    return findChild<TesterTile *>(statusTileName(labelKey));
}

void AppStatusScreen::showEvent(QShowEvent *event)
{
    TesterScreen::showEvent(event);
    // A failed collection leaves what is shown (the ring at first) and goes on to the
    // journal of uncaught errors.
    m_read.start<DiagnosticsReport>(this, m_dataMaintenance.diagnosticsServiceProvider.read().collect(),
                                    [this](DiagnosticsReport report) { showReport(std::move(report)); });
}

void AppStatusScreen::showReport(DiagnosticsReport report)
{
    for (const char *key : kStatusCounterKeys)
        tile(QString::fromLatin1(key))->setValue(statusValueText(report.data.value(key, nlohmann::ordered_json())));
    tile(QStringLiteral("local_storage_size"))->setValue(formatBytes(report.localStorageSizeBytes));
    tile(QStringLiteral("platform"))->setValue(statusValueText(report.data.value("platform", nlohmann::ordered_json())));
    const bool writable = report.data.value("storage_available", false);
    tile(QStringLiteral("storage_available"))
        ->setValue(AppLocalizations::text(writable ? QStringLiteral("available") : QStringLiteral("not_available")));
    m_report = std::move(report);
    ++m_reportsShown;
    showContent();
}

} // namespace kelmor
