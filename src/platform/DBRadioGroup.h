#pragma once
// Radio group bound to a field: each item stores its value; the item whose
// value the field holds is shown chosen, none when the field holds another.
// A click puts the record set into edit; the choice reaches the field when
// the focus leaves the group or when the set posts.
#include "DataSource.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace tavo {

class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    ~DBRadioGroup() override;

    DataSource *dataSource() const { return m_link->dataSource(); }
    void setDataSource(DataSource *source) { m_link->setDataSource(source); }
    const QString &dataField() const { return m_link->fieldName(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    Field *field() const { return m_link->field(); }

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    // Stored value of each item; an item without one stores its caption.
    QStringList values() const { return m_values; }
    void setValues(const QStringList &values);
    int columns() const { return m_columns; }
    void setColumns(int columns);

    // The chosen item, -1 for none.
    int itemIndex() const { return m_index; }
    // The chosen item's value, "" for none.
    QString value() const;
    QRadioButton *button(int index) const;

    bool isReadOnly() const { return m_link->readOnly(); }
    void setReadOnly(bool on) { m_link->setReadOnly(on); }
    bool modified() const { return m_link->modified(); }

    // Runs when the focus leaves the group, after the field was written.
    std::function<void()> onExit;
    // Asked before a click or a key changes the chosen item; false keeps it.
    std::function<bool(int index)> beforeChange;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString valueOf(int index) const;
    void rebuild();
    void arrange();
    void showField();
    void showIndex(int index);
    void clicked(int index);
    void leaving();

    FieldLink *m_link;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    int m_index = -1;
    bool m_focused = false;
};

} // namespace tavo
