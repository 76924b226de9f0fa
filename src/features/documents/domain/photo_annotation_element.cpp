/*
 * Builds the arrow and rectangle marks of a photo annotation, changes them and converts them to
 * and from JSON. Positions are kept within 0..1 on both axes. Parsing, copying and moving all end
 * in the two factories `arrow` and `rectangle`, which replace non-finite numbers and apply the
 * limits, so a new rule for coordinates belongs there. Numbers are read leniently with fallbacks,
 * while a wrong structure throws std::invalid_argument.
 */
#include "features/documents/domain/photo_annotation_element.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelmor {
namespace {

const QString kDefaultColor = QStringLiteral("#FF0000");
// The smallest width and height of a rectangle, in the same 0..1 units as its position.
constexpr double kMinimumSide = 0.01;

// "nan" and "inf" read as numbers and slip through every comparison: they take the
// fallback, so that what is drawn and what is stored agree.
double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// The finite check has to come first, since std::clamp would let a NaN through. An infinite value
// therefore becomes 0, not 1.
double clamp01(double v)
{
    return std::clamp(finiteOr(v, 0.0), 0.0, 1.0);
}

// A finite number, or a text that reads as one; anything else gives the fallback.
double readDouble(const nlohmann::json &map, const char *key, double fallback = 0)
{
    const auto it = map.find(key);
    if (it == map.end())
        return fallback;
    if (it->is_number())
        return finiteOr(it->get<double>(), fallback);
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        return ok ? finiteOr(value, fallback) : fallback;
    }
    return fallback;
}

// A missing key and a JSON null both give none; a value of another type throws.
std::optional<QString> readText(const nlohmann::json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string("Annotation value is not a text: ") + key);
    return QString::fromStdString(it->get<std::string>());
}

// The result refers into `map`, so it must not outlive it.
const nlohmann::json &readObject(const nlohmann::json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_object())
        throw std::invalid_argument(std::string("Annotation value is not an object: ") + key);
    return *it;
}

} // namespace

// These names are also the "type" values that fromJson compares with, so both places must change
// together.
QString photoAnnotationToolName(PhotoAnnotationTool tool)
{
    return tool == PhotoAnnotationTool::Rectangle ? QStringLiteral("rectangle") : QStringLiteral("arrow");
}

AnnotationPoint AnnotationPoint::normalized() const
{
    return {clamp01(x), clamp01(y)};
}

AnnotationPoint AnnotationPoint::translate(double dx, double dy) const
{
    return AnnotationPoint{x + dx, y + dy}.normalized();
}

AnnotationPoint AnnotationPoint::fromJson(const nlohmann::json &map)
{
    return AnnotationPoint{readDouble(map, "x"), readDouble(map, "y")}.normalized();
}

nlohmann::ordered_json AnnotationPoint::toJson() const
{
    nlohmann::ordered_json json;
    json["x"] = x;
    json["y"] = y;
    return json;
}

PhotoAnnotationElement PhotoAnnotationElement::arrow(QString color, AnnotationPoint start, AnnotationPoint end,
                                                     double strokeWidth)
{
    PhotoAnnotationElement e;
    e.m_kind = PhotoAnnotationTool::Arrow;
    e.m_color = std::move(color);
    e.m_strokeWidth = finiteOr(strokeWidth, kDefaultStrokeWidth);
    e.m_start = start.normalized();
    e.m_end = end.normalized();
    return e;
}

// The corner is limited first because the room left for the sides depends on it.
PhotoAnnotationElement PhotoAnnotationElement::rectangle(QString color, double x, double y, double width, double height,
                                                         double strokeWidth)
{
    PhotoAnnotationElement e;
    e.m_kind = PhotoAnnotationTool::Rectangle;
    e.m_color = std::move(color);
    e.m_strokeWidth = finiteOr(strokeWidth, kDefaultStrokeWidth);
    e.m_x = clamp01(x);
    e.m_y = clamp01(y);
    // The minimum is applied last and wins over the fit: x 0.8 with width 0.5 gives 0.2, but x 1
    // gives 0.01, reaching 1.01. A negative width also becomes 0.01.
    e.m_width = std::max(std::min(finiteOr(width, 0.0), 1 - e.m_x), kMinimumSide);
    e.m_height = std::max(std::min(finiteOr(height, 0.0), 1 - e.m_y), kMinimumSide);
    return e;
}

PhotoAnnotationElement PhotoAnnotationElement::fromJson(const nlohmann::json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("Annotation is not an object");
    const std::optional<QString> type = readText(map, "type");
    const QString color = readText(map, "color").value_or(kDefaultColor);
    const double strokeWidth = readDouble(map, "strokeWidth", kDefaultStrokeWidth);
    if (type == QStringLiteral("arrow"))
        return arrow(color, AnnotationPoint::fromJson(readObject(map, "start")),
                     AnnotationPoint::fromJson(readObject(map, "end")), strokeWidth);
    if (type == QStringLiteral("rectangle"))
        return rectangle(color, readDouble(map, "x"), readDouble(map, "y"), readDouble(map, "width"),
                         readDouble(map, "height"), strokeWidth);
    // A missing type ends here too, as an empty optional equals neither name.
    throw std::invalid_argument("Unsupported annotation type");
}

// The ordered JSON keeps the keys in the order they are added, and fromJson reads the same keys
// back.
nlohmann::ordered_json PhotoAnnotationElement::toJson() const
{
    nlohmann::ordered_json json;
    json["type"] = photoAnnotationToolName(m_kind).toStdString();
    json["color"] = m_color.toStdString();
    json["strokeWidth"] = m_strokeWidth;
    if (m_kind == PhotoAnnotationTool::Arrow) {
        json["start"] = m_start.toJson();
        json["end"] = m_end.toJson();
    } else {
        json["x"] = m_x;
        json["y"] = m_y;
        json["width"] = m_width;
        json["height"] = m_height;
    }
    return json;
}

QString PhotoAnnotationElement::toJsonText() const
{
    return QString::fromStdString(toJson().dump());
}

// Values that do not belong to the kind are ignored: width and height for an arrow, start and end
// for a rectangle. A new width is limited again by the room right of the unchanged x.
PhotoAnnotationElement PhotoAnnotationElement::copyWith(std::optional<QString> color,
                                                        std::optional<AnnotationPoint> start,
                                                        std::optional<AnnotationPoint> end, std::optional<double> width,
                                                        std::optional<double> height) const
{
    const QString newColor = color.value_or(m_color);
    if (m_kind == PhotoAnnotationTool::Arrow)
        return arrow(newColor, start.value_or(m_start), end.value_or(m_end), m_strokeWidth);
    return rectangle(newColor, m_x, m_y, width.value_or(m_width), height.value_or(m_height), m_strokeWidth);
}

PhotoAnnotationElement PhotoAnnotationElement::moved(double dx, double dy) const
{
    // Each end is clamped by itself, so an arrow pushed against the border changes length: x from
    // 0.7 to 0.9 moved by 0.2 becomes 0.9 to 1.
    if (m_kind == PhotoAnnotationTool::Arrow)
        return arrow(m_color, m_start.translate(dx, dy), m_end.translate(dx, dy), m_strokeWidth);
    // The corner stops where the whole rectangle still fits: x 0.7, width 0.2, moved by 0.3 stops
    // at 0.8. Passing 1.0 on would make the factory cut the width instead. The inner std::max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    const double x = std::clamp(m_x + dx, 0.0, std::max(0.0, 1 - m_width));
    const double y = std::clamp(m_y + dy, 0.0, std::max(0.0, 1 - m_height));
    return rectangle(m_color, x, y, m_width, m_height, m_strokeWidth);
}

} // namespace kelmor
