#include "CloseQuestions.h"

#include "UPrincipal.h"
#include "identification/SupplierHeader.h"
#include "platform/Application.h"
#include "platform/DBEdit.h"
#include "platform/MessageBoxes.h"
#include "technical/TechnicalOptions.h"

namespace tavo {

void CloseQuestions::StartUpWriteFailed(const QString &reason, int attempt)
{
    m_startUpFailure = reason;
    m_startUpAttempt = attempt;
}

bool CloseQuestions::MayClose()
{
    // A price or brand typed and not yet left is stored as leaving the cell would store
    // it: closing must not lose it. A failed write keeps the window open.
    m_window.WriteOwedFiles();  // closed before its first paint
    Proposal &proposal = *m_window.proposal();
    RecordSet &c = *proposal.QComercial;
    if (c.Active() && !Application::runHandler([&c] { c.CheckBrowseMode(); }))
        return false;
    if (!postHeader())
        return false;
    TechnicalOptions *technical = m_window.technical();
    if (technical && technical->MarksPending()
        && MessageBoxes::instance().confirm(
            &m_window, QStringLiteral("Confirmação"),
            QStringLiteral("As opções marcadas na proposta técnica ainda não foram gravadas. Deseja gravá-las antes de sair?"))
        // Staying open keeps the marks; the supplier sees why.
        && !Application::runHandler([&proposal] { proposal.SalvarArquivo(); }))
        return false;
    return !proposal.HasUnwrittenChanges() || confirmUnwrittenChanges();
}

bool CloseQuestions::confirmUnwrittenChanges()
{
    if (m_startUpAttempt >= 0 && m_window.proposal()->WriteAttempts() == m_startUpAttempt) {
        // Only the start-up's write failed: nothing typed is lost, but the supplier should
        // know that the files were not written, and why.
        MessageBoxes::instance().notice(
            &m_window, QStringLiteral("Aviso"),
            QStringLiteral("Os arquivos da proposta não puderam ser gravados quando o programa foi aberto: %1\n\n"
                           "Nada foi digitado desde então, e nada se perde ao fechar.")
                .arg(m_startUpFailure));
        return true;
    }
    return MessageBoxes::instance().confirm(
        &m_window, QStringLiteral("Confirmação"),
        QStringLiteral("As últimas alterações não puderam ser gravadas nos arquivos da proposta e serão perdidas se o programa "
                       "for fechado agora.\n\nDeseja fechar mesmo assim?\n\nEscolha Não para continuar e gravar de novo com o "
                       "botão Gravar (Ctrl + G)."));
}

bool CloseQuestions::postHeader()
{
    // The header typed and not yet posted is stored as leaving the number stores it;
    // a number that fails its check is not, and the supplier decides whether to stay.
    RecordSet &cab = *m_window.proposal()->QCabecalho;
    if (!cab.Active())
        return true;
    if (!Application::runHandler([&cab] { emit cab.UpdateRecord(); }))
        return false;
    SupplierHeader &header = *m_window.header();
    if (!header.HasPendingChange())
        return true;
    const QString problem = header.PendingNumberProblem();
    if (!problem.isEmpty()) {
        if (MessageBoxes::instance().confirm(&m_window, QStringLiteral("Confirmação"),
                                             problem + QStringLiteral(" Os dados do fornecedor não serão gravados. "
                                                                      "Deseja fechar assim mesmo?")))
            return true;
        m_window.DBEdit1->setFocus();
        return false;
    }
    // A failed write keeps the window open, as for a price.
    return Application::runHandler([&cab] { cab.Post(); });
}

} // namespace tavo
