#include "core/widgets/search_field.h"

#include "core/widgets/text_input_binding.h"

#include <QKeyEvent>

namespace kelmor {

namespace {

bool isPlainEscape(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

SearchField::SearchField(QWidget *parent) : QLineEdit(parent)
{
    applyTextInputConfig(this, KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Search));
}

bool SearchField::event(QEvent *event)
{
    // Claimed before any Esc shortcut of the window while there is a search to clear.
    if (event->type() == QEvent::ShortcutOverride && isPlainEscape(static_cast<QKeyEvent *>(event)) &&
        !text().isEmpty()) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void SearchField::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(event) && !text().isEmpty()) {
        // Undoable like any edit: Ctrl+Z brings the search back.
        selectAll();
        del();
        event->accept();
        return;
    }
    // An empty field leaves Esc to the screen (the router's back).
    QLineEdit::keyPressEvent(event);
}

} // namespace kelmor
