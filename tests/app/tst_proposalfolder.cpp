// The proposal folder: what the window says when it holds no proposal file, and
// proposal files whose names come in decomposed Unicode.
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/NoProposalFiles.h"
#include "app/UPrincipal.h"
#include "data/FolderNames.h"
#include "data/SafeFile.h"
#include "platform/ScriptedMessageBoxes.h"
#include "Poll.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;

namespace {

// "Cotação.xml" with "ç" and "ã" as a letter and a combining mark.
const QString kCotacaoNfd = files::Cotacao.normalized(QString::NormalizationForm_D);

// Two rows of lot 1. TIPO 1 makes them a quotation, which is what gives the first tab its
// "Cotação" caption in the tests below.
QList<QVariantMap> items()
{
    QList<QVariantMap> rows = {Item(1, 1, QStringLiteral("Caneta azul"), 2, {{"TIPO", 1}}),
                               Item(1, 2, QStringLiteral("Lápis preto"), 3, {{"TIPO", 1}})};
    // The supplier's fields go on the first row alone; the header of a proposal file is carried by
    // its first item.
    rows[0].insert(fixture::Supplier());
    return rows;
}

// The members are destroyed in reverse order: the window goes first, while the scripted boxes and
// the folder it uses still exist. Keep `w` last.
struct Window {
    fixture::Folder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TFrm_Principal> w;
    // Opening is a step apart from construction so that a test can first put files in the folder;
    // the window reads them as it starts. A failed QVERIFY in here returns from open() and not
    // from the test that called it.
    void open()
    {
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        QVERIFY(poll::started(*w));
    }
    // Sorted by name, so that a test can compare the whole list whatever order the file system
    // gives.
    QStringList entries() const { return QDir(folder.dir.path()).entryList(QDir::Files, QDir::Name); }
};

// The content is a token, not a readable packet, so this serves the tests that look at names
// alone. Tests that open the window on a proposal write a real one with WritePacket. The file is
// closed, and so flushed, when `f` goes out of scope.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<x/>");
}

} // namespace

// Each test makes its own folder, so no test depends on the files or the order of another.
class TestProposalFolder : public QObject {
    Q_OBJECT
private slots:
    // Guards the tests below: if both forms were the same string, each decomposed case would
    // repeat the composed one and prove nothing. "ç" and "ã" each become two code units, so the
    // name grows from 11 to 13.
    void formsDiffer() { QVERIFY(kCotacaoNfd != files::Cotacao); }

    void emptyFolderSaysWhereAndWhat()
    {
        Window t;
        t.open();
        // Polled, so that a notice shown a moment after open() returns still counts.
        POLL_COMPARE(t.boxes.count(), 1);
        const auto &box = t.boxes.last();
        QCOMPARE(int(box.kind), int(ScriptedMessageBoxes::Kind::Notice));
        QCOMPARE(box.caption, QStringLiteral("Aviso"));
        QCOMPARE(box.parent, t.w.get());
        // The whole text is compared, so it must also end at "novamente.": with no other XML file
        // in the folder, the sentence tested by otherXmlFilesAreNamed is left out.
        QCOMPARE(box.text,
                 QStringLiteral("Nenhum arquivo de proposta foi encontrado na pasta do programa:\n\n")
                     + QDir::toNativeSeparators(t.folder.dir.path())
                     + QStringLiteral("\n\nO programa procura nesta pasta os arquivos \"Comercial.xml\" ou \"Cotação.xml\", "
                                      "e \"Tecnica.xml\", recebidos da entidade. Copie esses arquivos para esta pasta, "
                                      "sem mudar os seus nomes, e abra o programa novamente."));
        // Nothing else happened: no tab, no file.
        QVERIFY(!t.w->TabVisible(t.w->TabGeral));
        QVERIFY(!t.w->TabVisible(t.w->tabTecnica));
        QVERIFY(t.entries().isEmpty());
    }

    void otherXmlFilesAreNamed_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("ending");
        // The text file beside it is not mentioned: the sentence is about files ending in .xml,
        // and one such file takes the singular form.
        QTest::newRow("one renamed by a download")
            << QStringList{"Comercial (1).xml", "leia-me.txt"}
            << "\n\nHá nesta pasta o arquivo XML \"Comercial (1).xml\", que não tem um desses nomes.";
        // "Tecnica.XML.old" has .XML inside its name but not at the end, so it is left out.
        // "bkpComercial.xml" ends in a proposal name without being one.
        QTest::newRow("a backup left alone")
            << QStringList{"bkpComercial.xml", "Tecnica.XML.old"}
            << "\n\nHá nesta pasta o arquivo XML \"bkpComercial.xml\", que não tem um desses nomes.";
        // Created as b, then a, and expected as a, then b: the names are sorted. The extension
        // counts in capitals too, and the name is shown as it is on disk.
        QTest::newRow("two") << QStringList{"b.xml", "a.XML"}
                             << "\n\nHá nesta pasta os arquivos XML \"a.XML\", \"b.xml\", que não têm esses nomes.";
        // At most five names are written out and the rest are counted: 6 - 5 = 1, with "arquivo"
        // in the singular. Eight files give 8 - 5 = 3 and the plural.
        QTest::newRow("six") << QStringList{"1.xml", "2.xml", "3.xml", "4.xml", "5.xml", "6.xml"}
                             << "\n\nHá nesta pasta os arquivos XML \"1.xml\", \"2.xml\", \"3.xml\", \"4.xml\", "
                                "\"5.xml\" e mais 1 arquivo, que não têm esses nomes.";
        QTest::newRow("eight") << QStringList{"1.xml", "2.xml", "3.xml", "4.xml", "5.xml", "6.xml", "7.xml", "8.xml"}
                               << "\n\nHá nesta pasta os arquivos XML \"1.xml\", \"2.xml\", \"3.xml\", \"4.xml\", "
                                  "\"5.xml\" e mais 3 arquivos, que não têm esses nomes.";
    }
    void otherXmlFilesAreNamed()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, ending);
        fixture::Folder folder;
        for (const QString &name : present)
            touch(folder.path(name));
        // Both functions take just the path, so the text is tested here without opening a window.
        QVERIFY(FolderWithoutProposal(folder.dir.path()));
        const QString text = FolderWithoutProposalText(folder.dir.path());
        QVERIFY2(text.endsWith(ending), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\"Comercial.xml\" ou \"Cotação.xml\", e \"Tecnica.xml\"")));
    }

    // A folder with any of the files, in any form of its name, says nothing.
    void anyProposalFileIsEnough_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Comercial.xml") << files::Comercial;
        QTest::newRow("Cotação.xml") << files::Cotacao;
        QTest::newRow("Cotação.xml decomposed") << kCotacaoNfd;
        QTest::newRow("Tecnica.xml") << files::Tecnica;
    }
    void anyProposalFileIsEnough()
    {
        QFETCH(QString, name);
        fixture::Folder folder;
        touch(folder.path(name));
        // The file holds only the token from touch(), so the name decides and the content is not
        // judged at this point.
        QVERIFY(!FolderWithoutProposal(folder.dir.path()));
    }

    void nameOnDisk_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("found");
        // `found` is the name as it stands on disk. When nothing matches, the name asked for comes
        // back, so the caller has a name to use either way.
        QTest::newRow("composed") << QStringList{files::Cotacao} << files::Cotacao;
        QTest::newRow("decomposed") << QStringList{kCotacaoNfd} << kCotacaoNfd;
        // The decomposed file is created first, so the exact name cannot win merely by being the
        // older one.
        QTest::newRow("both: the exact name wins") << QStringList{kCotacaoNfd, files::Cotacao} << files::Cotacao;
        QTest::newRow("absent") << QStringList{"Comercial.xml"} << files::Cotacao;
        QTest::newRow("other letter case is another file") << QStringList{"COTAÇÃO.xml"} << files::Cotacao;
    }
    void nameOnDisk()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        fixture::Folder folder;
        for (const QString &name : present)
            touch(folder.path(name));
        QCOMPARE(NameOnDisk(folder.dir.path(), files::Cotacao), found);
    }

    // Found, shown in quotation mode, and written back under its own name: the body
    // finds the file where it left it, and no second file appears beside it.
    void decomposedQuotationIsFoundAndWrittenInPlace()
    {
        Window t;
        fixture::WritePacket(t.folder.path(kCotacaoNfd), ComercialFields(), items());
        t.open();
        QCOMPARE(t.boxes.count(), 0);
        QVERIFY(t.w->TabVisible(t.w->TabGeral));
        QCOMPARE(t.w->PageControl1->tabText(0), QStringLiteral("Cotação"));
        QCOMPARE(t.w->proposal()->QComercial->RecordCount(), 2);

        RecordSet &c = *t.w->proposal()->QComercial;
        c.First();
        c.Edit();
        c.FieldByName("VALORPROPOSTA")->SetAsFloat(12.5);
        // Post alone puts the price on disk: the file is read back below with no save in between.
        c.Post();
        QCOMPARE(t.entries(), QStringList{kCotacaoNfd});
        // A separate set with the same fields, so the value compared comes from the file and not
        // from the window's memory.
        RecordSet back(QStringLiteral("back"), ComercialFields());
        back.LoadFromFile(t.folder.path(kCotacaoNfd));
        QCOMPARE(back.FieldByName("VALORPROPOSTA")->AsFloat(), 12.5);

        // Cancel reads the same file again.
        t.w->CancelarClick();
        QCOMPARE(c.FieldByName("VALORPROPOSTA")->AsFloat(), 12.5);
        QCOMPARE(t.entries(), QStringList{kCotacaoNfd});
    }

    // Both a commercial file and a decomposed quotation: the quotation wins, as it
    // does under its composed name.
    void decomposedQuotationWinsOverCommercial()
    {
        // The quotation has two items and the commercial file one, so a count of 2 tells which
        // file was read.
        Window t;
        fixture::WritePacket(t.folder.path(kCotacaoNfd), ComercialFields(), items());
        QList<QVariantMap> commercial = {Item(5, 1, QStringLiteral("Mesa"))};
        commercial[0].insert(fixture::Supplier());
        t.folder.comercial(commercial);
        t.open();
        QCOMPARE(t.w->proposal()->QComercial->RecordCount(), 2);
        QCOMPARE(t.w->PageControl1->tabText(0), QStringLiteral("Cotação"));
    }

    // What an interrupted save of a decomposed name leaves behind goes on the next opening.
    void leftoverOfADecomposedNameIsRemoved()
    {
        // Two leftovers: the one named after the quotation must go, while "outro.quiravel-tmp",
        // which belongs to no proposal file, must stay. The cleaning goes by the name of the file
        // being saved, not by the ending.
        Window t;
        fixture::WritePacket(t.folder.path(kCotacaoNfd), ComercialFields(), items());
        touch(t.folder.path(WriteAsideName(kCotacaoNfd)));
        touch(t.folder.path("outro.quiravel-tmp"));
        t.open();
        QCOMPARE(t.entries(), QStringList({kCotacaoNfd, "outro.quiravel-tmp"}));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestProposalFolder)
#include "tst_proposalfolder.moc"
