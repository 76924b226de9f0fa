#include "core/release/update_checker.h"

#include "core/network/http_call.h"
#include "core/release/download_page.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

namespace kelmor {

namespace {


// A key that may hold a text: absent or null gives an empty inner value, a text the text,
// a value of any other kind none.
std::optional<std::optional<QString>> feedText(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::optional<QString>();
    if (!found->is_string())
        return std::nullopt;
    return std::optional<QString>(QString::fromStdString(found->get<std::string>()));
}

// The status a feed answer gives, or none when it is not a feed.
std::optional<UpdateStatus> readFeed(const QByteArray &body, const QString &current, const QString &serviceBaseUrl)
{
    // UTF-8 whatever the answer declares; the parser refuses ill-formed UTF-8 in texts.
    const nlohmann::json feed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (feed.is_discarded() || !feed.is_object())
        return std::nullopt;

    std::optional<QString> latest;
    const auto platforms = feed.find("platforms");
    if (platforms != feed.end() && platforms->is_object()) {
        const auto windows = platforms->find("windows");
        if (windows != platforms->end() && windows->is_object()) {
            const auto version = feedText(*windows, "version");
            if (!version)
                return std::nullopt;
            latest = *version;
        }
    }
    const auto notes = feedText(feed, "notes");
    const auto page = feedText(feed, "page");
    if (!notes || !page)
        return std::nullopt;

    UpdateStatus status;
    status.current = current;
    status.latest = latest;
    status.notes = notes->value_or(QString());
    status.page = page->value_or(serviceDownloadPage(serviceBaseUrl));
    status.checked = true;
    return status;
}

} // namespace

AppVersionUnavailableError::AppVersionUnavailableError()
    : std::runtime_error("The application's version information is not available")
{
}

UpdateChecker::UpdateChecker(Options options) : m_options(std::move(options))
{
    if (!m_options.currentVersion)
        m_options.currentVersion = [] { return QCoreApplication::applicationVersion(); };
}

QCoro::Task<UpdateStatus> UpdateChecker::check() const
{
    const QString current = m_options.currentVersion();
    if (current.trimmed().isEmpty())
        throw AppVersionUnavailableError();
    const QString base = m_options.serviceBaseUrl ? m_options.serviceBaseUrl() : QString();

    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(base + QStringLiteral("/download/latest.json"));
    request.timeout = m_options.timeout;
    request.maxAnswerBytes = m_options.maxAnswerBytes;
    std::optional<HttpResponse> response;
    try {
        auto sending = sendHttpRequest(std::move(request));
        response = co_await sending;
    } catch (const std::exception &) {
        // No connection, no name, the time-out, an answer above the limit: not checked.
    }
    if (!response || response->status != 200)
        co_return UpdateStatus::failed(current);
    const std::optional<UpdateStatus> status = readFeed(response->body, current, base);
    co_return status.value_or(UpdateStatus::failed(current));
}

} // namespace kelmor
