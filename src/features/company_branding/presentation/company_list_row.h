#pragma once

#include "core/widgets/tappable_frame.h"
#include "features/company_branding/data/company_profile.h"

#include <QString>

class QMenu;
class QToolButton;

namespace kelmor {

class CompanyLogoPreview;
class ElidedLabel;

// One company of the company list: its logo, its name, a subtitle ("Active" for the
// active company, else its tax number or address) and a menu of "edit", "active" and
// "delete". A click, Return or Space opens the company; the Menu key, Shift+F10 and a
// right click open the menu; Delete asks to delete it.
class CompanyListRow : public TappableFrame {
    Q_OBJECT
public:
    explicit CompanyListRow(CompanyProfile profile, QWidget *parent = nullptr);

    const CompanyProfile &profile() const { return m_profile; }
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    QToolButton *menuButton() const { return m_menuButton; }
    // The pop-up menu; its actions are named "menu_edit", "menu_active" and "menu_delete".
    QMenu *menu() const { return m_menu; }
    void openMenu();

Q_SIGNALS:
    void opened();
    // One of "edit", "active", "delete".
    void actionChosen(const QString &action);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    CompanyProfile m_profile;
    CompanyLogoPreview *m_logo = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
};

// The row's subtitle: the active mark's text, else the tax number, else the address,
// else empty.
QString companyListSubtitle(const CompanyProfile &profile);

} // namespace kelmor
