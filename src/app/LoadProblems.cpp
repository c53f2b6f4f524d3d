/*
 * Turns a caught failure into the text the supplier reads: each function rethrows the
 * exception_ptr inside its own try block, so that the catch clauses can choose the wording by
 * type.
 */
#include "LoadProblems.h"

#include "data/Exceptions.h"

namespace tavo {

QString FailureReason(std::exception_ptr failure)
{
    // The pointer must hold an exception, as rethrowing a null one is undefined. EAbort is caught
    // ahead of the general clauses, so an abort ends in the empty string.
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QString();
}

QString LoadProblemText(const QString &file, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EFileError &e) {
        // Held by another program: the file is fine, and the way out is simple.
        if (e.Problem() == FileProblem::InUse)
            return QStringLiteral("O arquivo \"%1\" está aberto em outro programa. Feche esse programa e abra o Quiravel "
                                  "novamente.")
                .arg(file);
    } catch (...) {
    }
    // Both values go in with one arg call, so a %2 inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(file, FailureReason(failure));
}

QString ShowProblemText(const QString &file, const QString &reason)
{
    return QStringLiteral("Não foi possível mostrar as opções do arquivo \"%1\": %2").arg(file, reason);
}

} // namespace tavo
