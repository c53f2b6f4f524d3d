/*
 * Drives the undo history of a loaded proposal and checks it against both the records in memory
 * and the files on disk. Each test writes a small proposal, loads it, edits it through posts,
 * nested steps or one command, then calls UndoStep, where false undoes and true redoes. Values are
 * compared in memory and again through a second Proposal that reads the folder afresh, while
 * WriteCount shows how often an operation wrote. Replacing the writeFile hook makes a write fail,
 * to check that memory, files and history still agree afterwards.
 */
#include "ProposalFixture.h"

#include "data/ChangeHistory.h"
#include "data/Proposal.h"

#include <QTest>

using namespace tavo;

namespace {

// Every row can be told from its index, so a test can work out the value an undo must bring back:
// row 7 has lot 3, order 2, price 8.0 and brand "M7".
QList<QVariantMap> items(int count)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows << fixture::Item(1 + i / 3, 1 + i % 3, QStringLiteral("Item %1").arg(i), 2,
                              {{QStringLiteral("VALORPROPOSTA"), 1.0 + i}, {QStringLiteral("OBSPROPOSTA"), QStringLiteral("M%1").arg(i)}});
    return rows;
}

// The files have to be in the folder before the Proposal loads them, and the folder is declared
// first so that it is destroyed after the Proposal that uses it.
struct Loaded {
    fixture::Folder folder;
    std::unique_ptr<Proposal> p;
    explicit Loaded(int count, bool tecnica = false)
    {
        folder.comercial(items(count));
        if (tecnica)
            folder.tecnica({fixture::Option(1, 1, 1, 1, 1, QStringLiteral("S")), fixture::Option(1, 1, 1, 1, 2),
                            fixture::Option(1, 1, 1, 2, 1)});
        p = std::make_unique<Proposal>(folder.dir.path());
        p->LoadFile(*p->QComercial, files::Comercial);
        if (tecnica)
            p->LoadFile(*p->QTecnica, files::Tecnica);
    }
    RecordSet &com() { return *p->QComercial; }
    // Takes a row counted from 0 and leaves the cursor there. The Post is what makes the change a
    // step, unless a step is already open.
    void set(int row, const char *field, const QVariant &v)
    {
        com().MoveTo(row);
        com().Edit();
        com().FieldByName(QString::fromLatin1(field))->SetValue(v);
        com().Post();
    }
    QVariant value(int row, const char *field) { return com().ValueAt(row, com().FieldByName(QString::fromLatin1(field))->Index()); }
    // Reads the file through a new Proposal, so the answer is what was really written and not what
    // the first one holds in memory.
    QVariant stored(int row, const char *field)
    {
        Proposal again(folder.dir.path());
        again.LoadFile(*again.QComercial, files::Comercial);
        return again.QComercial->ValueAt(row, again.QComercial->FieldByName(QString::fromLatin1(field))->Index());
    }
    // Changes two fields in every row inside one command. The price becomes 0 but the brand
    // becomes null, so an undo has to restore from both kinds of value.
    void zeroAll()
    {
        p->ChangeThenWriteOnce([&] {
            for (com().First(); !com().Eof(); com().Next()) {
                com().Edit();
                com().FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(0);
                com().FieldByName(QStringLiteral("OBSPROPOSTA"))->Clear();
                com().Post();
            }
        }, QStringLiteral("zerar a proposta"));
    }
};

} // namespace

class TestChangeHistory : public QObject {
    Q_OBJECT
private slots:
    void singlePostsAreStepsUndoneAndRedone()
    {
        Loaded l(3);
        ChangeHistory &h = l.p->History();
        // Names a step after the first field changed and the ORDEM of the row posted: row 2 has
        // order 3, hence "OBSPROPOSTA 3" below.
        h.nameOfPost = [](const RecordSet &s, const QVector<StoredChange> &c) {
            return s.Fields()[c.first().field]->FieldName() + QStringLiteral(" %1").arg(s.FieldByName(QStringLiteral("ORDEM"))->AsInteger());
        };
        l.set(1, "VALORPROPOSTA", 9.5);
        l.set(2, "OBSPROPOSTA", QStringLiteral("Nova"));
        QCOMPARE(h.UndoCount(), 2);
        QCOMPARE(h.NextUndo().Description(), QStringLiteral("OBSPROPOSTA 3"));

        const int writes = l.p->WriteCount();
        QVERIFY(l.p->UndoStep(false));
        QCOMPARE(l.value(2, "OBSPROPOSTA").toString(), QStringLiteral("M2"));
        QCOMPARE(l.stored(2, "OBSPROPOSTA").toString(), QStringLiteral("M2"));
        QCOMPARE(l.p->WriteCount(), writes + 1);
        QVERIFY(l.p->UndoStep(false));
        // Row 1 began at 1.0 + 1 = 2.0, and with a quantity of 2 its total goes back to 4.0.
        QCOMPARE(l.value(1, "VALORPROPOSTA").toDouble(), 2.0);
        QCOMPARE(l.value(1, "VALORITEM").toDouble(), 4.0);  // the total follows
        // Both steps are undone by now, so a third undo finds nothing and returns false instead of
        // throwing.
        QVERIFY(!l.p->UndoStep(false));
        QCOMPARE(h.NextRedo().Description(), QStringLiteral("VALORPROPOSTA 2"));

        QVERIFY(l.p->UndoStep(true));
        QCOMPARE(l.stored(1, "VALORPROPOSTA").toDouble(), 9.5);
        // A new change forgets what was undone.
        l.set(0, "VALORPROPOSTA", 7.0);
        // One step was redone and the other was still waiting to be redone; the new post drops the
        // waiting one. The redone step and the new one make the two counted next.
        QVERIFY(!h.CanRedo());
        QCOMPARE(h.UndoCount(), 2);
    }

    void aPostThatChangesNothingIsNoStep()
    {
        Loaded l(2);
        // Row 0 already holds 1.0, so this post leaves every value as it was.
        l.set(0, "VALORPROPOSTA", 1.0);
        QCOMPARE(l.p->History().UndoCount(), 0);
    }

    void aCommandIsOneStepWrittenOnce()
    {
        Loaded l(300);
        l.zeroAll();
        ChangeHistory &h = l.p->History();
        QCOMPARE(h.UndoCount(), 1);
        // The count in the name is of rows, not of changes: 300 rows with two fields each still
        // read as 300 items.
        QCOMPARE(h.NextUndo().Description(), QStringLiteral("zerar a proposta (300 itens)"));
        l.com().MoveTo(7);
        const int writes = l.p->WriteCount();
        QVERIFY(l.p->UndoStep(false));
        QCOMPARE(l.p->WriteCount(), writes + 1);
        QCOMPARE(l.com().RecNo(), 7);  // the caller decides where the cursor goes
        // The first, a middle and the last row, so that an undo that stopped part of the way would
        // show.
        for (int row : {0, 150, 299}) {
            QCOMPARE(l.stored(row, "VALORPROPOSTA").toDouble(), 1.0 + row);
            QCOMPARE(l.stored(row, "OBSPROPOSTA").toString(), QStringLiteral("M%1").arg(row));
        }
        QVERIFY(l.p->UndoStep(true));
        QCOMPARE(l.p->WriteCount(), writes + 2);
        QVERIFY(l.stored(299, "OBSPROPOSTA").isNull());
        QCOMPARE(l.stored(299, "VALORPROPOSTA").toDouble(), 0.0);
    }

    void stepsNestAndTheOutermostNamesThem()
    {
        Loaded l(3);
        ChangeHistory &h = l.p->History();
        h.Begin(QStringLiteral("fora"));
        l.set(0, "VALORPROPOSTA", 5.0);
        h.Begin(QStringLiteral("dentro"), true);
        l.set(1, "VALORPROPOSTA", 6.0);
        l.set(0, "VALORPROPOSTA", 8.0);  // the same field twice
        h.End();
        // Closing the inner step records nothing yet; the changes become one step when the
        // outermost End is reached.
        QCOMPARE(h.UndoCount(), 0);
        h.End();
        QCOMPARE(h.UndoCount(), 1);
        QCOMPARE(h.NextUndo().Description(), QStringLiteral("fora"));
        QVERIFY(l.p->UndoStep(false));
        // Row 0 went from 1.0 to 5.0 to 8.0 within the step. Undo must go back to 1.0 and redo
        // forward to 8.0, never stopping at 5.0.
        QCOMPARE(l.value(0, "VALORPROPOSTA").toDouble(), 1.0);  // its first value
        QCOMPARE(l.value(1, "VALORPROPOSTA").toDouble(), 2.0);
        QVERIFY(l.p->UndoStep(true));
        QCOMPARE(l.value(0, "VALORPROPOSTA").toDouble(), 8.0);

        // A step opened and closed with no post between adds nothing to the history.
        h.Begin(QStringLiteral("vazio"));
        h.End();
        QCOMPARE(h.UndoCount(), 1);
    }

    void aFailedWriteOfAnUndoLeavesAllAsItWas()
    {
        Loaded l(20);
        l.zeroAll();
        const QByteArray before = fixture::ReadAll(l.folder.path(files::Comercial));
        // The undo has to change the records before they can be written, so when the write throws,
        // those changes must be taken back: row 5 stays at price 0 with a null brand.
        l.p->writeFile = [](const RecordSet &, const QString &) { throw EFileError(QStringLiteral("disco cheio"), FileProblem::DiskFull); };
        QVERIFY_THROWS_EXCEPTION(EFileError, l.p->UndoStep(false));
        QCOMPARE(fixture::ReadAll(l.folder.path(files::Comercial)), before);
        QCOMPARE(l.value(5, "VALORPROPOSTA").toDouble(), 0.0);
        QVERIFY(l.value(5, "OBSPROPOSTA").isNull());
        // The step is still there to undo once the disk has room.
        QVERIFY(l.p->History().CanUndo());
        QVERIFY(!l.p->History().CanRedo());
        l.p->writeFile = [](const RecordSet &s, const QString &path) { s.SaveToFile(path); };
        QVERIFY(l.p->UndoStep(false));
        QCOMPARE(l.stored(5, "VALORPROPOSTA").toDouble(), 6.0);
    }

    void aFailedCommandIsNoStep()
    {
        Loaded l(5);
        l.set(0, "VALORPROPOSTA", 3.0);
        l.p->writeFile = [](const RecordSet &, const QString &) { throw EFileError(QStringLiteral("somente leitura"), FileProblem::ReadOnly); };
        // The command fails at its write, after all five rows were zeroed in memory.
        QVERIFY_THROWS_EXCEPTION(EFileError, l.zeroAll());
        QCOMPARE(l.p->History().UndoCount(), 1);  // the earlier step stays, the files hold it
        l.p->writeFile = [](const RecordSet &s, const QString &path) { s.SaveToFile(path); };
        // Undoes the earlier post, from 3.0 to 1.0, which shows that the failed command left
        // nothing on top of it.
        QVERIFY(l.p->UndoStep(false));
        QCOMPARE(l.stored(0, "VALORPROPOSTA").toDouble(), 1.0);
    }

    void marksAloneStayInMemoryAndTheFilterIsKept()
    {
        Loaded l(2, true);
        RecordSet &t = *l.p->QTecnica;
        // Two of the three options pass this filter. The undo has to reach their records and still
        // leave the filter on, with the same two showing.
        t.SetFilter(QStringLiteral("ITEMTECNICA = 1"));
        t.SetFiltered(true);
        ChangeHistory &h = l.p->History();
        h.Begin(QStringLiteral("opções da proposta técnica"));
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("MARCADA"))->SetAsString(QStringLiteral("N"));
        t.Post();
        t.Next();
        t.Edit();
        t.FieldByName(QStringLiteral("MARCADA"))->SetAsString(QStringLiteral("S"));
        t.Post();
        h.End();
        // Taken after End, so the comparison below counts writes made by the undo alone.
        const int writes = l.p->WriteCount();
        QVERIFY(l.p->UndoStep(false));
        QCOMPARE(l.p->WriteCount(), writes);
        QVERIFY(t.Filtered());
        QCOMPARE(t.RecordCount(), 2);
        t.First();
        QCOMPARE(t.FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("S"));
        t.Next();
        QCOMPARE(t.FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("N"));
    }

    // A zeroing of the marks alone wrote the technical file: so does its undo.
    void aCommandThatWroteOnlyMarksWritesItsUndo()
    {
        Loaded l(2, true);
        RecordSet &t = *l.p->QTecnica;
        l.p->ChangeThenWriteOnce([&] {
            for (t.First(); !t.Eof(); t.Next()) {
                t.Edit();
                t.FieldByName(QStringLiteral("MARCADA"))->SetAsString(QStringLiteral("N"));
                t.Post();
            }
        }, QStringLiteral("zerar a proposta"));
        const int writes = l.p->WriteCount();
        QVERIFY(l.p->UndoStep(false));
        QCOMPARE(l.p->WriteCount(), writes + 1);
        Proposal again(l.folder.dir.path());
        again.LoadFile(*again.QTecnica, files::Tecnica);
        again.QTecnica->First();
        QCOMPARE(again.QTecnica->FieldByName(QStringLiteral("MARCADA"))->AsString(), QStringLiteral("S"));
    }

    void aReloadClearsTheHistory()
    {
        Loaded l(3);
        l.set(0, "VALORPROPOSTA", 4.0);
        QVERIFY(l.p->UndoStep(false));
        // Leaves a step that could be undone at the moment of the reload, so an empty history
        // afterwards is the reload's doing.
        l.set(1, "VALORPROPOSTA", 4.0);
        l.p->ReloadFiles();
        QVERIFY(!l.p->History().CanUndo());
        QVERIFY(!l.p->History().CanRedo());
    }

    void theOldestStepsGoAndALargeStepIsKeptWhole()
    {
        Loaded l(3);
        ChangeHistory &h = l.p->History();
        // Each post gives its row a new value (row 0 gets 10, 13, 16 and so on), so none is
        // dropped as changing nothing, and the count reaches the limit and stays there.
        for (int i = 0; i < ChangeHistory::kMaxSteps + 5; ++i)
            l.set(i % 3, "VALORPROPOSTA", 10.0 + i);
        QCOMPARE(h.UndoCount(), ChangeHistory::kMaxSteps);
        Loaded big(10000);
        big.zeroAll();
        QCOMPARE(big.p->History().NextUndo().Items(), 10000);
        // 10,000 rows with two fields each make 20,000 changes, and the memory reported must
        // exceed the size of that many Change records: nothing was cut from the step for being
        // large.
        QVERIFY(big.p->History().MemoryUsed() > 10000 * 2 * qint64(sizeof(ChangeHistory::Change)));
    }
};

QTEST_GUILESS_MAIN(TestChangeHistory)
#include "tst_changehistory.moc"
