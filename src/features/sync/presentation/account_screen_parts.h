#pragma once

#include "core/theme/theme_roles.h"

#include <QPixmap>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace kelmor {

class LabeledTextField;

// Pieces shared by the account screens (welcome, password change, joining a company,
// organisation registration).

// A one-line field with its label above; obscured ("•") when `secret`.
LabeledTextField *accountTextField(const QString &label, bool secret, QWidget *parent);
// A tinted card showing `text`, wrapped; `textLabel` receives the label when given.
QFrame *accountNoticeCard(const QString &text, CardTone tone, QWidget *parent, QLabel **textLabel = nullptr);
// The scrolling page under a screen's app bar, added to `outer`: a column at most
// `maxWidth` wide, centred; the screen lays its contents out in the returned column,
// 16 px in from its sides as the other pages keep theirs.
QWidget *accountPageColumn(QWidget *screen, QVBoxLayout *outer, int maxWidth);
// A wrapped label in `style`.
QLabel *accountText(const QString &text, TextStyle style, QWidget *parent);
// The application's mark: the rounded tile with the initial, `size` pixels square.
QPixmap kelmorMark(int size, qreal devicePixelRatio);
// The account of a device owner as it may be shown to someone else: the first
// character of the name, "•••" and the domain ("a•••@example.ru").
QString maskedAccount(const QString &email);

} // namespace kelmor
