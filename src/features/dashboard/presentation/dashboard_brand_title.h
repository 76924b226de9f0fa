#pragma once

#include "features/dashboard/application/dashboard_brand.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace kelmor {

class ElidedLabel;

// The title of the dashboard's top bar: the company's logo fitted into the box of its
// shape, or one line of text that takes all the width the bar leaves it and is elided
// only when that is too little: the company's name when it is not blank, else
// "dashboardTitle" (also while the brand is read, and when the logo file does not decode).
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
    ElidedLabel *textLabel() const { return m_text; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    std::optional<DashboardBrand> m_brand;
    QLabel *m_logo = nullptr;
    ElidedLabel *m_text = nullptr;
};

} // namespace kelmor
