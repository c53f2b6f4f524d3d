#pragma once
// The main window's fixed pixel layout: the design's controls, their geometry and
// fonts, built from one table. Every control is a child named as in the design; the
// ones the window's code and its tests use are also reached through the members below.
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QTabWidget;
class QWidget;

namespace tavo {

class DataSource;
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBRadioGroup;
class FlatButton;

struct MainWindowControls {
    // Header, `Panel1`
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;  // the banner
    DBRadioGroup *DBRadioGroup1 = nullptr;
    QLabel *lblTipoPessoa = nullptr;
    DBEdit *DBEdit1 = nullptr;  // CNPJ_CPF
    QLabel *Label14 = nullptr;
    DBEdit *DBEdit2 = nullptr;  // INSC_ESTADUAL
    DBEdit *DBEdit3 = nullptr;  // NOME_FORNECEDOR
    DBEdit *DBEdit4 = nullptr;  // NOME_CONTATO
    DBEdit *DBEdit6 = nullptr;  // TELEFONE

    // Command bar, `Panel2`
    QFrame *Panel2 = nullptr;
    QLabel *lData = nullptr;
    DBDateEdit *edtData = nullptr;
    QLabel *lValidade = nullptr;
    DBEdit *edtValidadeProposta = nullptr;
    FlatButton *Gravar = nullptr;
    FlatButton *Cancelar = nullptr;
    FlatButton *Apagar = nullptr;
    FlatButton *spbImprimir = nullptr;
    FlatButton *Fechar = nullptr;
    QCheckBox *ckOmiti = nullptr;
    QCheckBox *ckImpItemComCotacao = nullptr;

    // Pages, `PageControl1`
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabGeral = nullptr;
    DBGrid *Grid = nullptr;
    QWidget *tabTecnica = nullptr;
    QComboBox *ComboBox1 = nullptr;  // lot
    QComboBox *ComboBox4 = nullptr;  // technical item
    QGroupBox *GroupBox1 = nullptr;
};

// Lays the three regions out on `window` (which gets the design's font and colours),
// the header's edits bound to `header`, and fills `controls`.
void BuildMainWindowLayout(QWidget *window, DataSource *header, MainWindowControls &controls);

// A label as wide as its text, as the window platform sizes its labels: a substitute
// font a pixel wider must not cut the text. A right-aligned one keeps its right edge.
void FitLabelToText(QLabel *label);

} // namespace tavo
