#pragma once

#include <QWidget>

namespace kelmor {

// The round badge of the splash and the about screen: a check list in a circle of the
// theme's primary container colour.
class BrandBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 88;
    static constexpr int kIconSize = 44;

    explicit BrandBadge(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelmor
