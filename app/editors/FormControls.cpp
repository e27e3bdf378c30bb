/*
 * Small helpers that the editor windows share for their controls. One builds a button that does
 * not take Enter as the default button, one hooks an upper-casing handler onto a line edit, one
 * previews a line edit's text after a keystroke, and one tests whether a typed numeric default can
 * still become valid. They hold no state of their own; KeepUpperCase works only through the
 * textEdited connection it installs.
 */
#include "app/editors/FormControls.h"

#include "access/QvSqlRead.h"
#include "access/QvSqlText.h"

#include <QLineEdit>
#include <QPushButton>

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

void KeepUpperCase(QLineEdit* edit)
{
    // textEdited fires only for user edits, not for setText, so the setText inside this handler
    // does not call it again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString shown = QvSql::TypingCase(text);
        if (shown != text) {
            // setText moves the cursor to the end, so the position is saved first and then put
            // back.
            const int position = edit->cursorPosition();
            edit->setText(shown);
            edit->setCursorPosition(position);
        }
    });
}

QString TextAfterTyping(const QLineEdit* edit, const QString& typed)
{
    QString text = edit->text();
    if (edit->hasSelectedText())
        return text.replace(edit->selectionStart(), edit->selectedText().size(), typed);
    return text.insert(edit->cursorPosition(), typed);
}

bool BeginsNumberDefault(const QString& typed, bool decimals, QChar separator)
{
    const QStringView text = QStringView(typed).trimmed();
    if (QvSql::BeginsContextValue(text))
        return true;
    // One leading sign is skipped, so for "-12" the scan begins at the '1'.
    qsizetype at = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    bool separated = false;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.isDigit())
            continue;
        // With decimals, one separator passes, either the locale's or '.'. With ',' as separator,
        // "1,5" passes but "1,5." fails on the second separator. Without decimals, any non-digit
        // fails.
        if (!decimals || separated || (c != separator && c != u'.'))
            return false;
        separated = true;
    }
    return true;
}
