#pragma once

#include "core/widgets/app_icon.h"

#include <QWidget>

namespace kelmor {

// A capsule stating one short fact on a list card: a 14 px icon and a small label on one
// line as wide as the label; in a row narrower than that (its layout gives it less) the
// label takes a second line (clampedLines) and the pill grows by its height for width, and
// only what two lines do not hold is cut with an ellipsis. A muted pill (an absence, such
// as no photos) sits on the highest surface container; the others on the primary
// container.
class ListCardPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 2;

    ListCardPill(QString label, AppIcon icon, bool muted, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool isMuted() const { return m_muted; }
    // The label as painted at the current width, its lines joined by "\n".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect textRect() const;

    QString m_label;
    AppIcon m_icon;
    bool m_muted;
};

// The severity of a defect card: an outlined capsule in the severity colour with a dot
// and the severity's label; its label breaks as a ListCardPill's does.
class SeverityPill : public QWidget {
    Q_OBJECT
public:
    explicit SeverityPill(QString severity, QWidget *parent = nullptr);

    QString severity() const { return m_severity; }
    QString label() const;
    // The label as painted at the current width, its lines joined by "\n".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect textRect() const;

    QString m_severity;
};

// The colour of a severity text (see severityTone): critical in the theme's error
// colour, high in the defect-report accent, medium in the warning accent, anything else
// in the tertiary colour.
QColor severityColor(const QWidget *widget, const QString &severity);

} // namespace kelmor
