#pragma once

#include "core/common/latest_read.h"
#include "core/routing/unsaved_work.h"
#include "core/widgets/clamped_label.h"
#include "features/company_branding/application/company_form_service.h"
#include "features/company_branding/data/company_profile.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kelmor {

class BusyButton;
class CompanyEmployeesSection;
class CompanyLogoPreview;
class KelmorAppBar;
class LabeledTextField;
class LoadStatePages;
class Navigator;
class StoredRowNotice;
struct CompanyProviders;
struct CoreProviders;
struct DirectoryProviders;

// The provider sets the company form reads.
struct CompanyFormProviders {
    CoreProviders &core;
    DirectoryProviders &directories;
    CompanyProviders &companies;
};

// The form of one company profile ("/settings/companies/new", ".../:id/edit"): the
// profile's eight fields, the primary employee (the application's user), the company's
// other employees (each opened in the employee form), the logo (upload, replace,
// delete) and making the company the active one. The work is CompanyFormService's: every
// save writes the database first; an administrator signed in with a company on the
// server then also publishes the profile and the logo, and a failed publication only
// shows a notice. One action runs at a time; a failed one shows its message and the form
// stays. A value another writer stores (another device's edit a synchronisation brought)
// comes into each field the user left as read or saved, and the form says so
// (`StoredRowNotice`); a field the user changed keeps the user's text, which the save
// writes. Back (the arrow, Esc, Alt+Left, the mouse's back button) saves nothing, and asks
// first when texts were edited since the form was read or last saved.
class CompanyEditScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    // The profile fields and then the primary employee's, in screen order.
    static const QStringList &fieldKeys();

    CompanyEditScreen(std::optional<QString> companyId, const CompanyFormProviders &providers, Navigator &navigator,
                      QWidget *parent = nullptr);

    // Every save also makes the company the active one, so that it becomes the account's
    // company on the server (a company made on the join screen).
    void setSavesActive(bool savesActive) { m_savesActive = savesActive; }
    bool savesActive() const { return m_savesActive; }

    // Save and go to the company list.
    void save();
    // Save with the company made the active one; the form stays.
    void makeActive();
    // Chooses a picture and stores it as the company's logo (saving the company first).
    void pickLogo();
    void deleteLogo();
    // Saves the company, then opens the employee form for the employee (none: a new one).
    void openEmployee(const std::optional<QString> &employeeId);
    void pickPhoneInto();
    // Back: at once without edits, else once the user chose to drop them.
    void back();
    // A text differs from the one the form was read or last saved with.
    bool hasUnsavedEdits() const override;

    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &companyId() const { return m_companyId; }
    const std::optional<QString> &primaryEmployeeId() const { return m_primaryEmployeeId; }
    const std::optional<CompanyProfile> &loadedProfile() const { return m_profile; }

    KelmorAppBar *appBar() const { return m_appBar; }
    LabeledTextField *field(const QString &key) const { return m_fields.value(key); }
    CompanyLogoPreview *logoPreview() const { return m_logo; }
    QLabel *logoTypeLabel() const { return m_logoType; }
    QLabel *recommendedSizesLabel() const { return m_recommended; }
    QPushButton *logoButton() const { return m_logoButton; }
    QPushButton *deleteLogoButton() const { return m_deleteLogo; }
    QPushButton *makeActiveButton() const { return m_makeActive; }
    BusyButton *saveButton() const { return m_save; }
    QLabel *saveFirstLabel() const { return m_saveFirst; }
    // Shown once the company has an id.
    CompanyEmployeesSection *employeesSection() const { return m_employees; }
    StoredRowNotice *storedRowNotice() const { return m_notice; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    using Action = std::function<QCoro::Task<>()>;

    // Runs one action at a time: busy meanwhile; a failure shown by its key. True when it
    // ended without a failure.
    static QCoro::Task<bool> run(QPointer<CompanyEditScreen> self, Action action);
    // The tax-number warning, the save, then its outcome shown; with `popAfter` the form
    // goes to the company list.
    static QCoro::Task<> saveForm(QPointer<CompanyEditScreen> self, CompanySaveRequest request, bool popAfter);
    static QCoro::Task<> pickAndStoreLogo(QPointer<CompanyEditScreen> self);
    static QCoro::Task<> storeLogo(QPointer<CompanyEditScreen> self, QString source);
    static QCoro::Task<> removeLogo(QPointer<CompanyEditScreen> self);
    static QCoro::Task<> saveThenOpenEmployee(QPointer<CompanyEditScreen> self, std::optional<QString> employeeId);

    CompanyFormService &formService() const;
    // A save of the form as it stands now.
    CompanySaveRequest saveRequest(bool makeActive);
    void loadFinished(CompanyFormContent content);
    void journalReadFailure(std::exception_ptr error);
    // Reads the company as stored now; `takeStored` puts into the form what another
    // writer changed in the fields its user left alone, and answers their keys.
    void readStored();
    QStringList takeStored(CompanyFormContent content);
    // The saved texts become the form's new unedited state.
    void showSaved(const CompanySaveResult &saved);
    CompanyFormTexts texts() const;
    void showMessage(const QString &text, int durationMs = 4000);
    void setBusy(bool busy);
    void redraw();
    void buildForm(QWidget *column);
    LabeledTextField *addField(QWidget *column, const QString &key, const QString &labelKey, int lines,
                               const QString &table);
    void retranslate();

    CompanyFormProviders m_providers;
    Navigator &m_navigator;
    std::optional<QString> m_companyId;
    std::optional<CompanyProfile> m_profile;
    std::optional<QString> m_primaryEmployeeId;
    // The texts as read, then as last saved.
    CompanyFormTexts m_savedTexts;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_focusOnShow = false;
    bool m_savesActive = false;
    LatestRead m_read;

    KelmorAppBar *m_appBar = nullptr;
    StoredRowNotice *m_notice = nullptr;
    LoadStatePages *m_pages = nullptr;
    QWidget *m_formPage = nullptr;
    CompanyLogoPreview *m_logo = nullptr;
    QLabel *m_logoType = nullptr;
    ClampedLabel *m_recommended = nullptr;
    QHash<QString, LabeledTextField *> m_fields;
    QHash<QString, QLabel *> m_headings;
    QLabel *m_saveFirst = nullptr;
    CompanyEmployeesSection *m_employees = nullptr;
    QPushButton *m_logoButton = nullptr;
    QPushButton *m_deleteLogo = nullptr;
    QPushButton *m_makeActive = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace kelmor
