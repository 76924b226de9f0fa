/*
 * Merges lists of companies by name and converts such a list to and from the text it is stored as.
 * Reading is lenient: an entry or pair of the wrong shape is skipped and the rest is kept, so
 * damaged text gives a shorter list rather than an error.
 */
#include "features/sync/domain/joined_company.h"

#include <QStringList>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kelmor {

void mergeJoinedCompanies(QList<JoinedCompany> &into, const QList<JoinedCompany> &added)
{
    for (const JoinedCompany &company : added) {
        // Only the added name is simplified: "  Acme   Ltd " is looked up as "Acme Ltd". Names
        // already in the list are compared as they stand, case included.
        const QString name = company.name.simplified();
        if (name.isEmpty())
            continue;
        auto listed = std::find_if(into.begin(), into.end(), [&name](const JoinedCompany &c) { return c.name == name; });
        if (listed == into.end())
            listed = into.insert(into.end(), JoinedCompany{name, {}});
        for (const SetAsideValue &value : company.setAside) {
            if (!listed->setAside.contains(value))
                listed->setAside.append(value);
        }
    }
}

QString joinedCompaniesText(const QList<JoinedCompany> &companies)
{
    nlohmann::json list = nlohmann::json::array();
    for (const JoinedCompany &company : companies) {
        nlohmann::json values = nlohmann::json::array();
        // Two plain strings in braces become a two-element array, the shape the reader's size
        // check expects.
        for (const SetAsideValue &value : company.setAside)
            values.push_back({value.column.toStdString(), value.value.toStdString()});
        list.push_back({{"name", company.name.toStdString()}, {"set_aside", std::move(values)}});
    }
    return QString::fromStdString(list.dump());
}

QList<JoinedCompany> joinedCompaniesFromText(const QString &text)
{
    QList<JoinedCompany> companies;
    const nlohmann::json list = nlohmann::json::parse(text.toStdString(), nullptr, false);
    // With exceptions off, failed parsing yields a discarded value, which is not an array, so
    // plain lines land here too. These names carry no values set aside.
    if (!list.is_array()) {
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            companies.append({line, {}});
        return companies;
    }
    for (const nlohmann::json &entry : list) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            continue;
        JoinedCompany company{QString::fromStdString(entry["name"].get<std::string>()), {}};
        if (entry.contains("set_aside") && entry["set_aside"].is_array()) {
            for (const nlohmann::json &value : entry["set_aside"]) {
                if (value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string())
                    company.setAside.append({QString::fromStdString(value[0].get<std::string>()),
                                             QString::fromStdString(value[1].get<std::string>())});
            }
        }
        companies.append(std::move(company));
    }
    return companies;
}

} // namespace kelmor
