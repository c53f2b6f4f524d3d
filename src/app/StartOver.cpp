#include "StartOver.h"

#include "LoadProblems.h"
#include "UExceptions.h"
#include "commercial/ItemSheet.h"
#include "data/Proposal.h"
#include "platform/MessageBoxes.h"
#include "technical/TechnicalOptions.h"

namespace tavo {

bool ReloadProposal(QWidget *window, Proposal &proposal, TechnicalOptions &technical)
{
    if (proposal.History().CanUndo()
        && !MessageBoxes::instance().confirm(window, QStringLiteral("Confirmação"),
                                             QStringLiteral("Cancelar carrega de novo os arquivos da proposta e apaga o que "
                                                            "pode ser desfeito (Desfazer, Ctrl+Z). Deseja continuar?")))
        return false;
    try {
        proposal.ReloadFiles();
        // The marks not yet written are gone with the reload.
        technical.MarksSaved();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw ETavoException(QStringLiteral("Problemas ao cancelar. ") + e.Message());
    }
    return true;
}

bool ConfirmZeroing(QWidget *window, bool commercial, bool technical)
{
    QString question;
    if (commercial && !technical)
        question = QStringLiteral("Você deseja zerar todos os valores e marcas dos itens? (Desfazer com Ctrl+Z)");
    else if (!commercial && technical)
        question = QStringLiteral("Você deseja realmente zerar a proposta técnica de todos os itens?");
    else if (commercial && technical)
        question = QStringLiteral("Você deseja realmente zerar a proposta comercial e a proposta técnica de todos os itens?");
    else
        return false;  // nothing loaded: nothing to zero
    return MessageBoxes::instance().confirm(window, QStringLiteral("Confirmação"), question);
}

void ZeroProposal(Proposal &proposal, ItemSheet &sheet, TechnicalOptions &options, bool commercial, bool technical,
                  const std::function<void()> &showStoredMarks)
{
    // All or nothing: every item is changed first and each file written once; when
    // anything fails the record sets go back to what the files hold, so that the
    // screen never shows zeros the files do not have.
    try {
        proposal.ChangeThenWriteOnce([&] {
            // Each pass needs its record set open (a file that failed to load has none).
            if (commercial && proposal.QComercial->Active())
                sheet.ZeroPrices();
            if (technical && proposal.QTecnica->Active())
                options.ZeroMarks();
        }, QStringLiteral("zerar a proposta"));
    } catch (const EReloadError &e) {
        // Nothing was cancelled: the zeroing failed, then the files could not be read back.
        throw ETavoException(QStringLiteral("A proposta não foi zerada: ") + e.Failure() + QChar(13)
                             + QStringLiteral("Os arquivos da proposta também não puderam ser lidos de novo: ") + e.Message()
                             + QChar(13)
                             + QStringLiteral("Os itens na tela não são o que está gravado nos arquivos, e nada mais será "
                                              "gravado até que o programa seja aberto novamente."));
    } catch (...) {
        const QString reason = FailureReason(std::current_exception());
        options.MarksSaved();
        showStoredMarks();
        throw ETavoException(QStringLiteral("A proposta não foi zerada: os valores gravados nos arquivos foram mantidos.")
                             + QChar(13) + reason);
    }
}

} // namespace tavo
