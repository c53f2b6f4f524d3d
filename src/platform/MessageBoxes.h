#pragma once
// Every message box of the program goes through here, so that tests can
// script the answers and read what was shown.
#include <QString>
#include <QStringList>

class QWidget;

namespace tavo {

class MessageBoxes {
public:
    virtual ~MessageBoxes();

    // The platform's warning dialog: its standard caption, warning icon, OK.
    virtual void warning(QWidget *parent, const QString &text) = 0;
    // The application's own box: given caption, no icon, OK.
    virtual void notice(QWidget *parent, const QString &caption, const QString &text) = 0;
    // Information icon, OK.
    virtual void information(QWidget *parent, const QString &caption, const QString &text) = 0;
    // Question icon, "Sim" and "Não"; true for "Sim".
    virtual bool confirm(QWidget *parent, const QString &caption, const QString &text) = 0;
    // The standard error box: error icon, OK; the caption is the program's title.
    virtual void error(QWidget *parent, const QString &caption, const QString &text) = 0;
    // No icon, one button per choice, the first the default; the index of the one
    // chosen, -1 for Escape or the close box.
    virtual int choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &choices) = 0;

    static QString warningCaption();   // "Atenção"

    // The boxes in use: the real ones unless a test installed others.
    static MessageBoxes &instance();
    // nullptr puts the real boxes back.
    static void setInstance(MessageBoxes *boxes);
};

// The real boxes, on QMessageBox with Portuguese buttons.
class QtMessageBoxes : public MessageBoxes {
public:
    void warning(QWidget *parent, const QString &text) override;
    void notice(QWidget *parent, const QString &caption, const QString &text) override;
    void information(QWidget *parent, const QString &caption, const QString &text) override;
    bool confirm(QWidget *parent, const QString &caption, const QString &text) override;
    void error(QWidget *parent, const QString &caption, const QString &text) override;
    int choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &choices) override;
};

} // namespace tavo
