/*
 * Runs one undo or redo step for the window, the redo flag choosing the direction throughout. Run
 * settles the pending edit, takes the next step from the proposal's history, has UndoStep carry it
 * out and then moves the sheet to the first item changed. MenuText and Available read the same
 * history, so the menu names the step that stands next.
 */
#include "UndoCommand.h"

#include "ItemNavigation.h"
#include "platform/DBGrid.h"

namespace tavo {

QString UndoCommand::MenuText(bool redo) const
{
    const QString verb = redo ? QStringLiteral("Refazer") : QStringLiteral("Desfazer");
    if (!Available(redo))
        return verb;
    const ChangeHistory &h = m_proposal.History();
    return verb + QStringLiteral(": ") + (redo ? h.NextRedo() : h.NextUndo()).Description();
}

bool UndoCommand::Available(bool redo) const
{
    const ChangeHistory &h = m_proposal.History();
    return redo ? h.CanRedo() : h.CanUndo();
}

// Rows are not compared: a commercial change in any field but the price and the brand answers
// true.
bool UndoCommand::ChangesIdentification(const Proposal &proposal, const ChangeHistory::Step &step)
{
    const RecordSet &com = *proposal.QComercial;
    for (const ChangeHistory::Change &c : step.changes) {
        if (c.set != Proposal::kCommercialSet)
            continue;
        const QString name = com.Fields()[c.field]->FieldName();
        if (name != QLatin1String("VALORPROPOSTA") && name != QLatin1String("OBSPROPOSTA"))
            return true;
    }
    return false;
}

void UndoCommand::Run(bool redo)
{
    if (m_grid->isEditing())
        return;
    RecordSet &com = *m_proposal.QComercial;
    if (com.Active())
        com.CheckBrowseMode();  // a pending change is stored first, as every move stores it
    // Asked only after the pending edit is posted, because that post may add a step of its own,
    // which becomes the next undo and empties the redo list.
    if (!Available(redo))
        return;
    ChangeHistory &h = m_proposal.History();
    // A copy, since UndoStep may move steps between the lists while show and after still need this
    // one.
    const ChangeHistory::Step step = redo ? h.NextRedo() : h.NextUndo();
    try {
        m_proposal.UndoStep(redo, alsoChange);
    } catch (const EAbort &) {
        if (after)
            after(step, false);
        throw;
    } catch (const EReloadError &e) {
        // Unlike the handlers on either side, this one leaves without calling after.
        throw ETavoException(QStringLiteral("Problemas ao cancelar. ") + e.Message());
    } catch (const Exception &e) {
        if (after)
            after(step, false);
        throw ETavoException((redo ? QStringLiteral("Não foi possível refazer") : QStringLiteral("Não foi possível desfazer"))
                             + QStringLiteral(": os valores gravados nos arquivos foram mantidos.") + QChar(13)
                             + e.Message());
    }
    show(step);
    if (after)
        after(step, true);
}

// Only the first commercial change counts: a step that touched rows 4 and 7, in that order, shows
// row 4. If that row is no longer found, the sheet stays where it is.
void UndoCommand::show(const ChangeHistory::Step &step)
{
    RecordSet &com = *m_proposal.QComercial;
    for (const ChangeHistory::Change &c : step.changes) {
        if (c.set != Proposal::kCommercialSet || !com.Active())
            continue;
        if (!com.GotoBookmark(c.row))
            return;
        m_navigation.GoTo(com.RecNo(), com.Fields()[c.field]->FieldName());
        return;
    }
}

} // namespace tavo
