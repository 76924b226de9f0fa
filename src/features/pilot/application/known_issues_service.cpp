#include "features/pilot/application/known_issues_service.h"

namespace kelmor {

QList<KnownIssue> KnownIssuesService::issues() const
{
    return {{QStringLiteral("known_issue_camera_permission")},
            {QStringLiteral("known_issue_large_photos")},
            {QStringLiteral("known_issue_excel_columns")},
            {QStringLiteral("known_issue_ios_debug")}};
}

} // namespace kelmor
