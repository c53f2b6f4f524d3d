/*
 * Types, clears and pastes text through an edit mask on top of QLineEdit. A key first passes
 * onKeyPress; what the hook leaves is sorted into text, Escape, a deleting or clipboard key, or a
 * key for the plain line edit. The key paths ask beginUserChange before they touch the text and
 * call userChanged after a real change. Masked typing and clearing build the new layout in a copy
 * and set it in one go. Edits that bypass the keys arrive by textEdited and are fitted to the mask
 * afterwards; m_inKey keeps the two routes apart.
 */
#include "MaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tavo {

namespace {

// Sets a flag for the length of a scope and puts back its former value, so a nested use does not
// clear the flag of the outer one.
struct Flag {
    explicit Flag(bool &f) : f(f), was(f) { f = true; }
    ~Flag() { f = was; }
    bool &f;
    bool was;
};

bool printable(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

const QChar kBackspace(8);

} // namespace

MaskEdit::MaskEdit(QWidget *parent) : QLineEdit(parent)
{
    // QLineEdit emits textEdited for edits by the user but not for setText, so texts set by this
    // class do not come back here.
    connect(this, &QLineEdit::textEdited, this, &MaskEdit::textEditedElsewhere);
}

void MaskEdit::setEditMask(const QString &mask)
{
    if (mask == m_maskText)
        return;
    // The value must be read while the old mask is still in place, since storedText takes the
    // layout off by m_mask.
    const QString stored = storedText();
    m_maskText = mask;
    m_mask = EditMask::parseFor(mask, stored);
    if (isMasked() && maxLength() != 32767)
        setMaxLength(32767);
    setStoredText(stored);
}

QString MaskEdit::storedText() const
{
    return isMasked() ? m_mask.storedFromEdit(text()) : text();
}

void MaskEdit::setStoredText(const QString &stored)
{
    QString t;
    if (!m_maskText.isEmpty())
        m_mask = EditMask::parseFor(m_maskText, stored);
    if (!isMasked() || !(m_blankWhenEmpty && stored.isEmpty()))
        t = m_mask.formatStored(stored);
    // setText would move the cursor and drop the selection and undo history, so an equal text is
    // left alone.
    if (t != text())
        setText(t);
}

// Fills the text up to the mask's layout, so that places can be reached by index even when the box
// is blank. A text of 3 characters under a layout of 8 gets the layout's last 5.
QString MaskEdit::layoutText() const
{
    const QString t = text();
    const QString empty = m_mask.emptyText();
    return t.size() >= empty.size() ? t : t + empty.mid(t.size());
}

// Blanks the input places from `from` up to but not including `to`; literals stand, so nothing
// shifts. With a mask of 8 and a text of 10, clearing 6 to 10 blanks 6 and 7 and removes the last
// two characters.
QString MaskEdit::clearPlaces(QString t, int from, int to) const
{
    const int len = m_mask.length();
    for (int i = from; i < to && i < len && i < t.size(); ++i)
        if (!m_mask.isLiteral(i))
            t[i] = m_mask.blank;
    // Characters past the mask's end (a stored value longer than the mask) go.
    const int tail = qMax(from, len);
    if (to > tail && tail < t.size())
        t.remove(tail, to - tail);
    return t;
}

void MaskEdit::setMaskedText(const QString &t, int cursor)
{
    setText(t);
    setCursorPosition(cursor);
}

bool MaskEdit::steppedOverLiteral(int at, QChar c) const
{
    // Only the unbroken run of literals before the cursor counts. With the cursor at 5 in "(48)
    // 3333-4444", both the space and the closing bracket are found.
    for (int i = qMin(at, m_mask.length()) - 1; i >= 0 && m_mask.isLiteral(i); --i)
        if (m_mask.places.at(i).literal == c)
            return true;
    return false;
}

// Takes the first alternative with more room than the present mask. On success m_mask is replaced,
// so the caller must read the length anew; on failure t and the cursor are untouched.
bool MaskEdit::widen(QString &t, int *cursor)
{
    const QStringList alts = EditMask::alternatives(m_maskText);
    const QString stored = m_mask.storedFromEdit(t);
    for (const QString &alt : alts) {
        const EditMask m = EditMask::parse(alt);
        if (m.storedRoom() <= m_mask.storedRoom())
            continue;
        m_mask = m;
        t = m_mask.formatStored(stored);
        // On after the last character typed so far.
        int at = 0;
        // Each stored character fills one input place: three of them, in a layout whose only
        // literal is at 2, move the cursor to 1, 2 and then 4.
        for (int i = 0; i < stored.size(); ++i)
            at = m_mask.nextInput(at) + 1;
        *cursor = at;
        return true;
    }
    return false;
}

void MaskEdit::typeMasked(const QString &chars)
{
    int len = m_mask.length();
    QString t = layoutText();
    int cur = text().isEmpty() ? 0 : cursorPosition();
    int selFrom = -1, selTo = -1;
    if (hasSelectedText()) {
        selFrom = selectionStart();
        selTo = selFrom + int(selectedText().size());
    }
    bool beeped = false;
    for (QChar c : chars) {
        // A trial copy: it becomes t once the character is taken, so a refused one leaves the
        // selection and its contents as they were.
        QString next = t;
        int at = cur;
        if (selFrom >= 0) {
            next = clearPlaces(t, selFrom, selTo);
            at = selFrom;
        }
        // A literal typed where it stands steps over it.
        if (at < len && m_mask.isLiteral(at) && m_mask.places.at(at).literal == c) {
            t = next;
            cur = at + 1;
            selFrom = -1;
            continue;
        }
        // ...and so does one of the literals the cursor has just been moved past, as
        // when "(48) 3333-4444" is typed whole: it must not take the next place.
        if (selFrom < 0 && steppedOverLiteral(at, c))
            continue;
        int p = m_mask.nextInput(at);
        QChar converted;
        if (p >= len && selFrom < 0 && widen(t, &cur)) {
            // The longer form takes the value as typed so far and this character next.
            len = m_mask.length();
            next = t;
            at = cur;
            p = m_mask.nextInput(at);
        }
        if (p >= len || p >= next.size() || !m_mask.accepts(p, c, &converted)) {
            // Only a single character beeps; within a longer string an unfit one is skipped and
            // the next is tried at the same place.
            if (!beeped && chars.size() == 1)
                QApplication::beep();
            beeped = true;
            continue;
        }
        next[p] = converted == u' ' ? m_mask.blank : converted;
        t = next;
        // The cursor goes straight to the next input place: once 8 fills place 2 of "(48)
        // 3333-4444", it stands at 5. After the last place it stands just behind it.
        const int after = m_mask.nextInput(p + 1);
        cur = after < len ? after : p + 1;
        selFrom = -1;
    }
    if (t != text()) {
        setMaskedText(t, cur);
        userChanged();
    } else if (selFrom < 0) {
        setCursorPosition(cur);
    }
}

// Clears in place, so later characters do not move up. A selection wins over the direction.
void MaskEdit::clearMasked(bool backwards)
{
    if (text().isEmpty())
        return;
    QString t = layoutText();
    int cur = cursorPosition();
    if (hasSelectedText()) {
        const int from = selectionStart();
        t = clearPlaces(t, from, from + int(selectedText().size()));
        cur = from;
    } else if (backwards) {
        // Literals before the cursor are passed over: at 5 in "(48) 3333-4444", backspace blanks
        // place 2 and leaves the cursor there.
        const int p = m_mask.previousInput(cur - 1);
        if (p >= 0) {
            t[p] = m_mask.blank;
            cur = p;
        } else if (cur > m_mask.length()) {
            t = clearPlaces(t, cur - 1, cur);
            --cur;
        }
    } else {
        const int p = m_mask.nextInput(cur);
        if (p < m_mask.length())
            t[p] = m_mask.blank;
        else if (cur < t.size())
            t = clearPlaces(t, cur, cur + 1);
    }
    if (t != text()) {
        setMaskedText(t, cur);
        userChanged();
    } else {
        setCursorPosition(cur);
    }
}

// Filters the clipboard and hands the rest to typeMasked, so pasted literals are stepped over as
// if typed.
void MaskEdit::pasteMasked()
{
    QString clip = QGuiApplication::clipboard()->text();
    clip.remove(u'\r');
    clip.remove(u'\n');
    QString kept;
    for (QChar c : clip)
        if (acceptsCharacter(c))
            kept += c;
    if (!kept.isEmpty())
        typeMasked(kept);
}

void MaskEdit::cutMasked()
{
    if (!hasSelectedText())
        return;
    copy();
    clearMasked(false);
}

bool MaskEdit::changeKey(QKeyEvent *e) const
{
    return e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
        || e->matches(QKeySequence::Redo) || e->matches(QKeySequence::Delete)
        || e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord)
        || e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine)
        || e->key() == Qt::Key_Delete;
}

void MaskEdit::keyPressEvent(QKeyEvent *e)
{
    Flag inKey(m_inKey);
    // The characters a key handler sees for this key.
    QString typed = e->text();
    switch (e->key()) {
    case Qt::Key_Backspace: typed = QString(kBackspace); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: typed = QString(QChar(13)); break;
    case Qt::Key_Escape: typed = QString(QChar(27)); break;
    case Qt::Key_Delete: typed.clear(); break;   // a key, not a character
    default: break;
    }
    QString kept = typed;
    if (!typed.isEmpty() && onKeyPress) {
        kept.clear();
        for (QChar c : typed) {
            QChar k = c;
            onKeyPress(k);
            if (!k.isNull())
                kept += k;
        }
        // The hook discarded the key; accepting the event keeps it from the parent, so a discarded
        // Enter or Escape does not act on the window.
        if (kept.isEmpty()) {
            e->accept();
            return;
        }
    }

    if (printable(kept)) {
        QString ok;
        for (QChar c : kept)
            if (acceptsCharacter(c))
                ok += c;
        if (ok.isEmpty()) {
            QApplication::beep();
        } else if (beginUserChange()) {
            if (isMasked()) {
                typeMasked(ok);
            } else {
                const QString before = text();
                // If the hook or the filter changed the characters, the event still carries the
                // old ones, so the kept ones are inserted directly.
                if (ok == e->text())
                    QLineEdit::keyPressEvent(e);
                else
                    insert(ok);
                if (text() != before)
                    userChanged();
            }
        }
        e->accept();
        return;
    }

    if (kept == QString(QChar(27))) {
        if (cancelUserChange())
            e->accept();
        else
            QLineEdit::keyPressEvent(e);
        return;
    }

    const bool backspace = kept == QString(kBackspace);
    if (backspace || changeKey(e)) {
        if (beginUserChange()) {
            const QString before = text();
            if (isMasked()) {
                if (e->matches(QKeySequence::Paste))
                    pasteMasked();
                else if (e->matches(QKeySequence::Cut))
                    cutMasked();
                else if (backspace)
                    clearMasked(true);
                else if (e->key() == Qt::Key_Delete)
                    clearMasked(false);
                // Undo and word deletes have no meaning in a mask.
            } else {
                // The hook made a backspace of another key; passing the event on would apply the
                // original key.
                if (backspace && e->key() != Qt::Key_Backspace)
                    this->backspace();
                else
                    QLineEdit::keyPressEvent(e);
                if (text() != before)
                    userChanged();
            }
        }
        e->accept();
        return;
    }

    QLineEdit::keyPressEvent(e);
}

void MaskEdit::inputMethodEvent(QInputMethodEvent *e)
{
    Flag inKey(m_inKey);
    const QString commit = e->commitString();
    if (commit.isEmpty()) {
        if (!isMasked())
            QLineEdit::inputMethodEvent(e);
        return;
    }
    QString kept;
    for (QChar c : commit) {
        QChar k = c;
        if (onKeyPress)
            onKeyPress(k);
        if (!k.isNull() && k.unicode() >= 32 && acceptsCharacter(k))
            kept += k;
    }
    if (kept.isEmpty() || !beginUserChange()) {
        e->accept();
        return;
    }
    if (isMasked()) {
        typeMasked(kept);
        e->accept();
        return;
    }
    const QString before = text();
    // The event goes on with the filtered text but the same replacement range, so the line edit
    // still replaces what the input method meant.
    e->setCommitString(kept, e->replacementStart(), e->replacementLength());
    QLineEdit::inputMethodEvent(e);
    if (text() != before)
        userChanged();
}

void MaskEdit::textEditedElsewhere(const QString &t)
{
    // Changes that came past the keys: the context menu, a drop.
    if (m_inKey)
        return;
    Flag inKey(m_inKey);
    if (!beginUserChange())
        return;
    if (isMasked()) {
        const int len = m_mask.length();
        // The text may stay if it covers the layout, has its literals in place and holds a blank
        // or an accepted character elsewhere.
        bool fits = t.size() >= len;
        for (int i = 0; fits && i < len; ++i) {
            const QChar c = t.at(i);
            fits = m_mask.isLiteral(i) ? c == m_mask.places.at(i).literal
                                       : (c == m_mask.blank || m_mask.accepts(i, c));
        }
        if (!fits) {
            // Type the new text's characters again from the first place.
            QString redone = m_mask.emptyText();
            int at = 0;
            // Characters that do not suit the place are skipped, and those left when the places
            // are full are dropped: 1234 over two digits, a slash and two digits gives 12/34.
            for (QChar c : t) {
                const int p = m_mask.nextInput(at);
                if (p >= len)
                    break;
                QChar converted;
                if (m_mask.accepts(p, c, &converted) && c != u' ') {
                    redone[p] = converted;
                    at = p + 1;
                }
            }
            setMaskedText(redone, qMin(at, len));
        }
    }
    userChanged();
}

void MaskEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    // A click past what is typed puts the caret on the first empty place, where typing
    // goes on, not past the mask's last place, where it would go nowhere.
    if (!isMasked() || e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier) || hasSelectedText())
        return;
    const QString t = layoutText();
    int end = 0;   // just after the last filled place
    for (int i = 0; i < m_mask.length() && i < t.size(); ++i)
        if (!m_mask.isLiteral(i) && t.at(i) != m_mask.blank && t.at(i) != u' ')
            end = i + 1;
    // In "(48) ____-____" the last filled place is 2, so end is 3 and first is 5: a click at 12
    // moves the caret to 5, one at 1 leaves it.
    const int first = m_mask.nextInput(end);
    if (first < m_mask.length() && cursorPosition() > first)
        setCursorPosition(first);
}

void MaskEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Entering selects all, unless by a click or when coming back from
    // another window or a menu, where the selection stays as it was.
    const Qt::FocusReason r = e->reason();
    const bool back = m_away && (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason);
    m_away = false;
    if (r != Qt::MouseFocusReason && !back)
        selectAll();
}

// A switch of window or an opened menu is no real exit: the form stays, and m_away tells the next
// focusInEvent to keep the selection.
void MaskEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A value cut back to a shorter form is shown in that form once left.
    if (m_maskText.contains(u'|') && !(e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason))
        setStoredText(storedText());
    m_away = e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

} // namespace tavo
