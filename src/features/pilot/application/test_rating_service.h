#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelmor {

class AppDatabase;
class SqlRow;

// A tester's rating of the application: four scales from 1 to 5 and three free texts,
// each possibly absent.
struct TestRating {
    std::optional<int> uiConvenience;
    std::optional<int> formClarity;
    std::optional<int> pdfQuality;
    std::optional<int> performance;
    std::optional<QString> whatLiked;
    std::optional<QString> whatBlocked;
    std::optional<QString> topPriority;

    // The seven stored keys in order: an absent scale is null, an absent text "".
    nlohmann::ordered_json toJson() const;
    // A NULL or missing column is absent.
    static TestRating fromMap(const SqlRow &row);

    bool operator==(const TestRating &) const = default;
};

// The tester's one stored rating (the row "current" of `test_ratings`, local only) and
// its export as a JSON file to send on.
class TestRatingService {
public:
    explicit TestRatingService(AppDatabase &database) : m_database(database) {}

    // The stored rating; none before the first save.
    QCoro::Task<std::optional<TestRating>> load();
    // Stores the rating as the row "current"; `created_at` and `updated_at` both take the
    // time of this save.
    QCoro::Task<> save(TestRating rating);
    // Saves first, then writes "feedback/Kelmor_test_rating_<yyyy-MM-dd_HH-mm>.json" and
    // returns its path. A failed save writes no file.
    QCoro::Task<QString> exportRating(TestRating rating);

private:
    AppDatabase &m_database;
};

} // namespace kelmor
