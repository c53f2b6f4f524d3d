// readpacket: prints fields of a proposal file through the program's own reader, one
// line per row in lot and order, values tab-separated (numbers in C notation).
//   readpacket FILE FIELD...
#include "data/Exceptions.h"
#include "data/Proposal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    if (args.size() < 2) {
        err << "uso: readpacket ARQUIVO CAMPO...\n";
        return 2;
    }
    const QString path = args.takeFirst();
    const bool tecnica = QFileInfo(path).fileName().compare(tavo::files::Tecnica, Qt::CaseInsensitive) == 0;
    try {
        tavo::RecordSet set(QStringLiteral("readpacket"), tecnica ? tavo::TecnicaFields() : tavo::ComercialFields());
        set.LoadFromFile(path);
        set.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
        for (set.First(); !set.Eof(); set.Next()) {
            QStringList values;
            for (const QString &name : args) {
                const tavo::Field *f = set.FieldByName(name);
                values << (f->DataType() == tavo::FieldType::Float ? QString::number(f->AsFloat(), 'g', 15) : f->AsString());
            }
            out << values.join(QLatin1Char('\t')) << "\n";
        }
    } catch (const tavo::Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
    return 0;
}
