// genpacket: writes a made-up proposal packet, or the example folder.
//   genpacket --kind comercial|cotacao|tecnica --items N --out FILE [--seed S] [--priced]
//   genpacket --examples FOLDER
#include "GenPacket.h"

#include "data/Exceptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Builds one packet in memory from the command line and writes it out, or hands over to the
// example writer and stops there. The kind picks the maker, the seed goes to both the maker and
// the pricing step, and the file is written last, so a bad argument ends the run before any
// output. The exit code is 0 on success, 1 for a tavo::Exception and 2 for bad usage.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Gera pacotes de proposta para testes e medições."));
    parser.addHelpOption();
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("comercial, cotacao ou tecnica"), QStringLiteral("kind"),
                                  QStringLiteral("comercial"));
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("itens (linhas, no técnico)"), QStringLiteral("n"),
                                   QStringLiteral("1000"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("arquivo a gravar"), QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("semente"), QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption examples(QStringLiteral("examples"), QStringLiteral("grava a pasta de exemplo"), QStringLiteral("folder"));
    const QCommandLineOption priced(QStringLiteral("priced"), QStringLiteral("todos os itens com valor e marca (comercial, cotacao)"));
    parser.addOptions({kind, items, out, seed, examples, priced});
    parser.process(app);

    QTextStream err(stderr);
    try {
        // Tested before the other values, so --examples needs no --out and the remaining options
        // have no effect beside it.
        if (parser.isSet(examples)) {
            tavo::gen::WriteExamples(parser.value(examples));
            return 0;
        }
        bool ok = false;
        const int n = parser.value(items).toInt(&ok);
        const quint32 s = parser.value(seed).toUInt();
        // Zero items is accepted. Without --items the default 1000 parses, so ok is false only for
        // text such as "abc" or a number beyond int.
        if (!ok || n < 0 || !parser.isSet(out)) {
            // showHelp ends the process with code 2, so the code below can rely on a valid n and a
            // given --out.
            parser.showHelp(2);
        }
        const QString k = parser.value(kind);
        tavo::DataPacket packet;
        if (k == QLatin1String("comercial") || k == QLatin1String("cotacao")) {
            packet = tavo::gen::MakeComercial(n, k == QLatin1String("cotacao"), s);
            // Pricing changes the packet in place, so it has to come before the write.
            if (parser.isSet(priced))
                tavo::gen::PriceEveryItem(packet, s);
        } else if (k == QLatin1String("tecnica")) {
            // Here n counts scoring options, not items, and --priced is ignored.
            packet = tavo::gen::MakeTecnica(n, s);
        } else {
            err << "tipo desconhecido: " << k << "\n";
            return 2;
        }
        tavo::WritePacketFile(parser.value(out), packet);
    } catch (const tavo::Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
    return 0;
}
