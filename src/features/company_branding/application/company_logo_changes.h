#pragma once

#include "features/company_branding/data/logo_storage_service.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace kelmor {

class CompanyProfileRepository;

// Writes the row that names a newly written logo (the company save with the new paths).
using LogoCommit = std::function<QCoro::Task<>(StoredLogo)>;

// Replaces a company's logo so that the row never names a missing file: the new files are
// written beside the current ones, `commit` names them in the row, and only then do the
// old files go. When `commit` fails the new files go and the row keeps the old logo.
QCoro::Task<StoredLogo> replaceCompanyLogo(LogoStorageService *logos, QString companyId, QString sourcePath,
                                           LogoCommit commit);

// Forgets the company's logo in its row, then removes the logo files.
QCoro::Task<> deleteCompanyLogo(CompanyProfileRepository *companies, LogoStorageService *logos, QString companyId);

// Deletes the company (soft), then removes its logo files.
QCoro::Task<> deleteCompanyWithLogo(CompanyProfileRepository *companies, LogoStorageService *logos,
                                    QString companyId);

// After a company's row took another id (`fromId` to `toId`): its logo files move into the
// new id's folder and the row names them there; the old folder goes once nothing the row
// names is left in it. A file that cannot be moved stays where the row names it.
QCoro::Task<> moveCompanyLogo(CompanyProfileRepository *companies, LogoStorageService *logos, QString fromId,
                              QString toId);

} // namespace kelmor
