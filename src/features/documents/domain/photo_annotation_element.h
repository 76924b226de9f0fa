#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelmor {

// The kinds of marks; stored as "arrow" and "rectangle".
enum class PhotoAnnotationTool { Arrow, Rectangle };

QString photoAnnotationToolName(PhotoAnnotationTool tool);

// A point as fractions of the image's width and height (0 left/top, 1 right/bottom).
struct AnnotationPoint {
    double x = 0;
    double y = 0;

    AnnotationPoint normalized() const;
    AnnotationPoint translate(double dx, double dy) const;

    // "x" and "y" read as numbers or numeric texts (else 0), then clamped to [0, 1].
    static AnnotationPoint fromJson(const nlohmann::json &map);
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const AnnotationPoint &, const AnnotationPoint &) = default;
};

// One mark on a photograph, in fractions of the image so that it fits any display size.
// Immutable; the two constructors keep it inside the image.
class PhotoAnnotationElement {
public:
    static constexpr double kDefaultStrokeWidth = 4.0;

    // Both points clamped to [0, 1].
    static PhotoAnnotationElement arrow(QString color, AnnotationPoint start, AnnotationPoint end,
                                        double strokeWidth = kDefaultStrokeWidth);
    // x and y clamped to [0, 1]; width and height limited to the image's remaining
    // extent, but never below 0.01 (which wins over the edge).
    static PhotoAnnotationElement rectangle(QString color, double x, double y, double width, double height,
                                            double strokeWidth = kDefaultStrokeWidth);

    // Throws std::invalid_argument "Unsupported annotation type" for a "type" other than
    // "arrow" and "rectangle", and for values of the wrong kind ("type" or "color" not a
    // text, "start" or "end" not an object).
    static PhotoAnnotationElement fromJson(const nlohmann::json &map);
    nlohmann::ordered_json toJson() const;
    // The compact JSON text stored in a row.
    QString toJsonText() const;

    // An arrow takes the colour and points, a rectangle the colour and size; the rest
    // stays. The result is clamped again.
    PhotoAnnotationElement copyWith(std::optional<QString> color, std::optional<AnnotationPoint> start,
                                    std::optional<AnnotationPoint> end, std::optional<double> width,
                                    std::optional<double> height) const;
    // Shifted by fractions: an arrow's points are clamped each by itself (it may shorten),
    // a rectangle stops at the edges keeping its size.
    PhotoAnnotationElement moved(double dx, double dy) const;

    PhotoAnnotationTool kind() const { return m_kind; }
    const QString &color() const { return m_color; }
    double strokeWidth() const { return m_strokeWidth; }
    AnnotationPoint start() const { return m_start; }
    AnnotationPoint end() const { return m_end; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }

    friend bool operator==(const PhotoAnnotationElement &, const PhotoAnnotationElement &) = default;

private:
    PhotoAnnotationElement() = default;

    PhotoAnnotationTool m_kind = PhotoAnnotationTool::Arrow;
    QString m_color;
    double m_strokeWidth = kDefaultStrokeWidth;
    AnnotationPoint m_start;
    AnnotationPoint m_end;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
};

} // namespace kelmor
