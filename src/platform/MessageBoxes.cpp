#include "MessageBoxes.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace tavo {

namespace {

MessageBoxes *g_installed = nullptr;

QString shownText(const QString &text)
{
    // A carriage return alone breaks the line, as the texts of the program mean it
    // ("Erro ao salvar arquivo físico" and the reason); Qt would draw it as a blank.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Escape gives up the choice: no button stands for it.
class ChoiceBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

// Button texts are set here, not left to the translations: the boxes read
// "Sim", "Não" and "OK" even where the pt_BR catalogue is missing.
int run(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text, bool yesNo)
{
    QMessageBox box(icon, caption, shownText(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        QAbstractButton *yes = box.addButton(QMessageBox::Yes);
        QAbstractButton *no = box.addButton(QMessageBox::No);
        yes->setText(QStringLiteral("Sim"));
        no->setText(QStringLiteral("Não"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(no);
    } else {
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    return box.exec();
}

} // namespace

MessageBoxes::~MessageBoxes() = default;

QString MessageBoxes::warningCaption()
{
    return QStringLiteral("Atenção");
}

MessageBoxes &MessageBoxes::instance()
{
    static QtMessageBoxes real;
    return g_installed ? *g_installed : real;
}

void MessageBoxes::setInstance(MessageBoxes *boxes)
{
    g_installed = boxes;
}

void QtMessageBoxes::warning(QWidget *parent, const QString &text)
{
    run(parent, QMessageBox::Warning, warningCaption(), text, false);
}

void QtMessageBoxes::notice(QWidget *parent, const QString &caption, const QString &text)
{
    run(parent, QMessageBox::NoIcon, caption, text, false);
}

void QtMessageBoxes::information(QWidget *parent, const QString &caption, const QString &text)
{
    run(parent, QMessageBox::Information, caption, text, false);
}

bool QtMessageBoxes::confirm(QWidget *parent, const QString &caption, const QString &text)
{
    return run(parent, QMessageBox::Question, caption, text, true) == QMessageBox::Yes;
}

void QtMessageBoxes::error(QWidget *parent, const QString &caption, const QString &text)
{
    run(parent, QMessageBox::Critical, caption, text, false);
}

int QtMessageBoxes::choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &choices)
{
    ChoiceBox box(QMessageBox::NoIcon, caption, shownText(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &c : choices)
        buttons << box.addButton(c, QMessageBox::AcceptRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

} // namespace tavo
