// Sheets a proposal's import must survive: hostile sizes refused or read in bounded form, an
// unclosed quote, cells that are no price (booleans, errors), formula results with a double's
// noise, and prices whose notation the file alone must tell (or the preview must ask).
#include "HandMadeSheet.h"
#include "ProposalFixture.h"

#include "commercial/PriceImport.h"
#include "data/Exceptions.h"
#include "data/Proposal.h"
#include "spreadsheet/SheetRead.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavo;
using fixture::Item;

namespace {

// The accented letters are single Latin-1 bytes, not UTF-8. A hex escape takes in every hex digit
// that follows, so a letter from a to f straight after one would need the literal to be split.
const QByteArray kHeaderCsv = "Lote;Ordem;Valor Unit\xE1rio;Marca/Especifica\xE7\xE3o\n";
// Header cells refer to these strings by position, from 0 for Lote to 3 for the brand, so their
// order must match kHeaderRow.
const QByteArray kSst = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Lote</t></si><si><t>Ordem</t></si><si><t>Valor Unitário</t></si><si><t>Marca/Especificação</t></si></sst>)";
// With t="s" a cell's value is an index into kSst, not a number. The layout is fixed for all the
// workbooks here: A lot, B item, C price, D brand.
const QByteArray kHeaderRow = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)";

// `rows` is inserted as it stands, so a test can pass row markup that no spreadsheet program would
// write.
QByteArray worksheet(const QByteArray &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
           + rows + "</sheetData></worksheet>";
}

// Items 1.1 to 1.3 with a maximum of 100.
struct Items {
    // Has to be declared before the proposal, whose initializer takes its path.
    fixture::Folder folder;
    Proposal p{folder.dir.path()};
    Items()
    {
        QList<QVariantMap> rows;
        // The maximum does not make the import refuse a price: 12345.6789 is accepted further
        // down.
        for (int ordem = 1; ordem <= 3; ++ordem)
            rows << Item(1, ordem, QStringLiteral("Item %1").arg(ordem), 1, {{"VALORMAXIMO", 100.0}, {"OBSPROPOSTA", "M"}});
        folder.comercial(rows);
        p.LoadFile(*p.QComercial, files::Comercial);
    }
    RecordSet &set() { return *p.QComercial; }
    // Puts the header in row 1, so callers number their rows from 2. The limits come from the
    // loaded items, and a refused sheet leaves here as EFileError.
    sheet::Table xlsx(const QByteArray &rows)
    {
        const QString path = folder.path(QStringLiteral("p.xlsx"));
        writeWorkbook(path, worksheet(kHeaderRow + rows), kSst);
        return sheet::ReadTable(path, PriceImportLimits(set()));
    }
    // `sign` is the decimal sign the user has chosen; the null default means that nobody has been
    // asked yet.
    ImportPlan plan(const sheet::Table &t, QChar sign = QChar()) { return PlanPriceImport(set(), t, QStringLiteral("p"), sign); }
};

// Turns a refusal into its message. A sheet that was read gives "(read)", which contains none of
// the expected reasons, so the check fails with a readable text. Exceptions of other types pass
// through and fail the test.
QString refusal(const std::function<void()> &read)
{
    try {
        read();
    } catch (const EFileError &e) {
        return e.Message();
    }
    return QStringLiteral("(read)");
}

// Changes without a new price are skipped, so the list can be shorter than plan.changes. Order is
// that of the plan.
QList<double> prices(const ImportPlan &plan)
{
    QList<double> out;
    for (const PriceChange &c : plan.changes)
        if (c.newPrice.isValid())
            out << c.newPrice.toDouble();
    return out;
}

} // namespace

// Each test takes the import's path: bytes or a workbook become a sheet::Table under the
// proposal's limits, and PlanPriceImport turns that into changes and refusals. Oversized input
// stops at the first step with an exception for the whole file; a bad cell stops at the second and
// costs only its row.
class TestSheetRead : public QObject {
    Q_OBJECT
private slots:
    // 20,000 rows each with a cell in the last column: only the four columns are kept.
    void aCellInTheLastColumnOfEveryRowWidensNothing()
    {
        Items s;
        QByteArray rows;
        // XFD is column 16384, the last one: 24*676 + 6*26 + 4. Padding each row to its last cell
        // would make over 300 million cells of these 20,000 rows.
        for (int r = 2; r <= 20001; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
        rows += R"(<row r="20002"><c r="A20002"><v>1</v></c><c r="B20002"><v>2</v></c><c r="C20002"><v>7.5</v></c></row>)";
        const sheet::Table t = s.xlsx(rows);
        QCOMPARE(t.rows.size(), 2);  // the header and the one row with a price
        // The row holds only A to C, yet it has a cell for each of the four columns, so the brand
        // can be looked up without a bounds check.
        QCOMPARE(t.rows[1].size(), 4);
        QCOMPARE(t.line(1), 20002);
        const ImportPlan plan = s.plan(t);
        QCOMPARE(prices(plan), QList<double>{7.5});
        QCOMPARE(plan.changes[0].line, 20002);
    }

    void hostileSheetsAreRefusedBeforeTheirCost_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("reason");
        // These cells carry no reference, so the reader has to count positions itself. 200,000 of
        // them pass the limit of 16384 without any column name giving it away.
        QByteArray unnumbered = "<row r=\"2\">";
        for (int c = 0; c < 200000; ++c)
            unnumbered += "<c/>";
        unnumbered += "</row>";
        QTest::newRow("one row of empty cells past the last column") << unnumbered << QStringLiteral("mais de 16384 colunas");
        // The size lies in one value of 10,485,760 digits. A value of 200,000 is read and refuses
        // just its row, as a later test shows; this one refuses the sheet.
        QTest::newRow("a row of 10 MB") << ("<row r=\"2\"><c r=\"A2\"><v>" + QByteArray(10 << 20, '7') + "</v></c></row>")
                                        << QStringLiteral("planilha grande demais");
        // Rows 2 to 1099 and the header make 1099 lines, above the 1003 allowed for a proposal of
        // three items. Each has a cell in the lot column, so it counts, unlike the rows above that
        // had only a cell in XFD.
        QByteArray many;
        for (int r = 2; r < 1100; ++r)
            many += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c></row>";
        QTest::newRow("more rows than the proposal can use") << many << QStringLiteral("planilha grande demais: mais de 1003 linhas");
    }
    void hostileSheetsAreRefusedBeforeTheirCost()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, reason);
        Items s;
        // Reading alone must refuse the sheet; no plan is made.
        const QString message = refusal([&] { s.xlsx(rows); });
        QVERIFY2(message.contains(reason), qPrintable(message));
    }

    // Read, not refused: a value longer than a cell refuses its row; deep nesting in a cell is
    // no cell's text.
    void oddCellsRefuseTheirRowOrNothing()
    {
        Items s;
        // 100,000 elements nested inside a price cell, closed again before its value. A reader
        // that recursed for each level could run out of stack.
        QByteArray deep;
        for (int d = 0; d < 100000; ++d)
            deep += "<x>";
        for (int d = 0; d < 100000; ++d)
            deep += "</x>";
        const ImportPlan plan = s.plan(s.xlsx("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>1</v></c><c r=\"C2\"><v>" + QByteArray(200000, '7')
                                              + "</v></c></row><row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"B3\"><v>2</v></c><c r=\"C3\">" + deep
                                              + "<v>4</v></c></row>"));
        QCOMPARE(plan.refused.size(), 1);
        // The reason names the cell, since the value itself is far too long to show.
        QCOMPARE(plan.refused[0].reason, QStringLiteral("a célula C2 tem mais de 32767 caracteres."));
        // Item 1.2 still gets its price: the value after the nested elements is read, and the
        // refusal of row 2 does not spread.
        QCOMPARE(prices(plan), QList<double>{4});
    }

    // Empty cells in every column of the header row cost nothing.
    void emptyCellsAreNotKept()
    {
        Items s;
        QByteArray header = "<row r=\"1\">";
        for (int c = 0; c < 16384; ++c)
            header += "<c r=\"" + QString(QChar(u'A' + c % 26)).toLatin1() + "1\" s=\"1\"/>";
        const QString path = s.folder.path(QStringLiteral("empty.xlsx"));
        // Moves the usual header to row 2. The first replacement changes the row's number, the
        // second the cell references, such as A1 to A2; mid(0) gives a copy, because replace works
        // in place and kHeaderRow is const.
        writeWorkbook(path, worksheet(header + "</row>" + kHeaderRow.mid(0).replace("r=\"1\"", "r=\"2\"").replace("1\" t=", "2\" t=")), kSst);
        const sheet::Table t = sheet::ReadTable(path, PriceImportLimits(s.set()));
        // The row of styled but empty cells is dropped, and the header is found on the line below
        // it.
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(t.line(0), 2);
        QCOMPARE(t.rows[0].size(), 4);
    }

    void largeFilesAreRefusedUnread()
    {
        QTemporaryDir dir;
        for (const char *name : {"big.csv", "big.xlsx"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Resizing gives the length without writing any content. One byte over 64 MB is
            // reported as 65, so the size is rounded up; rounding down would show a file of 64 MB
            // refused under a limit of 64.
            QVERIFY(f.resize(sheet::kMaxSheetFile + 1));
            f.close();
            const QString message = refusal([&] { sheet::ReadTable(f.fileName()); });
            QVERIFY2(message.contains(QStringLiteral("planilha grande demais (65 MB; o limite é 64 MB)")), qPrintable(message));
        }
        // A big csv of the proposal's columns: its rows, not the rest of its width.
        QByteArray csv = "Item;" + kHeaderCsv;
        for (int r = 0; r < 500; ++r)
            csv += QByteArray(2000, 'd') + ";1;1;2,5;B\n";
        Items s;
        // The file has five columns, the first one 2000 characters wide. 500 rows and the header
        // stay below the limit of 1003 lines.
        const sheet::Table t = sheet::ReadCsv(csv, PriceImportLimits(s.set()));
        QCOMPARE(t.rows.size(), 501);
        QCOMPARE(t.rows[1].size(), 4);
        // The description column is gone and the lot has moved to index 0: cells are placed by the
        // columns kept, not by their position in the file.
        QCOMPARE(t.rows[1][0].text, QStringLiteral("1"));
    }

    void anUnclosedQuoteRefusesItsRowOnly()
    {
        Items s;
        const QByteArray csv = kHeaderCsv + "1;3;4,00;\"fechada\"\"\"\n1;1;2,00;\"aberta\n1;2;3,00;B\n";
        const ImportPlan plan = s.plan(sheet::ReadCsv(csv, PriceImportLimits(s.set())));
        QCOMPARE(plan.refused.size(), 1);
        QCOMPARE(plan.refused[0].line, 3);
        QCOMPARE(plan.refused[0].reason, QStringLiteral("aspas não fechadas."));
        QCOMPARE(plan.changes.size(), 2);
        QCOMPARE(plan.changes[0].newBrand, QStringLiteral("fechada\""));
        QCOMPARE(plan.changes[1].line, 4);
        QCOMPARE(plan.changes[1].ordem, 2);
        QCOMPARE(plan.changes[1].newPrice.toDouble(), 3.0);
        QCOMPARE(plan.changes[1].newBrand, QStringLiteral("B"));
    }

    void cellsThatAreNoPrice_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("reason");
        // The stored value is 1, which would pass as a price if the cell's type were ignored. The
        // message shows the word a Brazilian spreadsheet displays.
        QTest::newRow("boolean TRUE") << QByteArray(R"(<c r="C2" t="b"><v>1</v></c>)")
                                      << QStringLiteral("Valor Unitário \"VERDADEIRO\" não é um número.");
        QTest::newRow("error") << QByteArray(R"(<c r="C2" t="e"><v>#DIV/0!</v></c>)")
                               << QStringLiteral("Valor Unitário \"#DIV/0!\" não é um número.");
        QTest::newRow("date as text") << QByteArray(R"(<c r="C2" t="d"><v>2026-01-31</v></c>)")
                                      << QStringLiteral("Valor Unitário \"2026-01-31\" não é um número.");
        // The file stores a point, but the message writes the number with a comma, as the user
        // sees it. This fifth decimal is real, unlike the noise in formula results, so it is
        // refused and not rounded away.
        QTest::newRow("five decimals, in Brazilian notation") << QByteArray(R"(<c r="C2"><v>1.23456</v></c>)")
                                                              << QStringLiteral("Valor Unitário 1,23456 tem mais de 4 casas decimais.");
    }
    void cellsThatAreNoPrice()
    {
        QFETCH(QByteArray, cell);
        QFETCH(QString, reason);
        Items s;
        const ImportPlan plan = s.plan(s.xlsx(R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>1</v></c>)" + cell + "</row>"));
        QCOMPARE(plan.changes.size(), 0);
        QCOMPARE(plan.refused.size(), 1);
        QCOMPARE(plan.refused[0].reason, reason);
    }

    // A formula's result holds a double's noise: it is the four-decimal value it stands for.
    void formulaResultsAreTheirRoundedValue_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<double>("price");
        QTest::newRow("=10,1*3") << QByteArray("30.299999999999997") << 30.3;
        QTest::newRow("=0,1+0,2") << QByteArray("0.30000000000000004") << 0.3;
        QTest::newRow("=1,1*1,1") << QByteArray("1.2100000000000002") << 1.21;
        QTest::newRow("four decimals") << QByteArray("12345.6789") << 12345.6789;
    }
    void formulaResultsAreTheirRoundedValue()
    {
        QFETCH(QByteArray, stored);
        QFETCH(double, price);
        Items s;
        // The price comes from the stored result. The formula's text, a reference to the header
        // cell A1, is not evaluated.
        const ImportPlan plan =
            s.plan(s.xlsx(R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>1</v></c><c r="C2"><f>A1</f><v>)" + stored + "</v></c></row>"));
        // value(0) gives a default entry for an empty list. Indexing with [0] would go out of
        // range if the message is built even though the check passes.
        QVERIFY2(plan.refused.isEmpty(), qPrintable(plan.refused.value(0).reason));
        QCOMPARE(prices(plan), QList<double>{price});
    }

    // The same columns under Brazilian and English regional settings: the file decides, or the
    // plan leaves the prices out and says so; never the machine's settings.
    void aColumnOfThreeDecimals_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("kind");   // "csv" or "xlsx"
        QTest::addColumn<QByteArray>("data");   // csv bytes, or the price cells' texts, ";"-separated
        QTest::addColumn<QList<double>>("read");  // empty: the notation is asked
        QTest::addColumn<QStringList>("examples");
        for (const char *locale : {"pt_BR", "en_US"}) {
            // Each case is added once per locale, with the locale in its name. The reference
            // returned lets the caller stream the columns into the new row.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(locale)))); };
            // The comma already separates the fields, so the point is left as the decimal sign:
            // 5.899 is read as such and not as 5899.
            row("fuel prices in a \",\" csv") << QString::fromLatin1(locale) << QByteArray("csv")
                                               << QByteArray("Lote,Ordem,Valor Unit\xE1rio,Marca/Especifica\xE7\xE3o\n1,1,5.899,A\n1,2,6.129,B\n1,3,4.350,C\n")
                                               << QList<double>{5.899, 6.129, 4.35} << QStringList();
            // In a semicolon file where every value has three digits after the point, the point
            // groups thousands: 1.500 is 1500.
            row("thousands in a \";\" csv") << QString::fromLatin1(locale) << QByteArray("csv")
                                             << (kHeaderCsv + "1;1;1.500;A\n1;2;12.000;B\n") << QList<double>{1500, 12000} << QStringList();
            // 12.50 has two digits after the point, which no thousands group can have. That
            // settles the whole column, so 5.899 is a decimal too.
            row("a \";\" csv whose texts tell") << QString::fromLatin1(locale) << QByteArray("csv")
                                                 << (kHeaderCsv + "1;1;5.899;A\n1;2;12.50;B\n") << QList<double>{5.899, 12.5} << QStringList();
            // Text cells of a workbook offer no separator to judge by, so the plan asks. Of the
            // three values, two are expected as examples.
            row("text cells of an xlsx") << QString::fromLatin1(locale) << QByteArray("xlsx") << QByteArray("5.899;6.129;4.350")
                                          << QList<double>() << QStringList{"5.899", "6.129"};
            row("text cells with a comma") << QString::fromLatin1(locale) << QByteArray("xlsx") << QByteArray("1,500;12,000")
                                            << QList<double>() << QStringList{"1,500", "12,000"};
        }
    }
    void aColumnOfThreeDecimals()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, data);
        QFETCH(QList<double>, read);
        QFETCH(QStringList, examples);
        // A default-constructed QLocale holds the current default. The guard puts it back even
        // when a failed check returns early, so no later test inherits this row's locale.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        Items s;
        sheet::Table t;
        if (kind == "csv") {
            t = sheet::ReadCsv(data, PriceImportLimits(s.set()));
        } else {
            QByteArray rows;
            int ordem = 0;
            for (const QByteArray &text : data.split(';')) {
                // The first text gets item 1 and row 2, below the header. The cells are inline
                // strings, so they are text to the reader and need no entry in kSst.
                const QByteArray r = QByteArray::number(++ordem + 1);
                rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>1</v></c><c r=\"B" + r + "\"><v>" + QByteArray::number(ordem)
                        + "</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
            }
            t = s.xlsx(rows);
        }
        const ImportPlan plan = s.plan(t);
        QVERIFY2(plan.refused.isEmpty(), qPrintable(plan.refused.value(0).reason));
        QCOMPARE(plan.notationUnknown, read.isEmpty());
        QCOMPARE(plan.ambiguousExamples, examples);
        if (!read.isEmpty()) {
            QCOMPARE(prices(plan), read);
            return;
        }
        // Until the question is answered, the plan holds no price at all, not a guessed one.
        QVERIFY(prices(plan).isEmpty());
        // Answered, the plan reads them so.
        const QChar sign = examples.first().contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(',');
        const QChar other = sign == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        // Taking the mark in the texts as the decimal sign gives decimals; naming the other sign
        // makes the same mark a thousands separator.
        const ImportPlan asDecimal = s.plan(t, sign), asThousands = s.plan(t, other);
        QCOMPARE(asDecimal.notationUnknown, false);
        // Two semicolons in the data mean three prices and one means two, so the price that was
        // not among the examples is read as well.
        QCOMPARE(prices(asDecimal).size(), examples.size() == 2 && data.count(';') == 2 ? 3 : 2);
        // Works the value out by hand from a single digit before the mark: "5.899" gives 5 +
        // 899/1000, and "1,500" gives 1.5. An example such as 12,000 in first place would break
        // this.
        QCOMPARE(prices(asDecimal).first(), examples.first().mid(0, 1).toDouble() + examples.first().mid(2).toDouble() / 1000);
        // Without the mark, "5.899" becomes 5899 and "1,500" becomes 1500.
        QCOMPARE(prices(asThousands).first(), QString(examples.first()).remove(1, 1).toDouble());
    }

    // A number cell has no notation: "5.899" stored is 5.899 whatever the settings.
    void numberCellsNeedNoNotation()
    {
        Items s;
        const ImportPlan plan = s.plan(
            s.xlsx(R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>1</v></c><c r="C2"><v>5.899</v></c></row><row r="3"><c r="A3"><v>1</v></c><c r="B3"><v>2</v></c><c r="C3"><v>4350</v></c></row>)"));
        QCOMPARE(plan.notationUnknown, false);
        // Both cells are stored as numbers, so 5.899 is not taken for 5899 and nothing has to be
        // asked, although it has three decimals.
        QCOMPARE(prices(plan), (QList<double>{5.899, 4350}));
    }
};

// Reading and planning need no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSheetRead)
#include "tst_sheetread.moc"
