// The item sheet out to a spreadsheet and prices and brands back in: the export read back, an
// import of a sheet made by hand (a change, a refused row of each kind, an untouched item)
// previewed, applied with one write of each file, cancelled, and failing half-way.
#include "HandMadeSheet.h"
#include "Poll.h"
#include "ProposalFixture.h"
#include "WidgetTestMain.h"

#include "app/UPrincipal.h"
#include "commercial/PriceImport.h"
#include "commercial/PriceImportDialog.h"
#include "data/AmountInWords.h"
#include "commercial/SpreadsheetCommands.h"
#include "data/Cp1252.h"
#include "data/SafeFile.h"
#include "platform/Application.h"
#include "platform/ScriptedMessageBoxes.h"
#include "spreadsheet/SheetRead.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace tavo;
using fixture::Item;

namespace {

// Nine items, lots 1 to 3 with orders 1 to 3, whose figures follow from their place: quantity is
// lote + ordem and price is 10 * lote + ordem. Item 2.2 thus has quantity 4, price 22 and total
// 88, and the expected values in the tests below rest on this.
QList<QVariantMap> items()
{
    QList<QVariantMap> rows;
    for (int lote = 1; lote <= 3; ++lote)
        for (int ordem = 1; ordem <= 3; ++ordem)
            rows << Item(lote, ordem, QStringLiteral("Item %1.%2").arg(lote).arg(ordem), lote + ordem,
                         {{"VALORPROPOSTA", 10.0 * lote + ordem}, {"OBSPROPOSTA", "Marca"}, {"VALORMAXIMO", 100.0},
                          {"UNIDADE", "UN"}, {"NUMEROLICITACAO", "12"}, {"EXERCICIO", 2026}, {"DESCTIPOLICITACAO", "Pregão"}});
    // Only the first row carries the supplier's fields.
    rows[0].insert(fixture::Supplier());
    return rows;
}

// A main window over a folder of its own, with the file chooser and the preview dialog answered by
// the test. The callbacks capture this, so a Window has to stay where it was built. Members are
// destroyed in reverse order, so the main window goes before the message boxes and the folder it
// works with.
struct Window {
    fixture::Folder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TFrm_Principal> w;
    QString chosen;
    std::function<int(QDialog &)> preview;
    explicit Window(bool tecnica = true)
    {
        // The files must be there before the main window is built on the folder.
        folder.comercial(items());
        if (tecnica)
            folder.tecnica({fixture::Option(1, 1, 1, 1, 1, QStringLiteral("S")), fixture::Option(1, 1, 1, 1, 2)});
        // Built here and not in the member list, because it needs the files written above.
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        // Waits for the start-up's own write to end. Without it the write counts, the file bytes
        // and the armed write failure in the tests could meet that write instead of the import's.
        poll::started(*w);
        // The value "<start>" stands for a user who accepts the suggested path; any other value is
        // returned as the path picked.
        w->spreadsheet()->chooseFile = [this](QWidget *, const QString &, const QString &start, const QString &, bool) {
            if (chosen == QLatin1String("<start>"))
                return start;
            return chosen;
        };
        // A test that sets no preview gets a rejected dialog, so nothing is applied by accident.
        w->spreadsheet()->runPreview = [this](QDialog &d) { return preview ? preview(d) : int(QDialog::Rejected); };
    }
    RecordSet &com() { return *w->proposal()->QComercial; }
    // Reads the field from the file through a fresh Proposal, so it shows what was written and not
    // what the open window holds; com() gives the latter. The item asked for must exist in the
    // file.
    QVariant stored(int lote, int ordem, const char *field)
    {
        Proposal reread(folder.dir.path());
        reread.LoadFile(*reread.QComercial, files::Comercial);
        reread.QComercial->Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{lote, ordem});
        return reread.QComercial->FieldByName(QString::fromLatin1(field))->Value();
    }
};

QStringList headerOf(const sheet::Table &t)
{
    // value(0) gives an empty row for a table without rows, so the result is then an empty list
    // and the comparison fails plainly.
    QStringList out;
    for (const sheet::ReadCell &c : t.rows.value(0))
        out << c.text;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake, which then runs once per row. Tests that need files make their own folder, so none
// depends on what another left behind.
class TestSpreadsheet : public QObject {
    Q_OBJECT
private slots:
    void exportIsReadBackByOurReader()
    {
        Window s;
        // Taking the suggested path also tests the name: type, number and year of the procurement
        // give "Itens Pregão 12-2026.xlsx" in the proposal's folder.
        s.chosen = QStringLiteral("<start>");
        s.w->ExportSpreadsheetClick();
        const QString path = s.folder.path(QStringLiteral("Itens Pregão 12-2026.xlsx"));
        QVERIFY2(QFile::exists(path), qPrintable(s.boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Informação"));
        const sheet::Table t = sheet::ReadTable(path);
        // The order of the columns matters beyond the titles: quantity falls in column E and unit
        // price in G, the letters used by the formulas checked below.
        QCOMPARE(headerOf(t), (QStringList{"Lote", "Ordem", "Item", "Unidade", "Quantidade", "Valor Máximo", "Valor Unitário",
                                          "Valor Total", "Marca/Especificação"}));
        // One header row and the nine items.
        QCOMPARE(t.rows.size(), 1 + 9);
        // The sheet's order, values as stored.
        const sheet::ReadRow &r = t.rows[5];  // lote 2, ordem 2
        // Index 0 is the header and 1 to 3 are lot 1, so lot 2 starts at 4 and its second item is
        // at 5. In the sheet, which counts from 1, that is row 6.
        QCOMPARE(r[0].text, QStringLiteral("2"));
        QCOMPARE(r[1].text, QStringLiteral("2"));
        QCOMPARE(r[2].text, QStringLiteral("Item 2.2"));
        QCOMPARE(r[6].text, QStringLiteral("22"));
        // The price has to be a number cell; as text it could look the same and not take part in
        // the formula.
        QVERIFY(r[6].number);
        QCOMPARE(r[8].text, QStringLiteral("Marca"));
        // Formula for the total, frozen header, protection, price validation.
        const QByteArray xml = sheet::ZipEntry(fixture::ReadAll(path), QStringLiteral("xl/worksheets/sheet1.xml"), path);
        // Each total carries its value, for a program that does not recalculate on opening.
        QVERIFY2(xml.contains("<f>E6*G6</f><v>88</v>"), xml.constData());
        const QByteArray core = sheet::ZipEntry(fixture::ReadAll(path), QStringLiteral("docProps/core.xml"), path);
        QVERIFY2(core.contains("<dc:creator>Quiravel</dc:creator>"), core.constData());
        const QByteArray app = sheet::ZipEntry(fixture::ReadAll(path), QStringLiteral("docProps/app.xml"), path);
        QVERIFY2(app.contains("<Application>Quiravel</Application>") && !app.contains("Microsoft"), app.constData());
        QVERIFY(xml.contains("state=\"frozen\""));
        QVERIFY(xml.contains("<sheetProtection"));
        QVERIFY(xml.contains("<dataValidation"));
        // The price rule compares the cell with itself rounded to four places: 1.2345 passes,
        // while 1.23456 rounds to 1.2346 and does not. G2 is the first price below the header.
        QVERIFY(xml.contains("ROUND(G2,4)=G2"));
        // Exporting writes nothing of the proposal.
        QVERIFY(!QFile::exists(s.folder.path(WriteAsideName(QStringLiteral("Itens Pregão 12-2026.xlsx")))));
    }

    void quotationExportHasNoMaximum()
    {
        fixture::Folder folder;
        QList<QVariantMap> rows = items();
        // The rows keep their VALORMAXIMO of 100, so the column is missing from the export because
        // of the kind of proposal and not for want of values.
        for (QVariantMap &r : rows)
            r.insert(QStringLiteral("TIPO"), 1);
        folder.comercial(rows, files::Cotacao);
        ScriptedMessageBoxes boxes;
        TFrm_Principal w(folder.dir.path());
        const QString path = folder.path(QStringLiteral("cotacao.xlsx"));
        w.spreadsheet()->chooseFile = [&](QWidget *, const QString &, const QString &, const QString &, bool) { return path; };
        w.ExportSpreadsheetClick();
        QVERIFY(!headerOf(sheet::ReadTable(path)).contains(QStringLiteral("Valor Máximo")));
    }

    void importPreviewsAppliesAndWritesOnce()
    {
        Window s;
        const QString sheetPath = s.folder.path(QStringLiteral("precos.xlsx"));
        writeHandMadeSheet(sheetPath);
        s.chosen = sheetPath;
        QStringList lines;
        QString summary;
        // The texts are taken while the dialog is open, as it is gone once the import returns. The
        // cast relies on the import passing a PriceImportDialog to runPreview.
        s.preview = [&](QDialog &d) {
            lines = static_cast<PriceImportDialog &>(d).Lines();
            summary = static_cast<PriceImportDialog &>(d).Summary();
            return int(QDialog::Accepted);
        };
        // Taken after the start-up's write, so the difference checked below counts the import
        // alone.
        const int writes = s.w->proposal()->WriteCount();
        s.w->ImportSpreadsheetClick();
        const QStringList expected = {
            QStringLiteral("Alterações (2)"),
            QStringLiteral(u"2 | Lote 1, Ordem 1 - Item 1.1 | 11,0000 → 12,5000 | Marca → Marca Nova ≤ 5 mm"),
            QStringLiteral(u"3 | Lote 1, Ordem 2 - Item 1.2 | 12,0000 → 1.234,5600 (acima do Valor Máximo 100,0000)"),
            QStringLiteral("Linhas recusadas (6)"),
            QStringLiteral(u"Linha 4: não há item do lote 9, ordem 9 na proposta."),
            QStringLiteral(u"Linha 5: Valor Unitário \"abc\" não é um número."),
            QStringLiteral(u"Linha 6: Valor Unitário -5 é negativo."),
            QStringLiteral(u"Linha 7: Valor Unitário 1,23456 tem mais de 4 casas decimais."),
            QStringLiteral(u"Linha 9: Marca/Especificação com 201 caracteres; o campo aceita 200."),
            QStringLiteral(u"Linha 10: o item do lote 1, ordem 1 já aparece na linha 2."),
            QStringLiteral(u"Células vazias, o item fica como está (3)"),
            QStringLiteral(u"Linha 3: Marca/Especificação vazia: a marca do item fica como está."),
            QStringLiteral(u"Linha 11: Valor Unitário vazio: o preço do item fica como está."),
            QStringLiteral(u"Linha 11: Marca/Especificação vazia: a marca do item fica como está."),
        };
        // Runs to the longer of the two lists, and value() gives an empty text past an end, so a
        // missing or extra line fails at its own position.
        for (qsizetype i = 0; i < qMax(lines.size(), expected.size()); ++i)
            QCOMPARE(lines.value(i), expected.value(i));
        // Item 1.2 goes to 1234.56 against a maximum of 100; item 1.1 at 12.5 stays below it.
        QVERIFY2(summary.contains(QStringLiteral(u"1 item com Valor Unitário acima do Valor Máximo.")), qPrintable(summary));
        // Two items change and there are two files, yet the whole import counts as a single write.
        QCOMPARE(s.w->proposal()->WriteCount(), writes + 1);
        QCOMPARE(s.stored(1, 1, "VALORPROPOSTA").toDouble(), 12.5);
        // The sign ≤ does not exist in Windows-1252, so this also checks that such a character
        // comes back whole from the file.
        QCOMPARE(s.stored(1, 1, "OBSPROPOSTA").toString(), QStringLiteral(u"Marca Nova ≤ 5 mm"));
        QCOMPARE(s.stored(1, 2, "VALORPROPOSTA").toDouble(), 1234.56);
        // The brand cell of this line was empty, which keeps the old brand and does not clear it.
        QCOMPARE(s.stored(1, 2, "OBSPROPOSTA").toString(), QStringLiteral("Marca"));
        // Refused, empty and untouched items stay as they were.
        QCOMPARE(s.stored(1, 3, "VALORPROPOSTA").toDouble(), 13.0);
        QCOMPARE(s.stored(2, 2, "VALORPROPOSTA").toDouble(), 22.0);
        QCOMPARE(s.stored(3, 3, "VALORPROPOSTA").toDouble(), 33.0);
        // Totals follow, as for a typed price: quantity 3 of item 1.2.
        s.com().Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{1, 2});
        // This one looks at the open record set and not at the file: 1234.56 * 3 = 3703.68.
        QCOMPARE(s.com().FieldByName(QStringLiteral("VALORITEM"))->AsFloat(), 1234.56 * 3);
        // The technical file was written with the rest, its content the same.
        Proposal reread(s.folder.dir.path());
        reread.LoadFile(*reread.QTecnica, files::Tecnica);
        QCOMPARE(reread.QTecnica->RecordCount(), 2);
    }

    // The closing message agrees with the number of items changed.
    void theResultSaysHowManyItems_data()
    {
        // The rows are the CSV lines that follow the header written by the test.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("message");
        // Price and brand both change here, but the message counts items, so the result is one. It
        // also fixes the singular form.
        QTest::newRow("one") << QByteArray("1;1;7,5;A\r\n") << "1 item alterado e gravado.";
        QTest::newRow("two") << QByteArray("1;1;7,5;A\r\n1;2;8;B\r\n") << "2 itens alterados e gravados.";
    }
    void theResultSaysHowManyItems()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, message);
        Window s;
        const QString sheetPath = s.folder.path(QStringLiteral("precos.csv"));
        QFile f(sheetPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The header is in Windows-1252 bytes. A hex escape takes in every hex digit after it, so
        // the letter that follows one must not be 0-9 or a-f; here they are r and o.
        f.write(QByteArray("Lote;Ordem;Valor Unit\xE1rio;Marca/Especifica\xE7\xE3o\r\n") + rows);
        // Closed before the import so that the bytes have reached the file when it is read.
        f.close();
        s.chosen = sheetPath;
        s.preview = [](QDialog &) { return int(QDialog::Accepted); };
        s.w->ImportSpreadsheetClick();
        QCOMPARE(s.boxes.last().caption, QStringLiteral("Informação"));
        QCOMPARE(s.boxes.last().text, message);
    }

    void aCancelledImportChangesNothing()
    {
        Window s;
        const QString sheetPath = s.folder.path(QStringLiteral("precos.xlsx"));
        writeHandMadeSheet(sheetPath);
        s.chosen = sheetPath;
        // Whole files are compared, so even a rewrite with the same values but other bytes would
        // be noticed.
        const QByteArray comercial = fixture::ReadAll(s.folder.path(files::Comercial));
        const QByteArray tecnica = fixture::ReadAll(s.folder.path(files::Tecnica));
        s.preview = [](QDialog &) { return int(QDialog::Rejected); };
        s.w->ImportSpreadsheetClick();
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Comercial)), comercial);
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Tecnica)), tecnica);
        s.com().Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{1, 1});
        // The open record set must be untouched too, not just the files: 11 is the price items()
        // gave to item 1.1.
        QCOMPARE(s.com().FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 11.0);
    }

    // A write that fails half-way leaves the files as they were before the import, and the
    // sheet showing what they hold.
    void aFailedWriteLeavesTheFilesAsBefore()
    {
        Window s;
        const QString sheetPath = s.folder.path(QStringLiteral("precos.xlsx"));
        writeHandMadeSheet(sheetPath);
        s.chosen = sheetPath;
        s.preview = [](QDialog &) { return int(QDialog::Accepted); };
        const QByteArray comercial = fixture::ReadAll(s.folder.path(files::Comercial));
        const QByteArray tecnica = fixture::ReadAll(s.folder.path(files::Tecnica));
        // Armed last, after the start-up's write and the fixture's files are done, so that the
        // import's write is the one that fails.
        testing::FailNextWrite(fixture::DiskFullError());
        // As the menu runs it: the failure ends in the error box.
        Application::runHandler([&] { s.w->ImportSpreadsheetClick(); });
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Comercial)), comercial);
        QCOMPARE(fixture::ReadAll(s.folder.path(files::Tecnica)), tecnica);
        QVERIFY(s.boxes.last().text.startsWith(QStringLiteral("A planilha não foi importada; a proposta ficou como estava.")));
        s.com().Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{1, 1});
        // The new price of 12.5 must not linger in memory when the files were not written, or the
        // window would show a value that no file holds.
        QCOMPARE(s.com().FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 11.0);
    }

    // The same item 1.1 in three forms of CSV that differ in separator, decimal sign, encoding and
    // line ending.
    void csvForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("brand");
        // With semicolons between fields the comma is free to be the decimal sign: 1.234,5 is
        // 1234.5.
        QTest::newRow("semicolons, decimal comma, cp1252")
            << QByteArray("Lote;Ordem;Valor Unit\xE1rio;Marca/Especifica\xE7\xE3o\r\n1;1;1.234,5;A\xE7o\r\n") << 1234.5 << QStringLiteral(u"Aço");
        // The columns come in reverse order, so they have to be found by title. The price is
        // quoted because it contains the separator, and a doubled quote inside a quoted field
        // stands for one.
        QTest::newRow("commas, decimal point, UTF-8 mark")
            << QByteArray("\xEF\xBB\xBFMarca/Especifica\xC3\xA7\xC3\xA3o,Valor Unit\xC3\xA1rio,Ordem,Lote\n\"Ferro, \"\"fundido\"\"\",\"1,234.5\",1,1\n")
            << 1234.5 << QStringLiteral("Ferro, \"fundido\"");
        // Nothing announces the encoding here, so it has to be told from the bytes. The line break
        // within quotes belongs to the brand and does not end the row.
        QTest::newRow("UTF-8 without mark, line break in a field")
            << QByteArray("Lote;Ordem;Valor Unit\xC3\xA1rio;Marca/Especifica\xC3\xA7\xC3\xA3o\n1;1;7;\"linha 1\nlinha 2 \xE2\x89\xA4\"\n")
            << 7.0 << QStringLiteral(u"linha 1\nlinha 2 ≤");
    }
    void csvForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, price);
        QFETCH(QString, brand);
        fixture::Folder folder;
        folder.comercial(items());
        Proposal p(folder.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        // Planning works on a record set and a table alone, so no window or dialog is needed here.
        const ImportPlan plan = PlanPriceImport(*p.QComercial, sheet::ReadCsv(bytes), QStringLiteral("p.csv"));
        QVERIFY2(plan.refused.isEmpty(), qPrintable(plan.refused.value(0).reason));
        // QCOMPARE leaves the test on a mismatch, so the index 0 below is reached only when there
        // is a change.
        QCOMPARE(plan.changes.size(), 1);
        QCOMPARE(plan.changes[0].newPrice.toDouble(), price);
        QCOMPARE(plan.changes[0].newBrand, brand);
    }

    // The texts of a column show its decimal point; the regional one only where none does.
    void decimalSignOfAColumn_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QChar>("sign");
        // Where both signs occur, the last is the decimal one and the other groups thousands; "10"
        // tells nothing either way.
        QTest::newRow("both signs") << QStringList{"10", "1.234,5"} << QChar(u',');
        QTest::newRow("English both") << QStringList{"1,234.5"} << QChar(u'.');
        // Two digits after the point cannot be a group of thousands.
        QTest::newRow("two decimals") << QStringList{"12.50"} << QChar(u'.');
        // A sign that repeats can only be grouping, so the decimal sign must be the other one,
        // though it is not in the text.
        QTest::newRow("repeated sign groups") << QStringList{"1.234.567"} << QChar(u',');
        // "1.234" may be 1234 or 1.234. A null QChar says that the column leaves it open.
        QTest::newRow("groups of three only: nothing tells") << QStringList{"1.234", "5"} << QChar();
        // A grouped number does not begin with a lone zero, so "0.500" settles the point as
        // decimal for the whole column, "1.234" included.
        QTest::newRow("no thousands before the sign") << QStringList{"1.234", "0.500"} << QChar(u'.');
        // With grouping, 12345 would itself have been split, so the comma is decimal even with
        // three digits after it.
        QTest::newRow("more than three digits before it") << QStringList{"12345,678"} << QChar(u',');
    }
    void decimalSignOfAColumn()
    {
        QFETCH(QStringList, texts);
        QFETCH(QChar, sign);
        QCOMPARE(DecimalSignOf(texts), sign);
    }

    // The columns are found by their titles, and the message names all the missing ones at once;
    // "Lote" is present and so is not named.
    void aSheetWithoutTheColumnsIsRefused()
    {
        fixture::Folder folder;
        folder.comercial(items());
        Proposal p(folder.dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        try {
            PlanPriceImport(*p.QComercial, sheet::ReadCsv("Lote;Item;Pre\xE7o\n1;a;2\n"), QStringLiteral("p.csv"));
            // Reached only when planning did not throw.
            QFAIL("planned");
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral(u"A primeira linha da planilha 'p.csv' não tem a coluna \"Ordem\", \"Valor Unitário\", "
                                                 u"\"Marca/Especificação\"."));
        }
        QVERIFY_THROWS_EXCEPTION(EFileError, sheet::ReadXlsx("not a zip", QStringLiteral("x.xlsx")));
    }

    // "5.899" in text cells: the preview asks, showing the value both ways, and applies nothing
    // until answered; the answer is what is stored.
    void thePreviewAsksTheNotation()
    {
        Window s;
        const QString sheetPath = s.folder.path(QStringLiteral("combustivel.xlsx"));
        QByteArray rows;
        // Each text has exactly three digits after its only sign, so the column does not show
        // whether the point is decimal.
        const char *texts[] = {"5.899", "6.129", "4.350"};
        for (int ordem = 1; ordem <= 3; ++ordem) {
            // Row 1 is the header, so order 1 goes to row 2.
            const QByteArray r = QByteArray::number(ordem + 1);
            rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>Lote</t></is></c>";
            // Fills in the lot, 3 for each row. Rows added in earlier rounds no longer contain the
            // searched text, so only the new cell changes.
            rows.replace("<is><t>Lote</t></is>", "<is><t>3</t></is>");
            // The price is a text cell on purpose, since a number cell has no notation to ask
            // about. No D cell is written, so the brands are left alone.
            rows += "<c r=\"B" + r + "\"><v>" + QByteArray::number(ordem) + "</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>" + texts[ordem - 1]
                    + "</t></is></c></row>";
        }
        writeWorkbook(sheetPath,
                      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Lote</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Ordem</t></is></c>"
                      "<c r=\"C1\" t=\"inlineStr\"><is><t>Valor Unitário</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>Marca/Especificação</t></is></c></row>"
                          + rows + "</sheetData></worksheet>");
        s.chosen = sheetPath;
        QString question;
        bool enabledBefore = true;
        QStringList lines;
        s.preview = [&](QDialog &d) {
            auto &preview = static_cast<PriceImportDialog &>(d);
            // Question and button are read before the choice is made, the lines after it, because
            // the click decides how the prices are read.
            question = preview.Question();
            enabledBefore = preview.applyButton()->isEnabled();
            preview.notationChoice(1)->click();
            lines = preview.Lines();
            // Accepts only if the choice has enabled the button; otherwise the rejection leaves
            // the old prices and the checks on the stored values fail.
            return preview.applyButton()->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        s.w->ImportSpreadsheetClick();
        QVERIFY2(question.contains(QStringLiteral(u"5.899 = cinco vírgula oito nove nove   (5.899 → 5,8990; 6.129 → 6,1290)")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral(u"5.899 = cinco mil oitocentos e noventa e nove   (5.899 → 5.899,0000; 6.129 → 6.129,0000)")),
                 qPrintable(question));
        QVERIFY(!enabledBefore);
        // Index 0 is the group's title, so the first change is at 1. Its old price is 10 * 3 + 1 =
        // 31.
        QCOMPARE(lines.value(1), QStringLiteral(u"2 | Lote 3, Ordem 1 - Item 3.1 | 31,0000 → 5.899,0000 (acima do Valor Máximo 100,0000)"));
        QCOMPARE(s.stored(3, 1, "VALORPROPOSTA").toDouble(), 5899.0);
        // The last row shows that one answer holds for the whole column.
        QCOMPARE(s.stored(3, 3, "VALORPROPOSTA").toDouble(), 4350.0);
    }

    // The cases sit where Portuguese changes form: "cem" alone but "cento e um", "mil" without
    // "um", and "e" after the thousands when the rest is below 100 or a round hundred, as in 1020
    // and 1500 but not in 5899.
    void numbersInWords_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0 << QStringLiteral("zero");
        QTest::newRow("100") << 100 << QStringLiteral("cem");
        QTest::newRow("101") << 101 << QStringLiteral("cento e um");
        QTest::newRow("1000") << 1000 << QStringLiteral("mil");
        QTest::newRow("1020") << 1020 << QStringLiteral("mil e vinte");
        QTest::newRow("1500") << 1500 << QStringLiteral("mil e quinhentos");
        QTest::newRow("5899") << 5899 << QStringLiteral("cinco mil oitocentos e noventa e nove");
        QTest::newRow("12000") << 12000 << QStringLiteral("doze mil");
        QTest::newRow("999999") << 999999 << QStringLiteral("novecentos e noventa e nove mil novecentos e noventa e nove");
    }
    void numbersInWords()
    {
        QFETCH(int, n);
        QFETCH(QString, words);
        QCOMPARE(NumberInWords(n, Gender::Masculine, GroupSeparator::Blank), words);
    }

    // The line numbers are shown whole, however many digits they have.
    void lineNumbersAreShownWhole()
    {
        // The plan is filled by hand, as the dialog needs no proposal to show one.
        ImportPlan plan;
        // From one digit to seven; 1048576 is the last row an xlsx sheet can have.
        for (int line : {9, 10, 99, 12345, 1048576}) {
            PriceChange c;
            c.line = line;
            c.item = QStringLiteral("Item");
            c.newBrand = QStringLiteral("B");
            c.brandChanges = true;
            plan.changes << c;
        }
        PriceImportDialog preview(plan, QStringLiteral("p.xlsx"), QStringLiteral("#,##0.0000"));
        preview.show();
        // The columns have their real widths only once the dialog has been laid out and shown.
        QVERIFY(poll::exposed(&preview));
        auto *tree = preview.findChild<QTreeWidget *>();
        const QTreeWidgetItem *changes = tree->topLevelItem(0);
        for (int i = 0; i < changes->childCount(); ++i) {
            // The model index of the same child as below: row i under the first top-level row,
            // which is the group of changes.
            const QModelIndex index = tree->model()->index(i, 0, tree->model()->index(0, 0));
            const QString text = changes->child(i)->text(0);
            // visualRect leaves out the tree's indentation, so its width is what the text really
            // gets; the 6 pixels allow for the margins around it.
            QVERIFY2(tree->visualRect(index).width() >= tree->fontMetrics().horizontalAdvance(text) + 6, qPrintable(text));
        }
    }

    void typedPrices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("column");  // the decimal point of the column
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QChar comma(u','), dot(u'.');
        QTest::newRow("comma decimal") << "12,5" << comma << true << 12.5;
        QTest::newRow("point decimal") << "12.5" << dot << true << 12.5;
        // A text with both signs explains itself and overrides the column, here a point column
        // that still gives 1234.56.
        QTest::newRow("Brazilian thousands") << "1.234,56" << dot << true << 1234.56;
        QTest::newRow("English thousands") << "1,234.56" << comma << true << 1234.56;
        // The column decides when the text alone cannot: the same "1.234" is 1234 here and 1.234
        // in the next row.
        QTest::newRow("thousands alone in a comma column") << "1.234" << comma << true << 1234.0;
        QTest::newRow("decimals in a point column") << "1.234" << dot << true << 1.234;
        QTest::newRow("millions") << "1.234.567,8" << comma << true << 1234567.8;
        QTest::newRow("currency sign") << "R$ 10,00" << comma << true << 10.0;
        QTest::newRow("bad grouping") << "1.23,5" << comma << false << 0.0;
        // In a comma column the point can only group, and a group needs three digits. The text is
        // refused and not read as 12.34.
        QTest::newRow("group of two") << "12.34" << comma << false << 0.0;
        QTest::newRow("two decimal points") << "1,2,3" << comma << false << 0.0;
        QTest::newRow("letters") << "12a" << comma << false << 0.0;
        // No number here; the import lists an empty price cell apart from the refused rows.
        QTest::newRow("empty") << "" << comma << false << 0.0;
    }
    void typedPrices()
    {
        QFETCH(QString, text);
        QFETCH(QChar, column);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        int decimals = 0;
        QCOMPARE(ParseTypedPrice(text, column, v, decimals), ok);
        // The value means something only when the text was accepted.
        if (ok)
            QCOMPARE(v, value);
    }
};

// The .moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QUIRAVEL_WIDGET_TEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
