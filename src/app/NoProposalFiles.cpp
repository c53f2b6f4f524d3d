/*
 * Looks for the proposal files in a folder and words the notice shown when none is there. One
 * function answers whether the notice is due, and the other builds its text without testing that
 * again.
 */
#include "NoProposalFiles.h"

#include "data/FolderNames.h"
#include "data/Proposal.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

namespace {
// Limits how many file names are quoted, so a folder full of XML files still gives a readable
// message.
constexpr int kOutrosMostrados = 5;
}

bool FolderWithoutProposal(const QString &folder)
{
    // One of the three files is enough to return false. NameOnDisk is asked first because the
    // stored name may differ in Unicode form.
    for (const QString &name : {files::Cotacao, files::Comercial, files::Tecnica})
        if (QFileInfo(QDir(folder).filePath(NameOnDisk(folder, name))).isFile())
            return false;
    return true;
}

QString FolderWithoutProposalText(const QString &folder)
{
    QString text = QStringLiteral("Nenhum arquivo de proposta foi encontrado na pasta do programa:\n\n%1\n\n"
                                  "O programa procura nesta pasta os arquivos \"%2\" ou \"%3\", e \"%4\", recebidos "
                                  "da entidade. Copie esses arquivos para esta pasta, sem mudar os seus nomes, e abra "
                                  "o programa novamente.")
                       .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), files::Comercial, files::Cotacao,
                            files::Tecnica);
    const QStringList outros = FilesEndingWith(folder, QStringLiteral(".xml"));
    if (!outros.isEmpty()) {
        QStringList mostrados;
        for (const QString &name : outros.mid(0, kOutrosMostrados))
            mostrados << QLatin1Char('"') + name + QLatin1Char('"');
        QString lista = mostrados.join(QStringLiteral(", "));
        // With 7 files, five are quoted and resto is 2, "e mais 2 arquivos"; with 3, resto is -2
        // and nothing is added.
        const int resto = int(outros.size()) - kOutrosMostrados;
        if (resto == 1)
            lista += QStringLiteral(" e mais 1 arquivo");
        else if (resto > 1)
            lista += QStringLiteral(" e mais %1 arquivos").arg(resto);
        text += (outros.size() == 1 ? QStringLiteral("\n\nHá nesta pasta o arquivo XML %1, que não tem um desses nomes.")
                                    : QStringLiteral("\n\nHá nesta pasta os arquivos XML %1, que não têm esses nomes."))
                    .arg(lista);
    }
    return text;
}

} // namespace tavo
