#include "data/Proposal.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tavo::Proposal proposal(QCoreApplication::applicationDirPath());
    QTextStream out(stdout);
    for (const QString &name : {tavo::files::Cotacao, tavo::files::Comercial, tavo::files::Tecnica}) {
        if (!proposal.Exists(name))
            continue;
        tavo::RecordSet &set = name == tavo::files::Tecnica ? *proposal.QTecnica : *proposal.QComercial;
        try {
            proposal.LoadFile(set, name);
            out << name << ": " << set.RecordCount() << " linhas\n";
        } catch (const tavo::Exception &e) {
            out << name << ": " << e.Message() << "\n";
        }
    }
    return 0;
}
