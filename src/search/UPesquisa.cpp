#include "UPesquisa.h"

#include "platform/Application.h"

#include "platform/DBGrid.h"
#include "platform/DBGridColumn.h"
#include "platform/DBGridModel.h"
#include "platform/DataSource.h"
#include "platform/FlatButton.h"
#include "platform/FocusUtil.h"
#include "platform/Glyphs.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace tavo {

TFrm_Pesquisa *Frm_Pesquisa = nullptr;

const QString TFrm_Pesquisa::Prompt = QStringLiteral("Digite o texto e tecle ENTER");

namespace {

constexpr int ClientWidth = 619;
constexpr int ClientHeight = 298;
constexpr int GridHeight = 237;
constexpr int RightPanelWidth = 69;

QFrame *panel(QWidget *parent, const char *name, QFrame::Shadow shadow, int bevelWidth, int borderWidth)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameStyle(QFrame::Panel | shadow);
    p->setLineWidth(bevelWidth);
    const int m = bevelWidth + borderWidth;
    p->setContentsMargins(m, m, m, m);
    return p;
}

// The character a key press types, as a key-press handler sees it: Enter on
// either key is a carriage return; keys that type nothing give a null char.
QChar typedChar(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return QChar(13);
    return e->text().isEmpty() ? QChar() : e->text().at(0);
}

} // namespace

TFrm_Pesquisa::TFrm_Pesquisa(DataSource *gridSource, DataSource *dsComercial, QWidget *parent)
    : QDialog(parent), m_dsComercial(dsComercial)
{
    Frm_Pesquisa = this;
    setObjectName(QStringLiteral("Frm_Pesquisa"));
    setWindowTitle(QStringLiteral("Frm_Pesquisa"));
    // A window does not inherit its parent's font: take the main window's.
    if (parent)
        setFont(parent->window()->font());
    build();
    DBGrid1->setDataSource(gridSource);
    resize(ClientWidth, ClientHeight);
}

TFrm_Pesquisa::~TFrm_Pesquisa()
{
    if (Frm_Pesquisa == this)
        Frm_Pesquisa = nullptr;
}

void TFrm_Pesquisa::build()
{
    Panel1 = panel(this, "Panel1", QFrame::Raised, 2, 2);
    Panel2 = panel(Panel1, "Panel2", QFrame::Sunken, 1, 0);

    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 209, 21);
    Edit1->setText(Prompt);
    Edit1->installEventFilter(this);

    SpeedButton1 = new FlatButton(Glyphs::magnifier(), QString(), Panel2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(218, 8, 23, 22);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Application::runHandler([this] { SpeedButton1Click(SpeedButton1); }); });

    DBGrid1 = new DBGrid(Panel2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(1, 52, 609, GridHeight);
    DBGrid1->setOptions(DBGrid::listOptions());
    // One line per item: descriptions run to hundreds of characters.
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont title = DBGrid1->font();
    title.setBold(true);
    DBGrid1->addColumn(QStringLiteral("DESCITEM"), QStringLiteral("Item"), QStringLiteral("DESCITEM"))
        ->setTitleFont(title)
        ->setTitleColor(QColor(0, 0, 128));
    DBGrid1->viewport()->installEventFilter(this);

    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Fechar = new FlatButton(Glyphs::door(), QStringLiteral("Fechar (F4)"), Panel3);
    Fechar->setObjectName(QStringLiteral("Fechar"));
    Fechar->setGeometry(19, 7, 30, 28);
    connect(Fechar, &QToolButton::clicked, this, [this] { FecharClick(Fechar); });
    // The hint promises it: F4 closes, wherever the focus is in the dialog.
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    f4->setContext(Qt::WindowShortcut);
    connect(f4, &QShortcut::activated, this, [this] { FecharClick(Fechar); });

    setTabOrder(Edit1, DBGrid1);
}

// Panel1 fills the window and Panel2 fills Panel1; in Panel2 the grid takes
// the bottom and Panel3 the right of what is left above it.
void TFrm_Pesquisa::alignControls()
{
    Panel1->setGeometry(rect());
    Panel2->setGeometry(Panel1->contentsRect());
    const QRect inner = Panel2->contentsRect();
    const int gridTop = std::max(inner.top(), inner.bottom() + 1 - GridHeight);
    DBGrid1->setGeometry(inner.left(), gridTop, inner.width(), inner.bottom() + 1 - gridTop);
    Panel3->setGeometry(inner.right() + 1 - RightPanelWidth, inner.top(), RightPanelWidth, gridTop - inner.top());
}

// The one column as wide as the grid shows, with or without its scroll bar,
// until the user gives it a width of their own.
void TFrm_Pesquisa::fitColumn()
{
    DBGridColumn *c = DBGrid1->column(0);
    const int width = DBGrid1->viewport()->width();
    if (c->width() != m_fittedWidth || width <= 0)
        return;
    m_fittedWidth = width;
    c->setWidth(width);
}

void TFrm_Pesquisa::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    alignControls();
}

void TFrm_Pesquisa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_closed = false;
    if (!m_centred) {
        m_centred = true;
        QScreen *s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->geometry().center());
            move(frame.topLeft());
        }
    }
    // Typing replaces the prompt.
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

int TFrm_Pesquisa::exec()
{
    m_modal = true;
    const int result = QDialog::exec();
    m_modal = false;
    return result;
}

void TFrm_Pesquisa::done(int result)
{
    QDialog::done(result);
    if (m_closed)
        return;
    m_closed = true;
    TCloseAction action = caHide;
    FormClose(this, action);
    // Inside exec() the object is the caller's and ends with its scope.
    if (action == caFree && !m_modal)
        deleteLater();
}

bool TFrm_Pesquisa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::KeyPress) {
            QChar key = typedChar(static_cast<QKeyEvent *>(event));
            if (!key.isNull()) {
                Application::runHandler([&] { Edit1KeyPress(Edit1, key); });
                if (key.isNull())
                    return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field inside the dialog; not the dialog losing activation.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Application::runHandler([this] { Edit1Exit(Edit1); });
        }
    } else if (watched == DBGrid1->viewport()) {
        // The press before it has already made the row under the mouse current.
        if (event->type() == QEvent::MouseButtonDblClick)
            DBGrid1DblClick(DBGrid1);
        else if (event->type() == QEvent::Resize)
            fitColumn();
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Pesquisa::keyPressEvent(QKeyEvent *event)
{
    // Keys of the field and the grid that they leave unhandled come up here;
    // only a key sent to the dialog itself, with no control focused, is ours.
    // QDialog's own keys (Escape closes, Enter presses a default button) are
    // not wanted: nothing in the dialog is bound to a key.
    QWidget *focused = focusWidget();
    QChar key = typedChar(event);
    if ((!focused || focused == this) && !key.isNull()) {
        FormKeyPress(this, key);
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

// ---------------------------------------------------------------- handlers

RecordSet *TFrm_Pesquisa::searchedSet() const
{
    DataSource *source = DBGrid1->gridModel()->dataSource();
    if (source && source == m_dsComercial)
        return m_dsComercial->dataSet();   // QComercial
    return source ? source->dataSet() : nullptr;   // QTecnica
}

void TFrm_Pesquisa::SpeedButton1Click(QObject *)
{
    if (RecordSet *set = searchedSet())
        set->Locate(QStringLiteral("DESCITEM"), Edit1->text(), loCaseInsensitive | loPartialKey);
    DBGrid1->setFocus();
}

void TFrm_Pesquisa::Edit1KeyPress(QObject *Sender, QChar &Key)
{
    if (Key == QChar(13) && !Edit1->text().isEmpty())
        SpeedButton1Click(Sender);
}

void TFrm_Pesquisa::Edit1Exit(QObject *Sender)
{
    if (!Edit1->text().isEmpty())
        SpeedButton1Click(Sender);
}

void TFrm_Pesquisa::DBGrid1DblClick(QObject *) { close(); }

void TFrm_Pesquisa::FecharClick(QObject *) { close(); }

void TFrm_Pesquisa::FormClose(QObject *, TCloseAction &Action) { Action = caFree; }

void TFrm_Pesquisa::FormKeyPress(QObject *, QChar &Key)
{
    if (Key == QChar(13)) {
        Key = QChar();
        FocusNext(this);
    }
}

} // namespace tavo
