// Replays the fuzz corpus (seeds, examples, and every input that once found a fault) through the
// fuzz oracle, in the ordinary build: a fault found once stays found on every platform. Each input
// is also read as a file, whose rows are read in pieces, against the whole reader.
#include "PacketOracle.h"

#include "data/DataPacket.h"
#include "data/Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace tavo;

namespace {

// Inputs the whole reader accepts but the piecewise one may leave to it, at some piece sizes or all;
// every other accepted input must be read in pieces at every piece size.
const char *const kMayReadWhole[] = {
    "seed-rows-with-comment.xml",        // a comment among the rows, which a small piece cuts
    "seed-rows-with-cdata-and-pi.xml",   // CDATA and a processing instruction among the rows
    "seed-row-with-content.xml",         // <ROW ...></ROW>
    "seed-metadata-after-rowdata.xml",   // METADATA after ROWDATA
    "seed-comment-after-root.xml",       // a comment after the root's end tag
    "seed-second-rowdata.xml",           // a second ROWDATA after the first
    "seed-rows-with-a-tag-end-in-a-value.xml",  // "/>" inside values, where small pieces are cut
};

// The packet, or the error's text.
QString readAs(const std::function<DataPacket()> &read, DataPacket &packet)
{
    try {
        packet = read();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

class TestPacketCorpus : public QObject {
    Q_OBJECT
private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QString root = QStringLiteral(QUIRAVEL_SOURCE_DIR);
        int count = 0;
        for (const QString &dir : {root + QStringLiteral("/fuzz/corpus"), root + QStringLiteral("/examples")}) {
            QDirIterator it(dir, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QTest::newRow(qPrintable(QDir(root).relativeFilePath(path))) << path;
                ++count;
            }
        }
        QVERIFY2(count > 0, "no corpus found");
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        const QString fault = tavo::fuzz::PacketRoundTripFault(input);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Read in pieces whenever it is accepted, unless it is one of the shapes left to the whole reader.
        int inPieces = -1;
        QVERIFY(tavo::fuzz::PiecewiseFault(input, &inPieces).isEmpty());
        DataPacket whole;
        const QString wholeError = readAs([&] { return ReadPacket(input, QStringLiteral("Comercial.xml")); }, whole);
        const QString name = QFileInfo(path).fileName();
        const bool mayReadWhole = std::find_if(std::begin(kMayReadWhole), std::end(kMayReadWhole), [&](const char *n) {
                                      return name == QLatin1String(n);
                                  }) != std::end(kMayReadWhole);
        if (mayReadWhole)
            QVERIFY2(wholeError.isEmpty(), "a shape left to the whole reader should still be read");
        else
            QCOMPARE(inPieces, wholeError.isEmpty() ? int(std::size(tavo::fuzz::kPieceSizes)) : 0);

        // The same as a file: ReadPacketFile against ReadPacket.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("Comercial.xml"));
        {
            QFile out(copy);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(input), input.size());
        }
        DataPacket fromFile;
        const QString fileError = readAs([&] { return ReadPacketFile(copy); }, fromFile);
        QCOMPARE(fileError, wholeError);
        if (wholeError.isEmpty())
            QVERIFY(fromFile == whole);
    }
};

QTEST_GUILESS_MAIN(TestPacketCorpus)
#include "tst_packetcorpus.moc"
