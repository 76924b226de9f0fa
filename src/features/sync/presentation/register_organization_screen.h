#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kelmor {

class BusyButton;
class Navigator;
struct CoreProviders;
struct SyncProviders;

// "/settings/sync/register": registers a new organisation on a sync server with the
// registration code its operator issued; the user becomes its administrator, is signed
// in and a first synchronisation runs. Closes itself after success.
class RegisterOrganizationScreen : public QWidget {
    Q_OBJECT
public:
    enum Field { ServerAddress, OrganizationName, Email, Password, RegistrationCode, FieldCount };

    RegisterOrganizationScreen(CoreProviders &core, SyncProviders &sync, Navigator &navigator,
                               QWidget *parent = nullptr);

    // Checks every field; when all pass, registers.
    void submit();
    // The message a field rule gave on the last submit, empty when it passed.
    QString fieldError(Field field) const;

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool isPasswordHidden() const;
    QLineEdit *field(Field field) const { return m_fields.at(field); }
    BusyButton *registerButton() const { return m_register; }
    QToolButton *passwordToggle() const { return m_toggle; }

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

private:
    bool validate();

    SyncProviders &m_sync;
    Navigator &m_navigator;
    bool m_busy = false;
    QList<QLineEdit *> m_fields;
    QList<QLabel *> m_errors;
    QToolButton *m_toggle = nullptr;
    BusyButton *m_register = nullptr;
};

// The registration's message for a failure: the server's refusals by status, the first
// sync's failure after a stored registration, and "Ошибка регистрации: " + the error's
// text for anything else.
QString registrationFailureMessage(std::exception_ptr failure);

} // namespace kelmor
