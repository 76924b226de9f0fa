#pragma once

#include "core/theme/app_colors.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace kelmor {

// A pill as wide as its content: a 6 by 6 dot in the accent's main colour and a bold
// label in its strong colour, on its soft colour. Without a label it is hidden and takes
// no space. Subclasses that derive label and accent from a value refresh them when the
// language or the theme changes (refresh()).
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(QWidget *parent = nullptr);

    void setLabel(const std::optional<QString> &label);
    void setAccent(const AppAccent &accent);
    QString label() const { return m_label.value_or(QString()); }
    bool hasLabel() const { return m_label.has_value(); }
    AppAccent accent() const { return m_accent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pill drawn without a widget, for item delegates: its size for `label` in a
    // font derived from `base`, and the pill itself in `rect`.
    static QSize pillSize(const QFont &base, const QString &label);
    // The label as a pill `width` wide shows it: cut with an ellipsis when narrower than
    // its pillSize.
    static QString shownLabel(const QFont &base, const QString &label, int width);
    static void paintPill(QPainter &painter, const QRect &rect, const QFont &base, const QString &label,
                          const AppAccent &accent);

protected:
    // Sets label and accent anew; called on a change of language or palette.
    virtual void refresh() {}

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QFont labelFont(const QFont &base);

    std::optional<QString> m_label;
    AppAccent m_accent;
};

} // namespace kelmor
