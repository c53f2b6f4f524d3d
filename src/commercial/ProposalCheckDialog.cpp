/*
 * Lists the problems found by CheckProposal and takes the user to the one chosen. CheckAll and
 * OfferCheck each run the check afresh and pass the result to show(), which runs the dialog and
 * then moves to the header field or the item. Dialog and command are tied by an index into
 * result.problems, stored in each line and returned by chosen(), so the result must not change
 * while the dialog is open.
 */
#include "ProposalCheckDialog.h"

#include "ItemNavigation.h"
#include "platform/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo {

namespace {

// A static inside the function is built on first use, so the hook can be set at any moment of
// startup. The reference lets setExecHook() and exec() share the same object.
std::function<int(ProposalCheckDialog &)> &execHook()
{
    static std::function<int(ProposalCheckDialog &)> hook;
    return hook;
}

const QString kTitle = QStringLiteral("Verificação da proposta");

// Enter on a line chooses it; the dialog's default button would take it otherwise.
class ProblemList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Key_Return is the main key and Key_Enter the one on the keypad. With no current line or
        // no callback the key goes its usual way.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() && onEnter) {
            onEnter();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

} // namespace

ProposalCheckDialog::ProposalCheckDialog(const ProposalCheckResult &result, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProposalCheckDialog"));
    setWindowTitle(kTitle);
    if (parent)
        setFont(parent->window()->font());   // a dialog does not take its window's font by itself
    resize(860, 420);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblResumo"));
    m_summary->setWordWrap(true);
    const int n = int(result.problems.size());
    m_summary->setText(QStringLiteral("%1 %2: %3.")
                           .arg(n)
                           .arg(n == 1 ? QStringLiteral("problema") : QStringLiteral("problemas"), result.summary()));
    layout->addWidget(m_summary);

    auto *list = new ProblemList(this);
    m_list = list;
    m_list->setObjectName(QStringLiteral("lstProblemas"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Lote"), QStringLiteral("Ordem"), QStringLiteral("Problema"), QStringLiteral("Item")});
    for (int i = 0; i < n; ++i) {
        const ProposalProblem &p = result.problems.at(i);
        // A header problem has no lot or order; their default of 0 would read as a real number, so
        // a dash is shown.
        const bool header = p.row < 0;
        auto *line = new QTreeWidgetItem(m_list, {header ? QStringLiteral("-") : QString::number(p.lote),
                                                  header ? QStringLiteral("-") : QString::number(p.ordem), p.text,
                                                  p.item.simplified()});
        // The position in result.problems, which choose() reads back, so the choice does not
        // depend on what the line displays.
        line->setData(0, Qt::UserRole, i);
        line->setTextAlignment(0, Qt::AlignRight);
        line->setTextAlignment(1, Qt::AlignRight);
        line->setToolTip(3, p.item);
    }
    m_list->header()->resizeSection(0, 50);
    m_list->header()->resizeSection(1, 50);
    m_list->header()->resizeSection(2, 400);
    // With a current line from the start, Enter and "Ir para o item" work at once.
    if (n > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    layout->addWidget(m_list, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *go = buttons->addButton(QStringLiteral("Ir para o item"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("btnIr"));
    QPushButton *close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnFechar"));
    go->setAutoDefault(false);
    close->setAutoDefault(false);
    layout->addWidget(buttons);

    list->onEnter = [this] { choose(); };
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    // The button goes through choose() and not straight to accept(), which would close the dialog
    // with m_chosen still at -1.
    connect(go, &QPushButton::clicked, this, [this] { choose(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_list->setFocus();
}

void ProposalCheckDialog::choose()
{
    // With no current line the dialog simply stays open.
    QTreeWidgetItem *line = m_list->currentItem();
    if (!line)
        return;
    m_chosen = line->data(0, Qt::UserRole).toInt();
    accept();
}

void ProposalCheckDialog::setExecHook(std::function<int(ProposalCheckDialog &)> hook) { execHook() = std::move(hook); }

int ProposalCheckDialog::exec()
{
    // The hook's return value stands for the dialog's result. An empty hook tests as false, so
    // setting one brings the normal run back.
    if (execHook())
        return execHook()(*this);
    return QDialog::exec();
}

// ---------------------------------------------------------------- command

void ProposalCheckCommand::CheckAll(bool commercialTabShown)
{
    // What is typed in the open cell is checked too: it is stored first, as leaving it would.
    if (m_proposal.QComercial->Active())
        m_proposal.QComercial->CheckBrowseMode();
    // Must come after CheckBrowseMode(), or the check would miss the value still being typed.
    const ProposalCheckResult result = CheckProposal(m_proposal, commercialTabShown);
    if (result.isEmpty()) {
        MessageBoxes::instance().information(m_window, kTitle, QStringLiteral("Nenhum problema encontrado na proposta."));
        return;
    }
    show(result);
}

// Only an item without brand or an unpriced item in an incomplete lot leads to the question;
// prices above the maximum or at zero do not raise it alone, but they are in the list once it
// opens. One unpriced item and no missing brand add up to 1, which is enough to ask.
void ProposalCheckCommand::OfferCheck(bool commercialTabShown)
{
    const ProposalCheckResult result = CheckProposal(m_proposal, commercialTabShown);
    // A header check sends the focus to its field, which the offer would take away.
    if (result.count(ProblemKind::Header) > 0 || result.count(ProblemKind::NoBrand) + result.count(ProblemKind::LotUnpriced) == 0)
        return;
    if (MessageBoxes::instance().confirm(m_window, QStringLiteral("Confirmação"), OfferQuestion()))
        show(result);
}

void ProposalCheckCommand::show(const ProposalCheckResult &result)
{
    ProposalCheckDialog dialog(result, m_window);
    // Both tests are needed: a hook may return Accepted without a line having been chosen, and -1
    // is no index into the problems.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen() < 0)
        return;
    const ProposalProblem &p = result.problems.at(dialog.chosen());
    if (p.row < 0) {
        // The callback may be empty; a header problem then just closes the list.
        if (m_focusHeader)
            m_focusHeader(p.field);
        return;
    }
    m_navigation.GoTo(p.row, p.field);
}

} // namespace tavo
