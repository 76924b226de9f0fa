#pragma once

#include "core/widgets/app_icon.h"
#include "core/widgets/tappable_frame.h"

#include <QColor>

#include <functional>

namespace kelmor {

class ClampedLabel;
class IconTile;

// The card of one block: a status tile (the icon in the given colour on that colour at
// 14 %), the title over the summary (at most two lines, none when empty) and a chevron.
// A click anywhere, Return, Enter or Space runs the action. The status label is the
// tile's accessible name.
class BlockListTile : public TappableFrame {
    Q_OBJECT
public:
    struct Options {
        QColor color;
        AppIcon icon;
        bool iconFilled = false;
        QString statusLabel;
        QString title;
        QString summary;
        std::function<void()> onTap;
    };

    explicit BlockListTile(Options options, QWidget *parent = nullptr);

    // Shows the colour, icon and texts of `options` in place (a card with the focus keeps
    // it); the action given when the card was made stays.
    void showOptions(const Options &options);

    IconTile *statusTile() const { return m_tile; }
    // The block's name, on a second line when the card is too narrow for one.
    ClampedLabel *titleLabel() const { return m_title; }
    // None when the summary is empty.
    ClampedLabel *summaryLabel() const;
    QString statusLabel() const { return m_statusLabel; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateChevron();

    QString m_statusLabel;
    IconTile *m_tile = nullptr;
    ClampedLabel *m_title = nullptr;
    ClampedLabel *m_summary = nullptr;
    IconTile *m_chevron = nullptr;
};

} // namespace kelmor
