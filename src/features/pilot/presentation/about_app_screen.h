#pragma once

#include "core/common/latest_read.h"
#include "core/release/app_info_service.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <optional>

namespace kelmor {

class AboutUpdateTile;
class Navigator;
struct CoreProviders;

// About the application ("/settings/about"): the identity card, the version with the
// update line, build number, platform and build mode, the copy of the technical
// information and the ways to the status, tester information, feedback and known issues
// (each pushed on top). The application information is read each time the screen shows;
// the ring turns until the first read arrives (and stays when it fails).
class AboutAppScreen : public TesterScreen {
    Q_OBJECT
public:
    AboutAppScreen(CoreProviders &core, Navigator &navigator, QWidget *parent = nullptr);

    const std::optional<AppInfo> &info() const { return m_info; }
    AboutUpdateTile *updateTile() const { return m_updateTile; }
    TesterTile *tile(const QString &labelKey) const;
    TesterButton *copyButton() const { return m_copy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showInfo(const AppInfo &info);
    void copyTechnicalInfo();

    CoreProviders &m_core;
    std::optional<AppInfo> m_info;
    AboutUpdateTile *m_updateTile = nullptr;
    TesterButton *m_copy = nullptr;
    LatestRead m_read;
};

} // namespace kelmor
