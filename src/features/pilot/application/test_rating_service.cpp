#include "features/pilot/application/test_rating_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/json_export.h"

namespace kelmor {
namespace {

// The stored columns in the order of the export.
constexpr const char *kRatingScaleColumns[] = {"ui_convenience", "form_clarity", "pdf_quality", "performance"};
constexpr const char *kRatingTextColumns[] = {"what_liked", "what_blocked", "top_priority"};

std::optional<int> ratingScaleFrom(const SqlRow &row, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (row.isNull(name))
        return std::nullopt;
    return int(row.integer(name));
}

// A text is stored as written, an absent one as "" (never NULL).
QVariant storedRatingText(const std::optional<QString> &text)
{
    const QString value = text.value_or(QString());
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

std::optional<QString> ratingTextFrom(const SqlRow &row, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (row.isNull(name))
        return std::nullopt;
    return row.text(name);
}

} // namespace

nlohmann::ordered_json TestRating::toJson() const
{
    const std::optional<int> scales[] = {uiConvenience, formClarity, pdfQuality, performance};
    const std::optional<QString> texts[] = {whatLiked, whatBlocked, topPriority};
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (int i = 0; i < 4; ++i)
        json[kRatingScaleColumns[i]] = scales[i] ? nlohmann::ordered_json(*scales[i]) : nlohmann::ordered_json();
    for (int i = 0; i < 3; ++i)
        json[kRatingTextColumns[i]] = texts[i].value_or(QString()).toStdString();
    return json;
}

TestRating TestRating::fromMap(const SqlRow &row)
{
    TestRating rating;
    rating.uiConvenience = ratingScaleFrom(row, kRatingScaleColumns[0]);
    rating.formClarity = ratingScaleFrom(row, kRatingScaleColumns[1]);
    rating.pdfQuality = ratingScaleFrom(row, kRatingScaleColumns[2]);
    rating.performance = ratingScaleFrom(row, kRatingScaleColumns[3]);
    rating.whatLiked = ratingTextFrom(row, kRatingTextColumns[0]);
    rating.whatBlocked = ratingTextFrom(row, kRatingTextColumns[1]);
    rating.topPriority = ratingTextFrom(row, kRatingTextColumns[2]);
    return rating;
}

QCoro::Task<std::optional<TestRating>> TestRatingService::load()
{
    auto reading = m_database.run([](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM test_ratings WHERE id = ? LIMIT 1"),
                          {QStringLiteral("current")});
    });
    const std::optional<SqlRow> row = co_await std::move(reading);
    if (!row)
        co_return std::nullopt;
    co_return TestRating::fromMap(*row);
}

QCoro::Task<> TestRatingService::save(TestRating rating)
{
    const auto scale = [](const std::optional<int> &value) { return value ? QVariant(*value) : QVariant(); };
    const SqlParams params{QStringLiteral("current"),
                           scale(rating.uiConvenience),
                           scale(rating.formClarity),
                           scale(rating.pdfQuality),
                           scale(rating.performance),
                           storedRatingText(rating.whatLiked),
                           storedRatingText(rating.whatBlocked),
                           storedRatingText(rating.topPriority),
                           localIsoNow()};
    auto writing = m_database.run([params](SqlConnection &c) {
        // The row is replaced by an update, never a delete and insert; `created_at` takes
        // the time of each save too.
        c.execute(QStringLiteral("INSERT INTO test_ratings (id, ui_convenience, form_clarity, pdf_quality, "
                                 "performance, what_liked, what_blocked, top_priority, created_at, updated_at) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9) ON CONFLICT(id) DO UPDATE SET "
                                 "ui_convenience = excluded.ui_convenience, form_clarity = excluded.form_clarity, "
                                 "pdf_quality = excluded.pdf_quality, performance = excluded.performance, "
                                 "what_liked = excluded.what_liked, what_blocked = excluded.what_blocked, "
                                 "top_priority = excluded.top_priority, created_at = excluded.created_at, "
                                 "updated_at = excluded.updated_at"),
                  params);
    });
    co_await std::move(writing);
}

QCoro::Task<QString> TestRatingService::exportRating(TestRating rating)
{
    auto saving = save(rating);
    co_await std::move(saving);

    const QDateTime now = localNow();
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["app"] = "Kelmor";
    document["created_at"] = toLocalIso(now).toStdString();
    document.update(rating.toJson());
    co_return writeJsonExport(QStringLiteral("feedback"), QStringLiteral("test_rating"), now, document);
}

} // namespace kelmor
