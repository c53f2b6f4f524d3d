#pragma once
// Message boxes for tests: nothing is shown; every box is recorded and
// confirm() and choose() take their answers from queues (No, and Escape, when empty).
#include "MessageBoxes.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavo {

class ScriptedMessageBoxes : public MessageBoxes {
public:
    enum class Kind { Warning, Notice, Information, Confirm, Error, Choose };
    struct Box {
        Kind kind;
        QString caption;
        QString text;
        QWidget *parent;
        QStringList choices = {};   // Choose only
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
    int choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &choices) override;

    QList<Box> shown;
    QQueue<bool> answers;
    // Indexes choose() returns, in turn; -1 (Escape) when the queue is empty.
    QQueue<int> choices;
    // Runs while a box is "up", e.g. to look at the focus at that moment.
    std::function<void(const Box &)> onShow;

    int count() const { return int(shown.size()); }
    const Box &last() const { return shown.constLast(); }
    QStringList texts() const;
    void clear() { shown.clear(); }

private:
    void record(Kind kind, QWidget *parent, const QString &caption, const QString &text, const QStringList &choices = {});
    MessageBoxes *m_previous;
};

} // namespace tavo
