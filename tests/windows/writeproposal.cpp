// writeproposal FOLDER PRICE: loads FOLDER's Comercial.xml, says "loaded", and on a line
// of input posts PRICE into the first item, which rewrites the file; says "written".
#include "data/Proposal.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    tavo::Proposal p(args.at(1));
    p.LoadFile(*p.QComercial, tavo::files::Comercial);
    std::printf("loaded\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    tavo::RecordSet &s = *p.QComercial;
    s.First();
    s.Edit();
    s.FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(args.at(2).toDouble());
    s.Post();
    std::printf("written\n");
    std::fflush(stdout);
    return 0;
}
