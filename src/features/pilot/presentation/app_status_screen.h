#pragma once

#include "core/common/latest_read.h"
#include "features/data_maintenance/application/diagnostics_service.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <optional>

namespace kelmor {

class Navigator;
struct DataMaintenanceProviders;

// The application status ("/settings/status"): ten tiles of the diagnostics report
// (counters, the data size, the platform and whether storage is writable). The report is
// collected each time the screen shows; the ring turns until the first one arrives (and
// stays when collecting fails), and a later report replaces the shown one.
class AppStatusScreen : public TesterScreen {
    Q_OBJECT
public:
    AppStatusScreen(DataMaintenanceProviders &dataMaintenance, Navigator &navigator, QWidget *parent = nullptr);

    const std::optional<DiagnosticsReport> &report() const { return m_report; }
    TesterTile *tile(const QString &labelKey) const;
    // How many collections have arrived.
    int reportsShown() const { return m_reportsShown; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showReport(DiagnosticsReport report);

    DataMaintenanceProviders &m_dataMaintenance;
    std::optional<DiagnosticsReport> m_report;
    int m_reportsShown = 0;
    LatestRead m_read;
};

} // namespace kelmor
