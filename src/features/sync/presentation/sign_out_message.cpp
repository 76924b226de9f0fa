#include "features/sync/presentation/sign_out_message.h"

namespace kelmor {
namespace {

// The other devices stay signed in: `why`, then how to end them later.
QString othersStaySignedIn(const QString &why, const QString &when)
{
    return QStringLiteral("Вышли на этом устройстве, но на других устройствах выход не выполнен: ") + why +
           QStringLiteral(". ") + when + QStringLiteral("войдите снова и повторите «Выйти на всех устройствах».");
}

} // namespace

QString signOutMessage(SignOutOutcome outcome, bool everywhere)
{
    switch (outcome) {
    case SignOutOutcome::Confirmed:
        return everywhere ? QStringLiteral("Вы вышли на всех устройствах") : QStringLiteral("Выход выполнен");
    case SignOutOutcome::OthersNotEnded:
        // Only a sign-out everywhere ends with it; this device's session is gone there.
        return othersStaySignedIn(QStringLiteral("сервер больше не принимает сессию этого устройства"),
                                  QStringLiteral("Чтобы выйти везде, "));
    case SignOutOutcome::Refused:
        if (everywhere)
            return othersStaySignedIn(QStringLiteral("сервер отказал"), QStringLiteral("Чтобы выйти везде, "));
        return QStringLiteral("Вышли на этом устройстве, но сервер отказал — доступ там останется до истечения срока.");
    case SignOutOutcome::ServerFailed:
        if (everywhere)
            return othersStaySignedIn(QStringLiteral("на сервере произошла ошибка"), QStringLiteral("Позже "));
        return QStringLiteral("Вышли на этом устройстве, но на сервере произошла ошибка — доступ там останется до "
                              "истечения срока. Позже выйдите на всех устройствах.");
    case SignOutOutcome::Unreachable:
        if (everywhere)
            return othersStaySignedIn(QStringLiteral("сервер недоступен"), QStringLiteral("Когда появится связь, "));
        return QStringLiteral("Вышли на этом устройстве, но сервер недоступен — доступ там останется до истечения "
                              "срока. Когда появится связь, выйдите на всех устройствах.");
    }
    return QStringLiteral("Выход выполнен");
}

} // namespace kelmor
