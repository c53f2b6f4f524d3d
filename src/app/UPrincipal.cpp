/*
 * Runs the main window: it builds the controls, wires the parts that do the work, loads the
 * proposal files and turns keys and clicks into calls on those parts. The constructor ends in
 * FormCreate, which loads the files; the first show runs FormShow, and the first paint queues the
 * write that start-up left owing. The parts share one Proposal and its record sets, so a change
 * made by one is seen by the others. The visibility of the two tabs is state as well: commands
 * read it to decide which proposals they act on. Closing passes through closeEvent, which may
 * refuse.
 */
#include "UPrincipal.h"

#include "BothEnvelopes.h"
#include "CloseQuestions.h"
#include "LoadProblems.h"
#include "MainWindowCommands.h"
#include "NoProposalFiles.h"
#include "StartOver.h"
#include "StartUpFiles.h"
#include "UExceptions.h"
#include "WindowUndo.h"
#include "commercial/BrandCopy.h"
#include "commercial/ItemNavigation.h"
#include "commercial/ItemSheet.h"
#include "commercial/LotTotals.h"
#include "commercial/MaximumValue.h"
#include "commercial/ProposalCheckDialog.h"
#include "commercial/ProposalRules.h"
#include "commercial/SpreadsheetCommands.h"
#include "commercial/MaximumValueWarning.h"
#include "identification/SupplierHeader.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBRadioGroup.h"
#include "platform/DBGrid.h"
#include "platform/DataSource.h"
#include "platform/FlatButton.h"
#include "platform/FocusUtil.h"
#include "platform/MessageBoxes.h"
#include "platform/ScreenFit.h"
#include "search/UPesquisa.h"
#include "technical/TechnicalOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

namespace tavo {

namespace {

const QString kTitle = QStringLiteral("Quiravel");

} // namespace

// The Proposal is given this window as its parent, while the parts are held by unique_ptr members.
// Members are destroyed before QWidget deletes its children, so the parts can keep references to
// the Proposal for their whole life.
TFrm_Principal::TFrm_Principal(const QString &folder, QWidget *parent)
    : QWidget(parent), m_proposal(new Proposal(folder, this))
{
    setObjectName(QStringLiteral("Frm_Principal"));
    setWindowTitle(kTitle);

    dsComercial = new DataSource(this);
    dsComercial->setObjectName(QStringLiteral("dsComercial"));
    dsComercial->setDataSet(m_proposal->QComercial);
    dsTecnica = new DataSource(this);
    dsTecnica->setObjectName(QStringLiteral("dsTecnica"));
    dsTecnica->setDataSet(m_proposal->QTecnica);
    DsCabecalho = new DataSource(this);
    DsCabecalho->setObjectName(QStringLiteral("DsCabecalho"));
    DsCabecalho->setDataSet(m_proposal->QCabecalho);

    // The layout has to come first: Grid, DBEdit1, PageControl1 and the other controls used below
    // are set by it, and the findChild calls need the combo boxes to exist under their names.
    BuildMainWindowLayout(this, DsCabecalho, *this);
    PopupMenu1 = InstallMainWindowCommands(this);
    DBEdit1->onKeyPress = [this](QChar &key) { DBEdit1KeyPress(key); };
    DBEdit2->onKeyPress = [this](QChar &key) { DBEdit2KeyPress(key); };
    DBEdit1->onExit = [this] { DBEdit1Exit(); };
    DBRadioGroup1->beforeChange = [this](int index) { return ConfirmTypeChange(index); };

    m_header = std::make_unique<SupplierHeader>(*m_proposal);
    m_technical = std::make_unique<TechnicalOptions>(this, ComboBox1, findChild<QComboBox *>(QStringLiteral("ComboBox2")),
                                                     findChild<QComboBox *>(QStringLiteral("ComboBox3")), ComboBox4, GroupBox1,
                                                     m_proposal->QTecnica);
    m_sheet = std::make_unique<ItemSheet>(*m_proposal, Grid, dsComercial, DBEdit1);
    m_lotTotals = std::make_unique<LotTotals>(*m_proposal->QComercial, Grid);
    m_brandCopy = std::make_unique<BrandCopy>(*m_proposal, Grid);
    m_spreadsheet = std::make_unique<SpreadsheetCommands>(*m_proposal, this);
    m_maxWarning = std::make_unique<MaximumValueWarning>(Grid, dsComercial);
    TabGeral->layout()->addWidget(m_maxWarning->statusLine());
    // Built before m_check, which takes a reference to it. The callback brings the commercial tab
    // to the front, so that an item the navigation moves to can be seen.
    m_navigation = std::make_unique<ItemNavigation>(*m_proposal->QComercial, Grid,
                                                    [this] { PageControl1->setCurrentWidget(TabGeral); });
    m_check = std::make_unique<ProposalCheckCommand>(*m_proposal, *m_navigation, this,
                                                     [this](const QString &field) { focusHeaderField(field); });
    m_undo = std::make_unique<WindowUndo>(*this, PopupMenu1);
    m_closeQuestions = std::make_unique<CloseQuestions>(*this);
    m_technical->setHistory(&m_proposal->History());
    // The proposal check lists the technical items without an option too.
    m_check->setMoreProblems([this] {
        // A hidden technical tab adds no problems, even if its record set is still open, as it can
        // be after FormShow switches to quotation mode.
        if (!TabVisible(tabTecnica))
            return QList<ProposalProblem>();
        return TechnicalProblems(*m_proposal->QTecnica, [this](const TechnicalLine &l) { goToTechnicalItem(l); });
    });
    // Any write of the files, whichever command caused it, clears the pending state of the
    // technical marks through this one connection.
    connect(m_proposal, &Proposal::FilesWritten, this, [this] { m_technical->MarksSaved(); });
    m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->OnChange = [this](Field &) {
        QCabecalhoTIPOPESSOAChange();
    };

    // The design's size where the screen holds it, inside the screen's available area;
    // the platform's frame is known once the window exists.
    winId();
    ScreenFit::place(this, QSize(904, 591));
    // A filter on the application object sees the events of every widget, including those of
    // dialogs. That is why eventFilter checks which window a widget belongs to before it takes a
    // key.
    qApp->installEventFilter(this);

    // Creating the window is its creation handler; a failure in the unguarded steps is
    // shown, and the window opens all the same.
    try {
        // Called last because it uses the header, the technical options and the data sources made
        // above, and the TIPOPESSOA handler must already be in place.
        FormCreate();
    } catch (...) {
        Application::showException(std::current_exception());
    }
}

TFrm_Principal::~TFrm_Principal()
{
    // The filter goes first, since eventFilter reads Grid and other controls that are about to be
    // destroyed.
    qApp->removeEventFilter(this);
    // Hiding the window below may still commit an open cell and write the files: nothing
    // may then call into the parts that go first.
    disconnect(m_proposal, nullptr, this, nullptr);
    // These handlers live in the record set and the grid, which outlast the unique_ptr parts. Left
    // set, a late post or click could call into a part already destroyed.
    m_proposal->QCabecalho->AfterPost = nullptr;
    m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->OnChange = nullptr;
    Grid->onCellClick = nullptr;
    // The option buttons go before the technical logic that tracks them.
    m_technical.reset();
}

bool TFrm_Principal::TabVisible(QWidget *tab) const
{
    // For a widget that is not a page, indexOf gives -1 and isTabVisible answers false.
    return PageControl1->isTabVisible(PageControl1->indexOf(tab));
}

void TFrm_Principal::setTabShown(QWidget *tab, bool shown)
{
    PageControl1->setTabVisible(PageControl1->indexOf(tab), shown);
}

void TFrm_Principal::setBanner(const QString &text)
{
    // The text is kept with its carriage returns, because Banner() returns it as composed; only
    // the copy given to the label is converted.
    m_banner = text;
    // A carriage return alone starts a new line of the label.
    QString shown = text;
    shown.replace(QChar(13), QChar(10));
    Label1->setText(shown);
}

// ---------------------------------------------------------------- life cycle

void TFrm_Principal::FormCreate()
{
    // 1.
    m_proposal->RemoveLeftovers();
    setBanner(QString());
    // Both tabs start hidden and are shown again only from the load result, so a failure before
    // that point leaves no empty tab on view.
    setTabShown(TabGeral, false);
    setTabShown(tabTecnica, false);
    // 2.
    if (m_proposal->qAux->Active())
        m_proposal->qAux->Close();
    m_proposal->qAux->CreateDataSet();
    // 3. and 4.: the commercial block, then the technical one.
    const StartUpFiles files = LoadStartUpFiles(this, *m_proposal, *m_technical);
    m_loadProblems << files.problems;
    setTabShown(TabGeral, files.commercialShown);
    if (files.commercialShown)
        spbImprimir->show();
    setTabShown(tabTecnica, files.technicalShown);
    // Must be set before BloqueiaIdentificacao, which compares this member with the number from
    // the file.
    FCNPJ_CPF = files.cnpjCpf;
    setBanner(files.banner);
    m_closesAtStart = files.closes;
    // Leaves the header unfilled. Without a header post there is nothing to write, and showEvent
    // then closes the window.
    if (m_closesAtStart)
        return;
    // 5. and 6.
    BloqueiaIdentificacao(files.number, m_proposal->QComercial->Active()
                                            ? m_proposal->QComercial->FieldByName(QStringLiteral("TIPOPESSOA"))->AsString()
                                            : files.type);
    // The header's post writes every file; that write waits for the window's first paint,
    // so that the supplier does not wait for the disk to see the window.
    const WritesHeld held(*m_proposal);
    m_header->CarregaCabecalho();
    m_proposal->History().Clear();  // the start-up's copy is no change of the supplier's
}

void TFrm_Principal::goToTechnicalItem(const TechnicalLine &line)
{
    // The tab is brought forward before the item is selected, so the supplier sees the selection
    // wherever the call came from: the check or the print command.
    PageControl1->setCurrentWidget(tabTecnica);
    m_technical->ShowTechnicalItem(line.lot, line.order, line.group, line.technicalItem);
}

void TFrm_Principal::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        // The zero timer runs the write from the event loop, after this paint has returned.
        // m_painted is set first so that later paints do not queue it again.
        QTimer::singleShot(0, this, [this] { WriteOwedFiles(); });
    }
}

void TFrm_Principal::WriteOwedFiles()
{
    // Some other command may have written the files between the paint and this call, and then
    // nothing is left to do.
    if (!m_proposal->WriteOwed())
        return;
    try {
        m_proposal->SalvarArquivo();
    } catch (...) {
        // The failure goes to the same object that closeEvent asks for leave to close, along with
        // the number of write attempts so far. It is noted before the message is shown.
        m_closeQuestions->StartUpWriteFailed(FailureReason(std::current_exception()), m_proposal->WriteAttempts());
        Application::showException(std::current_exception());
    }
}

void TFrm_Principal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again, for example after being hidden;
    // the start-up steps must run once.
    if (m_shown)
        return;
    m_shown = true;
    // m_closing makes closeEvent skip its questions. The close is queued because the window is
    // still in the middle of being shown, and FormShow is not run.
    if (m_closesAtStart) {
        // Nothing is shown over the two procurements, and nothing is written.
        m_closing = true;
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // A failure here is reported on the spot, and the notices below are still considered.
    try {
        FormShow();
    } catch (...) {
        Application::showException(std::current_exception());
    }
    // At most one notice appears. Files that exist but failed to load take precedence over the
    // message about an empty folder.
    if (!m_loadProblems.isEmpty())
        QTimer::singleShot(0, this, [this] { reportLoadProblems(); });
    else if (FolderWithoutProposal(m_proposal->Folder()))
        // Otherwise an empty window would open without a word.
        QTimer::singleShot(0, this, [this] {
            MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), FolderWithoutProposalText(m_proposal->Folder()));
        });
}

void TFrm_Principal::reportLoadProblems()
{
    MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), m_loadProblems.join(QChar(10)));
}

void TFrm_Principal::FormShow()
{
    RecordSet &c = *m_proposal->QComercial;
    if (!c.Active())
        return;  // no commercial file: neither the default nor quotation mode
    // 1.
    if (c.FieldByName(QStringLiteral("TIPOPESSOA"))->IsNull() && !c.IsEmpty()) {
        // Edit is called only from Browse, as the record may already be in Edit or Insert. In any
        // other state the default "J" is not set. Nothing here posts the record.
        if (c.State() == DataSetState::Browse)
            c.Edit();
        if (c.State() == DataSetState::Edit || c.State() == DataSetState::Insert)
            c.FieldByName(QStringLiteral("TIPOPESSOA"))->SetAsString(QStringLiteral("J"));
    }
    // 2.
    FormatarCPFCNPJ();
    // 3.
    if (c.FieldByName(QStringLiteral("TIPO"))->AsInteger() == 1) {
        m_sheet->setMaximumValueShown(false);
        m_maxWarning->setShown(false);
        // Hiding the tab does more than tidy the screen: the check, Apagar and the print command
        // read its visibility, so they leave the technical proposal out from here on. The record
        // set itself is not closed.
        setTabShown(tabTecnica, false);
        lData->setText(QStringLiteral("Data Cotação:"));
        lValidade->setText(QStringLiteral("Validade Cotação:"));
        FitLabelToText(lData);
        FitLabelToText(lValidade);
        PageControl1->setTabText(PageControl1->indexOf(TabGeral), QStringLiteral("Cotação"));
    }
}

void TFrm_Principal::closeEvent(QCloseEvent *event)
{
    // Closing at start over two procurements writes nothing and asks nothing.
    if (!m_closing && !m_closeQuestions->MayClose()) {
        // A refused close leaves everything open; FormClose, which closes qAux, must run only once
        // the close is certain.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFrm_Principal::FormClose()
{
    if (m_proposal->qAux->Active())
        m_proposal->qAux->Close();
}

// ---------------------------------------------------------------- keys

bool TFrm_Principal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The watched object may not be a widget, and then w is null. Every test below guards
        // against that, so such events pass on untouched.
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // An open cell editor is a child of the grid, so keys typed in it count as typed in the
        // sheet.
        const bool inSheet = w && (w == Grid || Grid->isAncestorOf(w));
        // Going backwards can arrive as Backtab or as Tab with Shift. Both make the argument
        // false: Ctrl+Tab gives true, Ctrl+Shift+Tab false.
        if (w && w->window() == this && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && (key->modifiers() & Qt::ControlModifier)) {
            // The sheet takes Tab for its cells: the tabs' keys are seen to here, for every control.
            SwitchTab(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Has to stand before the general Enter rule below, which would also match the sheet and
        // move the focus out of it. Shift+Enter is taken here too; Ctrl and Alt combinations go on
        // to the control.
        if (inSheet && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // In the sheet Enter goes down a column, as in a spreadsheet; leaving the sheet
            // for the first control of the window would put arrows on the supplier type.
            Grid->commitAndMoveDown();
            return true;
        }
        if (w && w->window() == this && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QChar c(13);
            FormKeyPress(w, c);
            // FormKeyPress sets the character to null when it has used the key, and that is what
            // stops the event here.
            return c.isNull();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrm_Principal::SwitchTab(bool forward)
{
    // The order matters: an open cell must have its value accepted before the tab changes. If the
    // value is refused, ShowNextTab is not called and the editor stays open.
    if ((Grid->isEditing() && !Grid->acceptEditorValue()) || !ShowNextTab(PageControl1, forward))
        return;
    QWidget *target = PageControl1->currentWidget() == TabGeral ? static_cast<QWidget *>(Grid) : m_technical->TabStop();
    target->setFocus(Qt::TabFocusReason);
}

bool TFrm_Principal::ConfirmTypeChange(int index)
{
    RecordSet &cab = *m_proposal->QCabecalho;
    const QString number = cab.Active() ? cab.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString() : QString();
    const QString question = SupplierHeader::TypeChangeQuestion(DBRadioGroup1->value(), DBRadioGroup1->values().value(index),
                                                                DBRadioGroup1->items().value(index), number);
    // An empty question means the change needs no confirmation and goes ahead. Returning false
    // makes the radio group keep its current type.
    return question.isEmpty() || MessageBoxes::instance().confirm(this, QStringLiteral("Confirmação"), question);
}

void TFrm_Principal::FormKeyPress(QObject *, QChar &Key)
{
    if (Key == QChar(13)) {
        Key = QChar(0);
        FocusNext(this, true);
    }
}

void TFrm_Principal::ExportSpreadsheetClick(QObject *)
{
    m_spreadsheet->ExportSheet(!IsQuotation(*m_proposal->QComercial));
}

void TFrm_Principal::ImportSpreadsheetClick(QObject *) { m_spreadsheet->ImportSheet(); }

void TFrm_Principal::CheckProposalClick(QObject *) { m_check->CheckAll(TabVisible(TabGeral)); }

void TFrm_Principal::NextUnpricedClick(QObject *) { m_navigation->NextUnpriced(); }

void TFrm_Principal::CopyBrandClick(QObject *) { m_brandCopy->CopyBrand(); }

void TFrm_Principal::focusHeaderField(const QString &field)
{
    // Any field other than the two named here, CNPJ_CPF among them, leads to the number's edit
    // box.
    if (field == QLatin1String("TIPOPESSOA"))
        DBRadioGroup1->setFocus();
    else if (field == QLatin1String("NOME_FORNECEDOR"))
        DBEdit3->setFocus();
    else
        DBEdit1->setFocus();
}

void TFrm_Principal::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu1->exec(event->globalPos());
}

// ---------------------------------------------------------------- supplier header

void TFrm_Principal::BloqueiaIdentificacao(const QString &numeroDoArquivo, const QString &tipoDoArquivo)
{
    // Compares FCNPJ_CPF, the formatted number from the files, with the raw number and type. The
    // locks are only ever set here, never lifted.
    const SupplierHeader::Lock lock = SupplierHeader::IdentificationLock(FCNPJ_CPF, numeroDoArquivo, tipoDoArquivo);
    if (lock.supplierType)
        DBRadioGroup1->setReadOnly(true);
    if (lock.identification)
        for (DBEdit *e : {DBEdit1, DBEdit2, DBEdit3})
            e->setReadOnly(true);
}

void TFrm_Principal::FormatarCPFCNPJ()
{
    // Reached from FormShow and from every change of TIPOPESSOA. The labels are fitted after their
    // texts are set, since the fit depends on the new caption.
    const SupplierHeader::Captions captions = m_header->ApplyPersonType();
    lblTipoPessoa->setText(captions.number);
    Label14->setText(captions.registration);
    FitLabelToText(lblTipoPessoa);
    FitLabelToText(Label14);
}

void TFrm_Principal::QCabecalhoTIPOPESSOAChange() { FormatarCPFCNPJ(); }

void TFrm_Principal::DBEdit1Exit()
{
    // A hold from an earlier refusal ends here, whatever this check raises.
    ReleaseFocusHold();
    const SupplierHeader::NumberCheck r = m_header->CheckNumber();
    if (r == SupplierHeader::NumberCheck::InvalidCnpj || r == SupplierHeader::NumberCheck::InvalidCpf) {
        // The hold is placed before the warning opens, because the message box itself moves the
        // focus.
        HoldFocus(DBEdit1);
        MessageBoxes::instance().warning(this, r == SupplierHeader::NumberCheck::InvalidCnpj ? QStringLiteral("CNPJ Inválido!")
                                                                                       : QStringLiteral("CPF Inválido!"));
        // Abort ends the handler, so PostAndEdit is not reached and a refused number is not
        // posted.
        Abort();
    }
    m_header->PostAndEdit();
}

void TFrm_Principal::DBEdit1KeyPress(QChar &Key)
{
    // A null character tells the edit box to drop the key. The type is read on each key press, so
    // a change of supplier type takes effect at once.
    if (!SupplierHeader::KeepsNumberKey(m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->AsString(), Key))
        Key = QChar(0);
}

void TFrm_Principal::DBEdit2KeyPress(QChar &Key)
{
    if (!SupplierHeader::KeepsDigitKey(Key))
        Key = QChar(0);
}

// ---------------------------------------------------------------- commands

int TFrm_Principal::supplierTypeIndex() { return DBRadioGroup1->itemIndex(); }
QString TFrm_Principal::numberAsStored() { return DBEdit1->storedText(); }
QString TFrm_Principal::nameText() { return DBEdit3->text(); }
void TFrm_Principal::focusSupplierType() { DBRadioGroup1->setFocus(); }
void TFrm_Principal::focusNumber() { DBEdit1->setFocus(); }
void TFrm_Principal::focusName() { DBEdit3->setFocus(); }
bool TFrm_Principal::commercialTabShown() { return TabVisible(TabGeral); }

void TFrm_Principal::focusItemPrice()
{
    PageControl1->setCurrentWidget(TabGeral);
    Grid->setFocus();
    // RecNo is used directly as the model's row, so record 0 is the first line of the grid. A
    // negative row or column leaves the current cell as it was.
    const int row = m_proposal->QComercial->RecNo();
    const int column = Grid->columnIndex(QStringLiteral("tvVALORPROPOSTA"));
    if (row >= 0 && column >= 0)
        Grid->setCurrentIndex(Grid->model()->index(row, column));
}

void TFrm_Principal::GravaProposta(bool mostraMensagem)
{
    try {
        // The window passes itself as the SaveScreen, through which the save reads the header and
        // puts the focus on a field that needs attention.
        SaveCommand(*m_proposal, *this).GravaProposta(mostraMensagem);
    } catch (const EAbort &) {
        m_check->OfferCheck(TabVisible(TabGeral));  // a failed check: every problem at once, if wanted
        // Thrown on so that a caller stops too: the print command's save must not look successful.
        // ShowStoredMarks is skipped as well, which leaves the ticks on screen.
        throw;
    }
    ShowStoredMarks();
}

// A lone option ticked but not confirmed is not stored: after a save, a cancel or a
// zeroing the options show what the technical record set holds.
void TFrm_Principal::ShowStoredMarks()
{
    // m_technical is tested because the destructor resets it while other parts still exist.
    if (m_technical && m_proposal->QTecnica->Active())
        m_technical->MostraResposta();
}

void TFrm_Principal::GravarClick(QObject *) { GravaProposta(true); }

void TFrm_Principal::CancelarClick(QObject *)
{
    // When the supplier declines, nothing was reloaded, so options ticked but not yet confirmed
    // stay on the screen.
    if (ReloadProposal(this, *m_proposal, *m_technical))
        ShowStoredMarks();
}

void TFrm_Principal::ApagarClick(QObject *)
{
    // Read once, so that the question asked and the zeroing done cover the same proposals.
    const bool comercial = TabVisible(TabGeral);
    const bool tecnica = TabVisible(tabTecnica);
    if (ConfirmZeroing(this, comercial, tecnica))
        ZeroProposal(*m_proposal, *m_sheet, *m_technical, comercial, tecnica, [this] { ShowStoredMarks(); });
}

void TFrm_Principal::UndoClick(QObject *) { m_undo->Run(false); }

void TFrm_Principal::RedoClick(QObject *) { m_undo->Run(true); }

void TFrm_Principal::PesquisarClick(QObject *)
{
    // Hiding a tab does not renumber the others, so index 0 still means the commercial tab when
    // only the technical one is shown.
    TFrm_Pesquisa dialog(PageControl1->currentIndex() == 0 ? dsComercial : dsTecnica, dsComercial, this);
    dialog.exec();
}

void TFrm_Principal::spbImprimirClick(QObject *)
{
    // Saves without the success message; a failed save leaves by exception through the print
    // function.
    auto save = [this] { GravaProposta(false); };
    // Any answer other than the two tested below prints nothing.
    const Document document = DocumentToPrint(this, *m_proposal, TabVisible(tabTecnica));
    if (document == Document::Commercial)
        PrintCommercialProposal(this, *m_proposal, ckImpItemComCotacao->isChecked(), ckOmiti->isChecked(), vLote, FTotalLote,
                                save);
    else if (document == Document::Technical)
        PrintTechnicalProposal(this, *m_proposal, *m_technical, ckOmiti->isChecked(), save,
                               [this](const TechnicalLine &l) { goToTechnicalItem(l); });
}

// Goes through closeEvent, so the button asks the same questions as the window's own close
// control.
void TFrm_Principal::FecharClick(QObject *) { close(); }

} // namespace tavo
