// Packets that would cost the program more than a proposal can: nesting deep enough to take the
// stack, rows and values by the million in a few megabytes, and a file that changes while it is
// read. Each is refused with a message that names the file, before the cost is paid.
#include "data/DataPacket.h"
#include "data/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"LOTE\" fieldtype=\"i4\"/><FIELD attrname=\"DESCITEM\" fieldtype=\"string\" "
                         "WIDTH=\"2000\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
const QByteArray kTail = "</ROWDATA></DATAPACKET>";

QByteArray rows(int count, int from = 0)
{
    QByteArray out;
    for (int i = from; i < from + count; ++i)
        out += "<ROW LOTE=\"" + QByteArray::number(i) + "\" DESCITEM=\"Item de teste com uma descrição\"/>\n";
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The message of what reading `bytes` throws, through the file reader and the one in memory alike.
QStringList refusals(const QByteArray &bytes)
{
    QStringList out;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Comercial.xml"));
    writeFile(path, bytes);
    try {
        ReadPacketFile(path);
        out << QStringLiteral("(lido do arquivo)");
    } catch (const Exception &e) {
        out << e.Message();
    }
    try {
        ReadPacket(bytes, QStringLiteral("Comercial.xml"));
        out << QStringLiteral("(lido da memória)");
    } catch (const Exception &e) {
        out << e.Message();
    }
    return out;
}

} // namespace

class TestHostilePackets : public QObject {
    Q_OBJECT
private slots:
    // Made here, not in the fuzz corpus, whose inputs stop at 64 KB: a million levels is 4 MB.
    void deepNestingIsRefusedWithLineAndColumn_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("where");
        // The first element past the limit: the root and ROWDATA, then the ROW, are levels too.
        auto at = [](int line, qsizetype before, int levelsAbove) {
            return QStringLiteral("linha %1, coluna %2").arg(line).arg(before + 3 * (MaxPacketDepth - levelsAbove) + 1);
        };
        const QByteArray head = kHead + '\n';
        const QByteArray row = "<ROW LOTE=\"9\">";
        QTest::newRow("after ROWDATA") << head + rows(2) << QByteArray(kTail) << at(4, 0, 2);
        QTest::newRow("inside a ROW") << head + rows(2) + row << "</ROW>" + kTail << at(4, row.size(), 3);
        const QByteArray root = "<DATAPACKET Version=\"2.0\">";
        QTest::newRow("before METADATA") << root << QByteArray("</DATAPACKET>") << at(1, root.size(), 1);
    }
    void deepNestingIsRefusedWithLineAndColumn()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, where);
        constexpr int kLevels = 1'000'000;
        QByteArray bytes = before;
        bytes.reserve(before.size() + after.size() + 8 * kLevels);
        for (int i = 0; i < kLevels; ++i)
            bytes += "<a>";
        for (int i = 0; i < kLevels; ++i)
            bytes += "</a>";
        bytes += after;
        for (const QString &message : refusals(bytes)) {
            QVERIFY2(message.startsWith(QStringLiteral("Arquivo 'Comercial.xml': XML aninhado demais na ")), qPrintable(message));
            QVERIFY2(message.contains(where), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("mais de %1 níveis").arg(MaxPacketDepth)), qPrintable(message));
        }
    }

    // A packet nested as deep as the limit allows is read.
    void nestingWithinTheLimitIsRead()
    {
        QByteArray deep = kHead + rows(3) + "<!-- <a><a><a> -->";
        // Under the root and ROWDATA, inside the last ROW
        deep += "<ROW LOTE=\"7\">";
        for (int i = 3; i < MaxPacketDepth; ++i)
            deep += "<x>";
        for (int i = 3; i < MaxPacketDepth; ++i)
            deep += "</x>";
        deep += "</ROW>" + kTail;
        QCOMPARE(ReadPacket(deep, QStringLiteral("c")).rows.size(), 4);
    }

    // A few megabytes that would take gigabytes: refused by what the bytes claim.
    void aSmallFileThatClaimsTooMuchIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray empty = kHead;
        for (int i = 0; i < MaxPacketRows + 1; ++i)
            empty += "<ROW/>";
        QTest::newRow("rows past the limit, 1.8 MB") << empty + kTail
                                                     << QStringLiteral("registros demais: o arquivo tem 300.001 registros, "
                                                                       "e o limite é de 300.000");
        QByteArray half = kHead;
        for (int i = 0; i < MaxPacketRows / 2 + 1; ++i)
            half += "<ROW/>";
        QTest::newRow("rows that priced in full pass the limit")
            << half + kTail
            << QStringLiteral("registros demais: com os valores de todos os itens preenchidos o arquivo teria 300.002 "
                              "registros de 2 campos (cada item alterado guarda o seu original), e o limite é de 300.000 "
                              "registros e 12.000.000 valores");
        QByteArray claims = kHead;
        for (int i = 0; i < 3'000'000; ++i)
            claims += "<ROW/>";
        QTest::newRow("3,000,000 empty rows, 18 MB")
            << claims + kTail << QStringLiteral("registros demais: o arquivo tem 3.000.007 elementos, e o limite é de 300.000 registros");
        QByteArray wide = "<DATAPACKET><METADATA><FIELDS>";
        for (int i = 0; i < 900; ++i)
            wide += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
        wide += "</FIELDS></METADATA><ROWDATA>";
        for (int i = 0; i < 20'000; ++i)
            wide += "<ROW/>";
        QTest::newRow("900 fields of 20,000 rows")
            << wide + kTail << QStringLiteral("valores demais: 20.000 registros de 900 campos passam do limite de 12.000.000 valores");
        QByteArray fields = "<DATAPACKET><METADATA><FIELDS>";
        for (int i = 0; i < MaxPacketFields + 1; ++i)
            fields += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
        fields += "</FIELDS></METADATA><ROWDATA><ROW/>";
        QTest::newRow("fields past the limit") << fields + kTail
                                               << QStringLiteral("campos demais: o arquivo tem 1.001 campos, e o limite é de 1.000");
        QByteArray values = kHead + "<ROW";
        for (int i = 0; i < 13'000'000; ++i)
            values += " a=\"\"";
        QTest::newRow("13,000,000 attributes in one row, 65 MB")
            << values + "/>" + kTail
            << QStringLiteral("valores demais: o arquivo tem 13.000.006 atributos, e o limite é de 12.000.000 valores");
    }
    void aSmallFileThatClaimsTooMuchIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        for (const QString &refusal : refusals(bytes))
            QCOMPARE(refusal, QStringLiteral("Arquivo 'Comercial.xml': ") + message);
    }

    // The body's system copying the file in while the program reads it: never a mix of two
    // versions, never a bare system error.
    void aFileThatChangesWhileItIsReadIsRefused_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("rewritten in place, same size") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("grown") << 2;
#ifndef Q_OS_WIN
        // Windows lets no one replace a file that is open for reading.
        QTest::newRow("replaced by a rename") << 3;
#endif
    }
    void aFileThatChangesWhileItIsReadIsRefused()
    {
        QFETCH(int, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Comercial.xml"));
        // Large enough to be read in several pieces.
        const QByteArray first = kHead + rows(4000, 1000) + kTail;
        const QByteArray second = kHead + rows(4000, 100000) + kTail;
        writeFile(path, first);
        testing::WhileNextFileIsRead([&] {
            if (change == 3) {
                writeFile(path + QStringLiteral(".new"), second);
                QVERIFY(QFile::remove(path));
                QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
                return;
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (change == 0) {
                // Same length: the first rows read keep their values, the rest would be the new version's.
                QByteArray same = kHead + rows(4000, 5000) + kTail;
                QCOMPARE(same.size(), first.size());
                f.write(same);
            } else if (change == 1) {
                f.resize(first.size() / 2);
            } else {
                f.seek(f.size() - kTail.size());
                f.write(rows(10) + kTail);
            }
        });
        try {
            const DataPacket p = ReadPacketFile(path);
            QFAIL(qPrintable(QStringLiteral("lido: %1 registros, o primeiro %2, o último %3")
                                 .arg(p.rows.size())
                                 .arg(p.rows.first().values[0].toInt())
                                 .arg(p.rows.last().values[0].toInt())));
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Não foi possível ler o arquivo 'Comercial.xml': ele foi alterado enquanto era lido "
                                                 "(outro programa pode estar gravando nele). Espere o outro programa terminar e "
                                                 "abra este programa novamente."));
        }
        // Once the writer is done, a whole file reads.
        if (change != 1)
            QCOMPARE(ReadPacketFile(path).rows.size(), change == 2 ? 4010 : 4000);
    }
};

QTEST_GUILESS_MAIN(TestHostilePackets)
#include "tst_hostilepackets.moc"
