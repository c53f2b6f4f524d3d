#pragma once
// A line edit that types through an edit mask of the record fields' mask
// language: the text always has the mask's layout, typing overwrites the next
// input place, literals are stepped over, backspace and delete clear places.
// Without a mask it is a plain line edit. Every typed character passes a key
// hook first, and entering by keyboard selects the whole text.
#include "data/EditMask.h"

#include <QLineEdit>

#include <functional>

namespace tavo {

class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    // "" for none. The text keeps its stored value under the new mask. Alternatives
    // ("|") follow the value's length; typing past a full one moves to the next.
    void setEditMask(const QString &mask);
    const QString &editMaskText() const { return m_maskText; }
    const EditMask &editMask() const { return m_mask; }
    bool isMasked() const { return !m_mask.isEmpty(); }

    // An empty value shows an empty box rather than the mask's layout; the
    // layout appears with the first character typed.
    void setBlankWhenEmpty(bool on) { m_blankWhenEmpty = on; }

    // The value behind the text: the mask's stored form when masked.
    QString storedText() const;
    // Shows a stored value through the mask.
    void setStoredText(const QString &stored);

    // Called for every typed character (backspace as U+0008, Enter as U+000D)
    // before the edit takes it; setting the key to 0 discards it.
    std::function<void(QChar &key)> onKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

    // Asked before a change by the user; false refuses it.
    virtual bool beginUserChange() { return !isReadOnly(); }
    // The user changed the text.
    virtual void userChanged() {}
    // Escape: true when the edit dropped a change of its own.
    virtual bool cancelUserChange() { return false; }
    // Whether a typed printable character suits the value at all.
    virtual bool acceptsCharacter(QChar) const { return true; }

private:
    bool changeKey(QKeyEvent *event) const;
    void typeMasked(const QString &chars);
    // c is one of the literals that stand right before `at`.
    bool steppedOverLiteral(int at, QChar c) const;
    // Moves a full text to the next longer alternative of the mask; false when none.
    bool widen(QString &t, int *cursor);
    void clearMasked(bool backwards);
    void pasteMasked();
    void cutMasked();
    QString layoutText() const;
    QString clearPlaces(QString text, int from, int to) const;
    void setMaskedText(const QString &text, int cursor);
    void textEditedElsewhere(const QString &text);

    QString m_maskText;
    EditMask m_mask;
    bool m_blankWhenEmpty = false;
    bool m_inKey = false;
    bool m_away = false;   // lost the focus to another window or a menu
};

} // namespace tavo
