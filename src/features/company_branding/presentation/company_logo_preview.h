#pragma once

#include "features/company_branding/data/company_profile.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace kelmor {

// A company's logo fitted into a square of the given side (the aspect ratio kept), or,
// without a logo file on the disk, a round avatar of that diameter with a building. The
// optimised copy is shown, else the full-size one; the picture is decoded at the box's
// size, never whole.
class CompanyLogoPreview : public QWidget {
    Q_OBJECT
public:
    explicit CompanyLogoPreview(int side, QWidget *parent = nullptr);

    void setProfile(const std::optional<CompanyProfile> &profile);
    // Whether a logo picture is shown (else the building avatar).
    bool showsLogo() const { return !m_image.isNull(); }
    // The file shown; empty for the avatar.
    QString shownPath() const { return m_path; }

    QSize sizeHint() const override { return QSize(m_side, m_side); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side;
    QString m_path;
    QImage m_image;
};

// The logo file a preview shows: the optimised path, else the full-size one, when it
// names an existing file; empty otherwise.
QString companyLogoPreviewPath(const std::optional<CompanyProfile> &profile);

} // namespace kelmor
