/*
 * Turns what the user types into peer URLs, and the failures, stages and totals of an exchange
 * into Russian messages. The refusal types carry their finished message inside the exception, and
 * readablePeerError hands it on unchanged, while other failures get a general text. The functions
 * keep no state between calls.
 */
#include "features/sync/peer/peer_messages.h"

#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_host.h"

#include <QStringList>
#include <QUrl>

namespace kelmor {

// what() holds UTF-8, which text() decodes again, so the Cyrillic message survives the trip
// through std::runtime_error.
PeerRefusal::PeerRefusal(const QString &text) : std::runtime_error(text.toStdString()) {}

PeerIncompatible::PeerIncompatible()
    : PeerRefusal(QStringLiteral("На другом устройстве другая версия приложения — обновите обе."))
{
}

PeerNoCompanyHere::PeerNoCompanyHere()
    : PeerRefusal(QStringLiteral(
          "Сначала присоединитесь к компании — иначе нельзя проверить, что другое устройство работает с той же."))
{
}

PeerNoCompanyThere::PeerNoCompanyThere()
    : PeerRefusal(
          QStringLiteral("На другом устройстве не выбрана компания. Присоединитесь к компании на нём и повторите."))
{
}

PeerDifferentCompany::PeerDifferentCompany()
    : PeerRefusal(QStringLiteral("Другое устройство работает с другой компанией."))
{
}

QString normalizePeerAddress(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return text;
    // The scheme goes in before parsing, since QUrl would read "tablet:8080" as scheme "tablet"
    // without a port. So "tablet" gains scheme and port, "tablet:8080" only the scheme.
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.port() == -1)
        text += QStringLiteral(":%1").arg(kPeerPort);
    return text;
}

QString peerAddressToKeep(const QString &address)
{
    const QString text = address.trimmed();
    // Parsed to find user info: an address without any is kept as typed, one with it as the
    // normalised URL minus that part.
    const QUrl url(normalizePeerAddress(text), QUrl::StrictMode);
    if (!url.isValid() || url.userInfo().isEmpty())
        return text;
    return url.adjusted(QUrl::RemoveUserInfo).toString();
}

QString readablePeerError(const std::exception_ptr &failure)
{
    // Rethrowing is how the type behind the pointer is learned; the pointer must not be null.
    // Types not named here pass through the empty last handler to the connection message.
    try {
        std::rethrow_exception(failure);
    } catch (const PeerRefusal &refusal) {
        return refusal.text();
    } catch (const PeerException &error) {
        if (error.statusCode() == 401 || error.statusCode() == 403)
            return QStringLiteral("Неверный код подключения.");
        return QStringLiteral("Устройство ответило ошибкой (%1).").arg(error.statusCode());
    } catch (...) {
    }
    return QStringLiteral("Не удалось соединиться. Проверьте адрес и что оба устройства в одной сети.");
}

QString peerStageLabel(std::optional<PeerSyncStage> stage, bool busy, int done, int total)
{
    // Counts need a known total: with 0 the bare label is shown. The comparing and done labels
    // leave them out.
    const QString suffix = busy && total > 0 ? QStringLiteral(" (%1 из %2)").arg(done).arg(total) : QString();
    if (!stage)
        return QStringLiteral("Сравниваем данные…");
    switch (*stage) {
    case PeerSyncStage::Comparing:
        return QStringLiteral("Сравниваем данные…");
    case PeerSyncStage::Receiving:
        return QStringLiteral("Принимаем записи") + suffix;
    case PeerSyncStage::Sending:
        return QStringLiteral("Отправляем записи") + suffix;
    case PeerSyncStage::PhotosIn:
        return QStringLiteral("Принимаем файлы") + suffix;
    case PeerSyncStage::PhotosOut:
        return QStringLiteral("Отправляем файлы") + suffix;
    case PeerSyncStage::Done:
        return QStringLiteral("Готово");
    }
    return QString();
}

QString peerSummaryLine(const PeerSyncSummary &summary)
{
    QStringList parts;
    if (summary.rowsReceived > 0)
        parts.append(QStringLiteral("принято %1").arg(summary.rowsReceived));
    if (summary.rowsSent > 0)
        parts.append(QStringLiteral("отправлено %1").arg(summary.rowsSent));
    if (summary.filesReceived > 0)
        parts.append(QStringLiteral("файлов принято %1").arg(summary.filesReceived));
    if (summary.filesSent > 0)
        parts.append(QStringLiteral("файлов отправлено %1").arg(summary.filesSent));
    if (parts.isEmpty())
        return QStringLiteral("Всё уже совпадает — переносить нечего.");
    // Three rows received and one file sent give "Обмен завершён: принято 3, файлов отправлено 1."
    return QStringLiteral("Обмен завершён: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace kelmor
