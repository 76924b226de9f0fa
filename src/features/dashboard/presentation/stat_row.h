#pragma once

#include <QFrame>
#include <QWidget>

#include <optional>

namespace kelmor {

class ElidedLabel;
struct DashboardCounts;

// One counter: a large bold number above its label; "—" while there is no number.
class StatCard : public QFrame {
    Q_OBJECT
public:
    // `successColour`: the number in the success accent instead of the text colour.
    StatCard(const char *labelKey, bool successColour, QWidget *parent = nullptr);

    void setValue(std::optional<int> value);
    // The number as shown.
    QString valueText() const;
    ElidedLabel *label() const { return m_label; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect valueRect() const;

    const char *m_labelKey;
    bool m_successColour;
    std::optional<int> m_value;
    ElidedLabel *m_label = nullptr;
};

// The three counters side by side, of equal width: drafts, ready (in the success
// colour) and changed today.
class StatRow : public QWidget {
    Q_OBJECT
public:
    explicit StatRow(QWidget *parent = nullptr);

    // None shows "—" on every card.
    void setCounts(const std::optional<DashboardCounts> &counts);

    StatCard *drafts() const { return m_drafts; }
    StatCard *ready() const { return m_ready; }
    StatCard *today() const { return m_today; }

private:
    StatCard *m_drafts = nullptr;
    StatCard *m_ready = nullptr;
    StatCard *m_today = nullptr;
};

} // namespace kelmor
