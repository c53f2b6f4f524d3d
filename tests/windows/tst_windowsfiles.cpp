// The proposal files on Windows' own file services: the backup as a hard link and the
// replace of the file, the read-only attribute, "Cotação.xml" as a UTF-16 name, and a
// file that another program holds open without sharing, a process killed as it writes, a file
// reached through a link, a write-protected disk.
#include "GenPacket.h"
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "data/Exceptions.h"
#include "data/SafeFile.h"
#include "platform/FlatButton.h"
#include "platform/ScriptedMessageBoxes.h"
#include "spreadsheet/SheetRead.h"
#include "spreadsheet/XlsxWrite.h"
#include "Poll.h"

#include <QDir>
#include <QProcess>
#include <QTabWidget>
#include <QtTest>

#include <windows.h>

#include <memory>
#include <set>
#include <string>

using namespace tavo;
using fixture::Item;

namespace {

std::wstring native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

struct FileId {
    DWORD volume = 0;
    quint64 index = 0;
    DWORD links = 0;
    bool operator==(const FileId &o) const { return volume == o.volume && index == o.index; }
};

FileId fileId(const QString &path)
{
    FileId id;
    HANDLE h = CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        id.volume = info.dwVolumeSerialNumber;
        id.index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        id.links = info.nNumberOfLinks;
    }
    CloseHandle(h);
    return id;
}

// The names in a folder as Windows lists them.
std::set<std::wstring> namesIn(const QString &folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((native(folder) + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring n = data.cFileName;
        if (n != L"." && n != L"..")
            names.insert(n);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return names;
}

bool attrib(const char *flag, const QString &path)
{
    return QProcess::execute(QStringLiteral("attrib"), {QString::fromLatin1(flag), QDir::toNativeSeparators(path)}) == 0;
}

bool readOnly(const QString &path)
{
    const DWORD a = GetFileAttributesW(native(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

double priceOfFirstItem(const QString &path)
{
    RecordSet s(QStringLiteral("check"), ComercialFields());
    s.LoadFromFile(path);
    s.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
    s.First();
    return s.FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat();
}

void setPrice(RecordSet &s, double value)
{
    s.First();
    s.Edit();
    s.FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(value);
    s.Post();
}

QList<QVariantMap> items()
{
    QList<QVariantMap> rows = {Item(1, 1, QStringLiteral("Cadeira giratória")), Item(1, 2, QStringLiteral("Mesa em L")),
                               Item(2, 1, QStringLiteral("Armário"))};
    rows[0].insert(fixture::Supplier());
    for (QVariantMap &r : rows)
        r.insert(QStringLiteral("OBSPROPOSTA"), QStringLiteral("Marca X"));
    return rows;
}

// Holds a file open in another process, with no sharing, until released.
struct Holder {
    QProcess process;
    bool hold(const QString &path)
    {
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/holdfile.exe"), {QDir::toNativeSeparators(path)});
        // Polls for its word; the limit is only a safety net.
        for (int i = 0; i < 600 && !process.readAllStandardOutput().contains("held"); ++i)
            if (!process.waitForReadyRead(1000) && process.state() != QProcess::Running)
                return false;
        return process.state() == QProcess::Running;
    }
    bool release()
    {
        process.closeWriteChannel();
        return process.waitForFinished(600000) && process.exitCode() == 0;
    }
};

// The size of a file, -1 when there is none.
qint64 sizeOf(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace

class TestWindowsFiles : public QObject {
    Q_OBJECT
private slots:
    void theBackupIsAHardLinkAndTheWriteReplacesTheFile()
    {
        fixture::Folder folder;
        folder.comercial(items());
        const QString path = folder.path(files::Comercial);
        const QString backup = folder.path(files::backupName(files::Comercial));
        const QByteArray before = fixture::ReadAll(path);
        Proposal p(folder.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        const FileId original = fileId(path);
        QVERIFY(original.index != 0);
        QCOMPARE(original.links, DWORD(1));
        bool seen = false;
        auto real = p.writeFile;
        p.writeFile = [&](const RecordSet &s, const QString &target) {
            // Before the write: a second name of the same file, not a copy.
            const FileId link = fileId(backup);
            QVERIFY(link == original);
            QCOMPARE(link.links, DWORD(2));
            real(s, target);
            // After it: the name holds a new file; the backup still holds the old one.
            QVERIFY(!(fileId(target) == original));
            QVERIFY(fileId(backup) == original);
            QCOMPARE(fixture::ReadAll(backup), before);
            seen = true;
        };
        setPrice(*p.QComercial, 12.5);
        QVERIFY(seen);
        QVERIFY(!QFile::exists(backup));
        QCOMPARE(fileId(path).links, DWORD(1));
        QCOMPARE(priceOfFirstItem(path), 12.5);
    }

    void aReadOnlyFileIsLeftAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("commercial") << files::Comercial;
        QTest::newRow("technical") << files::Tecnica;
    }
    void aReadOnlyFileIsLeftAsItWas()
    {
        QFETCH(QString, name);
        fixture::Folder folder;
        folder.comercial(items());
        folder.tecnica({fixture::Option(1, 1, 1, 1, 1), fixture::Option(1, 1, 1, 1, 2)});
        Proposal p(folder.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.LoadFile(*p.QTecnica, files::Tecnica);
        const QString path = folder.path(name);
        const QByteArray before = fixture::ReadAll(path);
        QVERIFY(attrib("+r", path));
        QVERIFY(readOnly(path));
        QVERIFY_THROWS_EXCEPTION(EFileError, setPrice(*p.QComercial, 7.25));
        QCOMPARE(fixture::ReadAll(path), before);
        QVERIFY(readOnly(path));
        // Writable again, the next write goes through and leaves no backup behind.
        QVERIFY(attrib("-r", path));
        p.SalvarArquivo();
        QCOMPARE(priceOfFirstItem(folder.path(files::Comercial)), 7.25);
        QVERIFY(!QFile::exists(folder.path(files::backupName(files::Comercial))));
        QVERIFY(!QFile::exists(folder.path(files::backupName(files::Tecnica))));
    }

    void theQuotationIsFoundByItsName()
    {
        fixture::Folder folder;
        QList<QVariantMap> rows = items();
        for (QVariantMap &r : rows)
            r.insert(QStringLiteral("TIPO"), 1);
        folder.comercial(rows, QStringLiteral("feito.xml"));
        // Named through Windows' own UTF-16 interface, not through Qt.
        const std::wstring wide = native(folder.dir.path()) + L"\\Cota\u00E7\u00E3o.xml";
        QVERIFY(MoveFileW(native(folder.path(QStringLiteral("feito.xml"))).c_str(), wide.c_str()));
        ScriptedMessageBoxes boxes;
        {
            TFrm_Principal w(folder.dir.path());
            w.show();
            QVERIFY(poll::exposed(&w));
            QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("Cotação"));
            QVERIFY(w.proposal()->QComercial->Active());
            setPrice(*w.proposal()->QComercial, 3.5);
        }
        // The write went to that very name, and nothing else is left in the folder.
        QCOMPARE(namesIn(folder.dir.path()), std::set<std::wstring>{L"Cota\u00E7\u00E3o.xml"});
        QCOMPARE(priceOfFirstItem(folder.path(files::Cotacao)), 3.5);
        QCOMPARE(boxes.count(), 0);
    }

    // A workbook goes into any folder Windows allows, whatever the machine's ANSI code page
    // holds, and under a name given through Windows' own UTF-16 interface it is found whole.
    void aWorkbookIsWrittenIntoAFolderOfAnyName()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QString::fromUtf8("Licitação ≤ 2026 ✓ \xF0\x9D\x84\x9E"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QString::fromUtf8("Itens Pregão ≤ 12.xlsx"));
        sheet::Sheet out;
        out.name = QStringLiteral("Itens");
        out.columns = {{QStringLiteral("Item")}, {QStringLiteral("Valor Unitário")}};
        out.rows = {{QString::fromUtf8("Cadeira ≤ 5 kg"), 12.5}};
        sheet::WriteXlsx(path, out);
        QVERIFY(GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES);
        const sheet::Table back = sheet::ReadTable(path);
        QCOMPARE(back.rows.size(), 2);
        QCOMPARE(back.rows[0][1].text, QStringLiteral("Valor Unitário"));
        QCOMPARE(back.rows[1][0].text, QString::fromUtf8("Cadeira ≤ 5 kg"));
        QCOMPARE(back.rows[1][1].text, QStringLiteral("12.5"));
        // Nothing but the workbook is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    void aFileHeldOpenByAnotherProgramLosesNothing()
    {
        fixture::Folder folder;
        folder.comercial(items());
        const QString path = folder.path(files::Comercial);
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        w.show();
        QVERIFY(poll::exposed(&w));
        RecordSet &com = *w.proposal()->QComercial;
        const QByteArray before = fixture::ReadAll(path);

        Holder holder;
        QVERIFY(holder.hold(path));
        // The typed price cannot reach the file while it is held ...
        QVERIFY_THROWS_EXCEPTION(Exception, setPrice(com, 42.75));
        boxes.clear();
        // ... nor can the save command: the supplier is told, the file is untouched.
        w.Gravar->click();
        POLL_COMPARE(boxes.count(), 1);
        QCOMPARE(int(boxes.last().kind), int(ScriptedMessageBoxes::Kind::Error));
        QVERIFY(!boxes.last().text.trimmed().isEmpty());
        qInfo("the supplier reads: %s", qPrintable(boxes.last().text));
        QVERIFY(holder.release());
        QCOMPARE(fixture::ReadAll(path), before);
        QCOMPARE(priceOfFirstItem(path), 0.0);
        com.First();
        QCOMPARE(com.FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 42.75);

        // Released, the same command writes the typed price.
        boxes.clear();
        w.Gravar->click();
        POLL_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Informações salvas com sucesso !"));
        QCOMPARE(priceOfFirstItem(path), 42.75);
        QVERIFY(!QFile::exists(folder.path(files::backupName(files::Comercial))));
    }

    // Another process rewrites a large file and is killed (TerminateProcess) at a moment
    // of its write; the file is then the old one or the new one, and the next run saves.
    void aProcessKilledWhileWritingLeavesTheOldOrTheNewFile_data()
    {
        QTest::addColumn<int>("moment");
        QTest::newRow("backup made") << 0;
        QTest::newRow("write-aside file made") << 1;
        QTest::newRow("write-aside file written to") << 2;
    }
    void aProcessKilledWhileWritingLeavesTheOldOrTheNewFile()
    {
        QFETCH(int, moment);
        fixture::Folder folder;
        const QString path = folder.path(files::Comercial);
        WritePacketFile(path, gen::MakeComercial(10000));
        const QByteArray before = fixture::ReadAll(path);
        const std::wstring dir = native(folder.dir.path());
        const std::wstring backup = dir + L"\\bkpComercial.xml";
        // The write-aside file: any name but the file's and its backup's.
        auto writeAside = [&]() -> std::wstring {
            for (const std::wstring &n : namesIn(folder.dir.path()))
                if (n != L"Comercial.xml" && n != L"bkpComercial.xml")
                    return dir + L"\\" + n;
            return {};
        };
        auto reached = [&] {
            if (moment == 0)
                return sizeOf(backup) >= 0;
            const std::wstring aside = writeAside();
            return !aside.empty() && (moment == 1 || sizeOf(aside) > 0);
        };

        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/writeproposal.exe"),
                     {QDir::toNativeSeparators(folder.dir.path()), QStringLiteral("99.5")});
        for (int i = 0; i < 600 && !writer.readAllStandardOutput().contains("loaded"); ++i)
            QVERIFY(writer.waitForReadyRead(1000) || writer.state() == QProcess::Running);
        writer.write("go\n");
        writer.waitForBytesWritten(60000);
        // Polls for the moment, as fast as it can; the child ends by itself if it is missed.
        while (!reached() && writer.state() == QProcess::Running)
            QCoreApplication::processEvents();
        writer.kill();
        // A writer that ended by itself before the kill has finished already, which
        // waitForFinished() answers with false.
        QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(600000));

        const bool killed = writer.exitStatus() == QProcess::CrashExit || writer.exitCode() != 0;
        const QByteArray after = fixture::ReadAll(path);
        if (after != before)
            QCOMPARE(priceOfFirstItem(path), 99.5);
        qInfo("%s; the file is the %s one", killed ? "killed" : "not killed in time", after == before ? "old" : "new");
        // The next run loads the file and writes it, leaving no backup behind.
        Proposal next(folder.dir.path());
        next.LoadFile(*next.QComercial, files::Comercial);
        QCOMPARE(next.QComercial->RecordCount(), 10000);
        next.SalvarArquivo();
        QVERIFY(sizeOf(backup) < 0);
    }

    // A file reached through a symbolic link, or a folder that is a junction: the target gets the
    // price, and the link stays a link.
    void aLinkIsWrittenThrough_data()
    {
        QTest::addColumn<bool>("junction");
        QTest::newRow("symbolic link to the file") << false;
        QTest::newRow("junction to the folder") << true;
    }
    void aLinkIsWrittenThrough()
    {
        QFETCH(bool, junction);
        fixture::Folder real;
        real.comercial(items());
        QTemporaryDir other;
        QString folder = other.path();
        QString link;
        if (junction) {
            link = other.filePath(QStringLiteral("proposta"));
            if (QProcess::execute(QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("mklink"), QStringLiteral("/J"),
                                                         QDir::toNativeSeparators(link),
                                                         QDir::toNativeSeparators(real.dir.path())})
                    != 0
                || !QFileInfo::exists(link + QStringLiteral("/") + files::Comercial))
                QSKIP("no junction here");
            folder = link;
        } else {
            link = other.filePath(files::Comercial);
            if (!CreateSymbolicLinkW(native(link).c_str(), native(real.path(files::Comercial)).c_str(),
                                     SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
                QSKIP("no symbolic link here");
            // Wine 8 makes the link and then cannot open a file through it.
            if (QFile probe(link); !probe.open(QIODevice::ReadOnly))
                QSKIP("a symbolic link that cannot be read through");
        }
        Proposal p(folder);
        try {
            p.LoadFile(*p.QComercial, files::Comercial);
            setPrice(*p.QComercial, 6.5);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QVERIFY(GetFileAttributesW(native(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
        QCOMPARE(priceOfFirstItem(real.path(files::Comercial)), 6.5);
        QCOMPARE(priceOfFirstItem(folder + QStringLiteral("/") + files::Comercial), 6.5);
        QCOMPARE(QDir(real.dir.path()).entryList(QDir::Files), QStringList{files::Comercial});
    }

    // A disk that refuses every write (a locked pen drive): its own message, not the read-only
    // attribute's advice.
    void aWriteProtectedDiskIsToldApart()
    {
        fixture::Folder folder;
        folder.comercial(items());
        const QString path = folder.path(files::Comercial);
        const QByteArray before = fixture::ReadAll(path);
        Proposal p(folder.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        testing::FailNextWrite(ERROR_WRITE_PROTECT);
        try {
            setPrice(*p.QComercial, 7);
            QFAIL("gravou");
        } catch (const EFileError &e) {
            QCOMPARE(e.Problem(), FileProblem::ReadOnlyDisk);
            QVERIFY2(e.Message().contains(QStringLiteral("é somente leitura (um pen drive travado")), qPrintable(e.Message()));
            QVERIFY2(!e.Message().contains(QStringLiteral("Desmarque")), qPrintable(e.Message()));
        }
        QCOMPARE(fixture::ReadAll(path), before);
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"
