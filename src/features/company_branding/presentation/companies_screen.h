#pragma once

#include "core/common/latest_read.h"
#include "features/company_branding/data/company_profile.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace kelmor {

class CompanyListRow;
class EmptyState;
class KelmorAppBar;
class LoadStatePages;
class Navigator;
struct CompanyProviders;
struct CoreProviders;
struct SyncProviders;

// The company profiles of this device ("/settings/companies", and embedded without a
// back arrow as the home shell's company tab): the active one first, marked "Active".
// A row opens the company form; its menu edits, makes active or deletes (after a
// question; never the company the device is bound to on the sync server). A floating button and the empty state add a company. A failed read shows
// the empty state. The list is read again whenever the screen is shown again (a tab
// switch, the way back from the form) and when the local data changed behind it
// (`LocalDataRevision`: demo data, a restore); a change while it is hidden waits for the
// next show.
class CompaniesScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Loading, List, Empty };

    CompaniesScreen(bool embedded, CoreProviders &core, CompanyProviders &companies, SyncProviders &sync,
                    Navigator &navigator, QWidget *parent = nullptr);

    // Reads the list again.
    void refresh();
    // A row menu's entry ("edit", "active", "delete") for a listed company.
    void handleAction(const QString &action, const CompanyProfile &profile);

    bool isEmbedded() const { return m_embedded; }
    Body body() const;
    QList<CompanyListRow *> rows() const { return m_rows; }
    KelmorAppBar *appBar() const { return m_appBar; }
    QPushButton *addButton() const { return m_add; }
    EmptyState *emptyView() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void dataChanged();
    void openCompany(const QString &id);
    void openNew();
    // The company this device is bound to on the sync server is refused with the reason
    // (deleting it here would delete it for the whole company); others are asked about.
    QCoro::Task<> deleteUnlessBound(CompanyProfile profile);
    void askDelete(const CompanyProfile &profile);
    void showProfiles(QList<CompanyProfile> profiles);
    void placeAddButton();
    void retranslate();

    bool m_embedded;
    CompanyProviders &m_companies;
    SyncProviders &m_sync;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_body = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_listPage = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_add = nullptr;
    QList<CompanyListRow *> m_rows;
    // What the rows show, once a read has landed: a read that brings the same leaves them.
    std::optional<QList<CompanyProfile>> m_shown;
    bool m_shownBefore = false;
    LatestRead m_read;
};

} // namespace kelmor
