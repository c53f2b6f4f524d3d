/*
 * Shows a field's value as one chosen radio button and writes the choice back through the
 * FieldLink. Data comes in through onDataChange to showField, which finds the matching item and
 * hands its index to showIndex. Clicks and arrow keys meet in clicked, which may refuse; an
 * accepted choice waits in m_index until updateRecord calls onUpdateData. The event filter on the
 * buttons blocks input while the field can't be modified and notices when the focus leaves the
 * whole group.
 */
#include "DBRadioGroup.h"

#include "Application.h"

#include "FocusUtil.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>

namespace tavo {

DBRadioGroup::DBRadioGroup(QWidget *parent)
    : QGroupBox(parent), m_link(new FieldLink(this)), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &DBRadioGroup::clicked);
    m_link->onDataChange = [this] { showField(); };
    m_link->onUpdateData = [this] {
        if (Field *f = m_link->field())
            f->SetAsString(m_index >= 0 ? valueOf(m_index) : QString());
    };
}

// The link is a child object and outlives this destructor, so its callbacks, which capture this,
// are cleared here.
DBRadioGroup::~DBRadioGroup() { m_link->onDataChange = m_link->onUpdateData = nullptr; }

void DBRadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void DBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    showField();
}

void DBRadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    arrange();
}

// A missing or empty stored value falls back to the caption: with items "Yes", "No" and values
// "Y", "", index 0 gives "Y" and index 1 gives "No".
QString DBRadioGroup::valueOf(int index) const
{
    if (index < 0)
        return {};
    if (index < m_values.size() && !m_values.at(index).isEmpty())
        return m_values.at(index);
    return index < m_items.size() ? m_items.at(index) : QString();
}

QString DBRadioGroup::value() const { return valueOf(m_index); }

QRadioButton *DBRadioGroup::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void DBRadioGroup::rebuild()
{
    // The proxy is one of the buttons deleted next; showIndex sets a new one at the end.
    setFocusProxy(nullptr);
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new QRadioButton(m_items.at(i), this);
        b->installEventFilter(this);
        m_group->addButton(b, i);
        m_buttons.append(b);
        b->show();
    }
    arrange();
    showField();
}

// Items fill the columns one after the other, each column from the top, in
// cells of equal size below the caption.
void DBRadioGroup::arrange()
{
    const int n = int(m_buttons.size());
    if (n == 0)
        return;
    // Rounded up: 5 items in 2 columns make 3 per column, so items 0 to 2 fill the first and 3 and
    // 4 the second.
    const int perColumn = (n + m_columns - 1) / m_columns;
    const int width = (this->width() - 10) / m_columns;
    const int caption = fontMetrics().height();
    const int room = qMax(0, height() - caption - 5);
    const int height = qMax(1, room / perColumn);
    // Half the pixels left over go above the first row. With room 80 and 3 rows, each is 26 high
    // and 2 remain, so the rows start 1 pixel lower.
    const int top = caption + 1 + (room % perColumn) / 2;
    for (int i = 0; i < n; ++i)
        m_buttons.at(i)->setGeometry((i / perColumn) * width + 8, (i % perColumn) * height + top, width, height);
}

void DBRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrange();
}

void DBRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrange();
}

void DBRadioGroup::showField()
{
    int index = -1;
    if (const Field *f = m_link->field()) {
        const QString v = f->AsString();
        // The first match wins when two items store the same value.
        for (int i = 0; i < m_buttons.size(); ++i)
            if (valueOf(i) == v) {
                index = i;
                break;
            }
    }
    showIndex(index);
}

// The index must be negative or a position in m_buttons. setChecked does not raise idClicked, so
// showing an index doesn't lead back into clicked.
void DBRadioGroup::showIndex(int index)
{
    m_index = index;
    if (index < 0) {
        // An exclusive group never unchecks its last button by itself.
        m_group->setExclusive(false);
        for (QRadioButton *b : std::as_const(m_buttons))
            b->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_buttons.at(index)->setChecked(true);
    }
    // One tab stop for the group: the chosen item, or the first.
    const int stop = index < 0 ? 0 : index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(button(stop));
}

// On a mouse click Qt has already checked the new button, so each refusal shows m_index again to
// undo that.
void DBRadioGroup::clicked(int index)
{
    if (index == m_index)
        return;
    if (beforeChange && !beforeChange(index)) {
        showIndex(m_index);
        return;
    }
    if (!m_link->edit()) {
        showIndex(m_index);
        return;
    }
    showIndex(index);
    m_link->setModified();
}

void DBRadioGroup::leaving()
{
    if (!m_focused)
        return;
    // Cleared before the write so that a nested call returns at once. When the write throws, the
    // link stays modified and onExit is skipped.
    m_focused = false;
    try {
        m_link->updateRecord();
    } catch (...) {
        HoldFocus(this);
        Application::showException(std::current_exception());
        return;
    }
    if (onExit)
        Application::runHandler(onExit);
}

bool DBRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    auto *b = qobject_cast<QRadioButton *>(watched);
    if (!b || !m_buttons.contains(b))
        return QGroupBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Read-only: the buttons take the focus but not the click.
        if (!m_link->canModify()) {
            if (event->type() == QEvent::MouseButtonPress && b->focusPolicy() != Qt::NoFocus)
                b->setFocus(Qt::MouseFocusReason);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool changes = key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Up
            || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        if (changes && !m_link->canModify())
            return true;
        // An arrow chooses the next or the previous item, round the group, chosen or not.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
            const int n = int(m_buttons.size());
            const int from = int(m_buttons.indexOf(b));
            // Adding n - 1 steps back without going negative: of 3 items, up from 0 gives (0 + 2)
            // % 3 = 2.
            const int to = (from + (key == Qt::Key_Down || key == Qt::Key_Right ? 1 : n - 1)) % n;
            clicked(to);
            // A refused change leaves m_index as it was, and then the focus stays put too.
            if (m_index == to)
                m_buttons.at(to)->setFocus(key == Qt::Key_Up || key == Qt::Key_Left ? Qt::BacktabFocusReason
                                                                                    : Qt::TabFocusReason);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        m_focused = true;
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        // Switching windows or opening a popup doesn't count as leaving, so the choice stays
        // pending.
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)
            break;
        QWidget *now = QApplication::focusWidget();
        if (now && isAncestorOf(now))
            break;   // from one item to another
        // The button has its focus-out first, so that it is left as it should
        // be when the exit throws.
        static_cast<QObject *>(b)->event(event);
        leaving();
        return true;
    }
    default:
        break;
    }
    return QGroupBox::eventFilter(watched, event);
}

} // namespace tavo
