/*
 * Builds the preview of a price import and, when the sheet's notation is in doubt, the question
 * that settles it. The constructor lays out the widgets once and calls fill(), which rebuilds the
 * tree, the summary and the state of the buttons from m_plan. An answer runs choose(), which
 * replaces m_plan through m_replan and calls fill() again, so that the list, the counts and plan()
 * stay in step. The dialog writes nothing to the proposal: it only closes as accepted or rejected,
 * and the caller reads plan().
 */
#include "PriceImportDialog.h"

#include "MaximumValue.h"
#include "MaximumValueWarning.h"
#include "data/AmountInWords.h"
#include "data/FieldFormat.h"
#include "platform/ScreenFit.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo {

namespace {

// An empty old value reads "(vazio)", so a first brand "X" shows as "(vazio) → X". Both values go
// into one arg() call, which fills the places in a single pass: a "%2" typed inside a brand stays
// plain text.
QString arrow(const QString &from, const QString &to) { return QStringLiteral("%1 → %2").arg(from.isEmpty() ? QStringLiteral("(vazio)") : from, to); }

// "5.899" read with its sign as the decimal sign: "cinco vírgula oito nove nove".
QString decimalInWords(const QString &text, qsizetype signAt)
{
    // The part before the sign is read as one number and the digits after it one by one, which
    // keeps their zeros: "5.070" ends in zero, seven, zero and not in seventy.
    QString out = NumberInWords(QStringView(text).left(signAt).toInt(), Gender::Masculine, GroupSeparator::Blank) + QStringLiteral(" vírgula");
    for (QChar d : QStringView(text).mid(signAt + 1))
        out += QLatin1Char(' ') + NumberInWords(d.digitValue());
    return out;
}

// Keeps digits, points and commas only, so "R$ 5.899 " becomes "5.899". The constructor counts
// back from the end of this text to find the sign, and a trailing space or unit would shift that
// count.
QString plainDigits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(','))
            out += c;
    return out;
}

} // namespace

PriceImportDialog::PriceImportDialog(const ImportPlan &plan, const QString &sourceName, const QString &priceFormat, QWidget *parent,
                                     std::function<ImportPlan(QChar)> replan)
    : QDialog(parent), m_plan(plan), m_sourceName(sourceName), m_priceFormat(priceFormat), m_replan(std::move(replan))
{
    setWindowTitle(QStringLiteral("Importar planilha"));
    setObjectName(QStringLiteral("PriceImportDialog"));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    // Asking takes three things: a notation in doubt, a way to plan again and an example to show.
    // Without m_replan the doubtful prices just stay out and the summary says so.
    m_asked = plan.notationUnknown && m_replan && !plan.ambiguousExamples.isEmpty();
    if (m_asked) {
        auto *box = new QGroupBox(QStringLiteral("Notação dos preços"), this);
        auto *boxLayout = new QVBoxLayout(box);
        const QString first = plainDigits(plan.ambiguousExamples.first());
        // One sign followed by three digits puts the sign fourth from the end: "5.899" has 5
        // characters, and 5 - 4 = 1 is the position of the point. The text therefore needs at
        // least four characters.
        const qsizetype signAt = first.size() - 4;
        m_firstSign = first.at(signAt);
        const QString examples = plan.ambiguousExamples.join(QStringLiteral(", "));
        m_question = new QLabel(QStringLiteral("Os preços da coluna \"Valor Unitário\" têm um só \"%1\" seguido de três algarismos (%2), "
                                               "e a planilha não diz se é a vírgula decimal ou o separador de milhar. "
                                               "Qual notação a planilha usa?")
                                    .arg(m_firstSign)
                                    .arg(examples),
                                box);
        m_question->setWordWrap(true);
        boxLayout->addWidget(m_question);
        // Each answer shows two of the sheet's values as they would be read.
        auto readAs = [&](QChar sign) {
            // A value that ParseTypedPrice refuses with this sign is left out, so the two answers
            // may show different numbers of examples. The lambda captures by reference and is used
            // only inside the constructor.
            QStringList shown;
            for (const QString &t : plan.ambiguousExamples) {
                double value = 0;
                int decimals = 0;
                if (ParseTypedPrice(t, sign, value, decimals))
                    shown << QStringLiteral("%1 → %2").arg(t, FormatFloat(m_priceFormat, value));
            }
            return shown.join(QStringLiteral("; "));
        };
        const QChar other = m_firstSign == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        m_asDecimal = new QRadioButton(QStringLiteral("%1 = %2   (%3)").arg(first, decimalInWords(first, signAt), readAs(m_firstSign)), box);
        // As a thousands separator the sign has no value of its own: without it "5.899" becomes
        // "5899", read as a whole number.
        QString whole = first;
        whole.remove(signAt, 1);
        m_asThousands = new QRadioButton(QStringLiteral("%1 = %2   (%3)").arg(first, NumberInWords(whole.toInt(), Gender::Masculine, GroupSeparator::Blank), readAs(other)), box);
        m_asDecimal->setObjectName(QStringLiteral("rbDecimalSign"));
        m_asThousands->setObjectName(QStringLiteral("rbThousandsSign"));
        boxLayout->addWidget(m_asDecimal);
        boxLayout->addWidget(m_asThousands);
        // Switching answers toggles both buttons, one off and one on. Only the one turned on acts,
        // so a switch plans once.
        connect(m_asDecimal, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                choose(true);
        });
        connect(m_asThousands, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                choose(false);
        });
        layout->addWidget(box);
    }

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Linha"), QStringLiteral("Item"), QStringLiteral("Valor Unitário"),
                             QStringLiteral("Marca/Especificação")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    layout->addWidget(m_list, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Aplicar"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // fill() looks this button up by its object name, so the two texts must match.
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // fill() uses m_list, m_summary and m_apply and searches for the cancel button, so it can run
    // only once all of them exist.
    fill();
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->resizeSection(3, 240);
    ScreenFit::place(this, QSize(960, m_asked ? 600 : 520));
}

void PriceImportDialog::choose(bool firstSignIsDecimal)
{
    // m_replan expects the decimal sign, whichever answer was given: with "." as the first sign,
    // true plans with "." and false with ",". The buttons that lead here exist only when m_replan
    // is set, so it is called without a test.
    const QChar sign = firstSignIsDecimal ? m_firstSign : (m_firstSign == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'));
    m_plan = m_replan(sign);
    // Set before fill(), which would otherwise still count the question as open and keep "Aplicar"
    // disabled. It is not reset: a later switch of answer plans again and the preview stays
    // applicable.
    m_answered = true;
    fill();
}

void PriceImportDialog::fill()
{
    m_list->clear();
    const ImportPlan &plan = m_plan;
    // An invalid value gives an empty text, which arrow() shows as "(vazio)" on the old side; a
    // price of 0 is valid and is formatted like any other.
    auto price = [this](const QVariant &v) { return v.isValid() ? FormatFloat(m_priceFormat, v.toDouble()) : QString(); };
    int widestLine = 0;
    auto *changes = new QTreeWidgetItem(m_list, {QStringLiteral("Alterações (%1)").arg(plan.changes.size())});
    for (const PriceChange &c : plan.changes) {
        auto *item = new QTreeWidgetItem(changes);
        item->setText(0, QString::number(c.line));
        widestLine = qMax(widestLine, c.line);
        // The description goes in last, so a "%1" inside it is not taken for a place to fill. It
        // is cut at 80 characters to keep the row readable; the tooltip below holds the whole
        // text.
        item->setText(1, QStringLiteral("Lote %1, Ordem %2 - %3").arg(c.lote).arg(c.ordem).arg(c.item.simplified().left(80)));
        if (c.priceChanges)
            item->setText(2, arrow(price(c.oldPrice), price(c.newPrice)));
        if (c.aboveMaximum) {
            // As the item sheet shows a price above the maximum.
            const QString maximum = price(c.maximum);
            // Wraps the text already in the cell, so this has to come after the price column is
            // set.
            item->setText(2, QStringLiteral("%1 (acima do Valor Máximo %2)").arg(item->text(2), maximum));
            item->setBackground(2, MaximumValueWarning::warningBackground());
            item->setForeground(2, MaximumValueWarning::warningText());
            item->setToolTip(2, AboveMaximumHint(maximum));
        }
        if (c.brandChanges)
            item->setText(3, arrow(c.oldBrand, c.newBrand));
        item->setToolTip(1, c.item);
    }
    auto *refused = new QTreeWidgetItem(m_list, {QStringLiteral("Linhas recusadas (%1)").arg(plan.refused.size())});
    // A reason reads across the whole row.
    auto reasonLine = [](QTreeWidgetItem *group, const RefusedRow &r) {
        auto *item = new QTreeWidgetItem(group, {QStringLiteral("Linha %1: %2").arg(r.line).arg(r.reason)});
        // Spanning takes effect only on an item that is already in a tree; creating it under its
        // group puts it there first.
        item->setFirstColumnSpanned(true);
        return item;
    };
    for (const RefusedRow &r : plan.refused)
        reasonLine(refused, r)->setForeground(0, QColor(0xB0, 0x00, 0x00));
    auto *left = new QTreeWidgetItem(m_list, {QStringLiteral("Células vazias, o item fica como está (%1)").arg(plan.leftAsTheyAre.size())});
    for (const RefusedRow &r : plan.leftAsTheyAre)
        reasonLine(left, r);
    for (QTreeWidgetItem *group : {changes, refused, left})
        group->setFirstColumnSpanned(true);
    // The two groups that call for a decision start open; the rows with empty cells stay folded
    // under their count.
    changes->setExpanded(true);
    refused->setExpanded(true);
    // The line numbers sit two indents in: the column fits the widest of them and its title.
    const int margin = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 8;
    const QFontMetrics fm = m_list->fontMetrics();
    // The largest line number stands for the widest. With no changes widestLine is 0 and the 1
    // leaves room for one digit. Refused rows are not measured, as their text spans all columns.
    const int lineWidth = 2 * m_list->indentation() + fm.horizontalAdvance(QString::number(qMax(widestLine, 1))) + margin;
    const int titleWidth = m_list->header()->fontMetrics().horizontalAdvance(m_list->headerItem()->text(0)) + margin + 12;
    m_list->header()->resizeSection(0, qMax(lineWidth, titleWidth));
    // Room for a price flagged above its maximum, within reason.
    int widestPrice = 0;
    for (int i = 0; i < changes->childCount(); ++i)
        widestPrice = qMax(widestPrice, fm.horizontalAdvance(changes->child(i)->text(2)));
    // The bounds are in pixels: a need of 100 gives 260, 300 stays 300, and 500 is held to 460 so
    // the item column keeps its space.
    m_list->header()->resizeSection(2, qBound(260, widestPrice + margin, 460));

    QString summary = QStringLiteral("Planilha \"%1\": %2 itens a alterar, %3 linhas recusadas.")
                          .arg(m_sourceName)
                          .arg(plan.changes.size())
                          .arg(plan.refused.size());
    if (plan.aboveMaximum > 0)
        summary += QLatin1Char(' ') + AboveMaximumCountText(plan.aboveMaximum) + QLatin1Char('.');
    // True from the opening of the dialog until the first answer. It also picks the wording below:
    // prices left out for now, or left out for good when no question could be asked.
    const bool waiting = m_asked && !m_answered;
    if (waiting)
        summary += QStringLiteral(" Os preços escritos como \"%1\" ficam de fora até que você escolha a notação da planilha abaixo.")
                       .arg(plan.ambiguousExamples.first());
    else if (plan.notationUnknown)
        summary += QStringLiteral(" Os preços escritos como \"%1\" ficaram de fora: a planilha não diz a sua notação.")
                       .arg(plan.ambiguousExamples.first());
    summary += QStringLiteral(" Nada muda na proposta até que você escolha Aplicar; os arquivos são gravados uma vez.");
    m_summary->setText(summary);
    // Needs at least one change and no open question. When disabled, the line below makes
    // "Cancelar" the default button instead.
    m_apply->setEnabled(!plan.changes.isEmpty() && !waiting);
    (m_apply->isEnabled() ? m_apply : findChild<QPushButton *>(QStringLiteral("btnCancelar")))->setDefault(true);
}

// Reads the tree itself, folded groups included. Empty cells are skipped, so a row that changes
// only the brand gives three parts, "3 | Lote 1, Ordem 2 - ... | A → B", with no gap for the
// price.
QStringList PriceImportDialog::Lines() const
{
    QStringList out;
    for (int g = 0; g < m_list->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = m_list->topLevelItem(g);
        out << group->text(0);
        for (int i = 0; i < group->childCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < m_list->columnCount(); ++c)
                if (!group->child(i)->text(c).isEmpty())
                    cells << group->child(i)->text(c);
            out << cells.join(QStringLiteral(" | "));
        }
    }
    return out;
}

QString PriceImportDialog::Summary() const { return m_summary->text(); }

QString PriceImportDialog::Question() const
{
    // The label and both answers are created in the same block of the constructor, so this one
    // test covers all three pointers.
    if (!m_question)
        return {};
    return QStringList{m_question->text(), m_asDecimal->text(), m_asThousands->text()}.join(QLatin1Char('\n'));
}

} // namespace tavo
