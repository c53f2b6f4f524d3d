/*
 * Checks how Proposal saves, cancels and recovers its files, working on real files in a temporary
 * folder. Each test writes its input with writeItems, loads it into the commercial or technical
 * set, then saves through SalvarArquivo or through a post on the commercial side, and compares the
 * bytes on disk. Failures are provoked by replacing the writeFile hook, by removing write
 * permission, by damaging a file or by killing a child process. A file must be loaded before a
 * save or cancel is tried, because both act on the open sets.
 */
#include "data/Proposal.h"
#include "data/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tavo;

namespace {

// Writes a proposal file from a set built with the declared fields.
void writeItems(const QString &path, const QList<FieldDef> &fields, int count, const QString &prefix = QStringLiteral("Item"))
{
    // The set exists only to produce the file, and both field lists pass through the same code.
    RecordSet s(QStringLiteral("gen"), fields);
    s.CreateDataSet();
    for (int i = 0; i < count; ++i) {
        s.Append();
        // Three items to a lot: items 0, 1 and 2 become lot 1 with orders 1 to 3, and item 3
        // becomes lot 2, order 1.
        s.FieldByName(QStringLiteral("LOTE"))->SetAsInteger(1 + i / 3);
        s.FieldByName(QStringLiteral("ORDEM"))->SetAsInteger(1 + i % 3);
        s.FieldByName(QStringLiteral("DESCITEM"))->SetAsString(QStringLiteral("%1 %2 com acentuação").arg(prefix).arg(i));
        // FindField returns null for a column the given list lacks, whereas FieldByName would
        // throw. That lets one helper serve both kinds of file.
        if (s.FindField(QStringLiteral("QUANTIDADE")))
            s.FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(2);
        if (s.FindField(QStringLiteral("PONTUACAO")))
            s.FieldByName(QStringLiteral("PONTUACAO"))->SetAsInteger(i);
        s.Post();
    }
    // Files from the body carry no pending changes.
    DataPacket p = s.ToPacket();
    // Clearing the states is enough only because the set holds nothing but inserts. After an edit
    // or a delete the packet would also carry original or deleted rows, and these would come back
    // as live items.
    for (PacketRow &r : p.rows)
        r.rowState = RowUnchanged;
    // The log points at rows by number and state, so it has to go together with the states; one
    // without the other is refused on load.
    p.changeLog.clear();
    WritePacketFile(path, p);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Declared first in each test, so the directory outlives the Proposal that works in it and is
// removed afterwards.
struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

class TestProposalFiles : public QObject {
    Q_OBJECT
private slots:
    void savesEveryExistingFileInOrder()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 4);
        // Two rows against four, with another prefix, so that it is clear later which file's rows
        // ended up where.
        writeItems(f.path(files::Cotacao), ComercialFields(), 2, QStringLiteral("Cotado"));
        writeItems(f.path(files::Tecnica), TecnicaFields(), 3);
        Proposal p(f.dir.path());
        // One set serves both commercial files; here it is filled from the quotation even though
        // the other file exists.
        p.LoadFile(*p.QComercial, files::Cotacao);
        p.LoadFile(*p.QTecnica, files::Tecnica);
        QStringList written;
        // Keeps the real writer so the replacement can record each call and still write the file.
        auto real = p.writeFile;
        // QVERIFY inside a lambda returns from the lambda alone: a missing backup marks the test
        // failed and skips that write, but the save goes on.
        p.writeFile = [&](const RecordSet &s, const QString &path) {
            // The backup exists while its file is rewritten.
            QVERIFY(QFile::exists(QDir(f.dir.path()).filePath(files::backupName(QFileInfo(path).fileName()))));
            written << QFileInfo(path).fileName();
            real(s, path);
        };
        p.QComercial->First();
        p.QComercial->Edit();
        p.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(10.5);
        p.QComercial->Post();  // the after-post hook writes all files once
        // Fixes the order, quotation before commercial before technical, and shows that one post
        // writes each file once.
        QCOMPARE(written, (QStringList{files::Cotacao, files::Comercial, files::Tecnica}));
        // A backup lives only as long as the write it protects; after a complete save none may
        // remain.
        for (const QString &n : {files::Cotacao, files::Comercial, files::Tecnica})
            QVERIFY(!QFile::exists(f.path(files::backupName(n))));
        // Both commercial files now hold the quotation's rows; cancel reads them back.
        QCOMPARE(bytesOf(f.path(files::Cotacao)), bytesOf(f.path(files::Comercial)));
        p.ReloadFiles();
        p.QComercial->First();
        // Two rows and not the four first written to the commercial file, since the save replaced
        // them with the quotation's.
        QCOMPARE(p.QComercial->RecordCount(), 2);
        QCOMPARE(p.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 10.5);
        // The item value follows from the reloaded price and the quantity of 2 set by writeItems:
        // 10.5 x 2 = 21.
        QCOMPARE(p.QComercial->FieldByName(QStringLiteral("VALORITEM"))->AsFloat(), 21.0);
    }

    // A save goes over files that already exist in the folder; a missing technical or quotation
    // file is skipped without an error.
    void neverCreatesAFile()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 2);
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.SalvarArquivo();
        QVERIFY(!QFile::exists(f.path(files::Tecnica)));
        QVERIFY(!QFile::exists(f.path(files::Cotacao)));
    }

    void aFailedWriteLeavesTheBackupAndStopsTheLaterFiles()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 2);
        writeItems(f.path(files::Tecnica), TecnicaFields(), 2);
        // An old backup from an earlier failure is replaced, not kept.
        QFile old(f.path(files::backupName(files::Comercial)));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("velho");
        old.close();
        const QByteArray comercial = bytesOf(f.path(files::Comercial));
        const QByteArray tecnica = bytesOf(f.path(files::Tecnica));
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.LoadFile(*p.QTecnica, files::Tecnica);
        // Throws without touching the file, so whatever is on disk afterwards was put there by the
        // steps around the write.
        p.writeFile = [](const RecordSet &, const QString &path) {
            throw EFileError(QStringLiteral("Não foi possível gravar %1").arg(path));
        };
        QVERIFY_THROWS_EXCEPTION(EFileError, p.SalvarArquivo());
        // The backup holds the file's present content and no longer "velho", so a user can recover
        // from it.
        QCOMPARE(bytesOf(f.path(files::backupName(files::Comercial))), comercial);
        QCOMPARE(bytesOf(f.path(files::Comercial)), comercial);
        QCOMPARE(bytesOf(f.path(files::Tecnica)), tecnica);
        // With no technical backup either, the save is known to have stopped before that file, not
        // in the middle of it.
        QVERIFY(!QFile::exists(f.path(files::backupName(files::Tecnica))));
    }

    void aReadOnlyFileFailsTheWrite()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 2);
        writeItems(f.path(files::Tecnica), TecnicaFields(), 2);
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.LoadFile(*p.QTecnica, files::Tecnica);
        const QByteArray tecnica = bytesOf(f.path(files::Tecnica));
        // Reading stays allowed, so the backup can still be made and the failure comes from the
        // write itself. On Linux a rename over a file needs rights on the folder and not on the
        // file, so a save that writes aside must heed the file's own permission.
        QFile::setPermissions(f.path(files::Comercial), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY_THROWS_EXCEPTION(EFileError, p.SalvarArquivo());
        QVERIFY(QFile::exists(f.path(files::backupName(files::Comercial))));
        QCOMPARE(bytesOf(f.path(files::Tecnica)), tecnica);
    }

    void aFileThatFailedToLoadIsNeverWritten()
    {
        Folder f;
        writeItems(f.path(files::Tecnica), TecnicaFields(), 2);
        QFile bad(f.path(files::Comercial));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The packet breaks off inside METADATA, so parsing fails before any row is read.
        bad.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>");
        bad.close();
        const QByteArray before = bytesOf(f.path(files::Comercial));
        Proposal p(f.dir.path());
        QVERIFY_THROWS_EXCEPTION(Exception, p.LoadFile(*p.QComercial, files::Comercial));
        p.LoadFile(*p.QTecnica, files::Tecnica);
        // The save succeeds for the technical file and passes over the one that failed to load,
        // not even making a backup of it.
        p.SalvarArquivo();
        QCOMPARE(bytesOf(f.path(files::Comercial)), before);
        QVERIFY(!QFile::exists(f.path(files::backupName(files::Comercial))));
    }

    void aFailedCancelKeepsTheData()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 3);
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.QComercial->First();
        p.QComercial->Edit();
        // The post below saves this price, so both the set and the file hold 7 before the damage.
        p.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(7);
        p.QComercial->Post();
        // The file is damaged behind our back; cancel must not fall back to unpriced rows.
        QFile bad(f.path(files::Comercial));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("lixo");
        bad.close();
        // The new data has to be read in full before the old is let go; otherwise this failure
        // would leave the set empty or half filled.
        QVERIFY_THROWS_EXCEPTION(Exception, p.ReloadFiles());
        p.QComercial->First();
        QCOMPARE(p.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 7.0);
        QCOMPARE(p.QComercial->RecordCount(), 3);
        // And the damaged file is left alone by later writes.
        p.QComercial->Edit();
        p.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(8);
        p.QComercial->Post();
        // The post went through without an exception: the failed reload took the file out of the
        // saves, and an ordinary edit does not bring it back.
        QCOMPARE(bytesOf(f.path(files::Comercial)), QByteArray("lixo"));
    }

    void cancelDropsWhatWasNotWritten()
    {
        Folder f;
        writeItems(f.path(files::Tecnica), TecnicaFields(), 3);
        Proposal p(f.dir.path());
        p.LoadFile(*p.QTecnica, files::Tecnica);
        p.QTecnica->First();
        p.QTecnica->Edit();
        p.QTecnica->FieldByName(QStringLiteral("MARCADA"))->SetAsString(QStringLiteral("S"));
        // The mark therefore lives in memory alone, and the reload finds the field null as it was
        // in the file.
        p.QTecnica->Post();  // no after-post write on the technical side
        p.ReloadFiles();
        p.QTecnica->First();
        QVERIFY(p.QTecnica->FieldByName(QStringLiteral("MARCADA"))->IsNull());
    }

    void cancelWithAClosedSetFails()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 1);
        Proposal p(f.dir.path());
        // The file exists but was never loaded, so there is no open set to read it back into and
        // the cancel fails instead of opening one.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, p.ReloadFiles());
    }

#ifdef Q_OS_LINUX
    void aCrashInMidWriteLeavesALoadableFile()
    {
        Folder f;
        writeItems(f.path(files::Comercial), ComercialFields(), 3);
        const QByteArray before = bytesOf(f.path(files::Comercial));
        // The size limit and the death it causes stay in the child, while both processes work on
        // the same folder on disk.
        const pid_t child = fork();
        if (child == 0) {
            // The child dies of SIGXFSZ as soon as its write passes 4 KiB.
            rlimit lim{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &lim);
            Proposal p(f.dir.path());
            p.LoadFile(*p.QComercial, files::Comercial);
            p.QComercial->First();
            p.QComercial->Edit();
            // The three long texts, up to 3500 characters together, push a packet that also
            // carries its field list and three rows beyond the 4096-byte limit.
            p.QComercial->FieldByName(QStringLiteral("DESCITEM"))->SetAsString(QString(2000, QLatin1Char('x')));
            p.QComercial->FieldByName(QStringLiteral("FORMAPAGTO"))->SetAsString(QString(1000, QLatin1Char('y')));
            p.QComercial->FieldByName(QStringLiteral("ENDERECO"))->SetAsString(QString(500, QLatin1Char('z')));
            p.QComercial->Post();
            // Reached only if the save got through, which the parent then reports as a failure.
            // _exit skips destructors, so the child does not delete the folder the parent still
            // needs.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY2(WIFSIGNALED(status) || WEXITSTATUS(status) != 0, "the write did not fail in the child");
        // The bytes are unchanged because the new content was going to another file, which takes
        // the place of the old one only once it is complete.
        QCOMPARE(bytesOf(f.path(files::Comercial)), before);
        // The write-aside file the killed save left is ours, and the next opening removes it.
        QVERIFY(QFile::exists(f.path(WriteAsideName(files::Comercial))));
        Proposal p(f.dir.path());
        // Called before the load, in the order an opening uses; the leftover is an incomplete
        // packet and must not be taken for data.
        p.RemoveLeftovers();
        QVERIFY(!QFile::exists(f.path(WriteAsideName(files::Comercial))));
        p.LoadFile(*p.QComercial, files::Comercial);
        QCOMPARE(p.QComercial->RecordCount(), 3);
    }
#endif
};

QTEST_GUILESS_MAIN(TestProposalFiles)
#include "tst_proposalfiles.moc"
