#pragma once
// The main window: header, command bar, and the commercial and technical tabs.
#include "MainWindowLayout.h"
#include "commercial/SaveCommand.h"
#include "data/Proposal.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QMenu;

namespace tavo {

class DataSource;
class SupplierHeader;
class TechnicalOptions;
class ItemSheet;
class SpreadsheetCommands;
class MaximumValueWarning;
class ItemNavigation;
class ProposalCheckCommand;
class LotTotals;
class BrandCopy;
class WindowUndo;
class CloseQuestions;
struct TechnicalLine;

// The controls, by the names of the window's design, come with its layout
// (MainWindowLayout.h); every one of them is also a child of that name.
class TFrm_Principal : public QWidget, public MainWindowControls, private SaveScreen {
    Q_OBJECT
public:
    // `folder` holds the proposal files: the executable's folder in the program.
    explicit TFrm_Principal(const QString &folder, QWidget *parent = nullptr);
    ~TFrm_Principal() override;

    // --- non-visual parts
    Proposal *proposal() const { return m_proposal; }
    DataSource *dsComercial;
    TechnicalOptions *technical() const { return m_technical.get(); }
    SupplierHeader *header() const { return m_header.get(); }
    ItemSheet *itemSheet() const { return m_sheet.get(); }
    MaximumValueWarning *maximumWarning() const { return m_maxWarning.get(); }

    QString FCNPJ_CPF;
    double vLote = 0;
    double FTotalLote = 0;

    // The banner as composed, lines separated by carriage returns.
    const QString &Banner() const { return m_banner; }
    bool TabVisible(QWidget *tab) const;
    // Files found at start-up that could not be read, with the reason.
    const QStringList &LoadProblems() const { return m_loadProblems; }

    // --- handlers
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormKeyPress(QObject *Sender, QChar &Key);
    void GravarClick(QObject *Sender = nullptr);
    void CancelarClick(QObject *Sender = nullptr);
    void ApagarClick(QObject *Sender = nullptr);
    void PesquisarClick(QObject *Sender = nullptr);
    void spbImprimirClick(QObject *Sender = nullptr);
    void FecharClick(QObject *Sender = nullptr);
    void ExportSpreadsheetClick(QObject *Sender = nullptr);
    void ImportSpreadsheetClick(QObject *Sender = nullptr);
    void CheckProposalClick(QObject *Sender = nullptr);
    void NextUnpricedClick(QObject *Sender = nullptr);
    void CopyBrandClick(QObject *Sender = nullptr);
    void UndoClick(QObject *Sender = nullptr);
    void RedoClick(QObject *Sender = nullptr);
    ItemNavigation *navigation() const { return m_navigation.get(); }
    LotTotals *lotTotals() const { return m_lotTotals.get(); }
    SpreadsheetCommands *spreadsheet() const { return m_spreadsheet.get(); }

    // Supplier header (identification)
    void BloqueiaIdentificacao(const QString &numeroDoArquivo, const QString &tipoDoArquivo);
    void FormatarCPFCNPJ();
    void QCabecalhoTIPOPESSOAChange();
    void DBEdit1Exit();
    void DBEdit1KeyPress(QChar &Key);
    void DBEdit2KeyPress(QChar &Key);

    void GravaProposta(bool mostraMensagem);
    // Rebuilds the options of the selected technical item from the record set.
    void ShowStoredMarks();
    // Writes the files when a post left them behind (the start-up's, deferred to the first paint).
    void WriteOwedFiles();

    // The two files at start-up were of different procurements and the supplier chose to
    // close: the window is not to be shown, and nothing was written.
    bool ClosesAtStart() const { return m_closesAtStart; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // SaveScreen
    QWidget *window() override { return this; }
    int supplierTypeIndex() override;
    QString numberAsStored() override;
    QString nameText() override;
    void focusSupplierType() override;
    void focusNumber() override;
    void focusName() override;
    bool commercialTabShown() override;
    void focusItemPrice() override;

    void setBanner(const QString &text);
    void setTabShown(QWidget *tab, bool shown);
    void reportLoadProblems();
    void focusHeaderField(const QString &field);
    void goToTechnicalItem(const TechnicalLine &line);
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous tab shown, the focus on its page.
    void SwitchTab(bool forward);
    // Asked before the supplier type changes; false keeps it.
    bool ConfirmTypeChange(int index);

    Proposal *m_proposal;
    DataSource *dsTecnica;
    DataSource *DsCabecalho;
    QMenu *PopupMenu1 = nullptr;
    std::unique_ptr<SupplierHeader> m_header;
    std::unique_ptr<TechnicalOptions> m_technical;
    std::unique_ptr<ItemSheet> m_sheet;
    std::unique_ptr<SpreadsheetCommands> m_spreadsheet;
    std::unique_ptr<MaximumValueWarning> m_maxWarning;
    std::unique_ptr<ItemNavigation> m_navigation;
    std::unique_ptr<ProposalCheckCommand> m_check;
    std::unique_ptr<LotTotals> m_lotTotals;
    std::unique_ptr<BrandCopy> m_brandCopy;
    std::unique_ptr<WindowUndo> m_undo;
    std::unique_ptr<CloseQuestions> m_closeQuestions;
    QString m_banner;
    QStringList m_loadProblems;
    bool m_shown = false;
    bool m_painted = false;
    bool m_closing = false;
    bool m_closesAtStart = false;
};

} // namespace tavo
