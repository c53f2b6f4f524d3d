#pragma once
// Scans of a packet's raw bytes, before or beside the parse: the checks of the whole file, and the
// shape of the document that lets the rows be read in pieces.
#include <QByteArrayView>
#include <QVarLengthArray>
#include <QtGlobal>

#include <utility>

namespace tavo::scan {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes pugixml takes into names (its chartype table): a name starts with a letter, '_', ':'
// or any byte from 0x80, and goes on with digits, '-' and '.' as well.
inline bool isNameStart(char c)
{
    const uchar u = uchar(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}
inline bool isNameByte(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Offset of the first byte that does not start a well-formed UTF-8 sequence of an XML character
// (surrogates, U+FFFE and U+FFFF are refused too), or -1. `notXml` tells the two apart.
qsizetype firstBadUtf8(const char *data, qsizetype size, bool &notXml);

// Whether the XML declaration at `p` names UTF-8: looked at before the parse, so that the bytes
// are checked while their line ends are still where the file has them.
bool declaresUtf8(const char *p, qsizetype n);

enum class Found { Yes, More, No };  // found; not in the bytes so far; not a shape followed here

// The document up to its rows, as a plain scan sees it: the root element, and in it the start tag
// of its first ROWDATA child, which must not be empty. Declarations, processing instructions and
// comments are stepped over; a DOCTYPE, a CDATA section or an end tag that does not match is
// not followed (No). Offsets count from the start of the bytes scanned.
struct HeadShape {
    qsizetype end = 0;                      // just past the '>' of ROWDATA's start tag
    qsizetype root = 0, rootLength = 0;     // the root's name
    qsizetype rowdata = 0, rowdataLength = 0;  // ROWDATA's name as written
};
class HeadScan {
public:
    explicit HeadScan(qsizetype from = 0) : m_pos(from) {}
    // Goes on over p[0, n), the bytes so far (they may have moved, not changed): More when they
    // end before ROWDATA's start tag does.
    Found scan(const char *p, qsizetype n);
    const HeadShape &shape() const { return m_shape; }

private:
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 8> m_open;  // the open elements' names
    qsizetype m_pos;  // where the next construct starts, or the text before it
    HeadShape m_shape;
};

// Just past the last "/>" in p[0, n) that ends at or after `from`, or 0: where a piece of rows is
// cut. The parse of the piece tells whether it was the end of a row.
qsizetype lastEmptyTagEnd(const char *p, qsizetype n, qsizetype from);

// Whether p[0, n) holds "<!D", the start of a DOCTYPE: a fragment takes one, ROWDATA does not.
bool hasDoctype(const char *p, qsizetype n);

// The elements of p[0, n) as a plain scan sees them before any parse, which must not pay for what
// a hostile file claims: how many elements and attributes, and where an element first lies deeper
// than `maxDepth` (the parse's tree is freed by recursion). Comments, CDATA sections, processing
// instructions and quoted values are stepped over as the parser steps over them; any other "<!"
// up to its '>', so that what a DOCTYPE holds is counted rather than missed.
struct Census {
    qsizetype elements = 0;
    qsizetype attributes = 0;
    qsizetype tooDeep = -1;  // offset of the first '<' past maxDepth, or -1
};
Census census(const char *p, qsizetype n, int maxDepth);

// Whether p[0, n) is just the end tags of ROWDATA and of the root, with blanks around.
bool isTail(const char *p, qsizetype n, QByteArrayView rowdata, QByteArrayView root);

} // namespace tavo::scan
