/*
 * Exercises RecordSet as an in-memory table: sorting, typed fields, edit states, searching,
 * filtering, notices and the change log that travels in a DataPacket. Most tests start from the
 * Items fixture, which appends four rows out of order, sorts them by lot and order and counts
 * later posts. Rows are changed by Edit or Append, then field setters, then Post, and moving the
 * cursor ends a pending edit. The packet tests pass a set through ToPacket and LoadFromPacket to
 * check what is kept and what is refused.
 */
#include "data/RecordSet.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;

namespace {

QList<FieldDef> itemFields()
{
    // The trailing values are width, the calculated flag and the display format. TOTAL is the one
    // calculated column, so it is missing from packets; the others keep this order there, which
    // the tests that index fields[0] or remove column 2 depend on.
    FieldDef total{QStringLiteral("TOTAL"), FieldType::Float, 0, true, QStringLiteral(",0.00")};
    return {{QStringLiteral("LOTE"), FieldType::Integer},
            {QStringLiteral("ORDEM"), FieldType::Integer},
            {QStringLiteral("DESCRICAO"), FieldType::String, 10},
            {QStringLiteral("PRECO"), FieldType::Float, 0, false, QStringLiteral("#,####0.0000")},
            {QStringLiteral("QTD"), FieldType::Float},
            {QStringLiteral("DATA"), FieldType::Date},
            {QStringLiteral("ATIVO"), FieldType::Boolean},
            total};
}

// A set with rows (lote, ordem, descricao) appended out of order.
struct Items {
    RecordSet set{QStringLiteral("Itens"), itemFields()};
    // Counts posts made by a test; the fixture's own are not included.
    int posts = 0;
    explicit Items(const QList<std::tuple<int, int, QString>> &rows = {
                       {2, 1, QStringLiteral("Caneta")}, {1, 2, QStringLiteral("Lápis")},
                       {1, 1, QStringLiteral("Borracha")}, {2, 2, QStringLiteral("caderno")}})
    {
        // A null price reads as 0, so the total of an unpriced row is 0 and not null.
        set.OnCalcFields = [](RecordSet &s) {
            s.FieldByName(QStringLiteral("TOTAL"))->SetAsFloat(s.FieldByName(QStringLiteral("PRECO"))->AsFloat()
                                                               * s.FieldByName(QStringLiteral("QTD"))->AsFloat());
        };
        set.CreateDataSet();
        for (const auto &[lote, ordem, desc] : rows) {
            set.Append();
            set.FieldByName(QStringLiteral("LOTE"))->SetAsInteger(lote);
            // The field names are spelled in varying case on purpose, since lookup has to ignore
            // it.
            set.FieldByName(QStringLiteral("ordem"))->SetAsInteger(ordem);
            set.FieldByName(QStringLiteral("Descricao"))->SetAsString(desc);
            set.FieldByName(QStringLiteral("QTD"))->SetAsFloat(2);
            set.Post();
        }
        // Sorting changes the order of the view and not that of storage: packets still list
        // Caneta, Lápis, Borracha, caderno.
        set.SetIndexFieldNames(QStringLiteral("lote;ordem"));
        // Installed last so that the four posts above are not counted. The captured pointer stays
        // valid because the set is a QObject, which keeps Items from being copied or moved.
        set.AfterPost = [this](RecordSet &) { ++posts; };
    }
    QStringList order()
    {
        QStringList out;
        // Leaves the cursor at the end, so a test that goes on to edit has to call First() or
        // otherwise position it again.
        for (set.First(); !set.Eof(); set.Next())
            out << set.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
        return out;
    }
    Field *f(const char *name) { return set.FieldByName(QString::fromLatin1(name)); }
};

} // namespace

class TestRecordSet : public QObject {
    Q_OBJECT
private slots:
    // The expected texts use a decimal comma, a thousands point and day-first dates, so the
    // results must not depend on the machine's locale. QTest runs this before the first test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void sortOrderIgnoresCaseAndIsKeptAfterPosts()
    {
        Items it;
        QCOMPARE(it.order(), (QStringList{"Borracha", "Lápis", "Caneta", "caderno"}));
        it.set.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
        QCOMPARE(it.order(), (QStringList{"Borracha", "Lápis", "Caneta", "caderno"}));
        // Moving an item to another lot re-sorts it, and the cursor stays on it.
        it.set.First();
        it.set.Edit();
        // From lot 1 to lot 3, behind both rows of lot 2.
        it.f("LOTE")->SetAsInteger(3);
        it.set.Post();
        QCOMPARE(it.f("DESCRICAO")->AsString(), QStringLiteral("Borracha"));
        // RecNo counts from 0, so 3 is the last of the four rows.
        QCOMPARE(it.set.RecNo(), 3);
        QCOMPARE(it.order(), (QStringList{"Lápis", "Caneta", "caderno", "Borracha"}));
    }

    void typedAccessAndNulls()
    {
        Items it;
        it.set.First();
        // The fixture sets no price, date or flag, so these reads show what null gives for each
        // type: zero, an empty text, an invalid date, false.
        QVERIFY(it.f("PRECO")->IsNull());
        QCOMPARE(it.f("PRECO")->AsFloat(), 0.0);
        QCOMPARE(it.f("PRECO")->AsString(), QString());
        QCOMPARE(it.f("DATA")->AsDate(), QDate());
        QCOMPARE(it.f("ATIVO")->AsBoolean(), false);
        QCOMPARE(it.f("TOTAL")->AsFloat(), 0.0);  // an item without a price totals zero
        it.set.Edit();
        // The point is a thousands separator here and the comma the decimal one, giving 1234.5.
        it.f("PRECO")->SetAsString(QStringLiteral("1.234,5"));
        QCOMPARE(it.f("PRECO")->AsFloat(), 1234.5);
        // The comma in the format turns grouping on; groups are still three digits long although
        // four # follow it.
        QCOMPARE(it.f("PRECO")->DisplayText(), QStringLiteral("1.234,5000"));
        // 1234.5 x 2 = 2469, recalculated as soon as the field is set.
        QCOMPARE(it.f("TOTAL")->AsFloat(), 2469.0);  // follows the edit before the post
        QCOMPARE(it.f("TOTAL")->DisplayText(), QStringLiteral("2.469,00"));
        it.f("DESCRICAO")->SetAsString(QStringLiteral("uma descrição longa demais"));
        QCOMPARE(it.f("DESCRICAO")->AsString(), QStringLiteral("uma descri"));  // width 10
        // Storing a null text clears the field instead of leaving an empty value in it.
        it.f("DESCRICAO")->SetAsString(QString());
        QVERIFY(it.f("DESCRICAO")->IsNull());
        it.f("DATA")->SetAsString(QStringLiteral("22/02/2018"));
        QCOMPARE(it.f("DATA")->AsDate(), QDate(2018, 2, 22));
        QCOMPARE(it.f("lote")->AsString(), QStringLiteral("1"));
        it.set.Post();
        QCOMPARE(it.posts, 1);
    }

    void conversionErrors_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("integer") << "LOTE" << "abc" << "'abc' is not a valid integer value";
        // 99999999999 is made of digits alone but exceeds the 32-bit limit of 2147483647. It must
        // be refused and not wrapped round.
        QTest::newRow("integer overflow") << "LOTE" << "99999999999" << "'99999999999' is not a valid integer value";
        QTest::newRow("float") << "PRECO" << "1,2,3x" << "'1,2,3x' is not a valid floating point value";
        // Well formed, but February has no 31st day; it must not roll over into March.
        QTest::newRow("date") << "DATA" << "31/02/2020" << "'31/02/2020' is not a valid date";
    }
    void conversionErrors()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Items it;
        it.set.First();
        it.set.Edit();
        // Caught by hand because the exact message matters, not just the exception type.
        try {
            it.set.FieldByName(field)->SetAsString(text);
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    void writingOutsideEditIsRefused()
    {
        Items it;
        it.set.First();
        // The set is in Browse state after First(), and a setter does not start an edit by itself.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, it.f("LOTE")->SetAsInteger(5));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, it.set.FieldByName(QStringLiteral("NAOEXISTE")));
    }

    void leavingARowPostsOnlyWhenModified()
    {
        Items it;
        it.set.First();
        it.set.Edit();
        it.set.Next();  // nothing changed: cancelled, no post
        QCOMPARE(it.posts, 0);
        QCOMPARE(it.set.State(), DataSetState::Browse);
        it.set.Edit();
        it.f("PRECO")->SetAsFloat(3);
        // Taken while the edit is still pending; it has to lead back to the same row after the
        // post.
        const auto bm = it.set.GetBookmark();
        it.set.First();  // modified: posted
        QCOMPARE(it.posts, 1);
        QVERIFY(it.set.GotoBookmark(bm));
        QCOMPARE(it.f("PRECO")->AsFloat(), 3.0);
        it.set.Edit();
        it.f("PRECO")->SetAsFloat(4);
        // A search moves the cursor as well, so it posts the pending change before it looks for
        // the row.
        QVERIFY(it.set.Locate(QStringLiteral("DESCRICAO"), QStringLiteral("Caneta")));
        QCOMPARE(it.posts, 2);
        it.set.Edit();
        it.f("PRECO")->SetAsFloat(9);
        it.set.Cancel();
        // Back to 0 because this row never had a price; the 9 was dropped without a post.
        QCOMPARE(it.f("PRECO")->AsFloat(), 0.0);
        QCOMPARE(it.posts, 2);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("found");
        // An empty found column means that no row may match.
        QTest::newRow("exact") << "Caneta" << int(loNone) << "Caneta";
        QTest::newRow("prefix needs partial") << "Can" << int(loNone) << "";
        QTest::newRow("partial") << "Can" << int(loPartialKey) << "Caneta";
        QTest::newRow("case counts") << "cAN" << int(loPartialKey) << "";
        QTest::newRow("case ignored") << "cAN" << int(loPartialKey | loCaseInsensitive) << "Caneta";
        // Both Caneta and caderno begin with these letters when case is ignored; the first in
        // index order wins.
        QTest::newRow("first in order") << "ca" << int(loPartialKey | loCaseInsensitive) << "Caneta";
        // A partial key matches the beginning of the text, never its middle.
        QTest::newRow("inside only") << "neta" << int(loPartialKey | loCaseInsensitive) << "";
    }
    void locate()
    {
        QFETCH(QString, text);
        QFETCH(int, options);
        QFETCH(QString, found);
        Items it;
        // Starting on the last row shows two things: a search begins at the first row whatever the
        // cursor's place, and a failed one leaves the cursor where it was.
        it.set.Last();
        const bool ok = it.set.Locate(QStringLiteral("DESCRICAO"), text, options);
        QCOMPARE(ok, !found.isEmpty());
        QCOMPARE(it.f("DESCRICAO")->AsString(), found.isEmpty() ? QStringLiteral("caderno") : found);
    }

    void locateOnSeveralKeysAsText()
    {
        Items it;
        // The keys are texts while the fields are integers, and the comparison still finds lot 2,
        // order 2, even with the partial option.
        QVERIFY(it.set.Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{QStringLiteral("2"), QStringLiteral("2")},
                              loPartialKey));
        QCOMPARE(it.f("DESCRICAO")->AsString(), QStringLiteral("caderno"));
        // Integer keys are accepted too; no row has lot 3, so the cursor stays on caderno.
        QVERIFY(!it.set.Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{3, 1}));
        QCOMPARE(it.f("DESCRICAO")->AsString(), QStringLiteral("caderno"));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("one") << "LOTE = 2 " << QStringList{"Caneta", "caderno"};
        // Doubled and trailing blanks come from filters put together out of pieces of text, and
        // they carry no meaning.
        QTest::newRow("and, blanks") << "LOTE = 1  AND ORDEM = 2 " << QStringList{"Lápis"};
        QTest::newRow("greater") << "ORDEM > 1" << QStringList{"Lápis", "caderno"};
        QTest::newRow("lower-case names") << "lote=2 and ordem=1" << QStringList{"Caneta"};
        QTest::newRow("nothing") << "LOTE = 7" << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        Items it;
        it.set.SetFilter(filter);
        it.set.SetFiltered(true);
        // RecordCount counts the rows that pass the filter, not those in storage.
        QCOMPARE(it.set.RecordCount(), rows.size());
        QCOMPARE(it.order(), rows);
        it.set.SetFiltered(false);
        QCOMPARE(it.set.RecordCount(), 4);
    }

    void malformedFiltersAreRefused_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no value") << "LOTE = ";
        // AND must not be swallowed as the missing value of the first condition.
        QTest::newRow("no value before AND") << "LOTE =  AND ORDEM = 1";
        QTest::newRow("unknown field") << "FOO = 1";
        // Conditions can be joined by AND alone; OR is an error and is not ignored, which would
        // show the wrong rows.
        QTest::newRow("OR") << "LOTE = 1 OR ORDEM = 2";
        QTest::newRow("open quote") << "DESCRICAO = 'abc";
        QTest::newRow("no operator") << "LOTE 1";
        QTest::newRow("double operator") << "LOTE == 1";
        QTest::newRow("trailing AND") << "LOTE = 1 AND";
    }
    void malformedFiltersAreRefused()
    {
        QFETCH(QString, filter);
        Items it;
        it.set.SetFilter(QStringLiteral("LOTE = 2"));
        it.set.SetFiltered(true);
        // The new text is checked before it replaces the old one, so a refusal leaves both the
        // filter text and the visible rows as they were.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, it.set.SetFilter(filter));
        // The filter in force stays.
        QCOMPARE(it.set.Filter(), QStringLiteral("LOTE = 2"));
        QCOMPARE(it.set.RecordCount(), 2);
    }

    void settingFilteredGoesToTheFirstRow()
    {
        Items it;
        it.set.SetFilter(QStringLiteral("LOTE = 2"));
        it.set.SetFiltered(true);
        it.set.Last();
        it.set.SetFiltered(true);  // unchanged, still back to the first
        QCOMPARE(it.f("DESCRICAO")->AsString(), QStringLiteral("Caneta"));
        it.set.Last();
        it.set.SetFilter(QStringLiteral("LOTE = 2 AND ORDEM > 0"));
        // Changing the text of an active filter also returns to the first row, counted from 0.
        QCOMPARE(it.set.RecNo(), 0);
    }

    void beforeHooksAbortSilently()
    {
        Items it;
        // Abort() throws EAbort, which tells a deliberate stop apart from a real error. The hook
        // runs before anything changes, so state, rows and change count stay as they were.
        it.set.BeforeInsert = [](RecordSet &) { Abort(); };
        it.set.BeforeDelete = [](RecordSet &) { Abort(); };
        it.set.First();
        QVERIFY_THROWS_EXCEPTION(EAbort, it.set.Insert());
        QCOMPARE(it.set.State(), DataSetState::Browse);
        QVERIFY_THROWS_EXCEPTION(EAbort, it.set.Delete());
        QCOMPARE(it.set.RecordCount(), 4);
        QCOMPARE(it.set.ChangeCount(), 4);  // the four inserts of the fixture
    }

    void editOnEmptySetInserts()
    {
        RecordSet s(QStringLiteral("Cab"), {{QStringLiteral("NOME"), FieldType::String, 5}});
        s.CreateDataSet();
        QVERIFY(s.IsEmpty());
        // With no row to edit, Edit() opens a new one instead of failing, so a caller can fill in
        // a single-row set without asking whether it is empty.
        s.Edit();
        QCOMPARE(s.State(), DataSetState::Insert);
        s.FieldByName(QStringLiteral("nome"))->SetAsString(QStringLiteral("Ana"));
        s.Post();
        QCOMPARE(s.RecordCount(), 1);
        QVERIFY(!s.IsEmpty());
    }

    void disableControlsSuspendsNotices()
    {
        Items it;
        QSignalSpy moved(&it.set, &RecordSet::CurrentChanged);
        QSignalSpy whole(&it.set, &RecordSet::DataSetChanged);
        QSignalSpy row(&it.set, &RecordSet::RecordChanged);
        it.set.DisableControls();
        // PRECO is not part of the index, so the posts do not re-sort the rows and the loop meets
        // each one once.
        for (it.set.First(); !it.set.Eof(); it.set.Next()) {
            it.set.Edit();
            it.f("PRECO")->SetAsFloat(1);
            it.set.Post();
        }
        QCOMPARE(moved.count(), 0);
        QCOMPARE(row.count(), 0);
        QCOMPARE(whole.count(), 0);
        it.set.EnableControls();
        // All the suspended notices are replaced by a single one for the whole set, and those held
        // back are not sent later.
        QCOMPARE(whole.count(), 1);
        it.set.First();
        QCOMPARE(moved.count(), 1);
    }

    void changeLogRoundTripAndCancelUpdates()
    {
        RecordSet base(QStringLiteral("Itens"), itemFields());
        Items it;
        DataPacket loaded = it.set.ToPacket();
        // Start from a packet without pending changes.
        for (PacketRow &r : loaded.rows)
            r.rowState = RowUnchanged;
        // States and log have to be cleared together, or the load would find them inconsistent.
        loaded.changeLog.clear();
        base.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
        base.LoadFromPacket(loaded, QStringLiteral("itens.xml"));
        QCOMPARE(base.ChangeCount(), 0);
        base.First();
        base.Edit();
        base.FieldByName(QStringLiteral("PRECO"))->SetAsFloat(5);
        base.Post();
        base.Edit();
        base.FieldByName(QStringLiteral("PRECO"))->SetAsFloat(6);  // changed twice
        // The second post keeps the first original, so the row still counts as one change and its
        // history holds the null price, not the 5.
        base.Post();
        base.Last();
        base.Delete();

        const DataPacket written = base.ToPacket();
        QVector<int> states;
        for (const PacketRow &r : written.rows)
            states << r.rowState;
        // Storage order: Caneta, Lápis, Borracha (modified: original + current), caderno (deleted).
        QCOMPARE(states, (QVector<int>{0, 0, RowOriginal, RowModified, RowDeleted}));
        // Triples of row number from 1, original row or 0, and state: row 4 is the modified form
        // of row 3, and row 5 was deleted without a separate original.
        QCOMPARE(written.changeLog, (QVector<int>{4, 3, RowModified, 5, 0, RowDeleted}));

        RecordSet again(QStringLiteral("Itens"), itemFields());
        again.SetIndexFieldNames(QStringLiteral("LOTE;ORDEM"));
        again.LoadFromPacket(written, QStringLiteral("itens.xml"));
        // Of the five packet rows the original and the deleted one are hidden, which leaves three.
        QCOMPARE(again.RecordCount(), 3);
        QCOMPARE(again.ChangeCount(), 2);
        again.First();
        QCOMPARE(again.FieldByName(QStringLiteral("PRECO"))->AsFloat(), 6.0);
        // Undoes both changes using the packet alone: the deleted row returns and the modified one
        // goes back to its original, whose price was null.
        again.CancelUpdates();
        QCOMPARE(again.RecordCount(), 4);
        QCOMPARE(again.ChangeCount(), 0);
        again.First();
        QVERIFY(again.FieldByName(QStringLiteral("PRECO"))->IsNull());
    }

    void inconsistentChangeLogIsRefused_data()
    {
        QTest::addColumn<QVector<int>>("states");
        QTest::addColumn<QVector<int>>("log");
        // The packet has two rows, so there is no row 7.
        QTest::newRow("points at no row") << QVector<int>{0, 0} << QVector<int>{7, 0, 4};
        QTest::newRow("original missing") << QVector<int>{0, RowModified} << QVector<int>{2, 0, 8};
        // The log names row 1 as the original, but that row is marked as unchanged.
        QTest::newRow("original not marked") << QVector<int>{0, RowModified} << QVector<int>{2, 1, 8};
        // The reverse case: a row marked as an original that no log entry refers to.
        QTest::newRow("orphan original") << QVector<int>{RowOriginal, 0} << QVector<int>{};
        QTest::newRow("unknown state") << QVector<int>{3, 0} << QVector<int>{};
    }
    void inconsistentChangeLogIsRefused()
    {
        QFETCH(QVector<int>, states);
        QFETCH(QVector<int>, log);
        Items it;
        DataPacket p = it.set.ToPacket();
        // Cuts the fixture's four rows down to the two that each case describes.
        p.rows.resize(states.size());
        for (int i = 0; i < states.size(); ++i)
            p.rows[i].rowState = states[i];
        p.changeLog = log;
        RecordSet s(QStringLiteral("Itens"), itemFields());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.LoadFromPacket(p, QStringLiteral("x.xml")));
        // A refused load must not leave the set open on part of the rows.
        QVERIFY(!s.Active());
    }

    void bindingChecksNamesAndKinds()
    {
        Items it;
        DataPacket p = it.set.ToPacket();
        // Names bind without regard to case; extra fields are carried.
        p.fields[0].name = QStringLiteral("lote");
        PacketField extra;
        extra.name = QStringLiteral("EXTRA");
        extra.fieldType = QStringLiteral("i2");
        // A column the set does not declare, and of a kind it does not handle, is kept as text and
        // written back.
        extra.type = FieldType::Other;
        p.fields.append(extra);
        // Each row's values run parallel to the fields, so a new field needs a value in every row.
        for (PacketRow &r : p.rows)
            r.values.append(QStringLiteral("7"));
        RecordSet s(QStringLiteral("Itens"), itemFields());
        s.LoadFromPacket(p, QStringLiteral("x.xml"));
        QCOMPARE(s.RecordCount(), 4);
        QCOMPARE(s.ToPacket().rows[0].values.last().toString(), QStringLiteral("7"));

        DataPacket wrongKind = it.set.ToPacket();
        wrongKind.fields[0].type = FieldType::String;
        wrongKind.fields[0].fieldType = QStringLiteral("string");
        // The message must name both the field and the file, so that a user can tell which file is
        // wrong and why.
        try {
            s.LoadFromPacket(wrongKind, QStringLiteral("x.xml"));
            QFAIL("loaded a field of another kind");
        } catch (const EDatabaseError &e) {
            QVERIFY(e.Message().contains(QStringLiteral("LOTE")));
            QVERIFY(e.Message().contains(QStringLiteral("x.xml")));
        }
        DataPacket missing = it.set.ToPacket();
        // Removes DESCRICAO together with its values to keep the rest aligned. Extra columns are
        // tolerated, but a declared one that is absent makes the load fail.
        missing.fields.removeAt(2);
        for (PacketRow &r : missing.rows)
            r.values.removeAt(2);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.LoadFromPacket(missing, QStringLiteral("x.xml")));
    }

    void savingWritesTheStoredColumnsOnly()
    {
        Items it;  // with a calculated column
        it.set.First();
        it.set.Edit();
        it.f("PRECO")->SetAsFloat(3);
        it.set.Post();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("itens.xml"));
        it.set.SaveToFile(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is byte for byte what WritePacket gives, so tests on packets hold for saved
        // files too.
        QCOMPARE(f.readAll(), WritePacket(it.set.ToPacket()));
        QVERIFY(!WritePacket(it.set.ToPacket()).contains("TOTAL"));
    }

    void takeDataKeepsHooksOrderAndFilter()
    {
        Items target;
        target.set.SetFilter(QStringLiteral("LOTE = 1"));
        target.set.SetFiltered(true);
        // Lot 5 falls outside the target's filter, and orders 9 and 3 are given in the wrong
        // sequence, so both the filter and the index have to act on the rows taken over.
        Items source({{5, 1, QStringLiteral("Novo")}, {1, 9, QStringLiteral("Nove")}, {1, 3, QStringLiteral("Tres")}});
        target.set.TakeData(source.set);
        // The rows are handed over and not copied, so the source ends up closed.
        QVERIFY(!source.set.Active());
        QCOMPARE(target.order(), (QStringList{"Tres", "Nove"}));
        target.set.First();
        target.set.Edit();
        target.f("PRECO")->SetAsFloat(2);
        // 2 x 2 = 4: the quantity came with the row, while the calculation is the target's own
        // hook.
        QCOMPARE(target.f("TOTAL")->AsFloat(), 4.0);
        target.set.Post();
        QCOMPARE(target.posts, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
