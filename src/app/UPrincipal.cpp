#include "UPrincipal.h"

#include "LoadProblems.h"
#include "MainWindowCommands.h"
#include "NoProposalFiles.h"
#include "UExceptions.h"
#include "commercial/BrandCopy.h"
#include "commercial/ItemNavigation.h"
#include "commercial/ItemSheet.h"
#include "commercial/LotTotals.h"
#include "commercial/MaximumValue.h"
#include "commercial/ProposalCheckDialog.h"
#include "commercial/SpreadsheetCommands.h"
#include "commercial/MaximumValueWarning.h"
#include "identification/CpfCnpj.h"
#include "identification/SupplierHeader.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/DBRadioGroup.h"
#include "platform/DBGrid.h"
#include "platform/DataSource.h"
#include "platform/FlatButton.h"
#include "platform/FocusUtil.h"
#include "platform/MessageBoxes.h"
#include "report/ProposalReport.h"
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
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace tavo {

namespace {

const QString kTitle = QStringLiteral("Quiravel");

} // namespace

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

    BuildMainWindowLayout(this, DsCabecalho, *this);
    PopupMenu1 = InstallMainWindowCommands(this);
    DBEdit1->onKeyPress = [this](QChar &key) { DBEdit1KeyPress(key); };
    DBEdit2->onKeyPress = [this](QChar &key) { DBEdit2KeyPress(key); };
    DBEdit1->onExit = [this] { DBEdit1Exit(); };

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
    m_navigation = std::make_unique<ItemNavigation>(*m_proposal->QComercial, Grid,
                                                    [this] { PageControl1->setCurrentWidget(TabGeral); });
    m_check = std::make_unique<ProposalCheckCommand>(*m_proposal, *m_navigation, this,
                                                     [this](const QString &field) { focusHeaderField(field); });
    connect(m_proposal, &Proposal::FilesWritten, this, [this] { m_technical->MarksSaved(); });
    m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->OnChange = [this](Field &) {
        QCabecalhoTIPOPESSOAChange();
    };

    resize(904, 591);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(904 / 2, 591 / 2));
    }
    qApp->installEventFilter(this);

    // Creating the window is its creation handler; a failure in the unguarded steps is
    // shown, and the window opens all the same.
    try {
        FormCreate();
    } catch (...) {
        Application::showException(std::current_exception());
    }
}

TFrm_Principal::~TFrm_Principal()
{
    qApp->removeEventFilter(this);
    // Hiding the window below may still commit an open cell and write the files: nothing
    // may then call into the parts that go first.
    disconnect(m_proposal, nullptr, this, nullptr);
    m_proposal->QCabecalho->AfterPost = nullptr;
    m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->OnChange = nullptr;
    Grid->onCellClick = nullptr;
    // The option buttons go before the technical logic that tracks them.
    m_technical.reset();
}

bool TFrm_Principal::TabVisible(QWidget *tab) const
{
    return PageControl1->isTabVisible(PageControl1->indexOf(tab));
}

void TFrm_Principal::setTabShown(QWidget *tab, bool shown)
{
    PageControl1->setTabVisible(PageControl1->indexOf(tab), shown);
}

void TFrm_Principal::setBanner(const QString &text)
{
    m_banner = text;
    // A carriage return alone starts a new line of the label.
    QString shown = text;
    shown.replace(QChar(13), QChar(10));
    Label1->setText(shown);
}

QString TFrm_Principal::ComposeBanner(const RecordSet &row, const QString &cnpjCpf)
{
    auto f = [&row](const char *name) { return row.FieldByName(QString::fromLatin1(name))->AsString(); };
    const QChar cr(13);
    return f("NOMEENTIDADE") + cr + f("DESCTIPOLICITACAO") + QStringLiteral("   ") + f("NUMEROLICITACAO")
           + QStringLiteral(" / ") + f("EXERCICIO") + cr + cr + cnpjCpf + QStringLiteral("  -  ")
           + f("NOME_FORNECEDOR") + cr + QStringLiteral("Contato: ") + f("NOME_CONTATO");
}

// ---------------------------------------------------------------- life cycle

// A technical file may load and still not be shown (two options of one score).
void TFrm_Principal::noteTechnicalProblem(std::exception_ptr failure)
{
    if (m_proposal->QTecnica->Active())
        m_loadProblems << ShowProblemText(files::Tecnica, FailureReason(failure));
    else
        m_loadProblems << LoadProblemText(files::Tecnica, failure);
}

void TFrm_Principal::FormCreate()
{
    // 1.
    m_proposal->RemoveLeftovers();
    setBanner(QString());
    setTabShown(TabGeral, false);
    setTabShown(tabTecnica, false);
    // 2.
    if (m_proposal->qAux->Active())
        m_proposal->qAux->Close();
    m_proposal->qAux->CreateDataSet();

    QString numeroDoArquivo, tipoDoArquivo;
    // 3. Commercial block: failures end the block without a word at this point.
    const bool temCotacao = m_proposal->Exists(files::Cotacao);
    if (temCotacao || m_proposal->Exists(files::Comercial)) {
        const QString name = temCotacao ? files::Cotacao : files::Comercial;
        try {
            m_proposal->LoadFile(*m_proposal->QComercial, name);
            setTabShown(TabGeral, true);
            spbImprimir->show();
            RecordSet &c = *m_proposal->QComercial;
            tipoDoArquivo = c.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
            numeroDoArquivo = c.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString();
            FCNPJ_CPF = FormataCNPJ_CPF(tipoDoArquivo, numeroDoArquivo);
            setBanner(ComposeBanner(c, FCNPJ_CPF));
        } catch (const std::exception &) {
            m_loadProblems << LoadProblemText(name, std::current_exception());
        }
    }
    // 4. Technical block.
    if (m_proposal->Exists(files::Tecnica)) {
        try {
            setTabShown(tabTecnica, true);
            spbImprimir->hide();
            m_proposal->LoadFile(*m_proposal->QTecnica, files::Tecnica);
            RecordSet &t = *m_proposal->QTecnica;
            const QString tipo = t.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
            const QString numero = t.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString();
            FCNPJ_CPF = FormataCNPJ_CPF(tipo, numero);
            // The header is filled from the commercial item: its number decides the lock.
            if (!m_proposal->QComercial->Active()) {
                numeroDoArquivo = numero;
                tipoDoArquivo = tipo;
            }
            setBanner(ComposeBanner(t, FCNPJ_CPF));
            m_technical->Lote();
            m_technical->ComboBox1Change(this);
        } catch (const std::exception &) {
            noteTechnicalProblem(std::current_exception());
        }
    }
    // 5. and 6.
    BloqueiaIdentificacao(numeroDoArquivo, m_proposal->QComercial->Active()
                                               ? m_proposal->QComercial->FieldByName(QStringLiteral("TIPOPESSOA"))->AsString()
                                               : tipoDoArquivo);
    // The header's post writes every file; that write waits for the window's first paint,
    // so that the supplier does not wait for the disk to see the window.
    const WritesHeld held(*m_proposal);
    m_header->CarregaCabecalho();
}

void TFrm_Principal::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] { WriteOwedFiles(); });
    }
}

void TFrm_Principal::WriteOwedFiles()
{
    if (m_proposal->WriteOwed())
        Application::runHandler([this] { m_proposal->SalvarArquivo(); });
}

void TFrm_Principal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    try {
        FormShow();
    } catch (...) {
        Application::showException(std::current_exception());
    }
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
    // A price or brand typed and not yet left is stored as leaving the cell would store
    // it: closing must not lose it. A failed write keeps the window open.
    if (!m_closing)
        WriteOwedFiles();  // closed before its first paint
    RecordSet &c = *m_proposal->QComercial;
    if (c.Active() && !m_closing) {
        const bool stored = Application::runHandler([&c] { c.CheckBrowseMode(); });
        if (!stored) {
            event->ignore();
            return;
        }
    }
    if (!m_closing && !postHeaderOnClose()) {
        event->ignore();
        return;
    }
    if (m_technical && m_technical->MarksPending() && !m_closing) {
        const bool write = MessageBoxes::instance().confirm(
            this, QStringLiteral("Confirmação"),
            QStringLiteral("As opções marcadas na proposta técnica ainda não foram gravadas. Deseja gravá-las antes de sair?"));
        if (write) {
            try {
                m_proposal->SalvarArquivo();
            } catch (...) {
                // Staying open keeps the marks; the supplier sees why.
                event->ignore();
                Application::showException(std::current_exception());
                return;
            }
        }
    }
    if (m_proposal->HasUnwrittenChanges() && !m_closing && !confirmCloseWithUnwrittenChanges()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TFrm_Principal::confirmCloseWithUnwrittenChanges()
{
    return MessageBoxes::instance().confirm(
        this, QStringLiteral("Confirmação"),
        QStringLiteral("As últimas alterações não puderam ser gravadas nos arquivos da proposta e serão perdidas se o programa "
                       "for fechado agora.\n\nDeseja fechar mesmo assim?\n\nEscolha Não para continuar e gravar de novo com o "
                       "botão Gravar (Ctrl + G)."));
}

bool TFrm_Principal::postHeaderOnClose()
{
    // The header typed and not yet posted is stored as leaving the number stores it;
    // a number that fails its check is not, and the supplier decides whether to stay.
    RecordSet &cab = *m_proposal->QCabecalho;
    if (!cab.Active())
        return true;
    if (!Application::runHandler([&cab] { emit cab.UpdateRecord(); }))
        return false;
    if (!m_header->HasPendingChange())
        return true;
    const QString problem = m_header->PendingNumberProblem();
    if (!problem.isEmpty()) {
        if (MessageBoxes::instance().confirm(this, QStringLiteral("Confirmação"),
                                             problem + QStringLiteral(" Os dados do fornecedor não serão gravados. "
                                                                      "Deseja fechar assim mesmo?")))
            return true;
        DBEdit1->setFocus();
        return false;
    }
    // A failed write keeps the window open, as for a price.
    return Application::runHandler([&cab] { cab.Post(); });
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
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (w && w->window() == this && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QChar c(13);
            FormKeyPress(w, c);
            return c.isNull();
        }
    }
    return QWidget::eventFilter(watched, event);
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
    const SupplierHeader::Lock lock = SupplierHeader::IdentificationLock(FCNPJ_CPF, numeroDoArquivo, tipoDoArquivo);
    if (lock.supplierType)
        DBRadioGroup1->setReadOnly(true);
    if (lock.identification)
        for (DBEdit *e : {DBEdit1, DBEdit2, DBEdit3})
            e->setReadOnly(true);
}

void TFrm_Principal::FormatarCPFCNPJ()
{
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
        HoldFocus(DBEdit1);
        MessageBoxes::instance().warning(this, r == SupplierHeader::NumberCheck::InvalidCnpj ? QStringLiteral("CNPJ Inválido!")
                                                                                       : QStringLiteral("CPF Inválido!"));
        Abort();
    }
    m_header->PostAndEdit();
}

void TFrm_Principal::DBEdit1KeyPress(QChar &Key)
{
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
    const int row = m_proposal->QComercial->RecNo();
    const int column = Grid->columnIndex(QStringLiteral("tvVALORPROPOSTA"));
    if (row >= 0 && column >= 0)
        Grid->setCurrentIndex(Grid->model()->index(row, column));
}

void TFrm_Principal::GravaProposta(bool mostraMensagem)
{
    try {
        SaveCommand(*m_proposal, *this).GravaProposta(mostraMensagem);
    } catch (const EAbort &) {
        m_check->OfferCheck(TabVisible(TabGeral));  // a failed check: every problem at once, if wanted
        throw;
    }
    ShowStoredMarks();
}

// A lone option ticked but not confirmed is not stored: after a save, a cancel or a
// zeroing the options show what the technical record set holds.
void TFrm_Principal::ShowStoredMarks()
{
    if (m_technical && m_proposal->QTecnica->Active())
        m_technical->MostraResposta();
}

void TFrm_Principal::GravarClick(QObject *) { GravaProposta(true); }

void TFrm_Principal::CancelarClick(QObject *)
{
    try {
        m_proposal->ReloadFiles();
        // The marks not yet written are gone with the reload.
        m_technical->MarksSaved();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw ETavoException(QStringLiteral("Problemas ao cancelar. ") + e.Message());
    }
    ShowStoredMarks();
}

void TFrm_Principal::ApagarClick(QObject *)
{
    const bool comercial = TabVisible(TabGeral);
    const bool tecnica = TabVisible(tabTecnica);
    QString pergunta;
    if (comercial && !tecnica)
        pergunta = QStringLiteral("Você deseja zerar todos os valores dos itens?");
    else if (!comercial && tecnica)
        pergunta = QStringLiteral("Você deseja realmente zerar a proposta técnica de todos os itens?");
    else if (comercial && tecnica)
        pergunta = QStringLiteral("Você deseja realmente zerar a proposta comercial e a proposta técnica de todos os itens?");
    else
        return;  // nothing loaded: nothing to zero
    if (!MessageBoxes::instance().confirm(this, QStringLiteral("Confirmação"), pergunta))
        return;
    ZeroProposal(comercial, tecnica);
}

void TFrm_Principal::ZeroProposal(bool comercial, bool tecnica)
{
    // All or nothing: every item is changed first and each file written once; when
    // anything fails the record sets go back to what the files hold, so that the
    // screen never shows zeros the files do not have.
    try {
        m_proposal->ChangeThenWriteOnce([&] {
            // Each pass needs its record set open (a file that failed to load has none).
            if (comercial && m_proposal->QComercial->Active())
                m_sheet->ZeroPrices();
            if (tecnica && m_proposal->QTecnica->Active())
                m_technical->ZeroMarks();
        });
    } catch (const EReloadError &e) {
        throw ETavoException(QStringLiteral("Problemas ao cancelar. ") + e.Message());
    } catch (...) {
        const QString motivo = FailureReason(std::current_exception());
        m_technical->MarksSaved();
        ShowStoredMarks();
        throw ETavoException(QStringLiteral("A proposta não foi zerada: os valores gravados nos arquivos foram mantidos.")
                             + QChar(13) + motivo);
    }
}

void TFrm_Principal::PesquisarClick(QObject *)
{
    TFrm_Pesquisa dialog(PageControl1->currentIndex() == 0 ? dsComercial : dsTecnica, dsComercial, this);
    dialog.exec();
}

void TFrm_Principal::spbImprimirClick(QObject *)
{
    RecordSet &c = *m_proposal->QComercial;
    GravaProposta(false);  // a failed check or save ends the command here
    FTotalLote = 0;
    vLote = c.FieldByName(QStringLiteral("LOTE"))->AsInteger();
    if (ckImpItemComCotacao->isChecked()) {
        c.SetFilter(QStringLiteral("VALORPROPOSTA > 0"));
        c.SetFiltered(true);
    }
    auto clearFilter = [&c] {
        c.SetFilter(QString());
        c.SetFiltered(false);
    };
    try {
        ProposalReport report(*m_proposal, ckOmiti->isChecked(), vLote, FTotalLote);
        report.Preview(this);
    } catch (...) {
        // A report that cannot be shown must not leave the sheet and the checks filtered.
        clearFilter();
        throw;
    }
    clearFilter();
}

void TFrm_Principal::FecharClick(QObject *) { close(); }

} // namespace tavo
