/*
 * Runs the main window on a folder holding the commercial file, the technical file or both, and
 * checks what it asks, saves and prints. A test writes its input files through Folder, opens the
 * window, queues the answers of the scripted boxes and only then clicks, because a box takes its
 * answer from the queue while the click is still running. Previews stands in for the preview
 * window and keeps the name and text of what would be printed. The results are then read back from
 * the boxes, the write count, the record set and the bytes on disk.
 */
#include "PdfText.h"
#include "Poll.h"
#include "ProposalFixture.h"

#include "app/UPrincipal.h"
#include "commercial/ProposalCheckDialog.h"
#include "platform/FlatButton.h"
#include "platform/ScriptedMessageBoxes.h"
#include "platform/report/ReportPreview.h"
#include "technical/SameProcurement.h"
#include "technical/TechnicalOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace tavo;
using fixture::Item;
using fixture::Option;

namespace {

// Gives a commercial row both a price and a brand, so that the proposal check has nothing to list
// for the commercial items and shows the technical ones alone.
QVariantMap priced(double price)
{
    return {{"VALORPROPOSTA", price}, {"OBSPROPOSTA", "Marca X"}};
}

// Two items; the first carries the supplier.
QList<QVariantMap> items()
{
    QList<QVariantMap> rows{Item(1, 1, "Cadeira giratória", 2, priced(100)), Item(1, 2, "Mesa", 1, priced(250.5))};
    // Merges the supplier's fields into the first row; a key present in both takes the supplier's
    // value.
    rows[0].insert(fixture::Supplier());
    return rows;
}

// The points an option is worth are separate from PONTUACAO, the number that identifies it: the
// option with PONTUACAO 2 below is worth 20 points.
QVariantMap option(const QString &text, int points)
{
    return {{"DESCPONTUACAO", text}, {"PONTOS", points}};
}

// Lot 1 item 1: a technical item with its second option chosen (20) and a lone option
// not chosen; item 2: one technical item with none chosen.
QList<QVariantMap> options(const QVariantMap &first = {})
{
    QVariantMap head = option("Garantia de 12 meses", 5);
    // Merged last, so the caller's values win over those of the option. Tests pass header fields
    // here to make the technical file name another procurement than the commercial one.
    head.insert(first);
    return {Option(1, 1, 1, 1, 1, "N", head), Option(1, 1, 1, 1, 2, "S", option("Garantia de 36 meses", 20)),
            Option(1, 1, 1, 2, 1, "N", option("Manual em português", 10)),
            Option(1, 2, 1, 1, 1, "N", option("Tampo de 30 mm", 30)), Option(1, 2, 1, 1, 2, "N", option("Tampo de 20 mm", 6))};
}

// Every option chosen where there is a choice to make.
QList<QVariantMap> allChosen()
{
    // Row 1 is already marked in options(). Marking row 2, the lone option, and row 3, the first
    // of item 2, leaves no technical item open, so printing raises no question about missing
    // options. The marked points are 20 + 10 for item 1 and 30 for item 2.
    QList<QVariantMap> rows = options();
    rows[2].insert("MARCADA", "S");
    rows[3].insert("MARCADA", "S");
    return rows;
}

// Members are destroyed in reverse order: the window goes first, while the scripted boxes and the
// folder it works on still exist. Keep w declared last.
struct Folder {
    fixture::Folder folder;
    std::unique_ptr<ScriptedMessageBoxes> boxes = std::make_unique<ScriptedMessageBoxes>();
    std::unique_ptr<TFrm_Principal> w;

    // An empty option list means no technical file at all, and comercial = false leaves out the
    // commercial one; the files are written before any window exists.
    Folder(const QList<QVariantMap> &tecnica, bool comercial = true)
    {
        if (comercial)
            folder.comercial(items());
        if (!tecnica.isEmpty())
            folder.tecnica(tecnica);
    }
    QByteArray bytes(const QString &name) const { return fixture::ReadAll(folder.path(name)); }
    // With show = false the window is only constructed, which is enough for the question asked at
    // start-up. A failed QVERIFY in here leaves this function only, and the calling test goes on.
    void open(bool show = true)
    {
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        if (show)
            QVERIFY(poll::started(*w));
    }
    TechnicalOptions &technical() const { return *w->technical(); }
    RecordSet &tecnica() const { return *w->proposal()->QTecnica; }
    // Reads MARCADA of one option from memory, not from the file. The filter is taken off for the
    // search because it may hide options of technical items that are not selected, and its earlier
    // state is put back afterwards. A row that is not found gives "?", which matches neither "S"
    // nor "N", so the comparison in the test fails.
    QString mark(int lote, int ordem, int grupo, int item, int pontuacao) const
    {
        RecordSet &t = tecnica();
        const bool filtered = t.Filtered();
        t.SetFiltered(false);
        const bool found = t.Locate("LOTE;ORDEM;GRUPO;ITEMTECNICA;PONTUACAO", QVariantList{lote, ordem, grupo, item, pontuacao});
        const QString m = found ? t.FieldByName("MARCADA")->AsString() : QStringLiteral("?");
        t.SetFiltered(filtered);
        return m;
    }
};

// What a preview shows: its PDF's text, saved under the name it proposes.
struct Previews {
    // Both lists grow by one entry for each preview, so the same index in each belongs to the same
    // document. The text stays empty when the PDF could not be saved.
    QStringList pdfNames;   // file names proposed
    QStringList texts;      // the text of each PDF
    Previews()
    {
        // The hook is static and captures this object, so a Previews must be alive during the
        // clicks it watches, and its destructor has to clear the hook. The layout is finished
        // before saving, and the file dialog is replaced by one that accepts the proposed name.
        ReportPreview::setExecHook([this](ReportPreview &p) {
            p.finishLayout();
            p.getSaveFileName = [](QWidget *, const QString &, const QString &proposed, const QString &) { return proposed; };
            pdfNames << QFileInfo(p.pdfFileName()).fileName();
            QString text;
            if (p.savePdf())
                text = pdftext::Read(p.pdfFileName());
            texts << text;
            return 0;
        });
    }
    ~Previews() { ReportPreview::setExecHook({}); }
    int count() const { return int(pdfNames.size()); }
};

// Only the beginning of the question, compared with startsWith.
const QString kChoiceText = QStringLiteral("Qual proposta deseja gravar e emitir?");

} // namespace

class TestBothEnvelopes : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, also a failed one. The hook set by the proposal check test
    // refers to that test's local variables and must not outlive them.
    void cleanup() { ProposalCheckDialog::setExecHook({}); }

    void thePrintButtonServesEitherFile_data();
    void thePrintButtonServesEitherFile();
    void bothFilesAskWhichDocument_data();
    void bothFilesAskWhichDocument();
    void eachDocumentIsItsOwnPdf();
    void aTechnicalFileAlonePrintsTheTechnicalProposal();
    void itemsWithoutOptionAreAskedAbout();
    void noGoesToTheFirstItemWithoutOption();
    void aLoneTickIsStoredBeforePrinting();
    void theProposalCheckListsTheTechnicalItems();
    void twoProcurementsWriteNothingUntilAnswered_data();
    void twoProcurementsWriteNothingUntilAnswered();
    void theCommercialFileAloneLeavesTheTechnicalOneUntouched();
};

void TestBothEnvelopes::thePrintButtonServesEitherFile_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<bool>("tecnica");
    QTest::newRow("commercial") << true << false;
    QTest::newRow("technical") << false << true;
    QTest::newRow("both") << true << true;
}

void TestBothEnvelopes::thePrintButtonServesEitherFile()
{
    QFETCH(bool, comercial);
    QFETCH(bool, tecnica);
    // The empty list stands for a folder without a technical file.
    Folder f(tecnica ? options() : QList<QVariantMap>(), comercial);
    f.open();
    QVERIFY(f.w->spbImprimir->isVisible());
    QCOMPARE(f.w->spbImprimir->toolTip(), QStringLiteral("Gravar e Emitir"));
}

void TestBothEnvelopes::bothFilesAskWhichDocument_data()
{
    // The answer is the index of the chosen button: 0 commercial, 1 technical, and -1 for a box
    // left without a choice, which must produce no PDF.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("pdfs");
    QTest::newRow("commercial") << 0 << QStringList{"Proposta Comercial.pdf"};
    QTest::newRow("technical") << 1 << QStringList{QString::fromUtf8("Proposta Técnica.pdf")};
    QTest::newRow("escape") << -1 << QStringList();
}

void TestBothEnvelopes::bothFilesAskWhichDocument()
{
    QFETCH(int, answer);
    QFETCH(QStringList, pdfs);
    // With every technical item decided, the choice of document is the only box, which the count
    // of 1 relies on.
    Folder f(allChosen());
    f.open();
    const int writes = f.w->proposal()->WriteCount();
    Previews previews;
    f.boxes->choices << answer;
    f.w->spbImprimirClick();
    QCOMPARE(f.boxes->count(), 1);
    QCOMPARE(f.boxes->last().kind, ScriptedMessageBoxes::Kind::Choose);
    QVERIFY(f.boxes->last().text.startsWith(kChoiceText));
    QCOMPARE(f.boxes->last().choices, QStringList({"Proposta Comercial", QString::fromUtf8("Proposta Técnica")}));
    QCOMPARE(previews.pdfNames, pdfs);
    // Given up, nothing is saved either.
    QCOMPARE(f.w->proposal()->WriteCount(), writes + (answer < 0 ? 0 : 1));
}

// Both envelopes from one folder, each printed to its own PDF: what each page says.
void TestBothEnvelopes::eachDocumentIsItsOwnPdf()
{
#ifdef Q_OS_WIN
    QSKIP("pdftotext runs on the build machine");
#endif
    Folder f(allChosen());
    f.open();
    Previews previews;
    // The answers are used in order: the first click prints the commercial proposal, the second
    // the technical one, so texts.at(0) and texts.at(1) follow that order.
    f.boxes->choices << 0 << 1;
    f.w->spbImprimirClick();
    f.w->spbImprimirClick();
    QCOMPARE(previews.count(), 2);
    QVERIFY(QFile::exists(f.folder.path("Proposta Comercial.pdf")));
    QVERIFY(QFile::exists(f.folder.path(QString::fromUtf8("Proposta Técnica.pdf"))));

    const QString comercial = pdftext::Pages(previews.texts.at(0)).join('\n');
    QVERIFY2(comercial.contains("PROPOSTA COMERCIAL"), qPrintable(comercial));
    QVERIFY(comercial.contains(QString::fromUtf8("Cadeira giratória")));
    // A text from the technical file must not slip into the commercial document.
    QVERIFY(!comercial.contains("Garantia de 36 meses"));
    QVERIFY(comercial.contains(QString::fromUtf8("Página 1 de 1")));

    const QStringList pages = pdftext::Pages(previews.texts.at(1));
    const QString tecnica = pages.join('\n');
    QVERIFY2(tecnica.contains(QString::fromUtf8("PROPOSTA TÉCNICA")), qPrintable(tecnica));
    // Only marked options count: item 1 has 20 + 10 = 30, item 2 has 30, and the lot and the
    // proposal have 60. The unmarked options, worth 5 and 6, would change these totals if they
    // were added.
    for (const char *line : {"Garantia de 36 meses 20", "Manual em português 10", "Tampo de 30 mm 30",
                             "Total de Pontos do Item 1 = 30", "Total de Pontos do Item 2 = 30",
                             "Total de Pontos do Lote 1 = 60", "Total de Pontos da Proposta Técnica = 60",
                             "Papelaria Exemplo Ltda", "11.222.333/0001-81", "Assinatura"})
        QVERIFY2(tecnica.contains(QString::fromUtf8(line)), line);
    // Pages are numbered from 1 while p starts at 0, and every page must also state the total,
    // however many pages the layout takes.
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY(pages.at(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages.size())));
}

void TestBothEnvelopes::aTechnicalFileAlonePrintsTheTechnicalProposal()
{
    // Without a commercial file the supplier has to come from the technical one, so its fields go
    // into the first technical row and the printed text must show the name.
    QVariantMap supplier{{"TIPOPESSOA", "J"}, {"CNPJ_CPF", "11222333000181"}, {"NOME_FORNECEDOR", "Fornecedor Técnico"}};
    QList<QVariantMap> rows = allChosen();
    rows[0].insert(supplier);
    Folder f(rows, false);
    f.open();
    Previews previews;
    f.w->spbImprimirClick();
    // No question: there is one document to emit.
    QCOMPARE(f.boxes->count(), 0);
    QCOMPARE(previews.pdfNames, QStringList{QString::fromUtf8("Proposta Técnica.pdf")});
#ifndef Q_OS_WIN
    QVERIFY(previews.texts.first().contains("Fornecedor Técnico"));
#endif
}

void TestBothEnvelopes::itemsWithoutOptionAreAskedAbout()
{
    Folder f(options());
    f.open();
    Previews previews;
    // Two separate queues: choices answers which document to print, answers the yes or no question
    // that follows. That question is therefore the last box.
    f.boxes->choices << 1;
    f.boxes->answers << true;   // print all the same
    f.w->spbImprimirClick();
    QCOMPARE(f.boxes->count(), 2);
    const ScriptedMessageBoxes::Box &q = f.boxes->last();
    QCOMPARE(q.kind, ScriptedMessageBoxes::Kind::Confirm);
    QCOMPARE(q.caption, QString::fromUtf8("Confirmação"));
    QVERIFY(q.text.startsWith(QString::fromUtf8("2 itens técnicos estão sem opção marcada:")));
    QVERIFY(q.text.contains(QString::fromUtf8("Lote 1, Item 1 - Item 1, Grupo 1 - Grupo 1, Item Técnica 2 - Técnica 2")));
    QVERIFY(q.text.contains(QString::fromUtf8("Lote 1, Item 2 - Item 2, Grupo 1 - Grupo 1, Item Técnica 1 - Técnica 1")));
    QCOMPARE(previews.count(), 1);
#ifndef Q_OS_WIN
    // One notice for each of the two technical items without a marked option.
    QCOMPARE(previews.texts.first().count(QString::fromUtf8("Nenhuma opção marcada")), 2);
#endif
}

void TestBothEnvelopes::noGoesToTheFirstItemWithoutOption()
{
    Folder f(options());
    f.open();
    // Starts on another tab, so that finding the technical tab current afterwards shows that the
    // refusal moved there.
    f.w->PageControl1->setCurrentWidget(f.w->TabGeral);
    Previews previews;
    f.boxes->choices << 1;
    f.boxes->answers << false;
    const int writes = f.w->proposal()->WriteCount();
    f.w->spbImprimirClick();
    QCOMPARE(previews.count(), 0);
    // The save ran before the question.
    QCOMPARE(f.w->proposal()->WriteCount(), writes + 1);
    QCOMPARE(f.w->PageControl1->currentWidget(), f.w->tabTecnica);
    QCOMPARE(f.w->ComboBox1->currentText(), QStringLiteral("1"));
    QCOMPARE(f.w->findChild<QComboBox *>("ComboBox2")->currentText(), QStringLiteral("1 - Item 1"));
    QCOMPARE(f.w->ComboBox4->currentText(), QString::fromUtf8("2 - Técnica 2"));
    // Technical item 2 has a single option, and its button shows the points in brackets after the
    // text.
    QCOMPARE(f.technical().optionButtons().size(), 1);
    QCOMPARE(f.technical().optionButtons().first()->text(), QString::fromUtf8("Manual em português (10)"));
}

// A lone option ticked on screen and not confirmed is what the screen shows: it prints,
// and the file holds it.
void TestBothEnvelopes::aLoneTickIsStoredBeforePrinting()
{
    QList<QVariantMap> rows = options();
    // Leaves the lone option as the only open one, so whether the missing option question appears
    // depends on that tick alone.
    rows[3].insert("MARCADA", "S");
    Folder f(rows);
    f.open();
    QVERIFY(f.technical().ShowTechnicalItem(1, 1, 1, 2));
    QRadioButton *lone = f.technical().optionButtons().first();
    // Clicks near the left edge, where the radio indicator is, since the centre of a wide button
    // may lie beyond its label. One click ticks the button on screen, while the mark in the record
    // set stays "N" until the printing stores it.
    QTest::mouseClick(lone, Qt::LeftButton, {}, QPoint(6, lone->height() / 2));
    QVERIFY(lone->isChecked());
    QCOMPARE(f.mark(1, 1, 1, 2, 1), QStringLiteral("N"));
    Previews previews;
    f.boxes->choices << 1;
    f.w->spbImprimirClick();
    QCOMPARE(f.boxes->count(), 1);   // the choice only: no technical item is left without an option
    QCOMPARE(previews.count(), 1);
    QCOMPARE(f.mark(1, 1, 1, 2, 1), QStringLiteral("S"));
    QVERIFY(QString::fromLatin1(f.bytes(files::Tecnica)).contains(QStringLiteral("MARCADA=\"S\"")));
#ifndef Q_OS_WIN
    QVERIFY(previews.texts.first().contains(QString::fromUtf8("Manual em português")));
#endif
}

void TestBothEnvelopes::theProposalCheckListsTheTechnicalItems()
{
    Folder f(options());
    f.open();
    QStringList lines;
    // Runs in place of the dialog's own loop: it records each entry as "lot|item|text", then picks
    // the last one with the Return key as a user would. The dialog's result is handed back so the
    // window acts on it and shows that item.
    ProposalCheckDialog::setExecHook([&](ProposalCheckDialog &d) {
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = d.list()->topLevelItem(i);
            lines << QStringLiteral("%1|%2|%3").arg(it->text(0), it->text(1), it->text(2));
        }
        // The second technical item without an option.
        d.list()->setCurrentItem(d.list()->topLevelItem(d.list()->topLevelItemCount() - 1));
        QTest::keyClick(d.list(), Qt::Key_Return);
        return d.result();
    });
    f.w->CheckProposalClick();
    QCOMPARE(lines, QStringList({QString::fromUtf8("1|1|Proposta Técnica, Grupo 1 - Grupo 1, Item Técnica 2 - Técnica 2: "
                                                   "Nenhuma opção marcada"),
                                 QString::fromUtf8("1|2|Proposta Técnica, Grupo 1 - Grupo 1, Item Técnica 1 - Técnica 1: "
                                                   "Nenhuma opção marcada")}));
    QCOMPARE(f.w->PageControl1->currentWidget(), f.w->tabTecnica);
    QCOMPARE(f.w->findChild<QComboBox *>("ComboBox2")->currentText(), QStringLiteral("2 - Item 2"));
    QCOMPARE(f.technical().optionButtons().size(), 2);
}

void TestBothEnvelopes::twoProcurementsWriteNothingUntilAnswered_data()
{
    // Each row makes the technical file differ from the commercial one, number 12 of 2026, in
    // number, year or body. The second column is the text by which the box must name it: changing
    // only EXERCICIO to 2025 gives "12 / 2025".
    QTest::addColumn<QVariantMap>("tecnica");
    QTest::addColumn<QString>("named");
    QTest::newRow("another number") << QVariantMap{{"NUMEROLICITACAO", "7"}, {"DESCTIPOLICITACAO", "Tomada de Preços"}}
                                    << QString::fromUtf8("Tomada de Preços   7 / 2026");
    QTest::newRow("another year") << QVariantMap{{"EXERCICIO", 2025}} << QString::fromUtf8("Pregão Presencial   12 / 2025");
    QTest::newRow("another body") << QVariantMap{{"ENTIDADE", 99}, {"NOMEENTIDADE", "Câmara Municipal"}}
                                  << QString::fromUtf8("Câmara Municipal - Pregão Presencial   12 / 2026");
}

// At start-up, before the window shows or anything is written: the "Aviso" names both;
// closing leaves both files as the body gave them.
void TestBothEnvelopes::twoProcurementsWriteNothingUntilAnswered()
{
    QFETCH(QVariantMap, tecnica);
    QFETCH(QString, named);
    Folder f(options(tecnica));
    const QByteArray comercial = f.bytes(files::Comercial), technical = f.bytes(files::Tecnica);
    // Starts as true so that the check below also fails if the box never appears. The callback
    // compares the files with their first bytes at the moment the question is up.
    bool writtenWhileAsked = true;
    f.boxes->onShow = [&](const ScriptedMessageBoxes::Box &) {
        writtenWhileAsked = f.bytes(files::Comercial) != comercial || f.bytes(files::Tecnica) != technical;
    };
    f.boxes->choices << 1;   // "Fechar"
    f.open(false);
    QCOMPARE(f.boxes->count(), 1);
    const ScriptedMessageBoxes::Box &box = f.boxes->last();
    QCOMPARE(box.caption, QStringLiteral("Aviso"));
    QCOMPARE(box.choices, QStringList({kOpenCommercialOnly, kCloseProgram}));
    QVERIFY(box.text.contains(QString::fromUtf8("Proposta Comercial (Comercial.xml):\n    Prefeitura Municipal de Exemplo - "
                                                "Pregão Presencial   12 / 2026")));
    QVERIFY2(box.text.contains(named), qPrintable(box.text));
    QVERIFY(!writtenWhileAsked);
    QVERIFY(f.w->ClosesAtStart());
    // Shown all the same (a test does), it closes without a write.
    f.w->show();
    // Polled, because the window may close only some time after show() returns.
    POLL_VERIFY(!f.w->isVisible());
    QCOMPARE(f.bytes(files::Comercial), comercial);
    QCOMPARE(f.bytes(files::Tecnica), technical);
    // Just the two input files: no backup or other new file may appear in the folder.
    QCOMPARE(QDir(f.folder.dir.path()).entryList(QDir::Files).size(), 2);

    // Escape closes too.
    Folder g(options(tecnica));
    // No choice is queued for this second folder, so its box is left unanswered. The window is
    // destroyed before the files are compared, so that a write made while it goes away would show
    // too.
    const QByteArray gc = g.bytes(files::Comercial), gt = g.bytes(files::Tecnica);
    g.open(false);
    QVERIFY(g.w->ClosesAtStart());
    g.w.reset();
    QCOMPARE(g.bytes(files::Comercial), gc);
    QCOMPARE(g.bytes(files::Tecnica), gt);
}

void TestBothEnvelopes::theCommercialFileAloneLeavesTheTechnicalOneUntouched()
{
    // Number 7 against 12 in the commercial file is enough to raise the question at start-up.
    Folder f(options({{"NUMEROLICITACAO", "7"}}));
    const QByteArray technical = f.bytes(files::Tecnica);
    f.boxes->choices << 0;   // "Abrir só a Proposta Comercial"
    f.open();
    QVERIFY(!f.w->ClosesAtStart());
    QVERIFY(f.w->TabVisible(f.w->TabGeral));
    QVERIFY(!f.w->TabVisible(f.w->tabTecnica));
    // The banner is the commercial file's.
    QVERIFY(f.w->Banner().startsWith(QString::fromUtf8("Prefeitura Municipal de Exemplo\rPregão Presencial   12 / 2026")));
    Previews previews;
    // Saving, printing and cancelling are run one after another, and the technical file must come
    // through all three byte for byte. No choice is queued for the printing, since only the
    // commercial document is open.
    f.w->GravarClick();
    f.w->spbImprimirClick();   // the commercial proposal, without asking
    f.w->CancelarClick();
    QCOMPARE(previews.pdfNames, QStringList{"Proposta Comercial.pdf"});
    QCOMPARE(f.boxes->last().text, QStringLiteral("Informações salvas com sucesso !"));
    QCOMPARE(f.bytes(files::Tecnica), technical);
    // A backup would be the trace of a write even where the contents came out the same.
    QVERIFY(!QFile::exists(f.folder.path(files::backupName(files::Tecnica))));
}

// Supplies main() with a QApplication and runs the private slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBothEnvelopes)
#include "tst_bothenvelopes.moc"
