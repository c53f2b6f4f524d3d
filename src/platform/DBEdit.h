#pragma once
// Edit box bound to a field: shows the current record's value (through the
// field's edit mask when it has one), puts the record set into edit when the
// user changes the text, and writes the field when the focus leaves the box
// or when the set posts.
#include "DataSource.h"
#include "MaskEdit.h"

#include <functional>

namespace tavo {

class DBEdit : public MaskEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    DBEdit(DataSource *source, const QString &field, QWidget *parent = nullptr);
    ~DBEdit() override;

    DataSource *dataSource() const { return m_link->dataSource(); }
    void setDataSource(DataSource *source) { m_link->setDataSource(source); }
    const QString &dataField() const { return m_link->fieldName(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    // The bound field; nullptr while the set is closed or lacks the field.
    Field *field() const { return m_link->field(); }

    // The read-only setting; a box without a field is never editable either.
    bool isReadOnly() const { return m_link->readOnly(); }
    void setReadOnly(bool on) { m_link->setReadOnly(on); }

    // The box holds typing that the field does not have yet.
    bool modified() const { return m_link->modified(); }

    // Runs when the focus leaves the box, after the field was written. It may
    // throw (a silent abort after its own message, say); the exception leaves
    // the focus-out event for the application object to handle.
    std::function<void()> onExit;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    bool beginUserChange() override { return m_link->edit(); }
    void userChanged() override { m_link->setModified(); }
    bool cancelUserChange() override;
    bool acceptsCharacter(QChar c) const override;

    // How the field is typed, shown and written; the date edit has its own.
    virtual QString maskFor(const Field &field) const;
    // The stored value for a masked box, else the text to show.
    virtual QString fieldText(const Field &field, bool editing) const;
    virtual void writeField(Field &field);

    FieldLink *link() const { return m_link; }
    void showField();

private:
    void maskChanged();

    FieldLink *m_link;
    bool m_focused = false;
};

} // namespace tavo
