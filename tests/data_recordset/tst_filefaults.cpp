// The proposal files under faults around them: a file removed while the program runs, a file
// reached through a symbolic link, a read-only disk, the flush of the folder, and the largest
// proposal the program accepts, priced in full, which it must open again.
#include "data/Proposal.h"
#include "data/SafeFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tavo;

namespace {

const QString kPreco = QStringLiteral("VALORPROPOSTA");
const QString kMarca = QStringLiteral("OBSPROPOSTA");

// A commercial packet of `count` items from the body: every item the same but for its lot and order.
DataPacket bodyPacket(int count, const QString &description = QStringLiteral("Caneta esferográfica azul"))
{
    RecordSet s(QStringLiteral("gen"), ComercialFields());
    s.CreateDataSet();
    s.Append();
    s.FieldByName(QStringLiteral("DESCITEM"))->SetAsString(description);
    s.FieldByName(QStringLiteral("DESCLOTE"))->SetAsString(description);
    s.FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(3);
    s.FieldByName(QStringLiteral("UNIDADE"))->SetAsString(QStringLiteral("UN"));
    s.Post();
    DataPacket p = s.ToPacket();
    p.changeLog.clear();
    const PacketRow row{RowUnchanged, p.rows[0].values};
    p.rows.clear();
    p.trailingValues = true;
    int lote = -1, ordem = -1;
    for (int i = 0; i < p.fields.size(); ++i) {
        if (p.fields[i].name == QLatin1String("LOTE"))
            lote = i;
        if (p.fields[i].name == QLatin1String("ORDEM"))
            ordem = i;
    }
    p.rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        PacketRow &r = p.rows.emplace_back(row);
        // Lots of six digits and orders of one: every row has the same length.
        r.values[lote] = 100000 + i / 3;
        r.values[ordem] = 1 + i % 3;
    }
    return p;
}

void writeBody(const QString &path, int count)
{
    WritePacketFile(path, bodyPacket(count));
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void price(RecordSet &set, double value)
{
    set.First();
    set.Edit();
    set.FieldByName(kPreco)->SetAsFloat(value);
    set.Post();
}

double firstPrice(const QString &path)
{
    RecordSet s(QStringLiteral("check"), ComercialFields());
    s.LoadFromFile(path);
    s.First();
    return s.FieldByName(kPreco)->AsFloat();
}

struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

class TestFileFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testing::RecordFlushedFolders(); }

    // The supplier's prices are in memory: a file moved away or deleted while the program runs is
    // written again where it was, and the save that says it saved has written every file.
    void aRemovedFileIsWrittenAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("moved");
        QTest::newRow("Comercial.xml deleted") << files::Comercial << false;
        QTest::newRow("Comercial.xml moved") << files::Comercial << true;
        QTest::newRow("Tecnica.xml deleted") << files::Tecnica << false;
    }
    void aRemovedFileIsWrittenAgain()
    {
        QFETCH(QString, name);
        QFETCH(bool, moved);
        Folder f;
        writeBody(f.path(files::Comercial), 6);
        {
            RecordSet t(QStringLiteral("t"), TecnicaFields());
            t.CreateDataSet();
            t.Append();
            t.FieldByName(QStringLiteral("PONTUACAO"))->SetAsInteger(1);
            t.Post();
            t.SaveToFile(f.path(files::Tecnica));
        }
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.LoadFile(*p.QTecnica, files::Tecnica);
        if (moved)
            QVERIFY(QFile::rename(f.path(name), f.path(QStringLiteral("outro nome.xml"))));
        else
            QVERIFY(QFile::remove(f.path(name)));
        price(*p.QComercial, 12.5);  // writes every file
        QVERIFY(QFile::exists(f.path(name)));
        QVERIFY(!p.HasUnwrittenChanges());
        QCOMPARE(firstPrice(f.path(files::Comercial)), 12.5);
        RecordSet t(QStringLiteral("t"), TecnicaFields());
        t.LoadFromFile(f.path(files::Tecnica));
        QCOMPARE(t.RecordCount(), 1);
        QVERIFY(!QFile::exists(f.path(files::backupName(name))));
        // A file never loaded is still never made.
        QVERIFY(!QFile::exists(f.path(files::Cotacao)));
    }

    // The whole folder gone (a pen drive pulled out): the write fails, and never says it saved.
    void aFolderThatIsGoneFailsTheSave()
    {
        Folder f;
        const QString folder = f.path(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        writeBody(folder + QStringLiteral("/") + files::Comercial, 3);
        Proposal p(folder);
        p.LoadFile(*p.QComercial, files::Comercial);
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY_THROWS_EXCEPTION(EFileError, price(*p.QComercial, 4));
        QVERIFY(p.HasUnwrittenChanges());
        QCOMPARE(p.WriteCount(), 0);
    }

#ifdef Q_OS_LINUX
    // The link stays a link; its target, in its own folder, gets the prices.
    void aSymbolicLinkIsWrittenThrough_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute link") << false;
        QTest::newRow("relative link") << true;
    }
    void aSymbolicLinkIsWrittenThrough()
    {
        QFETCH(bool, relative);
        Folder f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("proposta"))));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("arquivos do órgão"))));
        const QString target = f.path(QStringLiteral("arquivos do órgão/Comercial 2026.xml"));
        const QString link = f.path(QStringLiteral("proposta/Comercial.xml"));
        writeBody(target, 3);
        QVERIFY(QFile::link(relative ? QStringLiteral("../arquivos do órgão/Comercial 2026.xml") : target, link));
        Proposal p(f.path(QStringLiteral("proposta")));
        p.LoadFile(*p.QComercial, files::Comercial);
        price(*p.QComercial, 8.25);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        QCOMPARE(firstPrice(target), 8.25);
        QCOMPARE(QDir(f.path(QStringLiteral("proposta"))).entryList(QDir::Files | QDir::System),
                 QStringList{files::Comercial});
        QCOMPARE(QDir(f.path(QStringLiteral("arquivos do órgão"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("Comercial 2026.xml")});
        // The rename went into the target's folder, and that folder was flushed.
        QCOMPARE(testing::FoldersFlushed().last(), QFileInfo(target).canonicalPath());
        // What a save killed half-way leaves beside the target is removed at the next opening.
        const QString leftover = WriteAsideName(target);
        QFile half(leftover);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.close();
        Proposal(f.path(QStringLiteral("proposta"))).RemoveLeftovers();
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(target));
    }

    // A link whose target is gone: refused, naming both; the link is not replaced by a file.
    void aLinkToNothingIsRefusedNamingBoth()
    {
        Folder f;
        const QString target = f.path(QStringLiteral("Comercial original.xml"));
        writeBody(target, 3);
        QVERIFY(QFile::link(target, f.path(files::Comercial)));
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        QVERIFY(QFile::remove(target));
        try {
            price(*p.QComercial, 3);
            QFAIL("gravou");
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': ele é um atalho (link "
                                                 "simbólico) para \"%1\", que não existe. Coloque o arquivo da proposta no "
                                                 "lugar do atalho e abra o programa novamente. Os valores digitados continuam "
                                                 "no programa.")
                                      .arg(target));
        }
        QVERIFY(QFileInfo(f.path(files::Comercial)).isSymLink());
        QVERIFY(p.HasUnwrittenChanges());
    }

    // One file's write as strace -f -e trace=openat,write,fdatasync,fsync,rename,close,link,unlink
    // shows it (this test; descriptors and sizes of one run):
    //   unlink(".../bkpComercial.xml") = -1 ENOENT
    //   link(".../Comercial.xml", ".../bkpComercial.xml") = 0
    //   unlink(".../Comercial.xml.quiravel-tmp") = -1 ENOENT
    //   openat(AT_FDCWD, ".../Comercial.xml.quiravel-tmp", O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0666) = 4
    //   write(4, "<?xml version=\"1.0\" standalone=\""..., 2248) = 2248
    //   fdatasync(4) = 0
    //   close(4) = 0
    //   rename(".../Comercial.xml.quiravel-tmp", ".../Comercial.xml") = 0
    //   openat(AT_FDCWD, "...", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 4
    //   fsync(4) = 0
    //   close(4) = 0
    //   unlink(".../bkpComercial.xml") = 0
    void theFolderIsFlushedAfterEachRename()
    {
        Folder f;
        writeBody(f.path(files::Comercial), 3);
        writeBody(f.path(files::Cotacao), 3);
        Proposal p(f.dir.path());
        p.LoadFile(*p.QComercial, files::Cotacao);
        const qsizetype before = testing::FoldersFlushed().size();
        p.SalvarArquivo();
        const QString folder = QFileInfo(f.dir.path()).absoluteFilePath();
        QCOMPARE(testing::FoldersFlushed().mid(before), (QStringList{folder, folder}));
    }

    // A read-only mount (a locked pen drive) is no read-only file: unticking "Somente leitura"
    // cannot help, and the message says what can. Needs a mount of its own: root, or a user
    // namespace.
    void aReadOnlyDiskIsToldApartFromAReadOnlyFile()
    {
        Folder f;
        const QString mountPoint = f.path(QStringLiteral("pendrive"));
        QVERIFY(QDir().mkpath(mountPoint));
        int pipeFds[2];
        QVERIFY(::pipe(pipeFds) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            auto answer = [&](const QByteArray &text) {
                ::write(pipeFds[1], text.constData(), size_t(text.size()));
                ::_exit(0);
            };
            const QByteArray where = QFile::encodeName(mountPoint);
            if (::getuid() != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                answer("skip: no user namespace");
            if (::getuid() == 0 && ::unshare(CLONE_NEWNS) != 0)
                answer("skip: no mount namespace");
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=1m") != 0)
                answer("skip: no mount");
            const QString path = mountPoint + QStringLiteral("/Comercial.xml");
            writeBody(path, 2);
            if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                answer("skip: no read-only remount");
            try {
                ReplaceFileContents(path, "novo");
                answer("gravou");
            } catch (const EFileError &e) {
                answer(e.Message().toUtf8());
            }
        }
        ::close(pipeFds[1]);
        QByteArray got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const QString message = QString::fromUtf8(got);
        if (message.startsWith(QLatin1String("skip:")))
            QSKIP(qPrintable(message));
        QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': a unidade da pasta \"%1\" é "
                                         "somente leitura (um pen drive travado, ou um disco protegido contra gravação), e "
                                         "nenhum arquivo pode ser gravado nela. Copie a pasta da proposta para um local onde "
                                         "possa gravar, como Documentos, e abra o programa de lá. Os valores digitados "
                                         "continuam no programa.")
                              .arg(mountPoint));
    }
#endif

    // The error the system gives at the write itself, as a full pen drive or a locked one gives it.
    void aReadOnlyDiskAtTheWriteHasItsOwnMessage()
    {
        Folder f;
        writeBody(f.path(files::Comercial), 2);
        const QByteArray before = bytesOf(f.path(files::Comercial));
#ifdef Q_OS_WIN
        testing::FailNextWrite(19);  // ERROR_WRITE_PROTECT
#else
        testing::FailNextWrite(EROFS);
#endif
        try {
            ReplaceFileContents(f.path(files::Comercial), "novo");
            QFAIL("gravou");
        } catch (const EFileError &e) {
            QCOMPARE(e.Problem(), FileProblem::ReadOnlyDisk);
            QVERIFY2(e.Message().contains(QStringLiteral("é somente leitura (um pen drive travado")), qPrintable(e.Message()));
            QVERIFY2(!e.Message().contains(QStringLiteral("Desmarque")), qPrintable(e.Message()));
        }
        QCOMPARE(bytesOf(f.path(files::Comercial)), before);
    }

    // Whatever the program accepts it can price in full, write and open again: every item given a
    // price and a 200-character brand, the first the supplier's header. The largest file it accepts
    // is made of items whose descriptions fill their 2,000 characters, so that the test needs little
    // memory: about 320 MB on disk, and 1 s and 220 MB of memory on the machine it was written on;
    // the 100,000 items (157 MB priced in full) 2 s and 550 MB.
    void aProposalPricedInFullOpensAgain_data()
    {
        QTest::addColumn<int>("items");  // 0: as many as the program accepts
        QTest::addColumn<int>("descriptionLength");
        QTest::newRow("100,000 items, 73 MB") << 100000 << 300;
        QTest::newRow("the largest accepted") << 0 << 1990;
    }
    void aProposalPricedInFullOpensAgain()
    {
        QFETCH(int, items);
        QFETCH(int, descriptionLength);
        QElapsedTimer clock;
        clock.start();
        Folder f;
        const QString path = f.path(files::Comercial);
        const QString description = QString(descriptionLength, QChar(u'ç'));
        qint64 n = items;
        if (!n) {
            // Every row the same length: the size of the file grows by one row's bytes an item.
            WritePacketFile(path, bodyPacket(1000, description));
            const qint64 s1000 = QFileInfo(path).size();
            WritePacketFile(path, bodyPacket(2000, description));
            const qint64 rowBytes = (QFileInfo(path).size() - s1000) / 1000;
            const qint64 headBytes = s1000 - 1000 * rowBytes;
            // As the reader counts a row: its bytes and a line end.
            auto priced = [&](qint64 k) { return SizePricedInFull(headBytes + k * rowBytes, k, k * (rowBytes + 1)); };
            n = (MaxPacketFileSize - headBytes) / (2 * rowBytes + PricedRowGrowth);
            while (priced(n) > MaxPacketFileSize)
                --n;
            while (priced(n + 1) <= MaxPacketFileSize)
                ++n;
        }
        WritePacketFile(path, bodyPacket(int(n), description));

        RecordSet set(QStringLiteral("QComercial"), ComercialFields());
        set.LoadFromFile(path);
        QCOMPARE(set.RecordCount(), int(n));
        const QString brand = QString(200, QChar(u'ã'));
        set.First();
        set.Edit();
        set.FieldByName(QStringLiteral("NOME_FORNECEDOR"))->SetAsString(QString(80, QChar(u'É')));
        set.FieldByName(QStringLiteral("ENDERECO"))->SetAsString(QString(500, QChar(u'ô')));
        set.FieldByName(QStringLiteral("FORMAPAGTO"))->SetAsString(QString(1000, QChar(u'ú')));
        set.FieldByName(QStringLiteral("CNPJ_CPF"))->SetAsString(QStringLiteral("11222333000181"));
        set.Post();
        for (set.First(); !set.Eof(); set.Next()) {
            set.Edit();
            set.FieldByName(kPreco)->SetAsFloat(-1234567.8901234567);
            set.FieldByName(kMarca)->SetAsString(brand);
            set.Post();
        }
        set.SaveToFile(path);
        const qint64 written = QFileInfo(path).size();
        QVERIFY(written <= MaxPacketFileSize);

        RecordSet again(QStringLiteral("QComercial"), ComercialFields());
        again.LoadFromFile(path);
        QCOMPARE(again.RecordCount(), int(n));
        again.First();
        QCOMPARE(again.FieldByName(kMarca)->AsString(), brand);
        QCOMPARE(again.FieldByName(QStringLiteral("ENDERECO"))->AsString(), QString(500, QChar(u'ô')));
        qInfo("%lld items, %lld MB priced in full, %lld s", n, written / (1024 * 1024), clock.elapsed() / 1000);
    }

    // Past that, a write that would be larger than the reader takes (values the body's files do
    // not hold) is refused before it replaces the file, which stays as it was.
    void aWriteTooLargeToOpenAgainIsRefused()
    {
        Folder f;
        const QString path = f.path(files::Comercial);
        writeBody(path, 3);
        const QByteArray before = bytesOf(path);
        const DataPacket p = bodyPacket(int(MaxPacketFileSize / 4000) + 1000, QString(2000, QLatin1Char('x')));
        try {
            WritePacketFile(path, p);
            QFAIL("gravou");
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': ele passaria de 320 MB, o "
                                                 "maior arquivo que o programa consegue abrir de novo. O arquivo continua como "
                                                 "estava. Os valores digitados continuam no programa."));
        }
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{files::Comercial});
    }

    // Nor more rows than the reader takes.
    void aWriteOfTooManyRowsIsRefused()
    {
        Folder f;
        const QString path = f.path(files::Comercial);
        writeBody(path, 3);
        const QByteArray before = bytesOf(path);
        const DataPacket p = bodyPacket(MaxPacketRows + 1);
        try {
            WritePacketFile(path, p);
            QFAIL("gravou");
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Não foi possível gravar o arquivo 'Comercial.xml': ele teria 300.001 registros de "
                                                 "%1 campos, mais do que o programa consegue abrir de novo (300.000 registros, "
                                                 "12.000.000 valores). O arquivo continua como estava. Os valores digitados "
                                                 "continuam no programa.")
                                      .arg(p.fields.size()));
        }
        QCOMPARE(bytesOf(path), before);
    }
};

QTEST_GUILESS_MAIN(TestFileFaults)
#include "tst_filefaults.moc"
