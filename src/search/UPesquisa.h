#pragma once
// The item search dialog: moves the current row of the active tab's record set
// to the first item whose description begins with the typed text.
#include <QChar>
#include <QDialog>

class QFrame;
class QLineEdit;

namespace tavo {

class DataSource;
class DBGrid;
class FlatButton;
class RecordSet;

class TFrm_Pesquisa : public QDialog {
    Q_OBJECT
public:
    enum TCloseAction { caNone, caHide, caFree };

    // `gridSource` is what the grid lists: `dsComercial` on the commercial tab,
    // the technical data source otherwise. The grid shares that set's current row.
    TFrm_Pesquisa(DataSource *gridSource, DataSource *dsComercial, QWidget *parent = nullptr);
    ~TFrm_Pesquisa() override;

    // Modal run on an object the caller owns (a local, as the main window does):
    // it goes with the caller's scope. Shown without exec() the dialog frees
    // itself when it closes.
    int exec() override;

    // --- controls, by the names of the dialog's design
    QFrame *Panel1;
    QFrame *Panel2;
    QLineEdit *Edit1;
    FlatButton *SpeedButton1;
    DBGrid *DBGrid1;
    QFrame *Panel3;
    FlatButton *Fechar;

    // --- handlers
    void SpeedButton1Click(QObject *Sender = nullptr);
    void Edit1KeyPress(QObject *Sender, QChar &Key);
    void Edit1Exit(QObject *Sender = nullptr);
    void DBGrid1DblClick(QObject *Sender = nullptr);
    void FecharClick(QObject *Sender = nullptr);
    void FormClose(QObject *Sender, TCloseAction &Action);
    void FormKeyPress(QObject *Sender, QChar &Key);

    static const QString Prompt;   // the field's text on opening

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void alignControls();
    void fitColumn();
    RecordSet *searchedSet() const;

    DataSource *m_dsComercial;
    bool m_modal = false;
    bool m_closed = false;
    bool m_centred = false;
    int m_fittedWidth = -1;   // the column's width as last fitted
};

// The dialog while one is open (the last one created), else nullptr.
extern TFrm_Pesquisa *Frm_Pesquisa;

} // namespace tavo
