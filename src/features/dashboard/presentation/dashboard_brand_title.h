#pragma once

#include "features/dashboard/application/dashboard_brand.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace kelmor {

class ClampedLabel;

// The title of the dashboard's top bar: the company's logo fitted into the box of its
// shape, or a text that takes all the width the bar leaves it, on a second line when one
// is too little and elided only when two are (as every top bar's title): the company's
// name when it is not blank, else "dashboardTitle" (also while the brand is read, and
// when the logo file does not decode).
class DashboardBrandTitle : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBrandTitle(QWidget *parent = nullptr);

    void setBrand(std::optional<DashboardBrand> brand);

    bool showsLogo() const;
    // The logo's size in logical pixels; empty without a logo.
    QSize logoSize() const;
    // The whole title text; the label may show it elided.
    QString text() const;
    ClampedLabel *textLabel() const { return m_text; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    std::optional<DashboardBrand> m_brand;
    QLabel *m_logo = nullptr;
    ClampedLabel *m_text = nullptr;
};

} // namespace kelmor
