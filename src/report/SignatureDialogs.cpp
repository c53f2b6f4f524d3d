/*
 * Asks the user for what signing needs: the certificate, its password and the file paths. Each
 * dialog's exec() first looks for a hook and shows the real window when none is set; the file
 * choosers are replaceable function variables, so the whole flow can run without a screen. Hooks
 * and choosers are global state shared by all callers, and a replacement stays until it is
 * replaced again. A dialog's answer is read from the object after exec() returns.
 */
#include "SignatureDialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

namespace {

// A static inside the function is built on first use, so a hook can be set even during static
// initialisation. An empty function means that no hook is set.
std::function<int(PasswordDialog &)> &passwordHook()
{
    static std::function<int(PasswordDialog &)> hook;
    return hook;
}

std::function<int(CertificateChoiceDialog &)> &choiceHook()
{
    static std::function<int(CertificateChoiceDialog &)> hook;
    return hook;
}

// The dialog is the parent and so deletes the buttons. OK is wired straight to accept(); a dialog
// that must check something first has to cut that connection, as CertificateChoiceDialog does.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

namespace SignatureDialogs {
// Gives an empty text when the user cancels, and a replacement should do the same.
std::function<QString(QWidget *, const QString &, const QString &, const QString &)> openFile =
    [](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
std::function<QString(QWidget *, const QString &, const QString &, const QString &)> saveFile =
    [](QWidget *parent, const QString &caption, const QString &proposed, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    };
} // namespace SignatureDialogs

PasswordDialog::PasswordDialog(const QString &certificateName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("Senha do certificado"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Senha do certificado digital \"%1\":").arg(certificateName), this);
    // The certificate's name is shown literally; otherwise a name with tags in it could be taken
    // for rich text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("edtSenha"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    layout->addWidget(m_field);
    layout->addWidget(okCancel(this));
    setMinimumWidth(360);
}

// The field is a child widget, which QObject deletes later, so it still exists here. This empties
// it when the dialog is cancelled and takePassword() is not called.
PasswordDialog::~PasswordDialog() { m_field->clear(); }

// Works once: the field is emptied, so a second call gives an empty array. The bytes are UTF-8, so
// "ção" comes out as 5 bytes.
QByteArray PasswordDialog::takePassword()
{
    QByteArray bytes = m_field->text().toUtf8();
    m_field->clear();
    return bytes;
}

void PasswordDialog::setExecHook(std::function<int(PasswordDialog &)> hook) { passwordHook() = std::move(hook); }

// The hook's result stands for the dialog code, so it should return QDialog::Accepted or Rejected.
int PasswordDialog::exec() { return passwordHook() ? passwordHook()(*this) : QDialog::exec(); }

CertificateChoiceDialog::CertificateChoiceDialog(const QStringList &certificates, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CertificateChoiceDialog"));
    setWindowTitle(QStringLiteral("Certificado digital"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Escolha o certificado com que assinar:"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstCertificados"));
    m_list->addItems(certificates);
    // With a line selected from the start, OK works at once. An empty list has current row -1,
    // which chooseLine() ignores, leaving the file button or Cancel.
    if (!certificates.isEmpty())
        m_list->setCurrentRow(0);
    layout->addWidget(m_list, 1);
    auto *file = new QPushButton(QStringLiteral("Arquivo de certificado (.pfx, .p12)..."), this);
    file->setObjectName(QStringLiteral("btnArquivo"));
    connect(file, &QPushButton::clicked, this, &CertificateChoiceDialog::chooseFile);
    layout->addWidget(file, 0, Qt::AlignLeft);
    QDialogButtonBox *buttons = okCancel(this);
    // Without this, OK would also close the dialog when no line is selected, with no choice made.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { chooseLine(m_list->currentRow()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { chooseLine(m_list->currentRow()); });
    layout->addWidget(buttons);
    resize(560, 320);
}

void CertificateChoiceDialog::chooseFile()
{
    // -1 stands for a certificate file instead of a line of the list. It is set before accept(),
    // which ends exec().
    m_chosen = -1;
    accept();
}

// The number is the position in the list given to the constructor, counted from 0: the third
// certificate is 2. With no line selected the dialog stays open.
void CertificateChoiceDialog::chooseLine(int line)
{
    if (line < 0)
        return;
    m_chosen = line;
    accept();
}

// Passing an empty function brings the real window back.
void CertificateChoiceDialog::setExecHook(std::function<int(CertificateChoiceDialog &)> hook)
{
    choiceHook() = std::move(hook);
}

int CertificateChoiceDialog::exec() { return choiceHook() ? choiceHook()(*this) : QDialog::exec(); }

} // namespace tavo
