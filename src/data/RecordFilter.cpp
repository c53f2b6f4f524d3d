/*
 * Turns a filter text into a list of conditions and tests rows against them. The text is first cut
 * into tokens; parse then walks these in a fixed pattern of field, operator and value, repeated
 * after each AND, and resolves the field names to columns of the given record set. Testing a row
 * afterwards needs only its values, so the conditions belong to the column layout they were parsed
 * against and must be parsed again when that layout changes. Malformed text throws EDatabaseError
 * before any filter is returned.
 */
#include "RecordFilter.h"

#include "Exceptions.h"
#include "RecordSet.h"

namespace tavo {

namespace {

struct Token {
    enum Kind { Ident, Number, Text, Op, End } kind;
    QString text;
    int at;
};

// The list closes with an End token, so the parser can look at what follows the last value without
// checking the size. A character that cannot start a token throws.
QVector<Token> tokenize(const QString &s, const QString &setName)
{
    QVector<Token> out;
    int i = 0;
    const int n = s.size();
    auto fail = [&](const QString &why) -> void {
        throw EDatabaseError(QStringLiteral("%1: filtro inválido \"%2\": %3").arg(setName, s.trimmed(), why));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        // Letters are meant in the Unicode sense, so accented field names work. The word AND also
        // comes out as an Ident and is recognised only by its place in parse.
        if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                ++i;
            out.append({Token::Ident, s.mid(start, i - start), start});
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) && i + 1 < n
                                   && (s[i + 1].isDigit() || s[i + 1] == QLatin1Char('.')))) {
            ++i;
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            out.append({Token::Number, s.mid(start, i - start), start});
        } else if (c == QLatin1Char('\'')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text: 'a''b' yields a'b.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                fail(QStringLiteral("texto sem aspas de fechamento"));
            out.append({Token::Text, text, start});
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            ++i;
            if (i < n && ((c == QLatin1Char('<') && (s[i] == QLatin1Char('=') || s[i] == QLatin1Char('>')))
                          || (c == QLatin1Char('>') && s[i] == QLatin1Char('='))))
                ++i;
            out.append({Token::Op, s.mid(start, i - start), start});
        } else {
            fail(QStringLiteral("caractere inesperado '%1'").arg(c));
        }
    }
    out.append({Token::End, QString(), int(n)});
    return out;
}

// Returns false when the value has no numeric reading, which makes the row fail whatever the
// operator. Text is read with a dot as decimal sign: "1.5" counts, "1,5" does not.
bool numberOf(const QVariant &v, FieldType type, double *out)
{
    if (!v.isValid())
        return false;
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
        *out = v.toDouble();
        return true;
    case FieldType::Boolean:
        *out = v.toBool() ? 1 : 0;
        return true;
    default: {
        bool ok = false;
        *out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    }
}

// Built on == and < alone, so one template serves both doubles and strings.
template <typename T>
bool compare(const T &a, RecordFilter::Op op, const T &b)
{
    switch (op) {
    case RecordFilter::Op::Eq: return a == b;
    case RecordFilter::Op::Ne: return !(a == b);
    case RecordFilter::Op::Lt: return a < b;
    case RecordFilter::Op::Le: return !(b < a);
    case RecordFilter::Op::Gt: return b < a;
    case RecordFilter::Op::Ge: return !(a < b);
    }
    return false;
}

} // namespace

RecordFilter RecordFilter::parse(const QString &text, const RecordSet &set)
{
    RecordFilter f;
    // A filter without conditions matches every row.
    if (text.trimmed().isEmpty())
        return f;
    const QVector<Token> toks = tokenize(text, set.Name());
    auto fail = [&](const QString &why) -> void {
        throw EDatabaseError(QStringLiteral("%1: filtro inválido \"%2\": %3").arg(set.Name(), text.trimmed(), why));
    };
    int i = 0;
    for (;;) {
        if (toks[i].kind != Token::Ident)
            fail(QStringLiteral("esperado o nome de um campo"));
        Field *field = set.FindField(toks[i].text);
        // Calculated fields are refused like unknown ones, so which rows pass depends on stored
        // values only.
        if (!field || field->Calculated())
            fail(QStringLiteral("campo '%1' desconhecido").arg(toks[i].text));
        ++i;
        if (toks[i].kind != Token::Op)
            fail(QStringLiteral("esperado um operador de comparação depois de '%1'").arg(field->FieldName()));
        Condition c;
        c.column = field->m_column;
        c.type = field->DataType();
        const QString op = toks[i].text;
        c.op = op == QLatin1String("=") ? Op::Eq
             : op == QLatin1String("<>") ? Op::Ne
             : op == QLatin1String("<") ? Op::Lt
             : op == QLatin1String("<=") ? Op::Le
             : op == QLatin1String(">") ? Op::Gt : Op::Ge;
        ++i;
        if (toks[i].kind == Token::Number) {
            bool ok = false;
            const double v = toks[i].text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("número inválido '%1'").arg(toks[i].text));
            c.literal = v;
        } else if (toks[i].kind == Token::Text) {
            c.literal = toks[i].text;
        } else {
            fail(QStringLiteral("falta o valor depois de '%1 %2'").arg(field->FieldName(), op));
        }
        ++i;
        f.m_conditions.append(c);
        if (toks[i].kind == Token::End)
            break;
        if (toks[i].kind != Token::Ident || toks[i].text.compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("esperado AND em vez de '%1'").arg(toks[i].text));
        ++i;
    }
    return f;
}

bool RecordFilter::matches(const QVector<QVariant> &row) const
{
    for (const Condition &c : m_conditions) {
        const QVariant &v = c.column >= 0 && c.column < row.size() ? row[c.column] : QVariant();
        // Null fails each comparison, <> included: with X <> 5, a row whose X is null is left out.
        if (!v.isValid())
            return false;
        if (c.literal.typeId() == QMetaType::Double) {
            double x;
            if (!numberOf(v, c.type, &x) || !compare(x, c.op, c.literal.toDouble()))
                return false;
        } else {
            // A quoted literal compares as text even on a numeric column: the value 10 passes <
            // '9', because "1" sorts before "9".
            if (!compare(v.toString(), c.op, c.literal.toString()))
                return false;
        }
    }
    return true;
}

} // namespace tavo
