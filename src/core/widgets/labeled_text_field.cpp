#include "core/widgets/labeled_text_field.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/text_input_binding.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelmor {

namespace {

// A key that changes a line's text: one that types, deletes or pastes.
bool editsLineText(const QKeyEvent *key)
{
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint())
        return true;
    return key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste) ||
           key->matches(QKeySequence::Cut) || key->matches(QKeySequence::DeleteStartOfWord) ||
           key->matches(QKeySequence::DeleteEndOfWord);
}

// A key that moves the cursor in a line (or the selection's end).
bool movesLineCursor(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return key->matches(QKeySequence::SelectAll);
    }
}

} // namespace

LabeledTextField::LabeledTextField(const QString &label, int lines, const KelmorTextInputConfig &config,
                                   QWidget *parent)
    : QWidget(parent), m_lines(std::max(1, lines)), m_action(config.action), m_maxLines(m_lines),
      m_shownLines(m_lines)
{
    m_label = new ElidedLabel(label, this);
    m_label->setProperty("fieldLabel", true);

    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    if (m_lines == 1) {
        m_line = new QLineEdit(this);
        applyTextInputConfig(m_line, config);
        m_line->installEventFilter(this);
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (!m_settingText)
                Q_EMIT textEdited(text);
        });
        connect(m_line, &QLineEdit::returnPressed, this, [this, action = config.action] {
            if (action != TextInputAction::Next)
                return;
            // On to the next input: past this field's own button (a contact picker).
            focusNextChild();
            if (QApplication::focusWidget() != m_line && isAncestorOf(QApplication::focusWidget()))
                focusNextChild();
        });
        m_row->addWidget(m_line, 1);
    } else {
        m_multi = new QPlainTextEdit(this);
        applyTextInputConfig(m_multi, config);
        m_multi->setTabChangesFocus(true);
        m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // The editor is as high as its lines (fitLines); an expanding one would make the
        // field share a page's free height and float apart from its label.
        m_multi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_multi->installEventFilter(this);
        m_multi->viewport()->installEventFilter(this);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (m_maxLines != m_lines)
                fitLines();
            if (!m_settingText)
                Q_EMIT textEdited(m_multi->toPlainText());
        });
        connect(m_multi, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            if (m_maxLines != m_lines && m_multi->hasFocus())
                keepCursorInPage();
        });
        m_row->addWidget(m_multi, 1);
        fitLines();
    }
    m_label->setBuddy(input());
    setFocusProxy(input());
    setAccessibleName(label);
    input()->setAccessibleName(label);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addLayout(m_row);
}

QString LabeledTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void LabeledTextField::setText(const QString &text)
{
    if (text == this->text())
        return;
    m_settingText = true;
    if (m_line) {
        m_line->setText(text);
        // A line edit puts its cursor after the text and shows the end of a long one (a
        // name's last words); a form shows its start until the user moves into the field.
        m_showsStart = !m_line->hasFocus();
        if (m_showsStart)
            m_line->setCursorPosition(0);
    } else {
        m_multi->setPlainText(text);
    }
    m_settingText = false;
}

void LabeledTextField::setLabel(const QString &label)
{
    m_label->setText(label);
    setAccessibleName(label);
    input()->setAccessibleName(label);
}

QString LabeledTextField::label() const
{
    return m_label->text();
}

void LabeledTextField::setTrailingWidget(QWidget *widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

QWidget *LabeledTextField::input() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

bool LabeledTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line)
        keepStartShown(event);
    if (watched == input() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The label takes the primary colour while its input has the focus.
        m_label->setProperty("focused", event->type() == QEvent::FocusIn);
        repolish(m_label);
    }
    // The style sheet's insets are known only once the input is polished.
    if (watched == m_multi && (event->type() == QEvent::FontChange || event->type() == QEvent::Polish ||
                               event->type() == QEvent::StyleChange))
        fitLines();
    if (m_multi && watched == m_multi->viewport() && event->type() == QEvent::Resize) {
        fitLines();
        // The editor wraps its text anew for the new width only after this filter has
        // seen the resize: a field that grows counts its lines again once it has.
        if (m_maxLines != m_lines && !m_refitQueued) {
            m_refitQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_refitQueued = false;
                    fitLines();
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LabeledTextField::keepStartShown(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Entered from the keyboard (Tab, or the router placing the focus on a form's
        // first field), a line edit selects its text with the cursor after it, showing a
        // long text's end. Selected the other way round, the text still goes with the
        // first key typed, End and the arrows still reach its end, and it shows its start.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) &&
            m_line->inputMask().isEmpty() && !m_line->hasSelectedText()) {
            m_line->setSelection(int(m_line->text().size()), -int(m_line->text().size()));
            m_showsStart = false;
        }
        break;
    }
    case QEvent::KeyPress: {
        if (!m_showsStart)
            break;
        // Shown from its start while the form placed the focus here, the text takes the
        // first key typed after it (or in place of a selection), as a line edit's own
        // cursor would; a key that moves the cursor moves it from the start.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (editsLineText(key) && !m_line->hasSelectedText())
            m_line->end(false);
        m_showsStart = !editsLineText(key) && !movesLineCursor(key);
        break;
    }
    case QEvent::InputMethod:
        if (m_showsStart && !m_line->hasSelectedText())
            m_line->end(false);
        m_showsStart = false;
        break;
    case QEvent::MouseButtonPress:
        m_showsStart = false;
        break;
    default:
        break;
    }
}

void LabeledTextField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (m_multi && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitLines();
}

void LabeledTextField::setMaximumLines(int maximum)
{
    m_maxLines = maximum <= 0 ? 0 : std::max(maximum, m_lines);
    if (!m_multi)
        return;
    // A field that grows without limit never scrolls inside: the page does.
    m_multi->setVerticalScrollBarPolicy(m_maxLines == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitLines();
}

int LabeledTextField::textLines(int limit) const
{
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(m_multi->document()->documentLayout());
    // Before the editor has its width every line would wrap at each word: count the
    // paragraphs until it has one.
    const bool wrapsAtWidth = layout && m_multi->viewport()->width() > 4 * QFontMetrics(m_multi->font()).averageCharWidth();
    int count = 0;
    for (QTextBlock block = m_multi->document()->begin(); block.isValid(); block = block.next()) {
        if (wrapsAtWidth)
            layout->ensureBlockLayout(block);
        count += wrapsAtWidth && block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
        if (limit > 0 && count >= limit)
            return limit;
    }
    return count;
}

void LabeledTextField::fitLines()
{
    // `m_lines` lines of the editor's font inside the viewport, or as many as the text
    // takes between the bounds. What the frame and the style's insets take is what the
    // editor is taller than its viewport, known once both are laid out; every resize of
    // the viewport checks the height again (the text wraps anew).
    int lines = m_lines;
    if (m_maxLines != m_lines)
        lines = std::max(m_lines, textLines(m_maxLines));
    m_shownLines = lines;
    // The editor lays each line out in whole pixels, the font's line spacing rounded up,
    // and counts its last line as shown only with a pixel free below the margin under it.
    const int lineHeight = int(std::ceil(QFontMetricsF(m_multi->font()).lineSpacing()));
    const int documentMargin = int(m_multi->document()->documentMargin());
    const int content = lineHeight * lines + 2 * documentMargin + 1;
    const int chrome = std::max(0, m_multi->height() - m_multi->viewport()->height());
    const int height = content + std::max(chrome, 2 * m_multi->frameWidth());
    if (m_multi->minimumHeight() != height || m_multi->maximumHeight() != height)
        m_multi->setFixedHeight(height);
}

void LabeledTextField::keepCursorInPage()
{
    // The field grows below the cursor on the next layout pass; then the page shows the
    // cursor's line.
    scrollIntoView(m_multi->viewport(), m_multi->cursorRect());
}

} // namespace kelmor
