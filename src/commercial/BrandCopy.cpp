/*
 * Copies the brand of the first selected row of the item grid to the other selected rows. The
 * constructor switches row selection on; CopyBrand then reads the selection, closes a pending
 * edit, checks that there is a brand and at least one target, and asks before replacing different
 * brands. The values go in through the grid's model inside one ChangeThenWriteOnce call, so the
 * whole copy counts as a single change to write.
 */
#include "BrandCopy.h"

#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/MessageBoxes.h"

namespace tavo {

namespace {
const QString kAviso = QStringLiteral("Aviso");
}

BrandCopy::BrandCopy(Proposal &proposal, DBGrid *grid) : m_proposal(proposal), m_grid(grid)
{
    m_grid->setOptions(m_grid->options() | DBGrid::RowSelection);
}

void BrandCopy::CopyBrand()
{
    RecordSet &com = *m_proposal.QComercial;
    if (!com.Active() || com.IsEmpty())
        return;
    MessageBoxes &boxes = MessageBoxes::instance();
    QWidget *window = m_grid->window();
    // Read before anything is stored: a post shows the set again and clears the selection.
    const QList<int> rows = m_grid->selectedRows();
    com.CheckBrowseMode();  // a brand still in its cell is the one to copy
    if (rows.size() < 2) {
        boxes.notice(window, kAviso,
                     QStringLiteral("Selecione o item com a Marca/Especificação e os itens abaixo dele que vão recebê-la "
                                    "(Shift + clique ou Shift + seta para baixo; Ctrl + clique acrescenta um item)."));
        return;
    }
    const int column = m_grid->columnIndex(QStringLiteral("tvOBSPROPOSTA"));
    const int brandField = com.FieldByName(QStringLiteral("OBSPROPOSTA"))->Index();
    const int source = rows.first();
    const QString brand = com.ValueAt(source, brandField).toString();
    if (brand.trimmed().isEmpty()) {
        boxes.notice(window, kAviso, QStringLiteral("O primeiro item selecionado não tem Marca/Especificação para copiar."));
        return;
    }
    const QList<int> targets = rows.mid(1);
    int others = 0;
    // Counts only brands that would be lost: with "X" to copy onto "", "X" and "Y", others is 1
    // and the question says 1 of 3.
    for (int r : targets) {
        const QString had = com.ValueAt(r, brandField).toString();
        others += !had.trimmed().isEmpty() && had != brand ? 1 : 0;
    }
    // The brand is the last argument put in, so a percent sign and digit typed in it are not taken
    // for a placeholder.
    if (others > 0
        && !boxes.confirm(window, QStringLiteral("Confirmação"),
                          QStringLiteral("%1 dos %2 itens selecionados já têm outra Marca/Especificação. Deseja substituí-la "
                                         "por \"%3\"?")
                              .arg(others)
                              .arg(targets.size())
                              .arg(brand)))
        return;

    DBGridModel *model = m_grid->gridModel();
    m_proposal.ChangeThenWriteOnce([&] {
        for (int r : targets)
            model->postValue(r, column, brand);  // the path of a typed brand
    });
}

} // namespace tavo
