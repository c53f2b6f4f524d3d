/*
 * Checks the packet reader and writer against exact bytes, exact values and exact error texts.
 * Data goes both ways: packets built in memory are written and compared with literal bytes, and
 * literal bytes are read and compared with fields, rows, params and change log, often then written
 * again to close the circle. Each slot builds its own packets and temporary folders, so the slots
 * share no state and need no order. The later slots repeat these checks on real files, and on the
 * example folder against the generator that makes it.
 */
#include "data/Cp1252.h"
#include "data/DataPacket.h"
#include "data/Exceptions.h"
#include "GenPacket.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <random>

using namespace tavo;

namespace {

// The field carries no `attributes`, so the writer has to lay it out from name, type and width
// alone. A test that needs carried attributes gets its fields by reading a packet instead.
PacketField field(const char *name, FieldType type, int width = 0)
{
    PacketField f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.fieldType = FieldTypeName(type);
    f.width = width;
    return f;
}

// A default QVariant in `values` stands for null and makes the writer leave the attribute out. The
// list must be as long as the packet's fields, as WritePacket refuses a row of another length.
PacketRow row(QVector<QVariant> values, int state = RowUnchanged)
{
    PacketRow r;
    r.values = std::move(values);
    r.rowState = state;
    return r;
}

// A packet as another writer could lay it out: `fields` inside FIELDS, `rows` inside ROWDATA.
QByteArray packetText(const QByteArray &fields, const QByteArray &rows, const QByteArray &params = QByteArray())
{
    // The declaration is exactly 38 bytes long, and the tests that put another prolog in front cut
    // it off with mid(38). Others replace the word "standalone" to slip an encoding in before it.
    // Changing this text breaks both. `params` follows "<PARAMS" directly, so it must begin with a
    // blank.
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields
           + "</FIELDS><PARAMS" + params + "/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// An i4 and a string, the two fields of most reading tests: the first refuses bad text, the second
// takes nearly anything.
const QByteArray kLoteDesc = "<FIELD attrname=\"LOTE\" fieldtype=\"i4\"/><FIELD attrname=\"DESCITEM\" fieldtype=\"string\" WIDTH=\"50\"/>";

// Gives what lies between the ROWDATA tags; 9 is the length of "<ROWDATA>". It needs a separate
// closing tag, which the writer gives even with no rows. A value cannot be mistaken for the tag,
// because its '<' is written as a reference.
QByteArray rowData(const QByteArray &written)
{
    const qsizetype from = written.indexOf("<ROWDATA>") + 9;
    return written.mid(from, written.indexOf("</ROWDATA>") - from);
}

// The text a one-field r8 packet writes for `v`.
QByteArray floatText(double v)
{
    // The 8 bytes of <ROW V=" and the 3 of "/> are cut off. For 1.5 the row is 14 bytes long, so
    // three are taken from offset 8: "1.5". The field name must stay one letter long for this to
    // hold.
    DataPacket p;
    p.fields = {field("V", FieldType::Float)};
    p.rows = {row({v})};
    const QByteArray r = rowData(WritePacket(p));
    return r.mid(8, r.size() - 8 - 3);  // <ROW V="...."/>
}

// The build defines the macro as a string literal with the source folder, so the committed
// examples are found whatever the working directory is.
QString sourceDir() { return QStringLiteral(QUIRAVEL_SOURCE_DIR); }

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data fills the table for the
// slot of the same name, which then runs once per row. A failed check returns from its slot at
// once, so nothing after it runs for that row.
class TestDataPacket : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ cp1252

    void cp1252Table()
    {
        // All 256 byte values in order, so that position b of the decoded text is what byte b
        // means. This holds only while each byte gives exactly one UTF-16 unit, hence the size
        // check before the positions are used.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = cp1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80).unicode(), u'€');
        QCOMPARE(text.at(0x8A).unicode(), u'Š');
        QCOMPARE(text.at(0x93).unicode(), u'“');
        QCOMPARE(text.at(0x9F).unicode(), u'Ÿ');
        QCOMPARE(text.at(0xE7).unicode(), u'ç');
        QCOMPARE(text.at(0xA0).unicode(), char16_t(0xA0));
        // Windows reads the unassigned bytes as the C1 code points of the same number.
        for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            QCOMPARE(int(text.at(b).unicode()), b);
        // Every byte comes back as itself.
        QCOMPARE(cp1252::encode(text), all);
    }

    // The bare encoder puts a question mark for what the page lacks and loses the character. The
    // packet writer does not accept that loss: it writes a numeric reference, as escapes_data
    // shows.
    void cp1252Unrepresentable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro is 0x80") << QStringLiteral(u"10 €") << QByteArray("10 \x80");
        QTest::newRow("snowman") << QStringLiteral(u"a☃b") << QByteArray("a?b");
        // Byte 0x80 is the euro and 0x98 a small tilde, so the code points U+0080 and U+0098 have
        // no byte of their own. U+0081 differs: its byte is unassigned and stands for it.
        QTest::newRow("C1 not in the page") << QStringLiteral(u"\u0080\u0098") << QByteArray("??");
        QTest::newRow("Latin Extended") << QStringLiteral(u"ŁĀ") << QByteArray("??");
        // Two UTF-16 units make this one character, so one question mark is due and not two.
        QTest::newRow("astral is one char") << QStringLiteral(u"x\U0001F600y") << QByteArray("x?y");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    }
    void cp1252Unrepresentable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(cp1252::encode(text), bytes);
    }

    // The decoder looks at eight bytes at a time: a special byte at any offset must be seen.
    void cp1252DecodeEveryOffset()
    {
        // Lengths 1 to 20 cover a text shorter than one block of eight, exact blocks, and two
        // blocks with up to four characters left over. Byte 0x85 is the ellipsis U+2026, so a
        // block copied as if it were Latin-1 would show as U+0085.
        for (int len = 1; len <= 20; ++len) {
            for (int at = 0; at < len; ++at) {
                QByteArray b(len, 'a');
                b[at] = char(0x85);
                QString expected(len, QLatin1Char('a'));
                expected[at] = QChar(0x2026);
                QCOMPARE(cp1252::decode(b), expected);
            }
        }
    }

    // ------------------------------------------------------------ writing

    // The form written, byte for byte: the declaration with two blanks after it, then the packet on
    // one line; new fields with attrname, fieldtype and, for text, WIDTH; nulls without attribute.
    void writesExactForm()
    {
        DataPacket p;
        p.fields = {field("LOTE", FieldType::Integer), field("DESCITEM", FieldType::String, 20), field("VALOR", FieldType::Float),
                    field("DATA", FieldType::Date), field("OK", FieldType::Boolean)};
        // The second row tells null from false: its three null columns have no attribute at all,
        // while the boolean still writes FALSE. An unchanged row writes no RowState.
        p.rows = {row({1, QStringLiteral(u"Café & chá"), 1.5, QDate(2026, 3, 17), true}),
                  row({-2, QVariant(), QVariant(), QVariant(), false})};
        const QByteArray expected =
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"LOTE\" fieldtype=\"i4\"/><FIELD attrname=\"DESCITEM\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/><FIELD attrname=\"DATA\" fieldtype=\"date\"/>"
            "<FIELD attrname=\"OK\" fieldtype=\"boolean\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW LOTE=\"1\" DESCITEM=\"Caf\xE9 &amp; ch\xE1\" VALOR=\"1.5\" DATA=\"20260317\" OK=\"TRUE\"/>"
            "<ROW LOTE=\"-2\" OK=\"FALSE\"/></ROWDATA></DATAPACKET>";
        QCOMPARE(WritePacket(p), expected);

        // With the change log: RowState first in its ROW, CHANGE_LOG after the stored params.
        p.params = {{QStringLiteral("LCID"), QStringLiteral("1046")}};
        // The change log is a flat list of threes: record number counted from 1, number of the
        // record it replaces or 0 for none, and state. Here 2 1 8 says that record 2 is the
        // modified form of record 1, which matches the RowState 1 and 8 of the rows.
        p.rows = {row({1, QVariant(), QVariant(), QVariant(), QVariant()}, RowOriginal),
                  row({1, QStringLiteral("x"), QVariant(), QVariant(), QVariant()}, RowModified)};
        p.changeLog = {2, 1, 8};
        const QByteArray written = WritePacket(p);
        QVERIFY(written.contains("<PARAMS LCID=\"1046\" CHANGE_LOG=\"2 1 8\"/>"));
        QCOMPARE(rowData(written), QByteArray("<ROW RowState=\"1\" LOTE=\"1\"/><ROW RowState=\"8\" LOTE=\"1\" DESCITEM=\"x\"/>"));

        // With no rows the element is still written as an opening and a closing tag, not as
        // <ROWDATA/>.
        p.rows.clear();
        p.changeLog.clear();
        QVERIFY(WritePacket(p).endsWith("<ROWDATA></ROWDATA></DATAPACKET>"));
    }

    // Each text is checked in both directions: the bytes written for it, and the same text once
    // those bytes are read.
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("markup") << QStringLiteral("<a href='x'>\"y\" & z</a>")
                                << QByteArray("&lt;a href=&apos;x&apos;&gt;&quot;y&quot; &amp; z&lt;/a&gt;");
        // A raw line break in an attribute is read as a blank, so the breaks must go as references
        // to survive. Control characters and the backslash are padded to three digits, so CR is
        // &#013; and not &#13;.
        QTest::newRow("CR LF") << QStringLiteral("linha 1\r\nlinha 2") << QByteArray("linha 1&#013;&#010;linha 2");
        QTest::newRow("tab and backslash") << QStringLiteral("a\tb\\c") << QByteArray("a&#009;b&#092;c");
        QTest::newRow("accents") << QStringLiteral(u"Licitação nº 5 – “já”") << QByteArray("Licita\xE7\xE3o n\xBA 5 \x96 \x93j\xE1\x94");
        // U+0081 has a byte in the code page, since the decoder reads the unassigned byte 0x81 as
        // that code point. It therefore goes raw, unlike the two characters of the C1 row below.
        QTest::newRow("unassigned byte") << QStringLiteral(u"\u0081") << QByteArray("\x81");
        // What the code page cannot hold goes as a reference that every XML reader reads back.
        QTest::newRow("outside the code page") << QStringLiteral(u"≤ 5 mm, Ω, ✓ → \u2212") << QByteArray("&#8804; 5 mm, &#937;, &#10003; &#8594; &#8722;");
        // The surrogate pair becomes one reference to the whole code point, 0x1F600 = 128512. A
        // reference to each half would be refused on reading.
        QTest::newRow("beyond the BMP") << QStringLiteral(u"ok \U0001F600") << QByteArray("ok &#128512;");
        // Written as raw bytes, 0x80 and 0x9F would come back as the euro and the Y with
        // diaeresis, so both need references.
        QTest::newRow("C1 range") << QStringLiteral(u"\u0080\u009F") << QByteArray("&#128;&#159;");
        QTest::newRow("byte-order mark") << QStringLiteral(u"\uFEFFa") << QByteArray("&#65279;a");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        DataPacket p;
        p.fields = {field("T", FieldType::String, 100)};
        p.rows = {row({text})};
        const QByteArray bytes = WritePacket(p);
        QCOMPARE(rowData(bytes), "<ROW T=\"" + written + "\"/>");
        // The read uses the whole packet and not the row text, so the declaration takes part too:
        // it names no encoding, and the bytes must then be read as cp1252.
        QCOMPARE(ReadPacket(bytes, QStringLiteral("t.xml")).rows[0].values[0].toString(), text);
    }

    // The writer takes eight characters at a time: a character that needs care must be seen wherever it falls.
    void escapesAtEveryOffset()
    {
        // One example of each way out of the fast path: markup and control characters as
        // references, characters whose byte differs from their code point, characters outside the
        // page. U+00E7 is the counter-case, a byte equal to its code point. U+0100 is the first
        // code point past one byte, which a test on the low byte alone would take for NUL.
        const QList<QPair<QChar, QByteArray>> cases = {
            {QLatin1Char('<'), "&lt;"}, {QLatin1Char('"'), "&quot;"}, {QLatin1Char('\r'), "&#013;"}, {QLatin1Char('\\'), "&#092;"},
            {QChar(0x20AC), "\x80"},    {QChar(0x81), "\x81"},       {QChar(0x80), "&#128;"},
            {QChar(0xE7), "\xE7"},      {QChar(0x2603), "&#9731;"},   {QChar(0x100), "&#256;"},
        };
        for (const auto &[c, esc] : cases) {
            for (int len = 1; len <= 20; ++len) {
                for (int at = 0; at < len; ++at) {
                    // The filler is an accented letter and not ASCII, so a block must pass Latin-1
                    // letters through unchanged. With length 3, offset 1 and '<', the value
                    // expected is E9, &lt;, E9.
                    QString text(len, QChar(0xE9));
                    text[at] = c;
                    DataPacket p;
                    p.fields = {field("T", FieldType::String, 30)};
                    p.rows = {row({text})};
                    const QByteArray expected = "<ROW T=\"" + QByteArray(at, '\xE9') + esc + QByteArray(len - at - 1, '\xE9') + "\"/>";
                    QCOMPARE(rowData(WritePacket(p)), expected);
                }
            }
        }
    }

    // What no XML document can hold is refused, never written as a reference a reader refuses.
    void nonXmlCharactersAreNotWritten_data()
    {
        // These rows are the opposite of the characters written as references: a reference to one
        // of them would be no valid XML either, so refusing is the only way not to lose data
        // silently.
        QTest::addColumn<QString>("text");
        // The literal keeps its length, so the NUL is inside the string and does not end it.
        QTest::newRow("NUL") << QStringLiteral(u"a\u0000b");
        QTest::newRow("U+0001") << QStringLiteral(u"a\u0001b");
        // Nine letters come first, so the control character lies past the first block of eight,
        // among the characters left over.
        QTest::newRow("U+001F at every offset of the fast path") << QStringLiteral(u"ééééééééé\u001F");
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
        QTest::newRow("lone low surrogate") << QStringLiteral("a") + QChar(0xDE00);
        QTest::newRow("U+FFFE") << QStringLiteral(u"\uFFFE");
        QTest::newRow("U+FFFF") << QStringLiteral(u"x\uFFFF");
    }
    void nonXmlCharactersAreNotWritten()
    {
        QFETCH(QString, text);
        DataPacket p;
        p.fields = {field("T", FieldType::String, 10)};
        // The bad text is in the second row on purpose: the message must count records from 1 and
        // name record 2, not index 1.
        p.rows = {row({QStringLiteral("ok")}), row({text})};
        try {
            WritePacket(p);
            QFAIL("written");
        } catch (const EDatabaseError &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Não é possível gravar o pacote: o campo 'T' do registro 2 contém um caractere que o XML não permite."));
        }
    }

    // The format holds at most 16 significant digits. Of these values, those from 0.00001 up to
    // below 1E15 are in plain decimals and the rest use an exponent, with a capital E and no plus
    // sign.
    void shortestFloats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("exact");  // reads back as the same double
        QTest::newRow("0.1") << 0.1 << QByteArray("0.1") << true;
        QTest::newRow("1/3") << 1.0 / 3 << QByteArray("0.3333333333333333") << true;
        QTest::newRow("2/3") << 2.0 / 3 << QByteArray("0.6666666666666666") << true;
        QTest::newRow("1e-7") << 1e-7 << QByteArray("1E-7") << true;
        QTest::newRow("0.00001") << 0.00001 << QByteArray("0.00001") << true;
        QTest::newRow("price") << 123456789012.5 << QByteArray("123456789012.5") << true;
        QTest::newRow("integral") << 1500.0 << QByteArray("1500") << true;
        QTest::newRow("zero") << 0.0 << QByteArray("0") << true;
        // Negative zero equals zero in a comparison, so its sign is lost unless the writer looks
        // at it apart. The reading test checks the sign bit for the same reason.
        QTest::newRow("negative zero") << -0.0 << QByteArray("-0") << true;
        QTest::newRow("negative") << -2.25 << QByteArray("-2.25") << true;
        QTest::newRow("15 integer digits") << 123456789012345.6 << QByteArray("123456789012345.6") << true;
        QTest::newRow("1e15") << 1e15 << QByteArray("1E15") << true;
        QTest::newRow("1.5e22") << 1.5e22 << QByteArray("1.5E22") << true;
        QTest::newRow("smallest") << 5e-324 << QByteArray("5E-324") << true;
        // 17 digits needed: rounded to 16, the nearest the format allows.
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << QByteArray("0.3") << false;
        // The largest double is 1.7976931348623157E308. Rounding the sixteenth digit up would give
        // ...316E308, which is beyond any double, and the reader refuses an overflowing number.
        // The digit is therefore left at 5, so that the text still reads back as a finite value.
        QTest::newRow("largest") << DBL_MAX << QByteArray("1.797693134862315E308") << false;
    }
    // Prices and quantities (a few decimals, any magnitude a proposal has) take a shorter road in
    // the writer: the text is still the shortest that reads back, as the general road gives it.
    void decimalFloatsAreTheShortestText()
    {
        // The fixed seed gives the same numbers in each run, so a failure can be repeated.
        std::mt19937_64 rnd(7);
        int checked = 0;
        // d is the number of decimals, and scale becomes 10 to the power d: with d = 2, k = 12345
        // gives the price 123.45.
        for (int d = 0; d <= 6; ++d) {
            double scale = 1;
            for (int i = 0; i < d; ++i)
                scale *= 10;
            for (int i = 0; i < 3000; ++i) {
                // The number below 2E15 is shifted right by 0 to 49 bits. Without the shift nearly
                // all values would have 15 or 16 digits, and short ones such as 7 or 1250 would
                // hardly be tried.
                const long long k = (long long)(rnd() % 2000000000000000ULL) >> (rnd() % 50);
                // Four values from each step: the decimal, its negative, a small one counted from
                // 0, and the double just above the decimal. That neighbour looks like a decimal
                // but is not one, so a short road that takes it for the decimal would write the
                // wrong text.
                for (double v : {double(k) / scale, -double(k) / scale, double(i) / scale, std::nextafter(double(k) / scale, 1e300)}) {
                    // Outside this range the writer may use an exponent, which the plain text made
                    // below never has. Zero is let through by hand, as it is smaller than the
                    // lower limit.
                    if (!(std::fabs(v) < 1e15) || (v != 0 && std::fabs(v) < 1e-5))
                        continue;
                    char expected[64];
                    // Without a precision, to_chars gives the fewest digits that read back as the
                    // same double, which is the property the writer is held to.
                    const auto r = std::to_chars(expected, expected + sizeof expected, v, std::chars_format::fixed);
                    const QByteArray want(expected, int(r.ptr - expected));
                    // Seventeen digits are rounded to sixteen by the format: not this test's concern.
                    int digits = 0;
                    // All digits count here, leading zeros as well: 0.00012 counts as six. The
                    // limit below is therefore stricter than sixteen significant digits and passes
                    // over some values that could be compared, but it lets none through that the
                    // format would round.
                    for (char c : want)
                        digits += c >= '0' && c <= '9';
                    if (digits > 16)
                        continue;
                    const QByteArray got = floatText(v);
                    if (got != want)
                        QFAIL(qPrintable(QStringLiteral("%1: wrote %2, shortest is %3")
                                             .arg(v, 0, 'g', 17)
                                             .arg(QString::fromLatin1(got), QString::fromLatin1(want))));
                    ++checked;
                }
            }
        }
        // The loops offer 7 x 3000 x 4 = 84000 values. This floor makes the test fail if the skips
        // above ever swallow most of them, where it would otherwise pass having compared little.
        QVERIFY(checked > 50000);
    }

    // Checks the text first and then what the reader makes of it, in a packet without declaration
    // or PARAMS, both of which may be absent.
    void shortestFloats()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QFETCH(bool, exact);
        const QByteArray written = floatText(value);
        QCOMPARE(written, text);
        const QByteArray packet = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"V\" fieldtype=\"r8\"/></FIELDS></METADATA>"
                                  "<ROWDATA><ROW V=\"" + written + "\"/></ROWDATA></DATAPACKET>";
        const double back = ReadPacket(packet, QStringLiteral("f.xml")).rows[0].values[0].toDouble();
        if (exact) {
            // The sign is compared apart, because -0.0 == 0.0 holds and the equality below would
            // not notice a lost minus.
            QCOMPARE(std::signbit(back), std::signbit(value));
            QVERIFY(back == value);
        } else {
            // Where a 17th digit was dropped, only closeness can be asked. For 0.1 + 0.2 the text
            // 0.3 is about 5.6E-17 away, and the limit allows 3E-16.
            QVERIFY(std::fabs(back - value) <= std::fabs(value) * 1e-15);
        }
    }

    // The numbers are the cases of the switch in the test below. Each case spoils one thing in a
    // packet that is otherwise fit to write, so the refusal can have only that cause.
    void refusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("nan") << 0;
        QTest::newRow("infinity") << 1;
        QTest::newRow("field name with a blank") << 2;
        QTest::newRow("values do not match the fields") << 3;
        QTest::newRow("integer out of range") << 4;
    }
    void refusesWhatCannotBeWritten()
    {
        QFETCH(int, kind);
        DataPacket p;
        p.fields = {field("V", kind == 4 ? FieldType::Integer : FieldType::Float)};
        p.rows = {row({0.0})};
        switch (kind) {
        case 0: p.rows[0].values[0] = std::nan(""); break;
        case 1: p.rows[0].values[0] = HUGE_VAL; break;
        // A field name becomes an attribute name in each ROW, and a blank would split it in two.
        case 2: p.fields[0].name = QStringLiteral("DESC ITEM"); break;
        // The row now has two values for one field, so values and fields no longer pair up.
        case 3: p.rows[0].values.append(1); break;
        // 2 to the power 40 fits the qlonglong but not an i4, which ends at 2147483647. It must be
        // refused and not cut down to its low 32 bits.
        case 4: p.rows[0].values[0] = qlonglong(1) << 40; break;
        }
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, WritePacket(p));
    }

    // ------------------------------------------------------------ round trips

    // Every type with nulls, fields of types we do not interpret, FIELD attributes and PARAMS we
    // only carry, and a change log: read back the same, written back byte for byte.
    void roundTripKeepsEverything()
    {
        // The text is in the exact layout the writer gives, down to the two blanks after the
        // declaration, or the byte comparison at the end could not hold. The log says that record
        // 3 replaces record 2, while records 4 and 5 stand alone with states 4 and 2.
        const QByteArray text =
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"LOTE\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"DESCITEM\" fieldtype=\"string\" WIDTH=\"2000\"/>"
            "<FIELD attrname=\"QUANTIDADE\" fieldtype=\"r8\"/>"
            "<FIELD attrname=\"DATAPROPOSTA\" fieldtype=\"date\"/>"
            "<FIELD attrname=\"VALIDAMARCAESP\" fieldtype=\"boolean\"/>"
            "<FIELD attrname=\"MEMO\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1\"/>"
            "<FIELD attrname=\"GRANDE\" fieldtype=\"i8\"/>"
            "<FIELD attrname=\"QUANDO\" fieldtype=\"dateTime\"/>"
            "</FIELDS><PARAMS LCID=\"1046\" DEFAULT_ORDER=\"1\" CHANGE_LOG=\"3 2 8 4 0 4 5 0 2\"/></METADATA><ROWDATA>"
            "<ROW LOTE=\"1\" DESCITEM=\"Mesa &quot;L&quot;&#013;&#010;a\xE7o\" QUANTIDADE=\"2.5\" DATAPROPOSTA=\"20260131\""
            " VALIDAMARCAESP=\"TRUE\" MEMO=\"texto longo\" GRANDE=\"9007199254740993\" QUANDO=\"20260131T10:20:30000\"/>"
            "<ROW RowState=\"1\" LOTE=\"2\" VALIDAMARCAESP=\"FALSE\"/>"
            "<ROW RowState=\"8\" LOTE=\"2\" QUANTIDADE=\"-0.125\" VALIDAMARCAESP=\"FALSE\"/>"
            "<ROW RowState=\"4\" LOTE=\"3\" DESCITEM=\"\"/>"
            "<ROW RowState=\"2\" LOTE=\"4\"/>"
            "</ROWDATA></DATAPACKET>";
        const DataPacket p = ReadPacket(text, QStringLiteral("Comercial.xml"));
        QCOMPARE(p.fields.size(), 8);
        QCOMPARE(p.fields[1].type, FieldType::String);
        QCOMPARE(p.fields[1].width, 2000);
        // A field type that is not interpreted is read as Other. Its values stay text, and all its
        // attributes are kept in the order of the file, attrname and fieldtype among them, so
        // SUBTYPE is at index 2.
        QCOMPARE(p.fields[5].type, FieldType::Other);
        QCOMPARE(p.fields[5].attributes.size(), 4);
        QCOMPARE(p.fields[5].attributes[2], qMakePair(QStringLiteral("SUBTYPE"), QStringLiteral("Text")));
        QCOMPARE(p.fields[0].attributes[2], qMakePair(QStringLiteral("required"), QStringLiteral("true")));
        // CHANGE_LOG stands in PARAMS in the file but is taken out into its own list, so only two
        // of the three attributes are left here.
        QCOMPARE(p.params.size(), 2);
        QCOMPARE(p.params[0], qMakePair(QStringLiteral("LCID"), QStringLiteral("1046")));
        QCOMPARE(p.changeLog, (QVector<int>{3, 2, 8, 4, 0, 4, 5, 0, 2}));
        QCOMPARE(p.rows.size(), 5);
        const QVector<QVariant> &r0 = p.rows[0].values;
        // The type id is checked as well as the value, because a QVariant holding the text "1"
        // would convert to the same number.
        QCOMPARE(r0[0].typeId(), QMetaType::Int);
        QCOMPARE(r0[1].toString(), QStringLiteral(u"Mesa \"L\"\r\naço"));
        QCOMPARE(r0[2].toDouble(), 2.5);
        QCOMPARE(r0[3].toDate(), QDate(2026, 1, 31));
        QCOMPARE(r0[4].typeId(), QMetaType::Bool);
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold; a detour
        // through double would end in 992.
        QCOMPARE(r0[6].toString(), QStringLiteral("9007199254740993"));  // carried as text, not rounded
        QCOMPARE(r0[7].toString(), QStringLiteral("20260131T10:20:30000"));
        QCOMPARE(p.rows[1].rowState, int(RowOriginal));
        QVERIFY(!p.rows[1].values[1].isValid());
        QCOMPARE(p.rows[2].values[2].toDouble(), -0.125);
        // An attribute with empty text is an empty string, and a missing attribute is null.
        // QString compares a null and an empty string as equal, so isValid() is what really tells
        // the two apart.
        QCOMPARE(p.rows[3].values[1], QVariant(QString()));  // empty, not null
        QVERIFY(p.rows[3].values[1].isValid());
        QCOMPARE(p.rows[4].rowState, int(RowDeleted));

        // The second comparison reads under another file name: the name serves the error messages
        // and is no part of the packet.
        QCOMPARE(WritePacket(p), text);
        QCOMPARE(ReadPacket(WritePacket(p), QStringLiteral("x")), p);
    }

    // A field the program changed is written with its new name, type and width, in the place of the
    // attributes it came with.
    void changedFieldOverridesItsAttributes()
    {
        // WIDTH comes first and attrname is not in its usual place, so the result shows whether
        // the new values went into the old positions or were added in the usual order.
        DataPacket p = ReadPacket(packetText("<FIELD WIDTH=\"10\" attrname=\"Desc\" SUBTYPE=\"x\" fieldtype=\"string\"/>", ""),
                                  QStringLiteral("t.xml"));
        p.fields[0].width = 30;
        p.fields[0].name = QStringLiteral("DESC");
        QVERIFY(WritePacket(p).contains("<FIELD WIDTH=\"30\" attrname=\"DESC\" SUBTYPE=\"x\" fieldtype=\"string\"/>"));
    }

    // Larger packets, where the literal tests have only a handful of rows. Names, types, widths
    // and values are compared one by one, so a failure points at what differs, and the last step
    // asks that writing what was read gives the same bytes.
    void generatedPacketsRoundTrip()
    {
        for (const DataPacket &p : {gen::MakeComercial(500), gen::MakeComercial(50, true), gen::MakeTecnica(700)}) {
            const QByteArray bytes = WritePacket(p);
            const DataPacket back = ReadPacket(bytes, QStringLiteral("gerado.xml"));
            QCOMPARE(back.rows.size(), p.rows.size());
            for (qsizetype i = 0; i < p.fields.size(); ++i) {
                QCOMPARE(back.fields[i].name, p.fields[i].name);
                QCOMPARE(back.fields[i].type, p.fields[i].type);
                QCOMPARE(back.fields[i].width, p.fields[i].width);
            }
            for (qsizetype r = 0; r < p.rows.size(); ++r)
                QCOMPARE(back.rows[r].values, p.rows[r].values);
            QCOMPARE(WritePacket(back), bytes);
        }
        // The field counts are pinned here, so adding or removing a stored field shows up in this
        // test.
        QCOMPARE(gen::ComercialPacketFields().size(), 32);  // VALORITEM is calculated, never stored
        QCOMPARE(gen::TecnicaPacketFields().size(), 24);
    }

    // Equal values of one column in consecutive rows share one string: memory of big sets.
    void equalValuesShareTheirText()
    {
        // Equal text is not enough: the data pointers must be the same. toString() on a variant
        // that holds a QString gives an implicitly shared copy, so the pointers compared are those
        // of the text kept in the rows.
        const DataPacket p = ReadPacket(WritePacket(gen::MakeComercial(30)), QStringLiteral("c.xml"));
        const QString a = p.rows[1].values[2].toString();
        const QString b = p.rows[2].values[2].toString();
        QCOMPARE(a, b);
        QCOMPARE(a.constData(), b.constData());
    }

    // The reader of files takes the rows in pieces: the same packet as the whole reader at every
    // piece size, and equal values of a column still share their text across a cut.
    void readsInPiecesAsWhole()
    {
        for (const DataPacket &p : {gen::MakeComercial(500), gen::MakeComercial(50, true), gen::MakeTecnica(700)}) {
            const QByteArray bytes = WritePacket(p);
            const DataPacket whole = ReadPacket(bytes, QStringLiteral("gerado.xml"));
            // With a piece of one byte no row fits in a piece, so rows must be put together across
            // cuts. The largest size is 16 MiB.
            for (const qsizetype piece : {1, 100, 4096, 65536, 1 << 24}) {
                // Starts false and must come back true. Without this check the test could pass
                // although the whole reader had done the work.
                bool inPieces = false;
                const DataPacket back = ReadPacketInPieces(bytes, QStringLiteral("gerado.xml"), piece, &inPieces);
                QVERIFY(inPieces);
                QVERIFY(back == whole);
                int shared = 0;
                for (qsizetype r = 1; r < back.rows.size(); ++r) {
                    for (qsizetype i = 0; i < back.fields.size(); ++i) {
                        const QVariant &a = back.rows[r - 1].values[i], &b = back.rows[r].values[i];
                        // Nulls and numbers have no text to share, and differing neighbours have
                        // no reason to. Only pairs of equal strings in consecutive rows are held
                        // to one buffer.
                        if (a.typeId() != QMetaType::QString || a != b)
                            continue;
                        QCOMPARE(a.toString().constData(), b.toString().constData());
                        ++shared;
                    }
                }
                // Makes sure that the loop compared something: on average more than one shared
                // text per row must have been found.
                QVERIFY(shared > back.rows.size());
            }
        }
    }

    // ------------------------------------------------------------ reading what others write

    void readsForgivingForms_data()
    {
        // Each row is another spelling of a packet with the fields LOTE and DESCITEM and a single
        // row, apart from the last one, whose second field has an accented name. The test can
        // therefore ask the same things of all of them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lote");
        QTest::addColumn<QString>("desc");
        const QByteArray fields = kLoteDesc;
        QTest::newRow("line breaks and indent")
            << QByteArray("<?xml version=\"1.0\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n  <METADATA>\n    <FIELDS>\n      "
                          "<FIELD attrname=\"LOTE\" fieldtype=\"i4\" />\n      <FIELD fieldtype=\"string\" WIDTH=\"50\" attrname=\"DESCITEM\"/>\n"
                          "    </FIELDS>\n    <PARAMS />\n  </METADATA>\n  <ROWDATA>\n    <ROW DESCITEM=\"a\" LOTE=\"7\" />\n"
                          "  </ROWDATA>\n</DATAPACKET>\n")
            << 7 << QStringLiteral("a");
        // XML tells upper from lower case, but this reader does not, for elements, attributes,
        // field types and the field names used in ROW. A RowState of 0 is accepted as well.
        QTest::newRow("names in other case")
            << QByteArray("<datapacket version=\"2.0\"><Metadata><fields><field ATTRNAME=\"LOTE\" FieldType=\"I4\"/>"
                          "<Field AttrName=\"DESCITEM\" FIELDTYPE=\"String\" width=\"50\"/></fields></Metadata>"
                          "<rowdata><row rowstate=\"0\" lote=\"8\" DescItem=\"b\"/></rowdata></datapacket>")
            << 8 << QStringLiteral("b");
        QTest::newRow("no PARAMS, no declaration") << QByteArray("<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA>"
                                                                 "<ROWDATA><ROW LOTE=\"9\" DESCITEM=\"c\"/></ROWDATA></DATAPACKET>")
                                                   << 9 << QStringLiteral("c");
        // The encoding goes in before standalone, the order XML asks for. Without a declared
        // encoding or a mark the same bytes would be read as cp1252, two or three characters for
        // each one here.
        QTest::newRow("UTF-8 declared") << packetText(fields, "<ROW LOTE=\"1\" DESCITEM=\"a\xC3\xA7\xC3\xA3o \xE2\x98\x83\"/>")
                                                   .replace("standalone", "encoding=\"UTF-8\" standalone")
                                        << 1 << QStringLiteral(u"ação ☃");
        // The mark alone settles the encoding, although the declaration names none.
        QTest::newRow("UTF-8 BOM") << "\xEF\xBB\xBF" + packetText(fields, "<ROW LOTE=\"1\" DESCITEM=\"\xC3\xA9\"/>") << 1
                                   << QStringLiteral(u"é");
        QTest::newRow("windows-1252 declared")
            << packetText(fields, "<ROW LOTE=\"1\" DESCITEM=\"\x80\xE9\"/>").replace("standalone", "encoding=\"windows-1252\" standalone")
            << 1 << QStringLiteral(u"€é");
        QTest::newRow("ISO-8859-1 declared")
            << packetText(fields, "<ROW LOTE=\"1\" DESCITEM=\"\xE9\"/>").replace("standalone", "encoding=\"ISO-8859-1\" standalone") << 1
            << QStringLiteral(u"é");
        // A leading plus, hexadecimal with x or X, and zeros in front are all accepted; 0x1F600
        // must become a surrogate pair.
        QTest::newRow("numeric references") << packetText(fields, "<ROW LOTE=\"+12\" DESCITEM=\"&#65;&#x42;&#X43;&#0013;&#8364;&#x1F600;\"/>")
                                            << 12 << QStringLiteral(u"ABC\r€\U0001F600");
        // CR LF counts as one line end and gives one blank, not two, so the five control and break
        // bytes before b, c and d leave three blanks.
        QTest::newRow("raw line break reads as blank") << packetText(fields, "<ROW LOTE=\"1\" DESCITEM=\"a\r\nb\nc\td\"/>") << 1
                                                       << QStringLiteral("a b c d");
        QTest::newRow("single quotes") << packetText(fields, "<ROW LOTE='2' DESCITEM='x \"y\"'/>") << 2 << QStringLiteral("x \"y\"");
        // The packet's own declaration is cut off by mid(38), since a declaration is allowed only
        // at the very start of a document.
        QTest::newRow("comment and DOCTYPE without entities")
            << "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET><!-- do sistema -->"
                   + packetText(fields, "<ROW LOTE=\"3\" DESCITEM=\"d\"/>").mid(38)
            << 3 << QStringLiteral("d");
        // Only the mark at the start of the file says something about the encoding. The same
        // character inside a value is data and must stay.
        QTest::newRow("BOM inside a UTF-8 value")
            << "\xEF\xBB\xBF" + packetText(fields, "<ROW LOTE=\"1\" DESCITEM=\"\xEF\xBB\xBF\xC3\xA9\xEF\xBB\xBF\"/>") << 1
            << QStringLiteral(u"\uFEFFé\uFEFF");
        QTest::newRow("accented field name")
            << packetText("<FIELD attrname=\"LOTE\" fieldtype=\"i4\"/><FIELD attrname=\"DESCRI\xC7\xC3O\" fieldtype=\"string\" WIDTH=\"50\"/>",
                          "<ROW LOTE=\"4\" DESCRI\xC7\xC3O=\"e\"/>")
            << 4 << QStringLiteral("e");
    }
    void readsForgivingForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lote);
        QFETCH(QString, desc);
        const DataPacket p = ReadPacket(bytes, QStringLiteral("Comercial.xml"));
        // Seven bytes cut tags, names and references in the middle, so each form is also met
        // across an edge. The pieces need not actually be used here, only the result has to be
        // equal.
        for (const qsizetype piece : {1, 7, 4096})
            QVERIFY(ReadPacketInPieces(bytes, QStringLiteral("Comercial.xml"), piece) == p);
        QCOMPARE(p.fields.size(), 2);
        QCOMPARE(p.fields[0].type, FieldType::Integer);
        QCOMPARE(p.fields[1].type, FieldType::String);
        QCOMPARE(p.fields[1].width, 50);
        QCOMPARE(p.rows.size(), 1);
        QCOMPARE(p.rows[0].values[0], QVariant(lote));
        QCOMPARE(p.rows[0].values[1].toString(), desc);
    }

    // ------------------------------------------------------------ bad input

    void badInput_data()
    {
        // `problem` is a part of the message and not the whole of it: enough to show that the
        // input was refused for the right reason, while the rest of the wording may change.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QByteArray f = kLoteDesc;
        // A valid packet from which the truncated, doubled and wrongly encoded inputs are made, so
        // that only the one change can be the cause of the error.
        const QByteArray good = packetText(f, "<ROW LOTE=\"1\" DESCITEM=\"abc\"/><ROW LOTE=\"2\"/>");
        auto oneField = [](const char *type, const QByteArray &value) {
            return packetText(QByteArray("<FIELD attrname=\"CAMPO\" fieldtype=\"") + type + "\"/>", "<ROW CAMPO=\"" + value + "\"/>");
        };
        QTest::newRow("empty") << QByteArray() << QStringLiteral("vazio");
        QTest::newRow("blanks only") << QByteArray(" \r\n\t") << QStringLiteral("vazio");
        // The length is given because the bytes contain NULs; the constructor without it would
        // stop at the first one and test a shorter input.
        QTest::newRow("binary packet") << QByteArray("\x96\x19\xE0\xBD\x01\x00\x00\x00\x18\x00", 10) << QStringLiteral("formato binário");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0D\0", 6) << QStringLiteral("UTF-16");
        QTest::newRow("NUL bytes") << QByteArray("<DATAPACKET>\0</DATAPACKET>", 26) << QStringLiteral("nulos");
        QTest::newRow("malformed") << QByteArray("<DATAPACKET><METADATA></DATAPACKET>") << QStringLiteral("XML malformado");
        QTest::newRow("broken attribute") << packetText(f, "<ROW LOTE=1/>") << QStringLiteral("XML malformado");
        // The closing tags take 23 bytes, so cutting 30 removes seven more and leaves the last row
        // ending in "<ROW LOT". A file cut short gets a message of its own, different from one
        // that is malformed.
        QTest::newRow("truncated") << good.left(good.size() - 30) << QStringLiteral("XML incompleto");
        QTest::newRow("truncated in a value") << good.left(good.indexOf("abc") + 1) << QStringLiteral("XML incompleto");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><PACOTE/>") << QStringLiteral("DATAPACKET");
        QTest::newRow("two roots") << good + "<DATAPACKET/>" << QStringLiteral("raiz");
        QTest::newRow("no METADATA") << QByteArray("<DATAPACKET><ROWDATA/></DATAPACKET>") << QStringLiteral("METADATA");
        QTest::newRow("no FIELDS") << QByteArray("<DATAPACKET><METADATA><PARAMS/></METADATA><ROWDATA/></DATAPACKET>") << QStringLiteral("FIELDS");
        QTest::newRow("no ROWDATA") << QByteArray("<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>") << QStringLiteral("ROWDATA");
        QTest::newRow("FIELD without attrname") << packetText("<FIELD fieldtype=\"i4\"/>", "") << QStringLiteral("attrname");
        QTest::newRow("FIELD without fieldtype") << packetText("<FIELD attrname=\"LOTE\"/>", "") << QStringLiteral("fieldtype");
        QTest::newRow("FIELD with an empty fieldtype") << packetText("<FIELD attrname=\"LOTE\" fieldtype=\"\"/>", "")
                                                       << QStringLiteral("fieldtype");
        // Field names are compared without regard to case, so lote collides with LOTE. The message
        // quotes the name as the second field spells it.
        QTest::newRow("field twice") << packetText(f + "<FIELD attrname=\"lote\" fieldtype=\"i4\"/>", "") << QStringLiteral("'lote'");
        QTest::newRow("bad WIDTH") << packetText("<FIELD attrname=\"D\" fieldtype=\"string\" WIDTH=\"x\"/>", "") << QStringLiteral("WIDTH");
        QTest::newRow("field name not a name") << packetText("<FIELD attrname=\"A B\" fieldtype=\"i4\"/>", "") << QStringLiteral("'A B'");
        QTest::newRow("text in i4") << oneField("i4", "abc") << QStringLiteral("'abc' inválido para o campo 'CAMPO'");
        // One more than the largest i4, 2147483647.
        QTest::newRow("i4 overflow") << oneField("i4", "2147483648") << QStringLiteral("'2147483648'");
        // Only a missing attribute means null. An empty one is a value, and no number can be read
        // from it.
        QTest::newRow("empty i4") << oneField("i4", "") << QStringLiteral("'CAMPO'");
        // The decimal sign in a packet is a point, even where the user's formats use a comma.
        QTest::newRow("decimal comma") << oneField("r8", "1,5") << QStringLiteral("'1,5'");
        QTest::newRow("text in r8") << oneField("r8", "abc") << QStringLiteral("'abc'");
        QTest::newRow("r8 overflow") << oneField("r8", "1e400") << QStringLiteral("'1e400'");
        // Number parsers commonly accept "nan", so it takes a check of its own. The writer refuses
        // it too.
        QTest::newRow("r8 nan") << oneField("r8", "nan") << QStringLiteral("'nan'");
        QTest::newRow("month 13") << oneField("date", "20261345") << QStringLiteral("'20261345'");
        // 2027 is no leap year; the form of the date is right and only the calendar refuses it.
        QTest::newRow("29 February 2027") << oneField("date", "20270229") << QStringLiteral("'20270229'");
        QTest::newRow("ISO date") << oneField("date", "2026-01-01") << QStringLiteral("'2026-01-01'");
        QTest::newRow("boolean sim") << oneField("boolean", "sim") << QStringLiteral("'sim'");
        QTest::newRow("attribute of no field") << packetText(f, "<ROW LOTE=\"1\" OUTRO=\"x\"/>") << QStringLiteral("'OUTRO'");
        // Here the message gives the name as the field defines it, LOTE, and not the spelling
        // found in the row.
        QTest::newRow("field twice in a row") << packetText(f, "<ROW LOTE=\"1\" lote=\"2\"/>") << QStringLiteral("'LOTE'");
        QTest::newRow("element in ROWDATA") << packetText(f, "<LINHA/>") << QStringLiteral("'LINHA'");
        QTest::newRow("RowState 3") << packetText(f, "<ROW RowState=\"3\" LOTE=\"1\"/>") << QStringLiteral("RowState '3'");
        QTest::newRow("RowState 16") << packetText(f, "<ROW RowState=\"16\"/>") << QStringLiteral("RowState '16'");
        QTest::newRow("RowState text") << packetText(f, "<ROW RowState=\"x\"/>") << QStringLiteral("RowState");
        // Two numbers do not make an entry of three. The leading blank is needed because the text
        // is placed directly after "<PARAMS".
        QTest::newRow("CHANGE_LOG not in threes") << packetText(f, "<ROW LOTE=\"1\"/>", " CHANGE_LOG=\"1 0\"") << QStringLiteral("CHANGE_LOG");
        // The packet has one row and the entry speaks of record 2. Letting it through would leave
        // the log pointing at a row that does not exist.
        QTest::newRow("CHANGE_LOG past the rows") << packetText(f, "<ROW LOTE=\"1\"/>", " CHANGE_LOG=\"2 0 4\"") << QStringLiteral("CHANGE_LOG");
        QTest::newRow("CHANGE_LOG original past the rows")
            << packetText(f, "<ROW LOTE=\"1\"/>", " CHANGE_LOG=\"1 5 8\"") << QStringLiteral("CHANGE_LOG");
        // Records count from 1, so 0 is no record. As the second number of an entry 0 is allowed
        // and means that nothing is replaced.
        QTest::newRow("CHANGE_LOG entry 0") << packetText(f, "<ROW LOTE=\"1\"/>", " CHANGE_LOG=\"0 0 4\"") << QStringLiteral("CHANGE_LOG");
        QTest::newRow("CHANGE_LOG text") << packetText(f, "<ROW LOTE=\"1\"/>", " CHANGE_LOG=\"a b c\"") << QStringLiteral("CHANGE_LOG");
        // nbsp belongs to HTML; XML itself defines only amp, lt, gt, quot and apos.
        QTest::newRow("unknown entity") << packetText(f, "<ROW DESCITEM=\"&nbsp;\"/>") << QStringLiteral("&nbsp;");
        QTest::newRow("bare ampersand") << packetText(f, "<ROW DESCITEM=\"a & b\"/>") << QStringLiteral("'&'");
        QTest::newRow("reference to NUL") << packetText(f, "<ROW DESCITEM=\"&#0;\"/>") << QStringLiteral("&#0;");
        QTest::newRow("reference to a surrogate") << packetText(f, "<ROW DESCITEM=\"&#xD800;\"/>") << QStringLiteral("&#xD800;");
        QTest::newRow("reference past Unicode") << packetText(f, "<ROW DESCITEM=\"&#x110000;\"/>") << QStringLiteral("&#x110000;");
        // A DOCTYPE may stand there, but the entities it declares are not expanded. The reference
        // itself is reported, even though its definition is at hand.
        QTest::newRow("internal entity")
            << "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY e \"expandido\">]>"
                   + packetText(f, "<ROW DESCITEM=\"&e;\"/>").mid(38)
            << QStringLiteral("&e;");
        QTest::newRow("external entity")
            << "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                   + packetText(f, "<ROW DESCITEM=\"&x;\"/>").mid(38)
            << QStringLiteral("&x;");
        // Each level repeats the one below ten times, so d would stand for 10000 letters. The
        // refusal comes at the reference &d; and names it.
        QTest::newRow("billion laughs")
            << "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                   + packetText(f, "<ROW DESCITEM=\"&d;\"/>").mid(38)
            << QStringLiteral("&d;");
        QTest::newRow("unsupported encoding") << QByteArray(good).replace("standalone", "encoding=\"Shift_JIS\" standalone")
                                              << QStringLiteral("Shift_JIS");
        // Mark and declaration contradict each other, and neither wins: the file is refused.
        QTest::newRow("BOM against declaration") << "\xEF\xBB\xBF" + QByteArray(good).replace("standalone", "encoding=\"windows-1252\" standalone")
                                                 << QStringLiteral("UTF-8");
        QTest::newRow("nested dataset") << packetText("<FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS/></FIELD>", "")
                                        << QStringLiteral("aninhado");
        // Names are matched as they are kept: a mark in front makes another name, not a WIDTH.
        const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // mid(38) removes the declaration of packetText so that the one with UTF-8 can take its
        // place. The mark is three bytes there and one character in the name quoted by the
        // message.
        QTest::newRow("BOM before a FIELD attribute name")
            << utf8 + packetText("<FIELD \xEF\xBB\xBFwidth=\"5\" attrname=\"D\" fieldtype=\"string\" WIDTH=\"40\"/>", "").mid(38)
            << QStringLiteral(u"nome de atributo não suportado '\uFEFFwidth'");
        QTest::newRow("BOM before a ROW attribute name")
            << utf8 + packetText(f, "<ROW \xEF\xBB\xBFLOTE=\"1\"/>").mid(38) << QStringLiteral(u"'\uFEFFLOTE'");
        QTest::newRow("FIELD attribute twice") << packetText("<FIELD attrname=\"D\" fieldtype=\"string\" WIDTH=\"5\" WIDTH=\"9\"/>", "")
                                               << QStringLiteral("o atributo 'WIDTH' aparece mais de uma vez no campo nº 1");
        QTest::newRow("FIELD attribute twice in other case")
            << packetText("<FIELD attrname=\"D\" fieldtype=\"string\" WIDTH=\"5\" width=\"9\"/>", "") << QStringLiteral("'width' aparece mais de uma vez");
        QTest::newRow("PARAMS attribute twice") << packetText(f, "", " LCID=\"1046\" LCID=\"1033\"")
                                                << QStringLiteral("o atributo 'LCID' aparece mais de uma vez em PARAMS");
        // The second attribute is empty and in another case, and still counts as a repetition.
        QTest::newRow("CHANGE_LOG twice") << packetText(f, "<ROW LOTE=\"1\"/>", " CHANGE_LOG=\"1 0 4\" change_log=\"\"")
                                          << QStringLiteral("'change_log' aparece mais de uma vez");
        // In a ROW the attribute RowState carries the state of the row, so a field of that name,
        // in whatever case, could not be told from it.
        QTest::newRow("field named RowState") << packetText(f + "<FIELD attrname=\"ROWSTATE\" fieldtype=\"i4\"/>", "")
                                              << QStringLiteral("o nome de campo 'ROWSTATE' é reservado");
        QTest::newRow("RowState twice") << packetText(f, "<ROW RowState=\"4\" RowState=\"8\" LOTE=\"1\"/>", " CHANGE_LOG=\"1 0 4\"")
                                        << QStringLiteral("RowState aparece mais de uma vez no registro 1");
        QTest::newRow("colon at the start of a name")
            << packetText("<FIELD attrname=\"D\" fieldtype=\"string\" :WIDTH=\"9\"/>", "") << QStringLiteral("':WIDTH'");
        QTest::newRow("colon at the end of a name") << packetText(f, "", " LCI:=\"1\"") << QStringLiteral("'LCI:'");
        QTest::newRow("two colons in a name") << packetText("<FIELD attrname=\"a:b:c\" fieldtype=\"i4\"/>", "") << QStringLiteral("'a:b:c'");
        // What XML cannot hold, as a reference or raw: refused with the row and the field.
        QTest::newRow("reference to U+0001") << packetText(f, "<ROW LOTE=\"1\"/><ROW DESCITEM=\"a&#001;b\"/>")
                                             << QStringLiteral("valor inválido no campo 'DESCITEM' do registro 2");
        QTest::newRow("reference to U+001F") << packetText(f, "<ROW DESCITEM=\"&#x1F;\"/>") << QStringLiteral("&#x1F;");
        QTest::newRow("reference to U+FFFE") << packetText(f, "<ROW DESCITEM=\"&#65534;\"/>") << QStringLiteral("&#65534;");
        // The literal is split because a hexadecimal escape takes all the hex digits that follow:
        // joined, \x02b would be one escape and the b would be lost.
        QTest::newRow("raw control byte") << packetText(f, "<ROW LOTE=\"1\"/><ROW DESCITEM=\"a\x02" "b\"/>")
                                          << QStringLiteral("valor inválido no campo 'DESCITEM' do registro 2: caractere de controle "
                                                            "U+0002, que o XML não permite");
        QTest::newRow("raw control byte in PARAMS") << packetText(f, "", " X=\"\x1B\"") << QStringLiteral("U+001B");
        // A file whose bytes are not the encoding it declares or marks is never read as something else.
        QTest::newRow("cp1252 behind a UTF-8 mark") << "\xEF\xBB\xBF" + packetText(f, "<ROW DESCITEM=\"S\xE3o Jo\xE3o\"/>")
                                                    << QStringLiteral("UTF-8 inválido na linha 1, coluna ");
        QTest::newRow("cp1252 declared as UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATAPACKET><METADATA><FIELDS>") + f
                   + "</FIELDS></METADATA>\n<ROWDATA>\n<ROW DESCITEM=\"V\xE1rzea\"/></ROWDATA></DATAPACKET>"
            << QStringLiteral("Arquivo 'Comercial.xml': UTF-8 inválido na linha 4, coluna 17");
        // C0 A9 spells the closing parenthesis in two bytes although one is enough, a form UTF-8
        // forbids.
        QTest::newRow("overlong UTF-8") << utf8 + packetText(f, "<ROW DESCITEM=\"\xC0\xA9\"/>").mid(38) << QStringLiteral("UTF-8 inválido");
        QTest::newRow("UTF-8 surrogate") << utf8 + packetText(f, "<ROW DESCITEM=\"\xED\xA0\x80\"/>").mid(38) << QStringLiteral("UTF-8 inválido");
        // These bytes are well-formed UTF-8, but U+FFFF is no XML character. The message therefore
        // speaks of the character and not of the encoding.
        QTest::newRow("UTF-8 U+FFFF") << utf8 + packetText(f, "<ROW DESCITEM=\"\xEF\xBF\xBF\"/>").mid(38)
                                      << QStringLiteral("caractere que o XML não permite na linha 1");
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        try {
            ReadPacket(bytes, QStringLiteral("Comercial.xml"));
            QFAIL("read without error");
        } catch (const EDatabaseError &e) {
            // The message must begin with the name handed to ReadPacket, since the user has
            // several files and needs to know which one is bad.
            QVERIFY2(e.Message().startsWith(QStringLiteral("Arquivo 'Comercial.xml': ")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(problem), qPrintable(e.Message()));
            // Some inputs are long or odd. The limit keeps the message fit for a dialog, whatever
            // part of the input it quotes.
            QVERIFY2(e.Message().size() < 300, qPrintable(e.Message()));
            // The reader of files says the same, whatever its pieces.
            for (const qsizetype piece : {1, 7, 4096}) {
                // Starts true, so finding it false afterwards proves that the reader set it,
                // although it left by an exception. The whole message is compared, so row, line
                // and column numbers must not depend on where the pieces were cut.
                bool inPieces = true;
                try {
                    ReadPacketInPieces(bytes, QStringLiteral("Comercial.xml"), piece, &inPieces);
                    QFAIL("read in pieces without error");
                } catch (const EDatabaseError &again) {
                    QCOMPARE(again.Message(), e.Message());
                    QVERIFY(!inPieces);
                }
            }
        }
    }

    // Megabytes in one attribute: read fine as text, and quoted briefly when it is no number.
    void hugeAttributes()
    {
        const QByteArray big(8 * 1024 * 1024, 'x');
        const DataPacket p = ReadPacket(packetText(kLoteDesc, "<ROW DESCITEM=\"" + big + "\"/>"), QStringLiteral("grande.xml"));
        QCOMPARE(p.rows[0].values[1].toString().size(), big.size());
        // The 18 bytes around the value are the 15 of <ROW DESCITEM=" and the 3 of "/>. LOTE is
        // null and adds nothing.
        QCOMPARE(rowData(WritePacket(p)).size(), big.size() + 18);
        try {
            // The same eight megabytes in the i4 field cannot be a number. The message must stay
            // under 200 characters, so only the start of the value can be quoted.
            ReadPacket(packetText(kLoteDesc, "<ROW LOTE=\"" + big + "\"/>"), QStringLiteral("grande.xml"));
            QFAIL("read without error");
        } catch (const EDatabaseError &e) {
            QVERIFY(e.Message().contains(QStringLiteral("grande.xml")));
            QVERIFY(e.Message().size() < 200);
        }
    }

    // ------------------------------------------------------------ files

    void readFileErrorsNameTheFile()
    {
        // Two kinds of exception are told apart here: EFileError when the file cannot be opened,
        // EDatabaseError when its size or its content is refused.
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("Tecnica.xml"));
        try {
            ReadPacketFile(missing);
            QFAIL("read a missing file");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("'Tecnica.xml'")), qPrintable(e.Message()));
        }
        // Far too big: refused from its size, before anything is read (the file is sparse).
        const QString huge = dir.filePath(QStringLiteral(u"Cotação.xml"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<DATAPACKET>");
            // One byte past the limit, the smallest size that must be refused. The block closes
            // the file before it is read, and its content is no full packet, so the message about
            // the size shows which check came first.
            QVERIFY(f.resize(MaxPacketFileSize + 1));
        }
        try {
            ReadPacketFile(huge);
            QFAIL("read a huge file");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral(u"'Cotação.xml'")) && e.Message().contains(QStringLiteral("grande demais")),
                     qPrintable(e.Message()));
        }
        const QString bad = dir.filePath(QStringLiteral("Comercial.xml"));
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<DATAPACKET><METADATA>");
        }
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadPacketFile(bad));
    }

    void writeFileReplacesInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Comercial.xml"));
        const DataPacket small = gen::MakeComercial(3);
        // The longer packet is written first. Had the second write gone over it without cutting it
        // short, the rest of the 40 rows would follow the 3 and the file would not read.
        WritePacketFile(path, gen::MakeComercial(40));
        WritePacketFile(path, small);
        QCOMPARE(ReadPacketFile(path), ReadPacket(WritePacket(small), QString()));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Comercial.xml")});
    }

    // The file is made and written in pieces: what reaches it is byte for byte what WritePacket
    // gives, across many pieces and values that straddle their edges (accents, escapes, references).
    void writeFileHoldsTheBytesOfWritePacket()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Comercial.xml"));
        DataPacket p = gen::MakeComercial(2500);
        const int desc = [&] {
            for (int i = 0; i < p.fields.size(); ++i)
                if (p.fields[i].name == QLatin1String("DESCITEM"))
                    return i;
            return -1;
        }();
        QVERIFY(desc >= 0);
        // Every seventh row gets characters of one byte, references and a surrogate pair, followed
        // by 0 to 299 letters. The changing length moves the later values along, so that the edges
        // of the pieces fall at many different places in them.
        for (int r = 0; r < p.rows.size(); r += 7)
            p.rows[r].values[desc] = QStringLiteral(u"ação <&> \"'\\ ≤ Ω 😀 ") + QString(r % 300, QLatin1Char('x'));
        const QByteArray bytes = WritePacket(p);
        // Over a megabyte, so that the writing really takes several pieces.
        QVERIFY(bytes.size() > 1024 * 1024);
        WritePacketFile(path, p);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // A value that comes again in later rows is copied from where it was written: the bytes are
    // those of the same packet whose every text is a copy of its own and shares nothing.
    void repeatedValuesWriteTheSameBytes()
    {
        const DataPacket shared = gen::MakeComercial(3000);
        DataPacket own = shared;
        for (PacketRow &r : own.rows) {
            // Copying the packet shares the value lists and their texts. Building each QString
            // anew from pointer and size makes a real copy; assigning the string would only share
            // it again.
            r.values.detach();
            for (QVariant &v : r.values)
                if (v.typeId() == QMetaType::QString) {
                    const QString text = v.toString();
                    v = QVariant(QString(text.constData(), text.size()));
                }
        }
        // Checks the premise: if the two packets still shared their text, the comparisons below
        // would prove nothing.
        QVERIFY(own.rows[1].values[2].toString().constData() != shared.rows[1].values[2].toString().constData());
        QCOMPARE(WritePacket(shared), WritePacket(own));

        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.xml")), b = dir.filePath(QStringLiteral("b.xml"));
        // The file writer works in pieces, so an earlier value may already have left its buffer
        // when it comes again. This is checked apart from the writer in memory.
        WritePacketFile(a, shared);
        WritePacketFile(b, own);
        QFile fa(a), fb(b);
        QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        QCOMPARE(fa.readAll(), fb.readAll());

        // Numbers equal as doubles but not bit for bit are written apart.
        DataPacket zeros;
        zeros.fields = {field("V", FieldType::Float)};
        // 0.0 == -0.0 is true, so a writer that copies the previous text when the numbers compare
        // equal would write "0" for the second row. Both changes of sign and both repetitions are
        // in the list.
        zeros.rows = {row({0.0}), row({-0.0}), row({-0.0}), row({0.0}), row({1.5}), row({1.5})};
        QCOMPARE(rowData(WritePacket(zeros)),
                 QByteArray("<ROW V=\"0\"/><ROW V=\"-0\"/><ROW V=\"-0\"/><ROW V=\"0\"/><ROW V=\"1.5\"/><ROW V=\"1.5\"/>"));
    }

    // A value that cannot be written, far into the file: the old content stays, nothing is left beside it.
    void writeFileRefusedHalfWayLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Comercial.xml"));
        WritePacketFile(path, gen::MakeComercial(3));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        // Closed before the write, since Windows does not let a file be replaced while it is held
        // open like this. It is opened again by its path afterwards, to see what the path leads to
        // then.
        f.close();
        DataPacket p = gen::MakeComercial(3000);
        for (int i = 0; i < p.fields.size(); ++i)
            if (p.fields[i].name == QLatin1String("DESCITEM"))
                p.rows[2900].values[i] = QStringLiteral("fim\x01");
        // The bad value is in record 2901 of 3000, so much of the packet has been made by the time
        // it is found.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, WritePacketFile(path, p));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Comercial.xml")});
    }

    // A read-only file stops the write, for root as well (renaming over it would succeed).
    void writeFileRefusesReadOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Comercial.xml"));
        WritePacketFile(path, gen::MakeComercial(3));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray before = f.readAll();
        f.close();
        // Leaves read permission only. The writer has to look at the permission itself, because
        // replacing a file by renaming depends on the rights of the folder and not on those of the
        // file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        try {
            WritePacketFile(path, gen::MakeComercial(5));
            QFAIL("wrote a read-only file");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("'Comercial.xml'")), qPrintable(e.Message()));
        }
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), before);
        // The refused write must also clear away whatever it may have made beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Comercial.xml")});
    }

    void writeFileIntoMissingFolder()
    {
        QTemporaryDir dir;
        try {
            WritePacketFile(dir.filePath(QStringLiteral("nao/existe/Tecnica.xml")), gen::MakeTecnica(3));
            QFAIL("wrote into a missing folder");
        } catch (const EFileError &e) {
            // The message gives the file name alone, without the folders in front, and goes on
            // with the reason after the colon.
            QVERIFY2(e.Message().startsWith(QStringLiteral(u"Não foi possível gravar o arquivo 'Tecnica.xml': ")), qPrintable(e.Message()));
        }
    }

    // ------------------------------------------------------------ the example folder

    void examplesAreWhatTheGeneratorWrites_data()
    {
        // Paths are relative to the source folder. The first nine characters, "examples/", are cut
        // off in the test to get the same path under the generator's output folder.
        QTest::addColumn<QString>("file");
        QTest::newRow("commercial") << QStringLiteral("examples/Comercial.xml");
        QTest::newRow("technical") << QStringLiteral("examples/Tecnica.xml");
        QTest::newRow("quotation") << QStringLiteral(u"examples/cotacao/Cotação.xml");
    }
    void examplesAreWhatTheGeneratorWrites()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        // A change to the generator or to the writer's layout fails here until the committed
        // examples are made again. The last comparison also shows that the examples are in the
        // writer's own form.
        gen::WriteExamples(dir.path());
        const QString name = file.mid(9);
        QFile committed(QDir(sourceDir()).filePath(file)), made(QDir(dir.path()).filePath(name));
        QVERIFY(committed.open(QIODevice::ReadOnly));
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray bytes = committed.readAll();
        QCOMPARE(bytes, made.readAll());
        QCOMPARE(WritePacket(ReadPacket(bytes, name)), bytes);
    }

    // Other work relies on what these files contain, so the cases are checked in the data itself:
    // a header with no supplier yet, at least three lots, a description with a line break, and
    // technical items with few and with many options.
    void examplesShowTheCasesTheyAreFor()
    {
        const QDir ex(QDir(sourceDir()).filePath(QStringLiteral("examples")));
        const DataPacket c = ReadPacketFile(ex.filePath(QStringLiteral("Comercial.xml")));
        const DataPacket q = ReadPacketFile(ex.filePath(QStringLiteral(u"cotacao/Cotação.xml")));
        const DataPacket t = ReadPacketFile(ex.filePath(QStringLiteral("Tecnica.xml")));
        auto col = [](const DataPacket &p, const char *name) {
            for (int i = 0; i < p.fields.size(); ++i)
                if (p.fields[i].name == QLatin1String(name))
                    return i;
            return -1;
        };
        QCOMPARE(c.rows[0].values[col(c, "FORMAAPURACAO")].toString(), QStringLiteral("G"));
        // Type of person and number must be null, not empty, in the first row: isValid() tells the
        // difference.
        QVERIFY(!c.rows[0].values[col(c, "TIPOPESSOA")].isValid());
        QVERIFY(!c.rows[0].values[col(c, "CNPJ_CPF")].isValid());
        QSet<int> lots;
        bool crlf = false;
        // Looks for the CR LF pair as it is after reading, so the references in the file must have
        // come back as real line breaks.
        for (const PacketRow &r : c.rows) {
            lots.insert(r.values[col(c, "LOTE")].toInt());
            crlf |= r.values[col(c, "DESCITEM")].toString().contains(QStringLiteral("\r\n"));
        }
        QVERIFY(lots.size() >= 3);
        QVERIFY(crlf);
        for (const PacketRow &r : q.rows)
            QCOMPARE(r.values[col(q, "TIPO")].toInt(), 1);
        // Every technical row belongs to an item of the commercial file; one technical item has one option.
        QHash<QString, int> options;
        for (const PacketRow &r : t.rows) {
            const int lote = r.values[col(t, "LOTE")].toInt(), ordem = r.values[col(t, "ORDEM")].toInt();
            bool found = false;
            for (const PacketRow &cr : c.rows)
                found |= cr.values[col(c, "LOTE")].toInt() == lote && cr.values[col(c, "ORDEM")].toInt() == ordem;
            QVERIFY(found);
            // The key is lot, item, group and technical item, such as 1/2/1/3, and the count is
            // the number of rows that share it. A new key starts at 0, the default of QHash.
            ++options[QStringLiteral("%1/%2/%3/%4").arg(lote).arg(ordem).arg(r.values[col(t, "GRUPO")].toInt()).arg(r.values[col(t, "ITEMTECNICA")].toInt())];
        }
        QVERIFY(options.values().contains(1));
        // Together with the line above, this asks for an item with a single option and another
        // with three or more.
        QVERIFY(std::any_of(options.cbegin(), options.cend(), [](int n) { return n >= 3; }));
    }
};

// The guiless main makes a QCoreApplication, so the tests run without a display. The class is
// declared in a .cpp, and so its moc output has to be included at the end.
QTEST_GUILESS_MAIN(TestDataPacket)
#include "tst_datapacket.moc"
