#include "UPrincipal.h"

#include "NoProposalFiles.h"
#include "UExceptions.h"
#include "commercial/BrandCopy.h"
#include "commercial/ItemNavigation.h"
#include "commercial/ItemSheet.h"
#include "commercial/LotTotals.h"
#include "commercial/ProposalCheckDialog.h"
#include "commercial/SpreadsheetCommands.h"
#include "commercial/MaximumValueWarning.h"
#include "identification/CpfCnpj.h"
#include "identification/SupplierHeader.h"
#include "platform/Application.h"
#include "platform/DBDateEdit.h"
#include "platform/DBEdit.h"
#include "platform/DBRadioGroup.h"
#include "platform/DBGrid.h"
#include "platform/DataSource.h"
#include "platform/FlatButton.h"
#include "platform/FocusUtil.h"
#include "platform/Glyphs.h"
#include "platform/MessageBoxes.h"
#include "report/ProposalReport.h"
#include "search/UPesquisa.h"
#include "technical/TechnicalOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo {

namespace {

const QString kTitle = QStringLiteral("Quiravel");

// Fonts of the design, with their stand-ins where the family is missing; pixel
// sizes, since the window does not scale with the screen's text size.
QFont designFont(const char *family, int pixelSize, bool bold = false)
{
    static const bool substituted = [] {
        // Liberation Sans (Arial's metrics) is close to Tahoma's width at these sizes.
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
        return true;
    }();
    Q_UNUSED(substituted);
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont headerFont() { return designFont("MS Sans Serif", 11, true); }

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setFont(font);
    return l;
}

// A label as wide as its text, as the window platform sizes its labels: a substitute
// font a pixel wider must not cut the text. A right-aligned one keeps its right edge.
void fitText(QLabel *l)
{
    if (l->wordWrap())
        return;
    const QSize hint = l->sizeHint();
    QRect g = l->geometry();
    if (l->alignment() & Qt::AlignRight)
        g.setLeft(g.right() + 1 - hint.width());
    else
        g.setWidth(hint.width());
    g.setHeight(qMax(g.height(), hint.height()));
    l->setGeometry(g);
}

void navy(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    w->setPalette(p);
}

} // namespace

TFrm_Principal::TFrm_Principal(const QString &folder, QWidget *parent)
    : QWidget(parent), m_proposal(new Proposal(folder, this))
{
    setObjectName(QStringLiteral("Frm_Principal"));
    setWindowTitle(kTitle);
    setFont(designFont("Tahoma", 11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    dsComercial = new DataSource(this);
    dsComercial->setObjectName(QStringLiteral("dsComercial"));
    dsComercial->setDataSet(m_proposal->QComercial);
    dsTecnica = new DataSource(this);
    dsTecnica->setObjectName(QStringLiteral("dsTecnica"));
    dsTecnica->setDataSet(m_proposal->QTecnica);
    DsCabecalho = new DataSource(this);
    DsCabecalho->setObjectName(QStringLiteral("DsCabecalho"));
    DsCabecalho->setDataSet(m_proposal->QCabecalho);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    buildCommandBar();
    buildPages();
    buildMenu();
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    layout->addWidget(PageControl1, 1);
    setTabOrders();
    for (QLabel *l : findChildren<QLabel *>())
        if (l != Label1 && (l->parentWidget() == Panel1 || l->parentWidget() == Panel2 || l->parentWidget() == tabTecnica))
            fitText(l);

    m_header = std::make_unique<SupplierHeader>(*m_proposal);
    m_technical = std::make_unique<TechnicalOptions>(this, ComboBox1, ComboBox2, ComboBox3, ComboBox4, GroupBox1,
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

// ---------------------------------------------------------------- layout

void TFrm_Principal::buildHeader()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setFixedHeight(177);

    Label1 = label(Panel1, "Label1", QString(), QRect(1, 1, 902, 39), designFont("Arial", 16, true));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(false);

    DBRadioGroup1 = new DBRadioGroup(Panel1);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup1->setTitle(QStringLiteral("Tipo Fornecedor"));
    DBRadioGroup1->setItems({QStringLiteral("Fisico"), QStringLiteral("Juridico")});
    DBRadioGroup1->setValues({QStringLiteral("F"), QStringLiteral("J")});
    DBRadioGroup1->setColumns(2);
    DBRadioGroup1->setGeometry(16, 48, 211, 37);
    DBRadioGroup1->setFont(headerFont());
    DBRadioGroup1->setDataSource(DsCabecalho);
    DBRadioGroup1->setDataField(QStringLiteral("TIPOPESSOA"));

    lblTipoPessoa = label(Panel1, "lblTipoPessoa", QStringLiteral("CNPJ"), QRect(240, 48, 32, 13), headerFont());

    auto edit = [this](const char *name, const char *field, const QRect &g) {
        auto *e = new DBEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(g);
        e->setFont(headerFont());
        navy(e);
        e->setDataSource(DsCabecalho);
        e->setDataField(QString::fromLatin1(field));
        return e;
    };
    DBEdit1 = edit("DBEdit1", "CNPJ_CPF", QRect(240, 64, 171, 21));
    Label14 = label(Panel1, "Label14", QStringLiteral("Inscrição Estadual"), QRect(416, 48, 106, 13), headerFont());
    DBEdit2 = edit("DBEdit2", "INSC_ESTADUAL", QRect(416, 64, 142, 21));
    lblInfo = label(Panel1, "lblInfo",
                    QStringLiteral("As informações pertinentes aos dados da empresa serão atualizadas apenas pela entidade. "),
                    QRect(564, 57, 245, 26), font());
    lblInfo->setWordWrap(true);
    Label3 = label(Panel1, "Label3", QStringLiteral("RazãoSocial /Nome"), QRect(18, 88, 114, 13), headerFont());
    DBEdit3 = edit("DBEdit3", "NOME_FORNECEDOR", QRect(18, 104, 488, 21));
    Label5 = label(Panel1, "Label5", QStringLiteral("Contato Nome"), QRect(509, 89, 81, 13), headerFont());
    DBEdit4 = edit("DBEdit4", "NOME_CONTATO", QRect(509, 104, 188, 21));
    Label7 = label(Panel1, "Label7", QStringLiteral("Contato Telefone"), QRect(701, 89, 99, 13), headerFont());
    DBEdit6 = edit("DBEdit6", "TELEFONE", QRect(701, 104, 124, 21));
    Label4 = label(Panel1, "Label4", QStringLiteral("Endereço"), QRect(18, 129, 55, 13), headerFont());
    DBEdit5 = edit("DBEdit5", "ENDERECO", QRect(18, 144, 807, 21));

    DBEdit1->onKeyPress = [this](QChar &key) { DBEdit1KeyPress(key); };
    DBEdit2->onKeyPress = [this](QChar &key) { DBEdit2KeyPress(key); };
    DBEdit1->onExit = [this] { DBEdit1Exit(); };
}

void TFrm_Principal::buildCommandBar()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setFixedHeight(37);

    lData = label(Panel2, "lData", QStringLiteral("Data Proposta:"), QRect(10, 12, 73, 13), font());
    edtData = new DBDateEdit(Panel2);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setGeometry(85, 8, 90, 21);
    edtData->setDataSource(DsCabecalho);
    edtData->setDataField(QStringLiteral("DATAPROPOSTA"));
    lValidade = label(Panel2, "lValidade", QStringLiteral("Validade Proposta:"), QRect(178, 12, 90, 13), font());
    edtValidadeProposta = new DBEdit(Panel2);
    edtValidadeProposta->setObjectName(QStringLiteral("edtValidadeProposta"));
    edtValidadeProposta->setGeometry(270, 8, 39, 21);
    edtValidadeProposta->setDataSource(DsCabecalho);
    edtValidadeProposta->setDataField(QStringLiteral("VALIDADEPROPOSTA"));
    Label6 = label(Panel2, "Label6", QStringLiteral("Dias"), QRect(315, 12, 20, 13), font());

    auto button = [this](const char *name, const QPixmap &glyph, const QString &hint, const QRect &g) {
        auto *b = new FlatButton(glyph, hint, Panel2);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(g);
        return b;
    };
    Gravar = button("Gravar", Glyphs::floppy(), QStringLiteral("Gravar (Ctrl + G)"), QRect(365, 6, 30, 28));
    Cancelar = button("Cancelar", Glyphs::cancel(), QStringLiteral("Cancelar (Ctrl + R)"), QRect(395, 6, 30, 28));
    Apagar = button("Apagar", Glyphs::wasteBin(), QStringLiteral("Apagar (Ctrl + Del)"), QRect(425, 6, 30, 28));
    Pesquisar = button("Pesquisar", Glyphs::magnifier(), QStringLiteral("Procurar (Ctrl + P)"), QRect(455, 6, 30, 28));
    spbImprimir = button("spbImprimir", Glyphs::printer(), QStringLiteral("Gravar e Emitir"), QRect(485, 6, 30, 28));
    Fechar = button("Fechar", Glyphs::door(), QStringLiteral("Fechar (F4)"), QRect(835, 6, 39, 24));

    auto check = [this](const char *name, const QString &text, const QRect &g) {
        auto *c = new QCheckBox(text, Panel2);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(g);
        c->setFont(designFont("MS Sans Serif", 7));
        c->setFocusPolicy(Qt::ClickFocus);  // never a stop for Tab or Enter
        navy(c);
        return c;
    };
    ckOmiti = check("ckOmiti", QStringLiteral("Omitir o nome da entidade na impressão."), QRect(521, 5, 209, 15));
    ckImpItemComCotacao = check("ckImpItemComCotacao", QStringLiteral("Imprimir somente itens com valor"), QRect(521, 20, 209, 15));

    connect(Gravar, &QToolButton::clicked, this, [this] { Application::runHandler([this] { GravarClick(Gravar); }); });
    connect(Cancelar, &QToolButton::clicked, this, [this] { Application::runHandler([this] { CancelarClick(Cancelar); }); });
    connect(Apagar, &QToolButton::clicked, this, [this] { Application::runHandler([this] { ApagarClick(Apagar); }); });
    connect(Pesquisar, &QToolButton::clicked, this, [this] { Application::runHandler([this] { PesquisarClick(Pesquisar); }); });
    connect(spbImprimir, &QToolButton::clicked, this, [this] { Application::runHandler([this] { spbImprimirClick(spbImprimir); }); });
    connect(Fechar, &QToolButton::clicked, this, [this] { Application::runHandler([this] { FecharClick(Fechar); }); });
}

void TFrm_Principal::buildPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    TabGeral = new QWidget;
    TabGeral->setObjectName(QStringLiteral("TabGeral"));
    auto *geral = new QVBoxLayout(TabGeral);
    geral->setContentsMargins(0, 0, 0, 0);
    Grid = new DBGrid(TabGeral);
    Grid->setObjectName(QStringLiteral("Grid"));
    geral->addWidget(Grid);

    tabTecnica = new QWidget;
    tabTecnica->setObjectName(QStringLiteral("tabTecnica"));
    Label12 = label(tabTecnica, "Label12", QStringLiteral("Lote:"), QRect(10, 13, 29, 13), font());
    Label12->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto combo = [this](const char *name, const QRect &g) {
        auto *c = new QComboBox(tabTecnica);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        c->setGeometry(g);
        return c;
    };
    ComboBox1 = combo("ComboBox1", QRect(49, 10, 70, 21));
    Label13 = label(tabTecnica, "Label13", QStringLiteral("Item da Licitação:"), QRect(147, 13, 85, 13), font());
    Label13->setAlignment(Qt::AlignRight | Qt::AlignTop);
    ComboBox2 = combo("ComboBox2", QRect(234, 10, 448, 21));
    Label10 = label(tabTecnica, "Label10", QStringLiteral("Grupo:"), QRect(7, 46, 33, 13), font());
    ComboBox3 = combo("ComboBox3", QRect(49, 42, 330, 21));
    Label11 = label(tabTecnica, "Label11", QStringLiteral("Item Técnica:"), QRect(392, 46, 65, 13), font());
    ComboBox4 = combo("ComboBox4", QRect(460, 42, 221, 21));
    GroupBox1 = new QGroupBox(QStringLiteral("Opções"), tabTecnica);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 73, 663, 296);

    PageControl1->addTab(TabGeral, QStringLiteral("Proposta Comercial"));
    PageControl1->addTab(tabTecnica, QStringLiteral("Proposta Técnica"));
}

void TFrm_Principal::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    struct Entry {
        const char *name;
        const char *text;
        QKeySequence keys;
        void (TFrm_Principal::*handler)(QObject *);
    };
    const Entry entries[] = {
        {"Gravar1", "Gravar", QKeySequence(Qt::CTRL | Qt::Key_G), &TFrm_Principal::GravarClick},
        {"Cancelar1", "Cancelar", QKeySequence(Qt::CTRL | Qt::Key_R), &TFrm_Principal::CancelarClick},
        {"Pesquisar1", "Pesquisar", QKeySequence(Qt::CTRL | Qt::Key_P), &TFrm_Principal::PesquisarClick},
        {"Apagar1", "Apagar", QKeySequence(Qt::CTRL | Qt::Key_Delete), &TFrm_Principal::ApagarClick},
        {"Fechar1", "Fechar", QKeySequence(Qt::Key_F4), &TFrm_Principal::FecharClick},
        {"ExportarPlanilha1", "Exportar planilha...", QKeySequence(Qt::CTRL | Qt::Key_E), &TFrm_Principal::ExportarPlanilhaClick},
        {"ImportarPlanilha1", "Importar planilha...", QKeySequence(Qt::CTRL | Qt::Key_I), &TFrm_Principal::ImportarPlanilhaClick},
        {"VerificarProposta1", "Verificar proposta...", QKeySequence(Qt::Key_F9), &TFrm_Principal::VerificarPropostaClick},
        {"ProximoSemValor1", "Próximo item sem valor", QKeySequence(Qt::Key_F3), &TFrm_Principal::ProximoSemValorClick},
        {"CopiarMarca1", "Copiar marca para os itens selecionados", QKeySequence(Qt::CTRL | Qt::Key_M), &TFrm_Principal::CopiarMarcaClick},
    };
    for (const Entry &e : entries) {
        QAction *a = PopupMenu1->addAction(QString::fromUtf8(e.text));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setShortcut(e.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        const auto handler = e.handler;
        connect(a, &QAction::triggered, this, [this, a, handler] { Application::runHandler([this, a, handler] { (this->*handler)(a); }); });
        addAction(a);  // the combinations work wherever the focus is in the window
    }
}

void TFrm_Principal::setTabOrders()
{
    const QList<QWidget *> order = {DBRadioGroup1, DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit6, DBEdit5,
                                    edtData, edtValidadeProposta, PageControl1, Grid,
                                    GroupBox1, ComboBox1, ComboBox2, ComboBox3, ComboBox4};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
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

void TFrm_Principal::noteLoadProblem(const QString &file, const QString &reason)
{
    m_loadProblems << QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(file, reason);
}

void TFrm_Principal::noteLoadProblem(const QString &file, const Exception &failure)
{
    // Held by another program: the file is fine, and the way out is simple.
    const auto *fileError = dynamic_cast<const EFileError *>(&failure);
    if (fileError && fileError->Problem() == FileProblem::InUse)
        m_loadProblems << QStringLiteral("O arquivo \"%1\" está aberto em outro programa. Feche esse programa e abra o Quiravel "
                                         "novamente.")
                              .arg(file);
    else
        noteLoadProblem(file, failure.Message());
}

// A technical file may load and still not be shown (two options of one score).
void TFrm_Principal::noteTechnicalProblem(const QString &reason, const Exception *failure)
{
    if (m_proposal->QTecnica->Active())
        m_loadProblems << QStringLiteral("Não foi possível mostrar as opções do arquivo \"%1\": %2").arg(files::Tecnica, reason);
    else if (failure)
        noteLoadProblem(files::Tecnica, *failure);
    else
        noteLoadProblem(files::Tecnica, reason);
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
        } catch (const Exception &e) {
            noteLoadProblem(name, e);
        } catch (const std::exception &e) {
            noteLoadProblem(name, QString::fromLocal8Bit(e.what()));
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
        } catch (const Exception &e) {
            noteTechnicalProblem(e.Message(), &e);
        } catch (const std::exception &e) {
            noteTechnicalProblem(QString::fromLocal8Bit(e.what()));
        }
    }
    // 5. and 6.
    BloqueiaIdentificacao(numeroDoArquivo, m_proposal->QComercial->Active()
                                               ? m_proposal->QComercial->FieldByName(QStringLiteral("TIPOPESSOA"))->AsString()
                                               : tipoDoArquivo);
    // The header's post writes every file; that write waits for the window's first paint,
    // so that the supplier does not wait for the disk to see the window.
    m_proposal->HoldWrites(true);
    try {
        m_header->CarregaCabecalho();
    } catch (...) {
        m_proposal->HoldWrites(false);
        throw;
    }
    m_proposal->HoldWrites(false);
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
    else if (PastaSemProposta(m_proposal->Folder()))
        // Otherwise an empty window would open without a word.
        QTimer::singleShot(0, this, [this] {
            MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), TextoPastaSemProposta(m_proposal->Folder()));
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
        fitText(lData);
        fitText(lValidade);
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
    if (!m_closing && !PostaCabecalhoAoFechar()) {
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

bool TFrm_Principal::PostaCabecalhoAoFechar()
{
    // The header typed and not yet posted is stored as leaving the number stores it;
    // a number that fails its check is not, and the supplier decides whether to stay.
    RecordSet &cab = *m_proposal->QCabecalho;
    if (!cab.Active())
        return true;
    if (!Application::runHandler([&cab] { emit cab.UpdateRecord(); }))
        return false;
    if ((cab.State() != DataSetState::Edit && cab.State() != DataSetState::Insert) || !cab.Modified())
        return true;
    const QString tipo = cab.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
    const QString numero = cab.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString();
    if (!numero.isEmpty() && !SupplierHeader::NumeroConfere(tipo, numero)) {
        const QString invalido = SupplierHeader::LegendaNumero(tipo) + QStringLiteral(" Inválido!");
        if (MessageBoxes::instance().confirm(this, QStringLiteral("Confirmação"),
                                             invalido + QStringLiteral(" Os dados do fornecedor não serão gravados. "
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
    // The options' box as designed, but never past the bottom of its page.
    if (watched == tabTecnica && event->type() == QEvent::Resize)
        GroupBox1->resize(GroupBox1->width(), qBound(60, tabTecnica->height() - GroupBox1->y() - 6, 296));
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

void TFrm_Principal::ExportarPlanilhaClick(QObject *)
{
    RecordSet &c = *m_proposal->QComercial;
    const bool quotation = c.Active() && !c.IsEmpty()
                           && c.ValueAt(0, c.FieldByName(QStringLiteral("TIPO"))->Index()).toInt() == 1;
    m_spreadsheet->ExportaPlanilha(!quotation);
}

void TFrm_Principal::ImportarPlanilhaClick(QObject *) { m_spreadsheet->ImportaPlanilha(); }

void TFrm_Principal::VerificarPropostaClick(QObject *) { m_check->VerificarProposta(TabVisible(TabGeral)); }

void TFrm_Principal::ProximoSemValorClick(QObject *) { m_navigation->ProximoSemValor(); }

void TFrm_Principal::CopiarMarcaClick(QObject *) { m_brandCopy->CopiaMarca(); }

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
    // As designed, nothing locks while the formatted number is blank; and a file that
    // names a type but no number leaves the identification open to be typed. A number
    // that fails its check stays open too: locked, it could never be put right and saved.
    if (FCNPJ_CPF.trimmed().isEmpty() || !SupplierHeader::IdentificacaoNoArquivo(numeroDoArquivo)
        || !SupplierHeader::NumeroConfere(tipoDoArquivo, numeroDoArquivo))
        return;
    if (SupplierHeader::TipoPessoaBloqueavel(tipoDoArquivo))
        DBRadioGroup1->setReadOnly(true);
    DBEdit1->setReadOnly(true);
    DBEdit2->setReadOnly(true);
    DBEdit3->setReadOnly(true);
}

void TFrm_Principal::FormatarCPFCNPJ()
{
    const QString tipo = m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
    m_proposal->QCabecalho->FieldByName(QStringLiteral("CNPJ_CPF"))->SetEditMask(SupplierHeader::MascaraPara(tipo));
    lblTipoPessoa->setText(SupplierHeader::LegendaNumero(tipo));
    Label14->setText(SupplierHeader::LegendaInscricao(tipo));
    fitText(lblTipoPessoa);
    fitText(Label14);
}

void TFrm_Principal::QCabecalhoTIPOPESSOAChange() { FormatarCPFCNPJ(); }

void TFrm_Principal::DBEdit1Exit()
{
    RecordSet &cab = *m_proposal->QCabecalho;
    const QString tipo = cab.FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
    const QString numero = cab.FieldByName(QStringLiteral("CNPJ_CPF"))->AsString();
    // A hold from an earlier refusal ends here, whatever this check raises.
    ReleaseFocusHold();
    const SupplierHeader::Numero r = SupplierHeader::ConfereNumero(tipo, numero);
    if (r == SupplierHeader::Numero::CnpjInvalido || r == SupplierHeader::Numero::CpfInvalido) {
        HoldFocus(DBEdit1);
        MessageBoxes::instance().warning(this, r == SupplierHeader::Numero::CnpjInvalido ? QStringLiteral("CNPJ Inválido!")
                                                                                       : QStringLiteral("CPF Inválido!"));
        Abort();
    }
    if (cab.State() == DataSetState::Edit || cab.State() == DataSetState::Insert) {
        cab.Post();
        cab.Edit();
    }
}

void TFrm_Principal::DBEdit1KeyPress(QChar &Key)
{
    const QString tipo = m_proposal->QCabecalho->FieldByName(QStringLiteral("TIPOPESSOA"))->AsString();
    if (Key == QChar(8))
        return;
    // A CNPJ takes letters in its first twelve places; the mask puts them in capitals
    // and keeps them out of the check-digit places. Every type but "F" is a CNPJ.
    if (!SupplierHeader::EhPessoaFisica(tipo) && Key.isLetter() && Key.unicode() < 128)
        return;
    if (Key < QLatin1Char('0') || Key > QLatin1Char('9'))
        Key = QChar(0);
}

void TFrm_Principal::DBEdit2KeyPress(QChar &Key)
{
    if (Key != QChar(8) && (Key < QLatin1Char('0') || Key > QLatin1Char('9')))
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
        m_check->OfereceVerificacao(TabVisible(TabGeral));  // a failed check: every problem at once, if wanted
        throw;
    }
    MostraMarcasGravadas();
}

// A lone option ticked but not confirmed is not stored: after a save, a cancel or a
// zeroing the options show what the technical record set holds.
void TFrm_Principal::MostraMarcasGravadas()
{
    if (m_technical && m_proposal->QTecnica->Active())
        m_technical->MostraResposta();
}

void TFrm_Principal::GravarClick(QObject *) { GravaProposta(true); }

void TFrm_Principal::CancelarClick(QObject *)
{
    try {
        m_proposal->RecarregarArquivos();
        // The marks not yet written are gone with the reload.
        m_technical->MarksSaved();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw ETavoException(QStringLiteral("Problemas ao cancelar. ") + e.Message());
    }
    MostraMarcasGravadas();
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
    ZeraProposta(comercial, tecnica);
}

void TFrm_Principal::ZeraProposta(bool comercial, bool tecnica)
{
    // All or nothing: every item is changed first and each file written once; when
    // anything fails the record sets go back to what the files hold, so that the
    // screen never shows zeros the files do not have.
    try {
        m_proposal->ChangeThenWriteOnce([&] {
            // Each pass needs its record set open (a file that failed to load has none).
            if (comercial && m_proposal->QComercial->Active())
                m_sheet->ZeraValores();
            if (tecnica && m_proposal->QTecnica->Active())
                m_technical->ZeraTecnica();
        });
    } catch (const EReloadError &e) {
        throw ETavoException(QStringLiteral("Problemas ao cancelar. ") + e.Message());
    } catch (...) {
        QString motivo;
        try {
            throw;
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            motivo = e.Message();
        } catch (const std::exception &e) {
            motivo = QString::fromLocal8Bit(e.what());
        }
        m_technical->MarksSaved();
        MostraMarcasGravadas();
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
