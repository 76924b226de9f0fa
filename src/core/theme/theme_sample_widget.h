#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelmor {

// A small page with one of each themed control (app bar, navigation rail, card, chips,
// every button kind, segmented buttons, text fields, snack bar), for judging the themes.
// Its texts come from the localisation tables and follow a language change.
class ThemeSampleWidget : public QWidget {
    Q_OBJECT

public:
    explicit ThemeSampleWidget(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void paintAccents();

    QLabel *m_title = nullptr;
    QLabel *m_cardTitle = nullptr;
    QLabel *m_cardSubtitle = nullptr;
    QLabel *m_typeChip = nullptr;
    QLabel *m_statusChip = nullptr;
    QLabel *m_photoChip = nullptr;
    QLabel *m_accentBar = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_phoneLabel = nullptr;
    QLineEdit *m_phone = nullptr;
    QLabel *m_phoneError = nullptr;
    QPushButton *m_filled = nullptr;
    QPushButton *m_tonal = nullptr;
    QPushButton *m_outlined = nullptr;
    QPushButton *m_text = nullptr;
    QPushButton *m_fab = nullptr;
    QPushButton *m_filterChip = nullptr;
    QPushButton *m_light = nullptr;
    QPushButton *m_dark = nullptr;
    QLabel *m_themeLabel = nullptr;
    QLabel *m_snackText = nullptr;
    QPushButton *m_snackAction = nullptr;
    QList<QToolButton *> m_destinations;
};

} // namespace kelmor
