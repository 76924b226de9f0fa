#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// The company profile's texts as a publication sends them, each trimmed.
struct CompanyProfileTexts {
    QString name;
    QString inn;
    QString address;
    QString phone;
    QString email;
    QString website;
    QString brandPrimaryColor;
    QString brandAccentColor;
};

// How a publication to the server ended: not due (the device is not signed in with a
// company on the server, the account does not administer it, or the company saved is not
// the one the device is bound to), taken, or failed.
enum class CompanyPublication { NotDue, Published, Failed };

// What a saved company goes on to do on the company's sync server. The sync feature
// implements it (CompanyPublisher); the composition root hands it to the company form's
// service, which stands below sync in the layer order.
class CompanyServerLink {
public:
    virtual ~CompanyServerLink() = default;

    // What the company `companyId` was saved with becomes the server company's profile,
    // when that company is the server company's row here.
    virtual QCoro::Task<CompanyPublication> publishProfile(QString companyId, CompanyProfileTexts profile) = 0;
    // The stored path of the logo's full-size file; none: the logo was removed.
    virtual QCoro::Task<CompanyPublication> publishLogo(QString companyId, std::optional<QString> storedPath) = 0;
    // The active company was saved: its binding to the server company is renewed in the
    // background, its failure ignored.
    virtual void activeCompanySaved() = 0;
};

} // namespace kelmor
