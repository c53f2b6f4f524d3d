/*
 * Takes the place of the boxes in use while an object of the class lives: a call is recorded, the
 * onShow hook runs, and then a queued answer is returned where one is due. Nested objects must be
 * destroyed in reverse order, as each holds a pointer to the boxes before it.
 */
#include "ScriptedMessageBoxes.h"

namespace tavo {

ScriptedMessageBoxes::ScriptedMessageBoxes()
    : m_previous(&MessageBoxes::instance())
{
    MessageBoxes::setInstance(this);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    // Boxes installed later by someone else are left in place.
    if (&MessageBoxes::instance() == this)
        MessageBoxes::setInstance(m_previous);
}

void ScriptedMessageBoxes::record(Kind kind, QWidget *parent, const QString &caption, const QString &text,
                                  const QStringList &choices)
{
    shown.append(Box{kind, caption, text, parent, choices});
    // Runs before confirm() and choose() read their queues, so the hook can still put in the
    // answer.
    if (onShow)
        onShow(shown.constLast());
}

void ScriptedMessageBoxes::warning(QWidget *parent, const QString &text)
{
    record(Kind::Warning, parent, warningCaption(), text);
}

void ScriptedMessageBoxes::notice(QWidget *parent, const QString &caption, const QString &text)
{
    record(Kind::Notice, parent, caption, text);
}

void ScriptedMessageBoxes::information(QWidget *parent, const QString &caption, const QString &text)
{
    record(Kind::Information, parent, caption, text);
}

bool ScriptedMessageBoxes::confirm(QWidget *parent, const QString &caption, const QString &text)
{
    record(Kind::Confirm, parent, caption, text);
    return answers.isEmpty() ? false : answers.dequeue();
}

void ScriptedMessageBoxes::error(QWidget *parent, const QString &caption, const QString &text)
{
    record(Kind::Error, parent, caption, text);
}

int ScriptedMessageBoxes::choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &choices)
{
    record(Kind::Choose, parent, caption, text, choices);
    // this-> is needed, since the parameter hides the queue of the same name.
    return this->choices.isEmpty() ? -1 : this->choices.dequeue();
}

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList out;
    for (const Box &b : shown)
        out << b.text;
    return out;
}

} // namespace tavo
