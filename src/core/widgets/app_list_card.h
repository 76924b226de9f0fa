#pragma once

#include "core/theme/app_colors.h"
#include "core/widgets/app_icon.h"

#include <QFrame>

#include <functional>

class QLabel;
class QTimer;

namespace kelmor {

class ClampedLabel;
class ElidedLabel;
class TrailingWrapLayout;

// One row of a list: an accent bar, an icon tile, a title with an optional subtitle
// (each one line, cut with an ellipsis; a subtitle that describes the row rather than a
// record may take more lines, `subtitleLines`) and a trailing control. The whole card reacts
// to a click and to a long press (holding the button, or the right button). A card with
// an action takes focus (Tab or click): Return, Enter and Space tap it, the Menu key and
// Shift+F10 long-press it.
//
// A title that tells the card apart from the others (a document number) may be kept
// whole (`keepTitleWhole`): when it and the trailing control do not fit side by side, the
// trailing control goes under the texts (TrailingWrapLayout) and the card grows.
class AppListCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        AppAccent accent;
        AppIcon icon;
        QString title;
        std::optional<QString> subtitle; // shown only when present and not empty
        QWidget *trailing = nullptr;     // the card takes ownership
        std::function<void()> onTap;
        std::function<void()> onLongPress;
        bool keepTitleWhole = false;
        // Lines the subtitle takes before it elides.
        int subtitleLines = 1;
    };

    explicit AppListCard(Options options, QWidget *parent = nullptr);

    void setAccent(const AppAccent &accent);
    // The icon drawn solid instead of as an outline (a signed slot's pen).
    void setIconFilled(bool filled);
    ElidedLabel *titleLabel() const { return m_title; }
    // The subtitle of one line; none when the card has none or gives it more lines.
    ElidedLabel *subtitleLabel() const;
    // The subtitle as a card of more subtitle lines shows it; none otherwise.
    ClampedLabel *wrappedSubtitleLabel() const;
    // Changes the subtitle of a card built with one.
    void setSubtitle(const QString &subtitle);
    // The trailing control; none when the card has none.
    QWidget *trailing() const { return m_trailing; }
    // Whether the trailing control stands under the texts at the current width.
    bool isTrailingBelow() const;

    // As tall as its content at its width: a trailing control under the texts adds a line.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyAccent();

    AppAccent m_accent;
    AppIcon m_icon;
    bool m_iconFilled = false;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    QWidget *m_bar = nullptr;
    QWidget *m_tile = nullptr;
    ElidedLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_trailing = nullptr;
    TrailingWrapLayout *m_texts = nullptr;
    QTimer *m_hold = nullptr;
    bool m_longPressed = false;
};

} // namespace kelmor
