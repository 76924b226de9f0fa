/*
 * Finds the code in a pasted link's invite parameter, or else returns the trimmed text:
 * "?invite=AB1&x=2" gives "AB1".
 */
#include "features/sync/domain/invite_code.h"

#include <QRegularExpression>

namespace kelmor {

QString extractInviteCode(const QString &pasted)
{
    static const QRegularExpression parameter(QStringLiteral(R"([?&]invite=([^&\s]+))"));
    const QString text = pasted.trimmed();
    const QRegularExpressionMatch match = parameter.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

} // namespace kelmor
