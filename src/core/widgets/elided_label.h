#pragma once

#include <QLabel>

class QFontMetrics;

namespace kelmor {

// One line of text cut with an ellipsis when it does not fit; then its tooltip shows the
// whole text.
//
// A text may end in a part that tells items apart (a document number, a tax number):
// `setTextKeepingEnd` keeps that end whole and elides what comes before it, and the label
// asks its layout for at least the end's width. An empty elidable part keeps the whole
// text (an identifier that is never cut).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // Shows `elidable` followed by `keptEnd`; a later setText() forgets the kept end.
    void setTextKeepingEnd(const QString &elidable, const QString &keptEnd);
    // The end kept whole; empty when the whole text may elide.
    QString keptEnd() const;

    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;
    // Whether the current width cuts the text.
    bool isElided() const { return shownText() != text(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_keptEnd;
    // The text the kept end belongs to: setText() of another text ends it.
    QString m_keptText;
};

// `elidable` cut with an ellipsis so that it and the whole `keptEnd` fit in `width`; when
// even the end does not fit, both elide together as one text.
QString elideKeepingEnd(const QFontMetrics &metrics, const QString &elidable, const QString &keptEnd, int width);

// The width that shows `text` whole in `font`: rounded up and one more, since a painter
// may measure a fraction wider than the integer metrics.
int wholeTextWidth(const QFont &font, const QString &text);

} // namespace kelmor
