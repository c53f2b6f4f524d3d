#pragma once
// The dialogs of the signing command: the certificate's file, its password (a hidden
// field), where to save, and on Windows the choice among the store's certificates.
// Each has a hook, so that tests answer them; messages go through MessageBoxes.
#include <QDialog>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;

namespace tavo {

namespace SignatureDialogs {
// The platform's file dialogs unless a test set them.
extern std::function<QString(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>
    openFile;
extern std::function<QString(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)>
    saveFile;
} // namespace SignatureDialogs

// "Senha do certificado": one hidden field.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(const QString &certificateName, QWidget *parent = nullptr);
    ~PasswordDialog() override;

    QLineEdit *field() const { return m_field; }
    // The password typed, as UTF-8 bytes that the caller wipes; the field is emptied.
    QByteArray takePassword();

    static void setExecHook(std::function<int(PasswordDialog &)> hook);
    int exec() override;

private:
    QLineEdit *m_field;
};

// "Certificado digital": the store's certificates, one a line, and "Arquivo de certificado
// (.pfx, .p12)...". chosen(): the line's index, or -1 for the file.
class CertificateChoiceDialog : public QDialog {
    Q_OBJECT
public:
    CertificateChoiceDialog(const QStringList &certificates, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    int chosen() const { return m_chosen; }
    void chooseFile();
    void chooseLine(int line);

    static void setExecHook(std::function<int(CertificateChoiceDialog &)> hook);
    int exec() override;

private:
    QListWidget *m_list;
    int m_chosen = -1;
};

} // namespace tavo
