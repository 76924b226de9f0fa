#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace kelmor {

class SystemOpener;
class TappableFrame;
class ThemedIcon;
class UpdateStatusHolder;

// The about screen's update line. It watches the held update status on its own: a compact
// row while the first check runs, nothing after a check that threw, a cloud-off row when
// the feed could not be read, a tick when the running version is the latest, and a card in
// the primary container colours when a newer one is published, which hands the download
// page to the system when tapped (click, Return, Space). While a later check runs, the
// previous result stays. Its texts are Russian in both languages.
class AboutUpdateTile : public QWidget {
    Q_OBJECT
public:
    enum class Shown { Checking, Nothing, Unchecked, Latest, Available };

    AboutUpdateTile(UpdateStatusHolder &updates, SystemOpener &opener, std::function<QString()> serviceBaseUrl,
                    QWidget *parent = nullptr);

    Shown shown() const { return m_shown; }
    QString title() const;
    QString subtitle() const;
    // What a tap on the card opens; empty unless a newer version is shown.
    QUrl page() const;
    TappableFrame *card() const { return m_card; }

private:
    void refresh();
    void open();

    UpdateStatusHolder &m_updates;
    SystemOpener &m_opener;
    std::function<QString()> m_serviceBaseUrl;
    Shown m_shown = Shown::Checking;
    QWidget *m_row = nullptr;
    ThemedIcon *m_rowIcon = nullptr;
    QLabel *m_rowTitle = nullptr;
    QLabel *m_rowSubtitle = nullptr;
    TappableFrame *m_card = nullptr;
    QLabel *m_cardTitle = nullptr;
    QLabel *m_cardSubtitle = nullptr;
};

} // namespace kelmor
