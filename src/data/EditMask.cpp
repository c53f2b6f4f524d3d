/*
 * Turns a mask text into a list of places, one for each character of the edit text, and uses that
 * list to convert between stored values and edit texts. The index of a place is therefore also the
 * index of its character in the edit text. Parsing fills the places, the save flag and the blank,
 * and the const methods only read them. Going out, a stored value is laid over the places; coming
 * back, each character passes through the same acceptance test that the completeness check uses,
 * so a change to that test affects both.
 */
#include "EditMask.h"

namespace tavo {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// DigitOrSign counts as optional although its name does not say so; this decides both which places
// must be filled and which take a space.
bool optional(EditMask::Kind k)
{
    using K = EditMask::Kind;
    return k == K::OptionalDigit || k == K::OptionalAlphanumeric || k == K::OptionalLetter
        || k == K::OptionalCharacter || k == K::DigitOrSign;
}

// On false, kind is left untouched: parse relies on this to keep a new slot's default of Literal.
bool kindFromChar(QChar c, EditMask::Kind *kind)
{
    using K = EditMask::Kind;
    switch (c.unicode()) {
    case u'9': *kind = K::OptionalDigit; return true;
    case u'0': *kind = K::Digit; return true;
    case u'A': *kind = K::Alphanumeric; return true;
    case u'a': *kind = K::OptionalAlphanumeric; return true;
    case u'L': *kind = K::Letter; return true;
    case u'l': *kind = K::OptionalLetter; return true;
    case u'C': *kind = K::Character; return true;
    case u'c': *kind = K::OptionalCharacter; return true;
    case u'#': *kind = K::DigitOrSign; return true;
    default: return false;
    }
}

} // namespace

EditMask EditMask::parse(const QString &mask)
{
    EditMask m;
    Case letterCase = Case::Keep;
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // An escaped ';' never reaches this test, because the backslash branch below consumes it
        // together with the backslash.
        if (c == u';')
            break;
        Slot s;
        s.letterCase = letterCase;
        if (c == u'\\') {
            // A trailing backslash stands for itself.
            s.literal = i + 1 < mask.size() ? mask.at(++i) : c;
        } else if (c == u'>') {
            letterCase = Case::Upper;
            continue;
        } else if (c == u'<') {
            // Looks ahead for "<>" first; otherwise the '>' would be read on the next turn as the
            // start of capitals.
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                ++i;
                letterCase = Case::Keep;
            } else {
                letterCase = Case::Lower;
            }
            continue;
        } else if (!kindFromChar(c, &s.kind)) {
            s.literal = c;
        }
        m.places.append(s);
    }
    // i rests on the first ';' here. For "00;0;*" rest is "0;*", so save is "0" and blank is '*'.
    // An empty or absent save field keeps the literals, and an absent blank leaves '_'.
    if (i < mask.size()) {
        const QString rest = mask.mid(i + 1);
        const qsizetype sep = rest.indexOf(u';');
        const QString save = sep < 0 ? rest : rest.left(sep);
        m.saveLiterals = save != u"0";
        if (sep >= 0 && sep + 1 < rest.size())
            m.blank = rest.at(sep + 1);
    }
    return m;
}

QStringList EditMask::alternatives(const QString &masks) { return masks.split(u'|'); }

// Each alternative is parsed whole, with its own save and blank fields. With "0000;0|00000;0",
// five stored characters exceed the first room of 4 and select the second.
EditMask EditMask::parseFor(const QString &masks, const QString &stored)
{
    if (!masks.contains(u'|'))
        return parse(masks);
    const QStringList alts = alternatives(masks);
    EditMask m;
    for (const QString &alt : alts) {
        m = parse(alt);
        if (stored.size() <= m.storedRoom())
            break;
    }
    return m;
}

int EditMask::positions() const
{
    int n = 0;
    for (const Slot &s : places)
        n += s.kind != Kind::Literal;
    return n;
}

// An index outside the mask counts as a literal, so isRequired and accepts can take any index
// without reading past the places.
bool EditMask::isLiteral(int index) const
{
    return index < 0 || index >= length() || places.at(index).kind == Kind::Literal;
}

bool EditMask::isRequired(int index) const
{
    return !isLiteral(index) && !optional(places.at(index).kind);
}

int EditMask::nextInput(int index) const
{
    for (int i = qMax(index, 0); i < length(); ++i)
        if (!isLiteral(i))
            return i;
    return length();
}

int EditMask::previousInput(int index) const
{
    for (int i = qMin(index, length() - 1); i >= 0; --i)
        if (!isLiteral(i))
            return i;
    return -1;
}

// The test looks at c as typed, and the case conversion affects only the output. converted is
// written only on success.
bool EditMask::accepts(int index, QChar c, QChar *converted) const
{
    if (isLiteral(index))
        return false;
    const Slot &s = places.at(index);
    QChar out = c;
    if (s.letterCase == Case::Upper)
        out = c.toUpper();
    else if (s.letterCase == Case::Lower)
        out = c.toLower();

    bool ok = false;
    // Decided before the kinds, since a space is printable and a required Character place would
    // otherwise take it.
    if (c == u' ') {
        ok = optional(s.kind);
    } else {
        switch (s.kind) {
        case Kind::Digit:
        case Kind::OptionalDigit: ok = isAsciiDigit(c); break;
        case Kind::Alphanumeric:
        case Kind::OptionalAlphanumeric: ok = isAsciiDigit(c) || isAsciiLetter(c); break;
        case Kind::Letter:
        case Kind::OptionalLetter: ok = isAsciiLetter(c); break;
        case Kind::Character:
        case Kind::OptionalCharacter: ok = c.isPrint(); break;
        case Kind::DigitOrSign: ok = isAsciiDigit(c) || c == u'+' || c == u'-'; break;
        case Kind::Literal: break;
        }
    }
    if (ok && converted)
        *converted = out;
    return ok;
}

QString EditMask::formatStored(const QString &stored) const
{
    if (isEmpty())
        return stored;
    QString out;
    out.reserve(length() + stored.size());
    qsizetype next = 0;
    for (const Slot &s : places) {
        if (s.kind == Kind::Literal) {
            // A saved literal sits in the stored value at its own place.
            if (saveLiterals && next < stored.size() && stored.at(next) == s.literal)
                ++next;
            out += s.literal;
        } else if (next < stored.size()) {
            const QChar c = stored.at(next++);
            out += c == u' ' ? blank : c;
        } else {
            out += blank;
        }
    }
    out += stored.mid(next);
    return out;
}

// Literals come from the mask, not from the edit text, and a character its place refuses is stored
// as a space. Under "99-99", "1_-3_" gives "1 -3", while "12-__" gives "12": the '-' and the
// spaces after the last filled place are cut.
QString EditMask::storedFromEdit(const QString &editText) const
{
    if (isEmpty())
        return editText;
    QString out;
    out.reserve(length());
    qsizetype keep = 0;          // length of out up to the last filled place
    bool inputAfterLast = false; // an input place follows the last filled one
    for (int i = 0; i < length(); ++i) {
        const Slot &s = places.at(i);
        if (s.kind == Kind::Literal) {
            if (saveLiterals)
                out += s.literal;
            continue;
        }
        const QChar c = i < editText.size() ? editText.at(i) : blank;
        QChar converted;
        if (c != blank && c != u' ' && accepts(i, c, &converted)) {
            out += converted;
            keep = out.size();
            inputAfterLast = false;
        } else {
            out += u' ';
            inputAfterLast = true;
        }
    }
    // Literals that close the mask stay with a value that fills it to the end.
    if (saveLiterals && keep > 0 && !inputAfterLast)
        keep = out.size();
    out.truncate(keep);
    return out;
}

bool EditMask::isComplete(const QString &editText) const
{
    for (int i = 0; i < length(); ++i) {
        if (!isRequired(i))
            continue;
        const QChar c = i < editText.size() ? editText.at(i) : blank;
        // The blank is tested by itself because a place may accept it as a character: '_' is
        // printable and would fill a required Character place.
        if (c == blank || !accepts(i, c))
            return false;
    }
    return true;
}

} // namespace tavo
