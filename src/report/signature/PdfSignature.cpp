/*
 * Signs a PDF by appending to a copy of it, so the bytes already there keep their positions.
 * PdfReader checks the file's shape and finds objects by their offsets; signPdf then writes
 * changed versions of the catalog and of the last page or its annotation array, plus a new field
 * and signature dictionary, a cross-reference section and a trailer. The order is fixed: the
 * signature dictionary goes out with placeholders of full length, the byte ranges are filled in
 * once all offsets are known, the digest is taken after that, and the CMS goes into the gap the
 * digest left out. Nothing may change the length of the output once the offsets have been
 * recorded.
 */
#include "PdfSignature.h"

#include "CadesSignature.h"
#include "Certificate.h"
#include "SignatureError.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>

namespace tavo::signature {

namespace {

// Being noreturn, it lets callers check and carry on without an else, and lets lastPage end
// without a return value.
[[noreturn]] void notSignable(const QString &why)
{
    throw SignatureError(SignatureError::Kind::NotSignable,
                         QStringLiteral("O PDF não pôde ser assinado: %1.").arg(why));
}

// The first number after a key inside a dictionary's text; -1 when there is none.
qint64 numberAfter(const QByteArray &text, const char *key)
{
    // The key must be followed by whitespace and then digits, so "/Size 12" gives 12 while a
    // longer name that merely starts with the key does not match. Latin-1 maps each byte to one
    // character, so binary bytes in the text do no harm.
    const QRegularExpression re(QStringLiteral("%1\\s+(\\d+)").arg(QRegularExpression::escape(QLatin1String(key))));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// "/Key N 0 R": N, or -1.
int referenceAfter(const QByteArray &text, const char *key)
{
    // Only generation 0 matches. The number must follow the key directly: "/Annots 7 0 R" gives 7,
    // but "/Annots [7 0 R]" gives -1 because of the bracket, and signPdf relies on that to tell an
    // indirect array from an inline one.
    const QRegularExpression re(
        QStringLiteral("%1\\s+(\\d+)\\s+0\\s+R").arg(QRegularExpression::escape(QLatin1String(key))));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Random access to the objects of a PDF with a single classic cross-reference table. A constructed
// reader has passed the shape checks; whatever does not fit throws NotSignable.
class PdfReader {
public:
    explicit PdfReader(const QByteArray &pdf) : m_pdf(pdf)
    {
        if (!pdf.startsWith("%PDF-"))
            notSignable(QStringLiteral("o arquivo não é um PDF"));
        // The last startxref is the one that counts in a PDF. The offset after it must lead to the
        // word "xref", which turns away files that keep their references in a stream object.
        const qsizetype at = pdf.lastIndexOf("startxref");
        if (at < 0)
            notSignable(QStringLiteral("sem tabela de referências"));
        m_startXref = numberAfter(pdf.mid(at, 40), "startxref");
        if (m_startXref <= 0 || m_startXref >= pdf.size() || pdf.mid(m_startXref, 4) != "xref")
            notSignable(QStringLiteral("tabela de referências em forma desconhecida"));
        readXref();
    }

    qint64 startXref() const { return m_startXref; }
    const QByteArray &trailer() const { return m_trailer; }

    // The body of object n: what lies between "n 0 obj" and "endobj".
    QByteArray object(int n) const
    {
        // Numbers missing from the table and entries marked free both come out as -1. The header
        // is compared as well, so a wrong offset is refused instead of yielding some other
        // object's bytes.
        const qint64 offset = m_offsets.value(n, -1);
        if (offset < 0)
            notSignable(QStringLiteral("objeto %1 ausente").arg(n));
        const QByteArray head = QByteArray::number(n) + " 0 obj";
        if (m_pdf.mid(offset, head.size()) != head)
            notSignable(QStringLiteral("objeto %1 fora do lugar").arg(n));
        const qsizetype end = m_pdf.indexOf("endobj", offset);
        if (end < 0)
            notSignable(QStringLiteral("objeto %1 incompleto").arg(n));
        return m_pdf.mid(offset + head.size(), end - offset - head.size()).trimmed();
    }

private:
    void readXref()
    {
        qsizetype pos = m_startXref + 4;
        const qsizetype trailerAt = m_pdf.indexOf("trailer", pos);
        if (trailerAt < 0)
            notSignable(QStringLiteral("sem trailer"));
        const QList<QByteArray> lines = m_pdf.mid(pos, trailerAt - pos).split('\n');
        // next is the object number of the coming entry and left the entries still due in the
        // subsection. With left at 0 a line is read as a header: "0 14" announces objects 0 to 13.
        int next = -1, left = 0;
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            const QList<QByteArray> parts = line.split(' ');
            if (left == 0) {
                if (parts.size() != 2)
                    notSignable(QStringLiteral("tabela de referências danificada"));
                next = parts[0].toInt();
                left = parts[1].toInt();
                continue;
            }
            if (parts.size() != 3)
                notSignable(QStringLiteral("tabela de referências danificada"));
            // Free entries are not stored but still advance the number, or every later object
            // would be filed under the wrong one.
            if (parts[2] == "n")
                m_offsets.insert(next, parts[0].toLongLong());
            ++next;
            --left;
        }
        const qsizetype end = m_pdf.indexOf("startxref", trailerAt);
        m_trailer = m_pdf.mid(trailerAt + 7, end - trailerAt - 7).trimmed();
        // An update after the first one: a signature is there already, or some other change.
        if (m_trailer.contains("/Prev") || m_trailer.contains("/Encrypt"))
            notSignable(QStringLiteral("o arquivo já foi alterado ou assinado"));
    }

    // A reference, not a copy: the PDF's bytes must outlive the reader.
    const QByteArray &m_pdf;
    qint64 m_startXref = 0;
    QMap<int, qint64> m_offsets;
    QByteArray m_trailer;
};

// The text inside the outermost "<< >>" of an object's body.
QByteArray dictionaryInside(const QByteArray &body, int n)
{
    // The first "<<" and the last ">>" keep nested dictionaries whole. The delimiters are dropped
    // so that signPdf can append entries and close the dictionary again.
    const qsizetype open = body.indexOf("<<");
    const qsizetype close = body.lastIndexOf(">>");
    if (open < 0 || close < open)
        notSignable(QStringLiteral("objeto %1 não é um dicionário").arg(n));
    return body.mid(open + 2, close - open - 2);
}

// Follows the last reference in /Kids from node to node until one has no /Kids, and returns that
// object's number. With "/Kids [4 0 R 9 0 R]" it goes on to object 9. The depth limit also ends a
// tree that refers back to itself.
int lastPage(const PdfReader &reader, int pages)
{
    for (int depth = 0; depth < 32; ++depth) {
        const QByteArray node = reader.object(pages);
        const qsizetype kids = node.indexOf("/Kids");
        if (kids < 0)
            return pages;   // a page
        const qsizetype open = node.indexOf('[', kids);
        const qsizetype close = node.indexOf(']', open);
        static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
        int last = -1;
        for (const QRegularExpressionMatch &m : ref.globalMatch(QString::fromLatin1(node.mid(open, close - open))))
            last = m.captured(1).toInt();
        if (last < 0)
            notSignable(QStringLiteral("documento sem páginas"));
        pages = last;
    }
    notSignable(QStringLiteral("árvore de páginas profunda demais"));
}

// A PDF hex string in UTF-16BE with its byte order mark: "A" becomes <FEFF0041>. Written as hex, a
// name with parentheses or backslashes needs no escaping and cannot be mistaken for PDF syntax.
QByteArray utf16Hex(const QString &text)
{
    QByteArray bytes("\xfe\xff", 2);
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() >> 8));
        bytes.append(char(ch.unicode() & 0xff));
    }
    return "<" + bytes.toHex().toUpper() + ">";
}

// Each entry must be exactly 20 bytes, since readers compute an entry's position from its index.
// Offset 50000 gives "0000050000 00000 n " and the line feed; the space before it is part of the
// count.
QByteArray xrefEntry(qint64 offset)
{
    return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
}

} // namespace

QByteArray pdfDate(const QDateTime &time)
{
    const int offset = time.offsetFromUtc() / 60;
    QByteArray text = "D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0)
        return text + "Z";
    // The sign is written apart, so hours and minutes come from the absolute value: -210 minutes
    // gives 3 and 30, hence -03'30'.
    const int a = std::abs(offset);
    return text + (offset < 0 ? "-" : "+") + QByteArray::number(a / 60).rightJustified(2, '0') + "'"
        + QByteArray::number(a % 60).rightJustified(2, '0') + "'";
}

QByteArray signPdf(const QByteArray &pdf, Signer &signer, const PdfSignatureField &field)
{
    const PdfReader reader(pdf);
    const QByteArray &trailer = reader.trailer();
    const int size = int(numberAfter(trailer, "/Size"));
    const int root = referenceAfter(trailer, "/Root");
    const int info = referenceAfter(trailer, "/Info");
    if (size <= 0 || root < 0)
        notSignable(QStringLiteral("trailer incompleto"));
    const QByteArray catalog = dictionaryInside(reader.object(root), root);
    // A second /AcroForm key would clash with the first, and the update does not merge forms.
    if (catalog.contains("/AcroForm"))
        notSignable(QStringLiteral("o arquivo já tem formulário"));
    const int pages = referenceAfter(catalog, "/Pages");
    if (pages < 0)
        notSignable(QStringLiteral("documento sem páginas"));
    const int page = lastPage(reader, pages);
    const QByteArray pageDict = dictionaryInside(reader.object(page), page);

    // /Size is one more than the highest object number, so it is the first free one. With /Size 12
    // the field is object 12, the signature 13, and the new trailer says 14.
    const int widget = size;
    const int signature = size + 1;
    const QByteArray widgetRef = QByteArray::number(widget) + " 0 R";

    // The objects of the update, by number: the catalog with the form, the last page's
    // annotations with the field, the field and its signature.
    QMap<int, QByteArray> objects;
    objects[root] = "<<" + catalog + "/AcroForm << /Fields [" + widgetRef + "] /SigFlags 3 >>\n>>";
    // An indirect array is replaced under its own number and the page stays untouched. An array
    // written inside the page is refused; a page without one is written again with a new array.
    const int annots = referenceAfter(pageDict, "/Annots");
    if (annots >= 0) {
        QByteArray array = reader.object(annots).trimmed();
        if (!array.startsWith('[') || !array.endsWith(']'))
            notSignable(QStringLiteral("anotações em forma desconhecida"));
        array.chop(1);
        objects[annots] = array + " " + widgetRef + " ]";
    } else if (pageDict.contains("/Annots")) {
        notSignable(QStringLiteral("anotações em forma desconhecida"));
    } else {
        objects[page] = "<<" + pageDict + "/Annots [" + widgetRef + "]\n>>";
    }
    objects[widget] = "<<\n/Type /Annot\n/Subtype /Widget\n/FT /Sig\n/T " + utf16Hex(field.name)
        + "\n/F 132\n/Rect [0 0 0 0]\n/P " + QByteArray::number(page) + " 0 R\n/V " + QByteArray::number(signature)
        + " 0 R\n>>";

    // Room for the SignedData: the certificates, the attributes and the signature value.
    qsizetype room = 8192 + signer.certificate().size();
    for (const QByteArray &der : signer.chain())
        room += der.size();
    // Three fields of ten characters hold the place of the numbers, which are not known until the
    // whole file has been laid out.
    const QByteArray rangeHolder = "[0 " + QByteArray(10, '*') + " " + QByteArray(10, '*') + " "
        + QByteArray(10, '*') + "]";
    QByteArray sigDict = "<<\n/Type /Sig\n/Filter /Adobe.PPKLite\n/SubFilter /ETSI.CAdES.detached\n/ByteRange "
        + rangeHolder + "\n/M (" + pdfDate(field.time) + ")\n";
    if (!field.signerName.isEmpty())
        sigDict += "/Name " + utf16Hex(field.signerName) + "\n";
    // Two hex digits for each reserved byte.
    sigDict += "/Contents <" + QByteArray(room * 2, '0') + ">\n>>";
    objects[signature] = sigDict;

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    // The map keeps object numbers in ascending order, which the grouping into subsections below
    // depends on.
    QMap<int, qint64> offsets;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        offsets[it.key()] = out.size();
        out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
    }
    const qint64 xref = out.size();
    out += "xref\n";
    for (auto it = offsets.cbegin(); it != offsets.cend();) {
        // Each run of consecutive numbers becomes one subsection: objects 1, 5, 12 and 13 give the
        // headers "1 1", "5 1" and "12 2".
        auto run = it;
        int count = 0;
        for (int n = it.key(); run != offsets.cend() && run.key() == n; ++run, ++n)
            ++count;
        out += QByteArray::number(it.key()) + " " + QByteArray::number(count) + "\n";
        for (; it != run; ++it)
            out += xrefEntry(it.value());
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(size + 2) + "\n/Root " + QByteArray::number(root) + " 0 R\n";
    if (info >= 0)
        out += "/Info " + QByteArray::number(info) + " 0 R\n";
    // /Prev leads to the old table, where readers find every object the update does not replace.
    out += "/Prev " + QByteArray::number(reader.startXref()) + "\n>>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n";

    // The ranges: everything but the hex string, its brackets included.
    const qsizetype sigAt = offsets[signature];
    // "/Contents " has ten characters, so contentsAt is the position of "<" and contentsEnd the
    // one just after ">". With room 10000 and contentsAt 50000, contentsEnd is 70002.
    const qsizetype contentsAt = out.indexOf("/Contents <", sigAt) + 10;
    const qsizetype contentsEnd = contentsAt + room * 2 + 2;
    const qsizetype rangeAt = out.indexOf(rangeHolder, sigAt);
    QByteArray ranges = "[0 " + QByteArray::number(contentsAt) + " " + QByteArray::number(contentsEnd) + " "
        + QByteArray::number(out.size() - contentsEnd) + "]";
    // Padded to the placeholder's 36 characters so that nothing after it moves: "[0 50000 70002
    // 1200]" has 20 and gets 16 spaces.
    ranges = ranges.leftJustified(rangeHolder.size(), ' ');
    out.replace(rangeAt, rangeHolder.size(), ranges);

    // The byte range is itself among the signed bytes, so it has to be in place before hashing.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(out.constData(), contentsAt));
    hash.addData(QByteArrayView(out.constData() + contentsEnd, out.size() - contentsEnd));
    const QByteArray cms = buildCadesSignature(signer, hash.result());
    // A longer value would run over the closing bracket and the signed bytes after it.
    if (cms.size() > room)
        throw SignatureError(SignatureError::Kind::Failed,
                             QStringLiteral("A assinatura não coube no espaço reservado no PDF."));
    const QByteArray hex = cms.toHex().toUpper();
    // Overwrites zeros in place, just past the "<"; the zeros left over stay as padding, and the
    // file keeps its length.
    out.replace(contentsAt + 1, hex.size(), hex);
    return out;
}

} // namespace tavo::signature
