#pragma once

#include "core/widgets/tappable_frame.h"

#include <QString>
#include <QUrl>

#include <functional>

class QLabel;

namespace kelmor {

class SystemOpener;
class UpdateStatusHolder;

// The strip that says a newer version is published, in the primary container colours.
// It watches the held update status on its own and shows only while that status has an
// update available; loading, a failed check and no update take no space. A tap (click,
// Return, Space) hands the download page to the system, whatever comes of that.
class UpdateBanner : public TappableFrame {
    Q_OBJECT
public:
    // `serviceBaseUrl` gives the service address the download page is checked against.
    UpdateBanner(UpdateStatusHolder &updates, SystemOpener &opener, std::function<QString()> serviceBaseUrl,
                 QWidget *parent = nullptr);

    QString text() const;
    // What a tap opens; empty while the banner is hidden.
    QUrl page() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void open();
    void updateIcons();

    UpdateStatusHolder &m_updates;
    SystemOpener &m_opener;
    std::function<QString()> m_serviceBaseUrl;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_openIcon = nullptr;
};

} // namespace kelmor
