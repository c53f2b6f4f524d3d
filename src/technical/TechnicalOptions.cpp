#include "TechnicalOptions.h"

#include "platform/Application.h"

#include "data/ChangeHistory.h"
#include "data/Exceptions.h"
#include "data/RecordSet.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QSet>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tavo {

namespace {

const QString kKeyFields = QStringLiteral("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO");

// Places of the option buttons in the group box.
constexpr int kLeft = 15, kFirstTop = 20, kStep = 25, kHeight = 17;
// The scrolling pane, when there is one: inside the frame, below the caption.
constexpr int kFrame = 2, kPaneTop = 16;

// Only buttons made here by the build: exactly a radio button, named "x…".
bool isOptionButton(const QObject *o)
{
    return o && o->metaObject() == &QRadioButton::staticMetaObject
        && o->objectName().startsWith(QLatin1Char('x'));
}

QString lotFilter(const QString &lote) { return QStringLiteral("LOTE = ") + lote + QStringLiteral(" "); }

QString orderFilter(const QString &lote, const QString &ordem)
{
    return lotFilter(lote) + QStringLiteral(" AND ORDEM = ") + ordem + QStringLiteral(" ");
}

QString groupFilter(const QString &lote, const QString &ordem, const QString &grupo)
{
    return orderFilter(lote, ordem) + QStringLiteral(" AND GRUPO = ") + grupo + QStringLiteral(" ");
}

} // namespace

TechnicalOptions::TechnicalOptions(QWidget *owner, QComboBox *ComboBox1, QComboBox *ComboBox2, QComboBox *ComboBox3,
                                   QComboBox *ComboBox4, QGroupBox *GroupBox1, RecordSet *QTecnica)
    : QObject(owner)
    , m_combo1(ComboBox1)
    , m_combo2(ComboBox2)
    , m_combo3(ComboBox3)
    , m_combo4(ComboBox4)
    , m_groupBox(GroupBox1)
    , m_set(QTecnica)
{
    m_groupBox->installEventFilter(this);
    // activated() is the user's pick; entries selected from code raise nothing.
    connect(m_combo1, &QComboBox::activated, this, [this] { Application::runHandler([this] { ComboBox1Change(m_combo1); }); });
    connect(m_combo2, &QComboBox::activated, this, [this] { Application::runHandler([this] { ComboBox2Change(m_combo2); }); });
    connect(m_combo3, &QComboBox::activated, this, [this] { Application::runHandler([this] { ComboBox3Change(m_combo3); }); });
    connect(m_combo4, &QComboBox::activated, this, [this] { Application::runHandler([this] { ComboBox4Change(m_combo4); }); });
}

TechnicalOptions::~TechnicalOptions()
{
    // The buttons live in the group box; the ones still there go with us.
    removeOptions();
}

QString TechnicalOptions::EntryNumber(const QString &entry)
{
    const int p = int(entry.indexOf(QLatin1Char('-'))) + 1;
    if (p - 2 <= 0)
        return {};
    return entry.left(p - 2);
}

TechnicalOptions::Keys TechnicalOptions::selectedKeys() const
{
    return {m_combo1->currentText(), EntryNumber(m_combo2->currentText()),
            EntryNumber(m_combo3->currentText()), EntryNumber(m_combo4->currentText())};
}

QString TechnicalOptions::optionsFilter(const Keys &k)
{
    return groupFilter(k.lote, k.ordem, k.grupo) + QStringLiteral(" AND ITEMTECNICA = ") + k.item + QStringLiteral(" ");
}

// ---- selectors

void TechnicalOptions::Lote()
{
    m_combo1->clear();
    if (!m_set->Active())
        return;
    Field *lote = m_set->FieldByName(QStringLiteral("LOTE"));
    const ControlsDisabled quiet(*m_set);
    QString previous;
    bool havePrevious = false;
    for (m_set->First(); !m_set->Eof(); m_set->Next()) {
        const QString text = lote->AsString();
        // Rows come in key order: a repeat of the row before is certainly listed already.
        if (havePrevious && text == previous)
            continue;
        if (m_combo1->findText(text, Qt::MatchFixedString) < 0)
            m_combo1->addItem(text);
        previous = text;
        havePrevious = true;
    }
    if (m_combo1->count() > 0)
        m_combo1->setCurrentIndex(0);
}

void TechnicalOptions::listEntries(QComboBox *target, const QString &filter, const char *numberField,
                                   const char *textField)
{
    Field *number = m_set->FieldByName(QString::fromLatin1(numberField));
    Field *desc = m_set->FieldByName(QString::fromLatin1(textField));
    const ControlsDisabled quiet(*m_set);
    m_set->SetFilter(filter);
    m_set->SetFiltered(true);
    QString previous;
    bool havePrevious = false;
    for (m_set->First(); !m_set->Eof(); m_set->Next()) {
        const QString text = number->AsString() + QStringLiteral(" - ") + desc->AsString();
        if (havePrevious && text == previous)
            continue;
        if (target->findText(text, Qt::MatchFixedString) < 0)
            target->addItem(text);
        previous = text;
        havePrevious = true;
    }
    if (target->count() > 0)
        target->setCurrentIndex(0);
}

// An empty key above (no rows, or a selector without entries) would make a filter
// the record set refuses: the selector then stays empty and the filter off.
void TechnicalOptions::Ordem()
{
    m_combo2->clear();
    if (!m_set->Active())
        return;
    m_set->SetFiltered(false);
    const Keys k = selectedKeys();
    if (k.lote.isEmpty())
        return;
    listEntries(m_combo2, lotFilter(k.lote), "ORDEM", "DESCITEM");
}

void TechnicalOptions::Grupo()
{
    m_combo3->clear();
    if (!m_set->Active())
        return;
    m_set->SetFiltered(false);
    const Keys k = selectedKeys();
    if (k.lote.isEmpty() || k.ordem.isEmpty())
        return;
    listEntries(m_combo3, orderFilter(k.lote, k.ordem), "GRUPO", "DESCGRUPO");
}

void TechnicalOptions::ItemTecnica()
{
    m_combo4->clear();
    if (!m_set->Active())
        return;
    m_set->SetFiltered(false);
    const Keys k = selectedKeys();
    if (k.lote.isEmpty() || k.ordem.isEmpty() || k.grupo.isEmpty())
        return;
    listEntries(m_combo4, groupFilter(k.lote, k.ordem, k.grupo), "ITEMTECNICA", "DESCITEMTECNICA");
}

void TechnicalOptions::ComboBox1Change(QObject *Sender)
{
    Ordem();
    ComboBox2Change(Sender);
}

void TechnicalOptions::ComboBox2Change(QObject *Sender)
{
    Grupo();
    ComboBox3Change(Sender);
}

void TechnicalOptions::ComboBox3Change(QObject *Sender)
{
    ItemTecnica();
    ComboBox4Change(Sender);
}

void TechnicalOptions::ComboBox4Change(QObject *) { MostraResposta(); }

// ---- options

void TechnicalOptions::removeOptions()
{
    for (int i = 0; i < m_buttons.size();) {
        if (isOptionButton(m_buttons[i])) {
            QRadioButton *b = m_buttons.takeAt(i);
            if (b == m_opcoes)
                m_opcoes = nullptr;
            delete b;
        } else {
            ++i;
        }
    }
}

QWidget *TechnicalOptions::TabStop() const
{
    for (QRadioButton *b : m_buttons)
        if (b->focusPolicy() & Qt::TabFocus)
            return b;
    return m_combo1;
}

void TechnicalOptions::MostraResposta()
{
    m_executaGrava = false;
    removeOptions();
    if (!m_set->Active())
        return;
    m_set->SetFiltered(false);
    const Keys k = selectedKeys();
    if (k.lote.isEmpty() || k.ordem.isEmpty() || k.grupo.isEmpty() || k.item.isEmpty()) {
        m_executaGrava = true;  // nothing shown, so nothing to write
        return;
    }

    struct Option {
        QString pontuacao, caption;
        bool marcada;
    };
    QList<Option> options;
    {
        const ControlsDisabled quiet(*m_set);
        m_set->SetFilter(optionsFilter(k));
        m_set->SetFiltered(true);
        Field *pontuacao = m_set->FieldByName(QStringLiteral("PONTUACAO"));
        Field *descPontuacao = m_set->FieldByName(QStringLiteral("DESCPONTUACAO"));
        Field *pontos = m_set->FieldByName(QStringLiteral("PONTOS"));
        Field *marcada = m_set->FieldByName(QStringLiteral("MARCADA"));
        for (m_set->First(); !m_set->Eof(); m_set->Next())
            options.append({pontuacao->AsString(),
                            descPontuacao->AsString() + QStringLiteral(" (") + pontos->AsString() + QStringLiteral(")"),
                            marcada->AsString() == QLatin1String("S")});
    }

    // The button's name is its only link to the row: two options under one name would
    // have their marks written to the wrong row, so such an item is refused whole.
    QSet<QString> seen;
    for (const Option &o : std::as_const(options)) {
        if (seen.contains(o.pontuacao))
            throw Exception(QStringLiteral("O arquivo técnico traz mais de uma opção com a pontuação %1 no item técnico "
                                           "\"%2\". As opções deste item não podem ser marcadas.")
                                .arg(o.pontuacao, m_combo4->currentText()));
        seen.insert(o.pontuacao);
    }

    const bool single = options.size() == 1;
    int top = kFirstTop;
    for (const Option &o : std::as_const(options)) {
        auto *b = new QRadioButton(m_groupBox);
        m_opcoes = b;
        m_buttons.append(b);
        // The group box may go first when the window closes.
        connect(b, &QObject::destroyed, this, [this, b] {
            m_buttons.removeOne(b);
            if (m_opcoes == b)
                m_opcoes = nullptr;
        });
        b->setAutoExclusive(true);
        b->setGeometry(kLeft, top, 400, kHeight);
        b->setChecked(false);
        // A lone option is written by a double-click; a single click only ticks it on screen.
        // Alone in an exclusive group it cannot be unticked, so no click undoes the tick.
        if (single) {
            auto *group = new QButtonGroup(b);
            group->setExclusive(true);
            group->addButton(b);
        } else
            // A tick, from the user or from code, is the click; re-clicking the ticked one is not.
            connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
                if (on)
                    Application::runHandler([this, b] { GravaResposta(b); });
            });
        b->setText(o.caption);
        b->setObjectName(QStringLiteral("x") + o.pontuacao);
        b->setVisible(true);
        top += kStep;
        if (o.marcada)
            b->setChecked(true);  // unticks an earlier one; writes nothing yet
        b->installEventFilter(this);
    }
    arrangeOptions();
    // The options are one stop of Tab and Shift+Tab, the arrows move among them: the
    // ticked one takes the stop (the buttons see to that once one is ticked), or the first.
    if (std::none_of(m_buttons.cbegin(), m_buttons.cend(), [](QRadioButton *b) { return b->isChecked(); }))
        for (int i = 1; i < m_buttons.size(); ++i)
            m_buttons[i]->setFocusPolicy(Qt::FocusPolicy(m_buttons[i]->focusPolicy() & ~Qt::TabFocus));
    // On the tab the options come first, then the four selectors.
    QWidget *previous = m_groupBox;
    for (QRadioButton *b : std::as_const(m_buttons)) {
        QWidget::setTabOrder(previous, b);
        previous = b;
    }
    for (QComboBox *c : {m_combo1, m_combo2, m_combo3, m_combo4}) {
        QWidget::setTabOrder(previous, c);
        previous = c;
    }
    m_executaGrava = true;
}

void TechnicalOptions::arrangeOptions()
{
    // The options stand where they always stood, in the group box; when there are more
    // than its height shows they go into a scrolling pane at the same places.
    const int bottom = m_buttons.isEmpty() ? 0 : kFirstTop + kStep * int(m_buttons.size() - 1) + kHeight;
    const bool scroll = bottom > m_groupBox->height() - kFrame;
    if (!scroll) {
        for (QRadioButton *b : std::as_const(m_buttons))
            if (b->parentWidget() != m_groupBox) {
                const QPoint at = b->mapTo(m_groupBox, QPoint(0, 0));
                b->setParent(m_groupBox);
                b->move(at);
                b->show();
            }
        if (m_scroll)
            m_scroll->hide();
        return;
    }
    if (!m_scroll) {
        m_scroll = new QScrollArea(m_groupBox);
        m_scroll->setObjectName(QStringLiteral("scrollOpcoes"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->setWidgetResizable(false);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *pane = new QWidget;
        pane->setAutoFillBackground(false);
        m_scroll->setWidget(pane);
    }
    // The pane starts below the caption, so a button keeps its place in the box.
    const QRect area(kFrame, kPaneTop, m_groupBox->width() - 2 * kFrame, m_groupBox->height() - kPaneTop - kFrame);
    m_scroll->setGeometry(area);
    QWidget *pane = m_scroll->widget();
    pane->resize(area.width() - m_scroll->verticalScrollBar()->sizeHint().width(), bottom - kPaneTop + kFrame);
    for (int i = 0; i < m_buttons.size(); ++i) {
        QRadioButton *b = m_buttons[i];
        if (b->parentWidget() != pane) {
            b->setParent(pane);
            b->show();
        }
        b->move(kLeft - kFrame, kFirstTop + kStep * i - kPaneTop);
    }
    m_scroll->show();
}

bool TechnicalOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_groupBox) {
        if (event->type() == QEvent::Resize)
            arrangeOptions();
        return QObject::eventFilter(watched, event);
    }
    // A key that moves among the options keeps the focused one in view.
    if (event->type() == QEvent::FocusIn && m_scroll && m_scroll->isVisible()
        && m_scroll->widget()->isAncestorOf(static_cast<QWidget *>(watched)))
        m_scroll->ensureWidgetVisible(static_cast<QWidget *>(watched), 0, kStep / 2);
    // The confirming double-click ticks what it writes, whatever the first click did; Space
    // is the keyboard's way to do the same.
    const bool confirms = event->type() == QEvent::MouseButtonDblClick
                          || (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                              && !static_cast<QKeyEvent *>(event)->isAutoRepeat());
    if (confirms && isOptionButton(watched) && m_buttons.size() == 1
        && m_buttons.contains(static_cast<QRadioButton *>(watched))) {
        static_cast<QRadioButton *>(watched)->setChecked(true);
        Application::runHandler([this, watched] { GravaResposta(watched); });
    }
    return QObject::eventFilter(watched, event);
}

void TechnicalOptions::GravaResposta(QObject *)
{
    if (!m_executaGrava || !m_set->Active())
        return;
    const Keys k = selectedKeys();

    struct Mark {
        RecordSet::Bookmark row;
        QString value;
    };
    QList<Mark> marks;
    bool begun = false;
    m_set->SetFiltered(false);
    try {
        // Find every row before touching any, so that a missing one leaves all as they were.
        for (QRadioButton *b : std::as_const(m_buttons)) {
            if (!isOptionButton(b))
                continue;
            m_set->First();
            const QVariantList values{k.lote, k.ordem, k.grupo, k.item, b->objectName().mid(1)};
            if (!m_set->Locate(kKeyFields, values, loPartialKey))
                throw Exception(QStringLiteral("A opção \"%1\" não foi encontrada no arquivo técnico. "
                                               "Nenhuma marcação foi gravada.")
                                    .arg(b->text()));
            marks.append({m_set->GetBookmark(), b->isChecked() ? QStringLiteral("S") : QStringLiteral("N")});
        }
        Field *marcada = m_set->FieldByName(QStringLiteral("MARCADA"));
        if (m_history) {
            m_history->Begin(QStringLiteral("opções da proposta técnica"));
            begun = true;
        }
        for (const Mark &m : std::as_const(marks)) {
            m_set->GotoBookmark(m.row);
            const bool changes = marcada->AsString() != m.value;
            m_set->Edit();
            marcada->SetAsString(m.value);
            m_set->Post();
            if (changes)
                m_marksPending = true;
        }
    } catch (...) {
        if (begun)
            m_history->End();  // the marks posted stay
        m_set->SetFiltered(true);
        throw;
    }
    if (begun)
        m_history->End();
    m_set->SetFiltered(true);
}

void TechnicalOptions::ShowItemOfRow(qint64 bookmark)
{
    if (!m_set->Active())
        return;
    m_set->SetFiltered(false);
    if (!m_set->GotoBookmark(bookmark)) {
        m_set->SetFiltered(true);
        return;
    }
    auto text = [this](const char *f) { return m_set->FieldByName(QString::fromLatin1(f))->AsString(); };
    const Keys k{text("LOTE"), text("ORDEM"), text("GRUPO"), text("ITEMTECNICA")};
    selectKeys(k);
    MostraResposta();
}

void TechnicalOptions::StoreShownMarks()
{
    if (m_buttons.size() != 1 || !m_buttons.first()->isChecked() || !m_set->Active())
        return;
    // Only a lone option can be ticked and not written: a click on one of several writes.
    const Keys k = selectedKeys();
    m_set->SetFiltered(false);
    const QVariantList values{k.lote, k.ordem, k.grupo, k.item, m_buttons.first()->objectName().mid(1)};
    m_set->First();
    const bool written = m_set->Locate(kKeyFields, values, loPartialKey)
                         && m_set->FieldByName(QStringLiteral("MARCADA"))->AsString() == QLatin1String("S");
    m_set->SetFiltered(true);
    if (!written)
        GravaResposta(m_buttons.first());
}

bool TechnicalOptions::selectKeys(const Keys &k)
{
    auto select = [](QComboBox *combo, const QString &number, bool whole) {
        for (int i = 0; i < combo->count(); ++i)
            if ((whole ? combo->itemText(i) : EntryNumber(combo->itemText(i))) == number) {
                combo->setCurrentIndex(i);
                return true;
            }
        return false;
    };
    // Each selector is filled from the one above it, as a pick by the user would.
    if (!select(m_combo1, k.lote, true))
        return false;
    Ordem();
    if (!select(m_combo2, k.ordem, false))
        return false;
    Grupo();
    if (!select(m_combo3, k.grupo, false))
        return false;
    ItemTecnica();
    return select(m_combo4, k.item, false);
}

bool TechnicalOptions::ShowTechnicalItem(int lot, int order, int group, int technicalItem)
{
    const Keys before = selectedKeys();
    const bool found = selectKeys({QString::number(lot), QString::number(order), QString::number(group),
                                   QString::number(technicalItem)});
    if (!found)
        selectKeys(before);
    MostraResposta();
    if (!found)
        return false;
    if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus();
    else
        m_combo4->setFocus();
    return true;
}

// ---- zeroing

void TechnicalOptions::ZeroMarks()
{
    if (!m_set->Active() || m_set->State() != DataSetState::Browse)
        return;
    const QString remembered = m_set->IsEmpty() ? QString() : m_set->FieldByName(QStringLiteral("DESCITEM"))->AsString();
    {
        const ControlsDisabled quiet(*m_set);
        m_set->SetFiltered(false);
        Field *marcada = m_set->FieldByName(QStringLiteral("MARCADA"));
        for (m_set->First(); !m_set->Eof(); m_set->Next()) {
            if (marcada->AsString() == QLatin1String("N"))
                continue;
            m_set->Edit();
            marcada->SetAsString(QStringLiteral("N"));
            m_set->Post();
            m_marksPending = true;
        }
    }
    MostraResposta();
    if (!m_set->IsEmpty())
        m_set->Locate(QStringLiteral("DESCITEM"), remembered, loPartialKey);
}

} // namespace tavo
