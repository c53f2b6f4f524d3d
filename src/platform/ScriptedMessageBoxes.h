#pragma once
// Message boxes for tests: nothing is shown; every box is recorded and
// confirm() takes its answers from a queue (No when the queue is empty).
#include "MessageBoxes.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavo {

class ScriptedMessageBoxes : public MessageBoxes {
public:
    enum class Kind { Warning, Notice, Information, Confirm, Error };
    struct Box {
        Kind kind;
        QString caption;
        QString text;
        QWidget *parent;
    };

    // Installs itself as the boxes in use, and puts back what was there before
    // when it goes.
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
    ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

    void warning(QWidget *parent, const QString &text) override;
    void notice(QWidget *parent, const QString &caption, const QString &text) override;
    void information(QWidget *parent, const QString &caption, const QString &text) override;
    bool confirm(QWidget *parent, const QString &caption, const QString &text) override;
    void error(QWidget *parent, const QString &caption, const QString &text) override;

    QList<Box> shown;
    QQueue<bool> answers;
    // Runs while a box is "up", e.g. to look at the focus at that moment.
    std::function<void(const Box &)> onShow;

    int count() const { return int(shown.size()); }
    const Box &last() const { return shown.constLast(); }
    QStringList texts() const;
    void clear() { shown.clear(); }

private:
    void record(Kind kind, QWidget *parent, const QString &caption, const QString &text);
    MessageBoxes *m_previous;
};

} // namespace tavo
