#include "PriceImportDialog.h"

#include "data/FieldFormat.h"
#include "platform/ScreenFit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo {

namespace {

QString arrow(const QString &from, const QString &to) { return QStringLiteral("%1 → %2").arg(from.isEmpty() ? QStringLiteral("(vazio)") : from, to); }

} // namespace

PriceImportDialog::PriceImportDialog(const ImportPlan &plan, const QString &sourceName, const QString &priceFormat, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Importar planilha"));
    setObjectName(QStringLiteral("PriceImportDialog"));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Linha"), QStringLiteral("Item"), QStringLiteral("Valor Unitário"),
                             QStringLiteral("Marca/Especificação")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    layout->addWidget(m_list, 1);

    auto price = [&priceFormat](const QVariant &v) { return v.isValid() ? FormatFloat(priceFormat, v.toDouble()) : QString(); };
    auto *changes = new QTreeWidgetItem(m_list, {QStringLiteral("Alterações (%1)").arg(plan.changes.size())});
    for (const PriceChange &c : plan.changes) {
        auto *item = new QTreeWidgetItem(changes);
        item->setText(0, QString::number(c.line));
        item->setText(1, QStringLiteral("Lote %1, Ordem %2 - %3").arg(c.lote).arg(c.ordem).arg(c.item.simplified().left(80)));
        if (c.priceChanges)
            item->setText(2, arrow(price(c.oldPrice), price(c.newPrice)));
        if (c.brandChanges)
            item->setText(3, arrow(c.oldBrand, c.newBrand));
        item->setToolTip(1, c.item);
    }
    auto *refused = new QTreeWidgetItem(m_list, {QStringLiteral("Linhas recusadas (%1)").arg(plan.refused.size())});
    // A reason reads across the whole row.
    auto reasonLine = [](QTreeWidgetItem *group, const RefusedRow &r) {
        auto *item = new QTreeWidgetItem(group, {QStringLiteral("Linha %1: %2").arg(r.line).arg(r.reason)});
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
    changes->setExpanded(true);
    refused->setExpanded(true);
    m_list->header()->resizeSection(0, 60);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->resizeSection(2, 200);
    m_list->header()->resizeSection(3, 240);

    m_summary->setText(QStringLiteral("Planilha \"%1\": %2 itens a alterar, %3 linhas recusadas. Nada muda na proposta até "
                                      "que você escolha Aplicar; os arquivos são gravados uma vez.")
                           .arg(sourceName)
                           .arg(plan.changes.size())
                           .arg(plan.refused.size()));

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Aplicar"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    m_apply->setEnabled(!plan.changes.isEmpty());
    (plan.changes.isEmpty() ? cancel : m_apply)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ScreenFit::place(this, QSize(900, 520));
}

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

} // namespace tavo
