/*
 * Builds the main window's controls from a table of names, kinds, regions and pixel rectangles.
 * BuildMainWindowLayout sets the window's font, creates the panels and tab pages, and has
 * makeRegion create the rows that belong to each region. The data-bound controls get the header
 * data source and their field as they are made. Afterwards the controls are found again by object
 * name, for the tab order and for the pointers handed back, so a name in the table must match the
 * one looked up. The panels keep a fixed height, the tab pages take the rest, and an event filter
 * fits the options' box to its page.
 */
#include "MainWindowLayout.h"

#include "platform/DBDateEdit.h"
#include "platform/DBEdit.h"
#include "platform/DBGrid.h"
#include "platform/DBRadioGroup.h"
#include "platform/DataSource.h"
#include "platform/FlatButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo {

namespace {

// Fonts of the design, with their stand-ins where the family is missing; pixel
// sizes, since the window does not scale with the screen's text size.
QFont designFont(const char *family, int pixelSize, bool bold = false)
{
    // The local static runs the registration once, on the first call, before the first font is
    // made here. Later calls go straight to building the font.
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

// The three label kinds all become a QLabel and differ only in word wrap or alignment. A new kind
// needs its own case in makeControl.
enum class Kind { Label, WrappingLabel, RightLabel, Edit, RadioGroup, DateEdit, Button, Check, Combo, Group };
// Each region stands for one parent widget: Header for Panel1, CommandBar for Panel2, Technical
// for tabTecnica. The commercial page is not among them, as its grid is made by hand.
enum class Region { Header, CommandBar, Technical };
// Inherit: the parent's font; Window: the window's, set on the control.
enum class Look { Inherit, Window, Banner, Header, Small };

// The rectangle is x, y, width, height. DBEdit1 at {240, 64, 171, 21} covers columns 240 to 410,
// which leaves five pixels before DBEdit2 at 416. Text and field may be null, and a kind that has
// no use for one of them ignores it.
struct ControlRow {
    const char *name;
    Kind kind;
    Region region;
    const char *text;   // caption, title or check box text
    const char *field;  // bound field of the header record set
    QRect geometry;     // relative to the region
    Look look;
    bool navy;
};

// In the design's order of creation.
const ControlRow kControls[] = {
    {"Label1", Kind::Label, Region::Header, "", nullptr, {1, 1, 902, 39}, Look::Banner, false},
    {"DBRadioGroup1", Kind::RadioGroup, Region::Header, "Tipo Fornecedor", "TIPOPESSOA", {16, 48, 211, 37}, Look::Header, false},
    {"lblTipoPessoa", Kind::Label, Region::Header, "CNPJ", nullptr, {240, 48, 32, 13}, Look::Header, false},
    {"DBEdit1", Kind::Edit, Region::Header, nullptr, "CNPJ_CPF", {240, 64, 171, 21}, Look::Header, true},
    {"Label14", Kind::Label, Region::Header, "Inscrição Estadual", nullptr, {416, 48, 106, 13}, Look::Header, false},
    {"DBEdit2", Kind::Edit, Region::Header, nullptr, "INSC_ESTADUAL", {416, 64, 142, 21}, Look::Header, true},
    {"lblInfo", Kind::WrappingLabel, Region::Header,
     "As informações pertinentes aos dados da empresa serão atualizadas apenas pela entidade. ", nullptr,
     {564, 57, 245, 26}, Look::Window, false},
    {"Label3", Kind::Label, Region::Header, "RazãoSocial /Nome", nullptr, {18, 88, 114, 13}, Look::Header, false},
    {"DBEdit3", Kind::Edit, Region::Header, nullptr, "NOME_FORNECEDOR", {18, 104, 488, 21}, Look::Header, true},
    {"Label5", Kind::Label, Region::Header, "Contato Nome", nullptr, {509, 89, 81, 13}, Look::Header, false},
    {"DBEdit4", Kind::Edit, Region::Header, nullptr, "NOME_CONTATO", {509, 104, 188, 21}, Look::Header, true},
    {"Label7", Kind::Label, Region::Header, "Contato Telefone", nullptr, {701, 89, 99, 13}, Look::Header, false},
    {"DBEdit6", Kind::Edit, Region::Header, nullptr, "TELEFONE", {701, 104, 124, 21}, Look::Header, true},
    {"Label4", Kind::Label, Region::Header, "Endereço", nullptr, {18, 129, 55, 13}, Look::Header, false},
    {"DBEdit5", Kind::Edit, Region::Header, nullptr, "ENDERECO", {18, 144, 807, 21}, Look::Header, true},

    {"lData", Kind::Label, Region::CommandBar, "Data Proposta:", nullptr, {10, 12, 73, 13}, Look::Window, false},
    {"edtData", Kind::DateEdit, Region::CommandBar, nullptr, "DATAPROPOSTA", {85, 8, 90, 21}, Look::Inherit, false},
    {"lValidade", Kind::Label, Region::CommandBar, "Validade Proposta:", nullptr, {178, 12, 90, 13}, Look::Window, false},
    {"edtValidadeProposta", Kind::Edit, Region::CommandBar, nullptr, "VALIDADEPROPOSTA", {270, 8, 39, 21}, Look::Inherit, false},
    {"Label6", Kind::Label, Region::CommandBar, "Dias", nullptr, {315, 12, 20, 13}, Look::Window, false},
    // Pictures and hints come with the commands.
    {"Gravar", Kind::Button, Region::CommandBar, nullptr, nullptr, {365, 6, 30, 28}, Look::Inherit, false},
    {"Cancelar", Kind::Button, Region::CommandBar, nullptr, nullptr, {395, 6, 30, 28}, Look::Inherit, false},
    {"Apagar", Kind::Button, Region::CommandBar, nullptr, nullptr, {425, 6, 30, 28}, Look::Inherit, false},
    {"Pesquisar", Kind::Button, Region::CommandBar, nullptr, nullptr, {455, 6, 30, 28}, Look::Inherit, false},
    {"spbImprimir", Kind::Button, Region::CommandBar, nullptr, nullptr, {485, 6, 30, 28}, Look::Inherit, false},
    {"Fechar", Kind::Button, Region::CommandBar, nullptr, nullptr, {835, 6, 39, 24}, Look::Inherit, false},
    {"ckOmiti", Kind::Check, Region::CommandBar, "Omitir o nome da entidade na impressão.", nullptr, {521, 5, 209, 15},
     Look::Small, true},
    {"ckImpItemComCotacao", Kind::Check, Region::CommandBar, "Imprimir somente itens com valor", nullptr,
     {521, 20, 209, 15}, Look::Small, true},

    {"Label12", Kind::RightLabel, Region::Technical, "Lote:", nullptr, {10, 13, 29, 13}, Look::Window, false},
    {"ComboBox1", Kind::Combo, Region::Technical, nullptr, nullptr, {49, 10, 70, 21}, Look::Inherit, false},
    {"Label13", Kind::RightLabel, Region::Technical, "Item da Licitação:", nullptr, {147, 13, 85, 13}, Look::Window, false},
    {"ComboBox2", Kind::Combo, Region::Technical, nullptr, nullptr, {234, 10, 448, 21}, Look::Inherit, false},
    {"Label10", Kind::Label, Region::Technical, "Grupo:", nullptr, {7, 46, 33, 13}, Look::Window, false},
    {"ComboBox3", Kind::Combo, Region::Technical, nullptr, nullptr, {49, 42, 330, 21}, Look::Inherit, false},
    {"Label11", Kind::Label, Region::Technical, "Item Técnica:", nullptr, {392, 46, 65, 13}, Look::Window, false},
    {"ComboBox4", Kind::Combo, Region::Technical, nullptr, nullptr, {460, 42, 221, 21}, Look::Inherit, false},
    {"GroupBox1", Kind::Group, Region::Technical, "Opções", nullptr, {10, 73, 663, 296}, Look::Inherit, false},
};

// Tab and Enter stop here, in this order; every other control is skipped or not a stop.
const char *const kTabOrder[] = {"DBRadioGroup1", "DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit6", "DBEdit5",
                                 "edtData", "edtValidadeProposta", "PageControl1", "Grid",
                                 "GroupBox1", "ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"};

// Window takes the default branch. Inherit would too, but makeControl does not ask for a font in
// that case, so such a control goes on following its parent.
QFont fontOf(Look look, const QFont &windowFont)
{
    switch (look) {
    case Look::Banner: return designFont("Arial", 16, true);
    case Look::Header: return designFont("MS Sans Serif", 11, true);
    case Look::Small: return designFont("MS Sans Serif", 7);
    default: return windowFont;
    }
}

// Three roles are set because widgets differ in the one they draw text with: line edits use Text,
// labels WindowText, push buttons ButtonText. Setting a role without naming a colour group changes
// it for the active, inactive and disabled states alike.
void makeNavy(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    w->setPalette(p);
}

// Creates the widget for one row, then applies what all kinds share: name, geometry, font and
// colour. The shared part dereferences w, so every kind must have assigned it in the switch. The
// parent owns the result.
QWidget *makeControl(const ControlRow &row, QWidget *parent, DataSource *header, const QFont &windowFont)
{
    const QString text = QString::fromUtf8(row.text ? row.text : "");
    const QString field = QString::fromLatin1(row.field ? row.field : "");
    QWidget *w = nullptr;
    switch (row.kind) {
    case Kind::Label:
    case Kind::WrappingLabel:
    case Kind::RightLabel: {
        auto *l = new QLabel(text, parent);
        if (row.kind == Kind::WrappingLabel)
            l->setWordWrap(true);
        if (row.kind == Kind::RightLabel)
            l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        w = l;
        break;
    }
    case Kind::Edit: {
        auto *e = new DBEdit(parent);
        e->setDataSource(header);
        e->setDataField(field);
        w = e;
        break;
    }
    case Kind::RadioGroup: {
        auto *g = new DBRadioGroup(parent);
        g->setTitle(text);
        // Items and values are paired by position: Fisico goes with F, Juridico with J. Reordering
        // one list means reordering the other.
        g->setItems({QStringLiteral("Fisico"), QStringLiteral("Juridico")});
        g->setValues({QStringLiteral("F"), QStringLiteral("J")});
        g->setColumns(2);
        g->setDataSource(header);
        g->setDataField(field);
        w = g;
        break;
    }
    case Kind::DateEdit: {
        auto *d = new DBDateEdit(parent);
        d->setDataSource(header);
        d->setDataField(field);
        w = d;
        break;
    }
    case Kind::Button: w = new FlatButton(parent); break;
    case Kind::Check: {
        auto *c = new QCheckBox(text, parent);
        c->setFocusPolicy(Qt::ClickFocus);  // never a stop for Tab or Enter
        w = c;
        break;
    }
    case Kind::Combo: {
        auto *c = new QComboBox(parent);
        c->setEditable(false);
        w = c;
        break;
    }
    case Kind::Group: w = new QGroupBox(text, parent); break;
    }
    w->setObjectName(QString::fromLatin1(row.name));
    // The regions have no layout of their own, so nothing moves a control from this rectangle
    // except the later fitting of labels and of the options' box.
    w->setGeometry(row.geometry);
    if (row.look != Look::Inherit)
        w->setFont(fontOf(row.look, windowFont));
    if (row.navy)
        makeNavy(w);
    return w;
}

// Scans the whole table for its region, so controls are created in row order. Among siblings that
// overlap, the later row lies on top.
void makeRegion(Region region, QWidget *parent, DataSource *header, const QFont &windowFont)
{
    for (const ControlRow &row : kControls)
        if (row.region == region)
            makeControl(row, parent, header, windowFont);
}

// The options' box as designed, but never past the bottom of its page.
class OptionsBoxFit : public QObject {
public:
    // Being a child of the page, the filter lives exactly as long as the page it watches and needs
    // no other owner.
    OptionsBoxFit(QWidget *page, QWidget *box) : QObject(page), m_page(page), m_box(box) { page->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The page already has its new height when the event arrives. With the box at y 73, a page
        // 300 high gives 300 - 73 - 6 = 221; one 500 high gives 421, cut to the designed 296; one
        // 100 high gives 21, raised to the minimum of 60, which wins even where the page is
        // shorter than the box then needs.
        if (watched == m_page && event->type() == QEvent::Resize)
            m_box->resize(m_box->width(), qBound(60, m_page->height() - m_box->y() - 6, 296));
        // False lets the event go on to the page, which must still handle its own resize.
        return false;
    }

private:
    QWidget *m_page;
    QWidget *m_box;
};

// Finds a descendant by name at any depth, so the panels and pages in between do not matter. The
// type has to fit as well: a name that belongs to another class gives null and trips the assertion
// in debug builds.
template <typename T>
T *child(QWidget *root, const char *name)
{
    T *w = root->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(w);
    return w;
}

} // namespace

void FitLabelToText(QLabel *l)
{
    // A wrapping label keeps its designed width, since that width decides where its lines break.
    if (l->wordWrap())
        return;
    const QSize hint = l->sizeHint();
    QRect g = l->geometry();
    // QRect's right edge is the last column inside it, hence the + 1. Label12 at x 10, width 29,
    // ends at column 38; a hint of 33 moves its left to 38 + 1 - 33 = 6, and the width becomes 33
    // with the right edge unmoved.
    if (l->alignment() & Qt::AlignRight)
        g.setLeft(g.right() + 1 - hint.width());
    else
        g.setWidth(hint.width());
    // The height only grows: a taller substitute font gets its room, a smaller one leaves the
    // designed height.
    g.setHeight(qMax(g.height(), hint.height()));
    l->setGeometry(g);
}

// The order of steps matters. The window's font is set before it is read back for the controls,
// the regions are filled before any name is looked up, and both pages are added to the tab widget
// before the tab order is set, because until then they are not part of the window. Meant for a
// window that has no layout yet. The pointers put in c are borrowed; the widgets belong to the
// window.
void BuildMainWindowLayout(QWidget *window, DataSource *header, MainWindowControls &c)
{
    window->setFont(designFont("Tahoma", 11));
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    // Read back after setFont, so this is the design's font. Controls with the Window look get it
    // set on them directly and do not depend on their parent's.
    const QFont windowFont = window->font();

    // Region by region, in the design's order of creation.
    c.Panel1 = new QFrame(window);
    c.Panel1->setObjectName(QStringLiteral("Panel1"));
    c.Panel1->setFrameShape(QFrame::Panel);
    c.Panel1->setFrameShadow(QFrame::Raised);
    // The lowest header controls end at 144 + 21 = 165, which leaves 12 pixels below them. A row
    // added further down needs a larger height here, or the panel cuts it off.
    c.Panel1->setFixedHeight(177);
    makeRegion(Region::Header, c.Panel1, header, windowFont);

    c.Panel2 = new QFrame(window);
    c.Panel2->setObjectName(QStringLiteral("Panel2"));
    c.Panel2->setFrameShape(QFrame::NoFrame);
    // Here the lowest control is ckImpItemComCotacao, ending at 20 + 15 = 35.
    c.Panel2->setFixedHeight(37);
    makeRegion(Region::CommandBar, c.Panel2, header, windowFont);

    c.PageControl1 = new QTabWidget(window);
    c.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both pages are created without a parent; addTab below hands them to the tab widget, which
    // then owns them.
    c.TabGeral = new QWidget;
    c.TabGeral->setObjectName(QStringLiteral("TabGeral"));
    auto *geral = new QVBoxLayout(c.TabGeral);
    geral->setContentsMargins(0, 0, 0, 0);
    c.Grid = new DBGrid(c.TabGeral);
    c.Grid->setObjectName(QStringLiteral("Grid"));
    // Unlike the controls from the table, the grid sits in a layout and fills its page at every
    // size.
    geral->addWidget(c.Grid);
    c.tabTecnica = new QWidget;
    c.tabTecnica->setObjectName(QStringLiteral("tabTecnica"));
    makeRegion(Region::Technical, c.tabTecnica, header, windowFont);
    c.PageControl1->addTab(c.TabGeral, QStringLiteral("Proposta Comercial"));
    c.PageControl1->addTab(c.tabTecnica, QStringLiteral("Proposta Técnica"));

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(c.Panel1);
    layout->addWidget(c.Panel2);
    // The stretch of 1 gives the tab pages all the height the panels leave: in a window 600 high,
    // 600 - 177 - 37 = 386.
    layout->addWidget(c.PageControl1, 1);

    // Each call places one name right after the one before it, so the pairs must run in sequence
    // for the 16 names to form a single chain. setTabOrder needs both widgets in the same window.
    for (int i = 1; i < int(std::size(kTabOrder)); ++i)
        QWidget::setTabOrder(child<QWidget>(window, kTabOrder[i - 1]), child<QWidget>(window, kTabOrder[i]));

    c.Label1 = child<QLabel>(window, "Label1");
    // The banner keeps its designed width of 902 to centre its text in, so the fitting below
    // leaves it out. Its text is still empty here, and fitting would shrink it to almost nothing.
    c.Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    c.Label1->setWordWrap(false);
    // findChildren goes down through all levels, so the test on the parent keeps the fitting to
    // labels placed directly on a region and away from any that another control has inside it.
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l != c.Label1 && (l->parentWidget() == c.Panel1 || l->parentWidget() == c.Panel2 || l->parentWidget() == c.tabTecnica))
            FitLabelToText(l);

    c.DBRadioGroup1 = child<DBRadioGroup>(window, "DBRadioGroup1");
    c.lblTipoPessoa = child<QLabel>(window, "lblTipoPessoa");
    c.DBEdit1 = child<DBEdit>(window, "DBEdit1");
    c.Label14 = child<QLabel>(window, "Label14");
    c.DBEdit2 = child<DBEdit>(window, "DBEdit2");
    c.DBEdit3 = child<DBEdit>(window, "DBEdit3");
    c.DBEdit4 = child<DBEdit>(window, "DBEdit4");
    c.DBEdit6 = child<DBEdit>(window, "DBEdit6");
    c.lData = child<QLabel>(window, "lData");
    c.edtData = child<DBDateEdit>(window, "edtData");
    c.lValidade = child<QLabel>(window, "lValidade");
    c.edtValidadeProposta = child<DBEdit>(window, "edtValidadeProposta");
    c.Gravar = child<FlatButton>(window, "Gravar");
    c.Cancelar = child<FlatButton>(window, "Cancelar");
    c.Apagar = child<FlatButton>(window, "Apagar");
    c.spbImprimir = child<FlatButton>(window, "spbImprimir");
    c.Fechar = child<FlatButton>(window, "Fechar");
    c.ckOmiti = child<QCheckBox>(window, "ckOmiti");
    c.ckImpItemComCotacao = child<QCheckBox>(window, "ckImpItemComCotacao");
    c.ComboBox1 = child<QComboBox>(window, "ComboBox1");
    c.ComboBox4 = child<QComboBox>(window, "ComboBox4");
    c.GroupBox1 = child<QGroupBox>(window, "GroupBox1");
    // No pointer is kept because the page owns the filter. It acts from the page's next resize on;
    // until then the box has its height from the table.
    new OptionsBoxFit(c.tabTecnica, c.GroupBox1);
}

} // namespace tavo
