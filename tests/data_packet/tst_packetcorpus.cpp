// Replays the fuzz corpus (seeds, examples, and every input that once found a fault) through the
// fuzz oracle, in the ordinary build: a fault found once stays found on every platform.
#include "PacketOracle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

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
        const QString fault = tavo::fuzz::PacketRoundTripFault(file.readAll());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_GUILESS_MAIN(TestPacketCorpus)
#include "tst_packetcorpus.moc"
