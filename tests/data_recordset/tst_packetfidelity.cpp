// What the body wrote and what the supplier types reach the disk unaltered, or the file is
// refused with its message and left exactly as it was: a table of small commercial packets,
// each read, edited as the sheet edits, written, and read again.
#include "data/Cp1252.h"
#include "data/Proposal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;

namespace {

// Declares the stored columns of ComercialFields() as FIELD elements, so the packets follow the
// field list that the program itself uses. Calculated columns are left out because they are worked
// out at run time, and WIDTH is written for text columns alone.
QByteArray commercialFields()
{
    QByteArray out;
    for (const FieldDef &f : ComercialFields()) {
        if (f.calculated)
            continue;
        out += "<FIELD attrname=\"" + f.name.toLatin1() + "\" fieldtype=\"" + FieldTypeName(f.type).toLatin1() + "\"";
        if (f.type == FieldType::String)
            out += " WIDTH=\"" + QByteArray::number(f.size) + "\"";
        out += "/>";
    }
    return out;
}

// A commercial packet with these rows; `head` replaces the declaration, `fields` adds fields.
QByteArray packet(const QByteArray &rows, const QByteArray &params = {}, const QByteArray &head = {},
                  const QByteArray &fields = {})
{
    // Only a null head selects the default declaration; an empty one would give a packet with
    // none. The params text is joined straight to the tag name, so it must begin with a blank, as
    // " CHANGE_LOG=..." does.
    return (head.isNull() ? QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>") : head)
           + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + commercialFields() + fields + "</FIELDS><PARAMS" + params
           + "/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The values go in raw, without escaping, so a case can place any byte or character reference in
// the attribute. ORDEM is fixed at 1, so rows of one packet are told apart by LOTE.
QByteArray row(const QByteArray &lote, const QByteArray &desc, const QByteArray &more = {})
{
    return "<ROW LOTE=\"" + lote + "\" ORDEM=\"1\" DESCITEM=\"" + desc + "\" QUANTIDADE=\"2\"" + more + "/>";
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Reads by row number instead of walking the cursor, so the loop itself makes no call that could
// post or cancel an edit.
QStringList column(RecordSet &set, const char *field)
{
    QStringList out;
    const int index = set.FieldByName(QString::fromLatin1(field))->Index();
    for (int r = 0; r < set.RecordCount(); ++r)
        out << set.DisplayTextAt(r, index);
    return out;
}

} // namespace

// Table-driven: a case with an empty refusal must survive load, edit, save and reload, while a
// case with a refusal must fail to load and keep its bytes on disk.
class TestPacketFidelity : public QObject {
    Q_OBJECT
private slots:
    void everyValueKeptOrRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("typed");        // brand typed into the first item
        QTest::addColumn<QStringList>("descs");    // DESCITEM of every item as read back
        QTest::addColumn<QString>("brand");        // OBSPROPOSTA of the first item as read back
        QTest::addColumn<QString>("refusal");      // when not empty: the load's message holds it

        // Takes the place of the default declaration in the UTF-8 cases below, which cut that one
        // off with mid(38), its exact length. Changing the default in packet() means changing that
        // number too.
        const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
        // Bytes 0x80, 0x93, 0x94 and 0x96 are the euro sign, the curly quotes and the en dash in
        // cp1252, but control codes in Latin-1. A Latin-1 reading would pass the accented letters
        // and still lose these.
        QTest::newRow("cp1252 letters") << packet(row("1", "S\xE3o Jo\xE3o da V\xE1rzea \x96 \x93\xE7\x94 \x80")) << QStringLiteral(u"Marca Ação")
                                        << QStringList{QStringLiteral(u"São João da Várzea – “ç” €")} << QStringLiteral(u"Marca Ação")
                                        << QString();
        QTest::newRow("markup and quotes") << packet(row("1", "a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#092;"))
                                           << QStringLiteral("x & <y> \"z\" 'w' \\") << QStringList{QStringLiteral("a & b <c> \"d\" 'e' \\")}
                                           << QStringLiteral("x & <y> \"z\" 'w' \\") << QString();
        // An XML parser turns a raw CR, LF or tab inside an attribute into a blank, so these
        // characters survive only when they are written as references.
        QTest::newRow("CR LF tab") << packet(row("1", "l1&#013;&#010;l2&#009;x")) << QStringLiteral("m1\r\nm2\tm3")
                                   << QStringList{QStringLiteral("l1\r\nl2\tx")} << QStringLiteral("m1\r\nm2\tm3") << QString();
        // None of these symbols has a cp1252 byte, so the saved packet has to carry them as
        // references. The emoji also takes two UTF-16 units in a QString, which must go out as one
        // character.
        QTest::newRow("typed outside cp1252") << packet(row("1", "a")) << QStringLiteral(u"≤ 5 mm Ω ✓ → \u2212 😀")
                                              << QStringList{QStringLiteral("a")} << QStringLiteral(u"≤ 5 mm Ω ✓ → \u2212 😀") << QString();
        // Covers decimal and hexadecimal references; 128512 is U+1F600, which becomes a surrogate
        // pair in memory. The null typed text leaves the brand untouched, so it reads back empty.
        QTest::newRow("references outside cp1252") << packet(row("1", "&#937; &#x2264; 5 mm &#128512;")) << QString()
                                                   << QStringList{QStringLiteral(u"Ω ≤ 5 mm 😀")} << QString() << QString();
        QTest::newRow("UTF-8 packet") << utf8 + packet(row("1", "S\xC3\xA3o \xCE\xA9 \xE2\x89\xA4")).mid(38) << QStringLiteral("b")
                                      << QStringList{QStringLiteral(u"São Ω ≤")} << QStringLiteral("b") << QString();
        // XML 1.0 cannot hold U+0001 or U+0007 even as references, so typed ones are dropped on
        // the way to the file and the rest of the text stays.
        QTest::newRow("typed control characters") << packet(row("1", "a")) << QStringLiteral(u"x\u0001y\u0007z")
                                                  << QStringList{QStringLiteral("a")} << QStringLiteral("xyz") << QString();
        // The log triple reads row 1, original 1, state 2: the deleted row names itself as its
        // original. It must still load as deleted, which makes "fica" the first item and the one
        // that gets the brand.
        QTest::newRow("deleted row logged as its own original")
            << packet("<ROW RowState=\"2\" LOTE=\"1\" ORDEM=\"1\" DESCITEM=\"apagado\"/>" + row("2", "fica"), " CHANGE_LOG=\"1 1 2\"")
            << QStringLiteral("m") << QStringList{QStringLiteral("fica")} << QStringLiteral("m") << QString();

        // The mark makes the reader take the bytes as UTF-8, where 0xE3 must be followed by
        // continuation bytes and not by the letter o. The expected text stops before the column
        // number, so that number is not pinned.
        QTest::newRow("cp1252 behind a UTF-8 mark") << "\xEF\xBB\xBF" + packet(row("1", "S\xE3o Jo\xE3o")) << QString() << QStringList()
                                                    << QString() << QStringLiteral("UTF-8 inválido na linha 1, coluna ");
        QTest::newRow("cp1252 declared as UTF-8") << utf8 + packet(row("1", "V\xE1rzea")).mid(38) << QString() << QStringList()
                                                  << QString() << QStringLiteral("UTF-8 inválido na linha 1");
        // The bad value sits in the second row, which shows that the message counts records from 1
        // and names the failing one, not the first.
        QTest::newRow("reference to a control character")
            << packet(row("1", "ok") + row("1", "a&#001;b")) << QString() << QStringList() << QString()
            << QStringLiteral("valor inválido no campo 'DESCITEM' do registro 2");
        // The literal is split because b is a hexadecimal digit: "\x01b" would be read as a single
        // escape.
        QTest::newRow("raw control character") << packet(row("1", "a\x01" "b")) << QString() << QStringList() << QString()
                                               << QStringLiteral("campo 'DESCITEM' do registro 1: caractere de controle U+0001");
        // The two {} arguments are null byte arrays, so packet() keeps its default declaration and
        // adds nothing to PARAMS.
        QTest::newRow("repeated attribute")
            << packet(row("1", "a"), {}, {}, "<FIELD attrname=\"EXTRA\" fieldtype=\"string\" WIDTH=\"5\" WIDTH=\"9\"/>") << QString()
            << QStringList() << QString() << QStringLiteral("o atributo 'WIDTH' aparece mais de uma vez");
        // RowState is the attribute that holds a row's change state, so a field of that name would
        // clash with it. The lower-case spelling shows that the check ignores case.
        QTest::newRow("field named RowState") << packet(row("1", "a"), {}, {}, "<FIELD attrname=\"rowstate\" fieldtype=\"i4\"/>")
                                              << QString() << QStringList() << QString() << QStringLiteral("'rowstate' é reservado");
    }
    void everyValueKeptOrRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, typed);
        QFETCH(QStringList, descs);
        QFETCH(QString, brand);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(files::Comercial);
        {
            // The inner block closes the file, and so flushes it, before the proposal reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Proposal p(dir.path());
        // Refused cases end inside this branch; the columns for descriptions and brand are not
        // looked at for them.
        if (!refusal.isEmpty()) {
            try {
                p.LoadFile(*p.QComercial, files::Comercial);
                QFAIL("the file was read");
            } catch (const Exception &e) {
                QVERIFY2(e.Message().contains(refusal), qPrintable(e.Message()));
                QVERIFY2(e.Message().contains(files::Comercial), qPrintable(e.Message()));
            }
            // After a failed load the set has nothing valid to store, so the save must pass over
            // this file instead of replacing it.
            p.SalvarArquivo();  // as the start-up write would
            QCOMPARE(readAll(path), bytes);
            return;
        }
        p.LoadFile(*p.QComercial, files::Comercial);
        // The start-up write alone, then a typed brand and price stored as the sheet stores them.
        p.SalvarArquivo();
        p.QComercial->First();
        p.QComercial->Edit();
        // A null text means no typing at all, which differs from typing an empty one: the stored
        // brand is then never touched.
        if (!typed.isNull())
            p.QComercial->FieldByName(QStringLiteral("OBSPROPOSTA"))->SetAsString(typed);
        // Every accepted case changes at least this field, so the post always has something to
        // store. 1.25 is exact in binary, which lets the reload be compared without a tolerance.
        p.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->SetAsFloat(1.25);
        // The after-post hook saves the files, so the bytes read further down already include the
        // typed values.
        p.QComercial->Post();
        const QStringList shown = column(*p.QComercial, "DESCITEM");
        QCOMPARE(shown, descs);
        // The packet stays cp1252: every byte of it is ASCII or a cp1252 letter.
        const QByteArray written = readAll(path);
        QCOMPARE(cp1252::encode(cp1252::decode(written)), written);

        // A second proposal has nothing in memory from the first, so what it shows can only come
        // from the disk.
        Proposal again(dir.path());
        again.LoadFile(*again.QComercial, files::Comercial);
        QCOMPARE(column(*again.QComercial, "DESCITEM"), shown);
        // value(0) gives an empty string for an empty column, so the comparison fails cleanly
        // instead of asserting.
        QCOMPARE(column(*again.QComercial, "OBSPROPOSTA").value(0), brand);
        QCOMPARE(again.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"))->AsFloat(), 1.25);
    }

    // An empty text and a missing one are different to the body's system and stay so.
    void emptyAndNullStayApart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(files::Comercial);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Three rows for three cases: a text, an attribute present but empty, and an attribute
            // left out.
            f.write(packet(row("1", "a") + row("2", "") + "<ROW LOTE=\"3\" ORDEM=\"1\"/>"));
        }
        Proposal p(dir.path());
        p.LoadFile(*p.QComercial, files::Comercial);
        p.SalvarArquivo();
        const QByteArray written = readAll(path);
        // Compared as a whole element, so an added RowState, a dropped attribute or a changed
        // attribute order would also fail here.
        QVERIFY(written.contains("<ROW LOTE=\"2\" ORDEM=\"1\" DESCITEM=\"\" QUANTIDADE=\"2\"/>"));
        QVERIFY(written.contains("<ROW LOTE=\"3\" ORDEM=\"1\"/>"));
    }
};

QTEST_GUILESS_MAIN(TestPacketFidelity)
#include "tst_packetfidelity.moc"
