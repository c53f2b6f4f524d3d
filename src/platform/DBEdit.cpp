#include "DBEdit.h"

#include "Application.h"

#include "FocusUtil.h"

#include <QFocusEvent>
#include <QLocale>

namespace tavo {

DBEdit::DBEdit(QWidget *parent) : MaskEdit(parent), m_link(new FieldLink(this))
{
    m_link->onDataChange = [this] { showField(); };
    m_link->onUpdateData = [this] {
        if (Field *f = m_link->field())
            writeField(*f);
    };
    m_link->onFieldChange = [this] { maskChanged(); };
    showField();
}

DBEdit::DBEdit(DataSource *source, const QString &field, QWidget *parent) : DBEdit(parent)
{
    m_link->setFieldName(field);
    m_link->setDataSource(source);
}

// The link outlives this part of the box: it must not call back into it.
DBEdit::~DBEdit() { m_link->onDataChange = m_link->onUpdateData = m_link->onFieldChange = nullptr; }

QString DBEdit::maskFor(const Field &field) const { return field.EditMask(); }

QString DBEdit::fieldText(const Field &field, bool editing) const
{
    if (isMasked() || editing)
        return field.AsString();
    return field.DisplayText();
}

void DBEdit::writeField(Field &field) { field.SetAsString(storedText()); }

void DBEdit::showField()
{
    Field *f = m_link->field();
    QLineEdit::setReadOnly(!m_link->canModify());
    if (!f) {
        setEditMask(QString());
        if (!text().isEmpty())
            setText(QString());
        return;
    }
    const QString mask = maskFor(*f);
    if (mask != editMaskText())
        setEditMask(mask);
    if (isMasked()) {
        setStoredText(fieldText(*f, true));
    } else {
        const QString t = fieldText(*f, m_focused && m_link->canModify());
        if (t != text())
            setText(t);
        // Setting the length again would drop the selection.
        const int length = f->DataType() == FieldType::String && f->Size() > 0 ? f->Size() : 32767;
        if (maxLength() != length)
            setMaxLength(length);
    }
}

void DBEdit::maskChanged()
{
    Field *f = m_link->field();
    if (f && m_link->modified())
        setEditMask(maskFor(*f));   // the typing stays, under the new mask
    else
        showField();
}

bool DBEdit::cancelUserChange()
{
    if (!m_link->modified())
        return false;
    m_link->reset();
    selectAll();
    return true;
}

bool DBEdit::acceptsCharacter(QChar c) const
{
    const Field *f = m_link->field();
    if (!f)
        return false;
    const bool digit = c >= u'0' && c <= u'9';
    switch (f->DataType()) {
    case FieldType::Integer:
        return digit || c == u'+' || c == u'-';
    case FieldType::Float:
        return digit || c == u'+' || c == u'-' || c == u'e' || c == u'E' || c == QLocale().decimalPoint().front();
    default:
        return true;
    }
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    m_focused = true;
    if (!m_link->modified())
        showField();   // the edit text instead of the display text
    MaskEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    MaskEdit::focusOutEvent(event);
    // Switching windows or opening a menu does not leave the box.
    const Qt::FocusReason r = event->reason();
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)
        return;
    if (!m_focused)
        return;   // a focus-out with no focus-in before it
    m_focused = false;
    try {
        m_link->updateRecord();
    } catch (...) {
        // The typing stays for the user to correct, with the focus here.
        selectAll();
        HoldFocus(this);
        Application::showException(std::current_exception());
        return;
    }
    if (!m_link->modified())
        showField();
    if (onExit)
        Application::runHandler(onExit);
}

} // namespace tavo
