/*
 * Turns a failed request's status and body into the text a user reads. The body is first reduced
 * to its readable part; the status and words found there then pick a fixed message. Failing a
 * match, the server's own text is shown, and without one the bare status.
 */
#include "features/sync/application/sync_api_errors.h"

#include <nlohmann/json.hpp>

namespace kelmor {

std::optional<QString> syncErrorDetailText(const QString &body)
{
    const std::string utf8 = body.toStdString();
    // Parsing without exceptions: a body that is not JSON comes back discarded and falls through
    // to the trimmed text.
    const nlohmann::json json = nlohmann::json::parse(utf8, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        const auto detail = json.find("detail");
        if (detail != json.end()) {
            if (detail->is_string())
                return QString::fromStdString(detail->get<std::string>());
            // `front()` is undefined on an empty array, so emptiness is tested first.
            // {"detail":[{"msg":"Field required"}]} gives "Field required".
            if (detail->is_array() && !detail->empty() && detail->front().is_object()) {
                const auto msg = detail->front().find("msg");
                if (msg != detail->front().end() && msg->is_string())
                    return QString::fromStdString(msg->get<std::string>());
            }
        }
    }
    // JSON of another shape lands here too: {"error":"x"} is returned whole.
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool isCompanyInnTaken(const SyncApiException &exception)
{
    if (exception.statusCode() != 409)
        return false;
    const std::optional<QString> detail = syncErrorDetailText(exception.body());
    return detail && detail->contains(QLatin1String("inn"), Qt::CaseInsensitive);
}

QString syncApiErrorMessage(const SyncApiException &exception)
{
    const int status = exception.statusCode();
    const std::optional<QString> detail = syncErrorDetailText(exception.body());
    // No detail becomes an empty text, which matches none of the words below.
    const QString lower = detail ? detail->toLower() : QString();
    if (status == 403 && lower.contains(QLatin1String("password")))
        return QStringLiteral("Сначала смените временный пароль: Настройки → смена пароля или выйдите и пройдите вход заново.");
    if (status == 422 && lower.contains(QLatin1String("inn")))
        return QStringLiteral("ИНН компании должен содержать 10 или 12 цифр. Исправьте в разделе «Компании».");
    if (status == 401)
        return QStringLiteral("Сессия истекла. Выйдите из аккаунта и войдите снова.");
    if (isCompanyInnTaken(exception))
        return QStringLiteral("Компания с таким ИНН уже зарегистрирована на сервере. Если это ваша организация, "
                              "выберите её в аккаунте или обратитесь к администратору сервера.");
    // An empty "detail" string arrives present but empty, so both are tested; a 500 then reads
    // "Ошибка сервера (500)".
    if (detail && !detail->isEmpty())
        return *detail;
    return QStringLiteral("Ошибка сервера (%1)").arg(status);
}

} // namespace kelmor
