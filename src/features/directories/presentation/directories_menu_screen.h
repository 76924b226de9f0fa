#pragma once

#include <QList>
#include <QWidget>

namespace kelmor {

class AppListCard;
class KelmorAppBar;
class Navigator;

// The menu of the five directories a user keeps by hand: clients, equipment, employees,
// defect templates and parts, each a card that opens its list. "/settings/directories"
// shows it with a back arrow; the home shell's directories tab without one.
class DirectoriesMenuScreen : public QWidget {
    Q_OBJECT
public:
    DirectoriesMenuScreen(bool asTab, Navigator &navigator, QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }
    const QList<AppListCard *> &tiles() const { return m_tiles; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    KelmorAppBar *m_appBar = nullptr;
    QList<AppListCard *> m_tiles;
};

} // namespace kelmor
