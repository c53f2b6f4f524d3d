/*
 * Turns a spreadsheet's rows into a plan of price and brand changes, then stores that plan in the
 * proposal. PlanPriceImport finds the columns by title, indexes the items by lot and order,
 * settles which sign is the decimal point for the whole column, and then judges the rows one by
 * one. Prices in number cells and prices written as text take separate parsers, as only text has a
 * notation to settle. ApplyPriceImport later takes the finished plan and finds each item again
 * before editing it, because the sheet may have moved in between.
 */
#include "PriceImport.h"

#include "MaximumValue.h"
#include "data/Exceptions.h"
#include "data/FieldFormat.h"
#include "data/Proposal.h"
#include "data/RecordSet.h"
#include "data/XmlText.h"

#include <QHash>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace tavo {

namespace {

constexpr int kMaxDecimals = 4;

// Runs of blanks, outer blanks and case do not count: "  VALOR   unitário" matches "Valor
// Unitário".
QString normalisedTitle(const QString &title) { return title.simplified().toCaseFolded(); }

// Gives the first match when a title is repeated, and -1 when there is none.
int columnNamed(const sheet::ReadRow &header, const QString &title)
{
    const QString want = normalisedTitle(title);
    for (int c = 0; c < header.size(); ++c)
        if (normalisedTitle(header[c].text) == want)
            return c;
    return -1;
}

// The order is fixed: PlanPriceImport picks these titles by index.
const QString kTitles[] = {QStringLiteral("Lote"), QStringLiteral("Ordem"), QStringLiteral("Valor Unitário"),
                           QStringLiteral("Marca/Especificação")};

// A cell the table does not have reads as empty text, so short rows need no check of their own.
QString cellText(const sheet::Table &t, qsizetype row, int column)
{
    const sheet::ReadCell *c = t.cell(row, column);
    return c ? c->text.trimmed() : QString();
}

bool cellIsNumber(const sheet::Table &t, qsizetype row, int column)
{
    const sheet::ReadCell *c = t.cell(row, column);
    return c && c->number;
}

// A number as a refusal shows it: in Brazilian notation ("1,23456").
QString shownNumber(const QString &stored) { return QString(stored).replace(QLatin1Char('.'), QLatin1Char(',')); }

// A number cell of a spreadsheet: its stored decimal form.
bool parseStoredNumber(const QString &text, double &value, int &decimals)
{
    // from_chars takes "." as the decimal point whatever the locale. The whole text must be used
    // up, so "12x" is no number, and infinities are refused too.
    const QByteArray b = text.toLatin1();
    const auto r = std::from_chars(b.constData(), b.constData() + b.size(), value);
    if (r.ec != std::errc() || r.ptr != b.constData() + b.size() || !std::isfinite(value))
        return false;
    // A formula's result ("=10,1*3" holds 30.299999999999997) is the four-decimal value it
    // stands for when they differ by no more than a double's own precision.
    const double rounded = std::round(value * 1e4) / 1e4;
    // 1.23456 is 0.00004 away from 1.2346, far beyond the tolerance, and keeps its five decimals
    // to be refused later. At 1e11 the tolerance would be about 0.00009, more than rounding to
    // four places can ever move a value, so the test would accept anything.
    if (std::fabs(value) < 1e11 && std::fabs(value - rounded) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(rounded))
        value = rounded;
    // Decimals of the value as a person reads it: the shortest text that gives it back.
    const QString shortest = QString::number(value, 'f', 10);
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    // Trailing zeros are dropped: 1.5 is written "1.5000000000" and counts one decimal, while 12
    // stops right after the point and counts none.
    qsizetype last = shortest.size();
    while (last > dot + 1 && shortest.at(last - 1) == QLatin1Char('0'))
        --last;
    decimals = dot < 0 ? 0 : int(last - dot - 1);
    // 10 places show what a double of a price holds; beyond that it is rounding noise.
    double back = 0;
    const QByteArray s = shortest.left(last).toLatin1();
    std::from_chars(s.constData(), s.constData() + s.size(), back);
    // The ten places did not give the value back, so its decimals are counted on the shortest
    // exact text instead. 0.000000000001 would otherwise look like 0 with no decimals and pass the
    // limit; here it counts 12.
    if (back != value) {
        char buf[64];
        const auto t = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        const QByteArray exact(buf, int(t.ptr - buf));
        const qsizetype d = exact.indexOf('.');
        decimals = d < 0 ? 0 : int(exact.size() - d - 1);
    }
    return true;
}

// "2.0" is accepted as 2 and "2.5" is refused. The bound keeps the conversion to int within range.
bool parseWhole(const QString &text, int &value)
{
    bool ok = false;
    const double d = QLocale::c().toDouble(text, &ok);
    if (!ok || d != std::floor(d) || std::fabs(d) > 1e9)
        return false;
    value = int(d);
    return true;
}

// A price's digits and signs as typed: blanks, "R$" and a leading minus taken off.
QString barePrice(const QString &input, bool &negative)
{
    QString t = input.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0xA0));
    // The currency sign goes before the minus is looked for, so "R$ -5,00" is seen as negative.
    // The second form tested below is the Unicode minus sign.
    if (t.startsWith(QLatin1String("R$"), Qt::CaseInsensitive))
        t = t.mid(2);
    negative = t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212));
    return negative ? t.mid(1) : t;
}

} // namespace

// The first text that settles the question decides for the column, and later texts are not
// compared with it. Texts without a sign and ambiguous ones are passed over.
QChar DecimalSignOf(const QStringList &texts)
{
    const QChar dot(u'.'), comma(u',');
    for (const QString &t : texts) {
        const qsizetype d = t.lastIndexOf(dot), c = t.lastIndexOf(comma);
        // With both signs present the last is the decimal point: "1.234,5" gives the comma.
        if (d >= 0 && c >= 0)
            return d > c ? dot : comma;
        const QChar sign = d >= 0 ? dot : comma;
        const qsizetype at = qMax(d, c);
        if (at < 0)
            continue;
        if (t.count(sign) > 1)
            return sign == dot ? comma : dot;  // repeated: it groups thousands
        qsizetype digits = 0;
        while (at + 1 + digits < t.size() && t.at(at + 1 + digits).isDigit())
            ++digits;
        if (digits != 3)
            return sign;  // "12,5", "10.00": no group of three after it
        if (!IsAmbiguousPrice(t))
            return sign;  // "0.500", "12345.678": no thousands before it
    }
    // Every text was empty, had no sign or was ambiguous.
    return QChar();
}

bool IsAmbiguousPrice(const QString &input)
{
    bool negative = false;
    const QString t = barePrice(input, negative);
    // Where the sign must stand if exactly three digits follow it. In "5.899" that is position 1;
    // one to three digits may come before it, and a leading zero rules out a thousands group.
    const qsizetype at = t.size() - 4;
    if (at < 1 || at > 3 || t.at(0) == QLatin1Char('0') || (t.at(at) != QLatin1Char('.') && t.at(at) != QLatin1Char(',')))
        return false;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (i != at && !t.at(i).isDigit())
            return false;
    return true;
}

// "1.234,5" gives 1234.5 with one decimal whatever the hint, since it has both signs. "5.899"
// follows the hint: 5.899 with three decimals for ".", 5899 with none for ",".
bool ParseTypedPrice(const QString &input, QChar decimalHint, double &value, int &decimals)
{
    bool negative = false;
    const QString t = barePrice(input, negative);
    if (t.isEmpty())
        return false;
    const qsizetype lastDot = t.lastIndexOf(QLatin1Char('.')), lastComma = t.lastIndexOf(QLatin1Char(','));
    qsizetype decimalAt = qMax(lastDot, lastComma);
    // One kind of sign only: the column's decimal point, or a thousands group.
    if ((lastDot < 0 || lastComma < 0) && decimalAt >= 0 && t.at(decimalAt) != decimalHint)
        decimalAt = -1;
    // From here on decimalSign and groupSign are opposites, even when the text has no decimal
    // point, so that its other sign can be checked as a group.
    const QChar decimalSign = decimalAt >= 0 ? t.at(decimalAt) : decimalHint;
    const QChar groupSign = decimalSign == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    QString whole = decimalAt >= 0 ? t.left(decimalAt) : t;
    QString fraction = decimalAt >= 0 ? t.mid(decimalAt + 1) : QString();
    if (whole.contains(decimalSign))
        return false;  // two decimal points
    // The first group has one to three digits and each later one exactly three: "1.234.567" joins
    // to 1234567, while "12.34,5" is refused.
    if (whole.contains(groupSign)) {
        const QStringList groups = whole.split(groupSign);
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return false;
        whole = groups.join(QString());
    }
    // Catches what the splitting left in place, such as letters, a second minus or an exponent,
    // and takes ASCII digits alone, unlike QChar::isDigit.
    auto digitsOnly = [](const QString &s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    // A sign by itself is no number, but one empty side is allowed: ",5" becomes 0.5 and "5,"
    // becomes 5.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    if (!digitsOnly(whole) || !digitsOnly(fraction))
        return false;
    const QString plain = (whole.isEmpty() ? QStringLiteral("0") : whole) + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    bool ok = false;
    value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return false;
    // Counted as written, trailing zeros included: "2,50" has two decimals.
    decimals = int(fraction.size());
    if (negative)
        value = -value;
    return true;
}

sheet::ReadLimits PriceImportLimits(const RecordSet &items)
{
    sheet::ReadLimits limits;
    // Answers in the order of kTitles, with -1 for a title the header lacks.
    limits.columns = [](const sheet::ReadRow &header) {
        QVector<int> columns;
        for (const QString &title : kTitles)
            columns << columnNamed(header, title);
        return columns;
    };
    const qsizetype n = items.RecordCount();
    // Small proposals get a fixed margin and large ones a proportional one: 10 items allow 1010
    // rows, 5000 items allow 10000.
    limits.maxRows = qMax(2 * n, n + 1000);
    return limits;
}

// After the header check each non-blank row runs through the same steps: identify the item, judge
// the price, judge the brand. A failure at any step refuses the whole row, so a valid price is not
// taken from a row whose brand is too long. Nothing is written to the record set here.
ImportPlan PlanPriceImport(const RecordSet &items, const sheet::Table &table, const QString &sourceName, QChar givenSign)
{
    if (table.rows.isEmpty())
        throw EFileError(QStringLiteral("A planilha '%1' está vazia.").arg(sourceName));
    const sheet::ReadRow &header = table.rows.first();
    const int cLote = columnNamed(header, kTitles[0]), cOrdem = columnNamed(header, kTitles[1]);
    const int cPrice = columnNamed(header, kTitles[2]);
    const int cBrand = columnNamed(header, kTitles[3]);
    // Collected first, so that one message names every missing column.
    QStringList missing;
    if (cLote < 0)
        missing << QStringLiteral("\"Lote\"");
    if (cOrdem < 0)
        missing << QStringLiteral("\"Ordem\"");
    if (cPrice < 0)
        missing << QStringLiteral("\"Valor Unitário\"");
    if (cBrand < 0)
        missing << QStringLiteral("\"Marca/Especificação\"");
    if (!missing.isEmpty())
        throw EFileError(QStringLiteral("A primeira linha da planilha '%1' não tem a coluna %2.")
                             .arg(sourceName, missing.join(QStringLiteral(", "))));

    const Field *fLote = items.FieldByName(QStringLiteral("LOTE"));
    const Field *fOrdem = items.FieldByName(QStringLiteral("ORDEM"));
    const Field *fDesc = items.FieldByName(QStringLiteral("DESCITEM"));
    const Field *fPrice = items.FieldByName(QStringLiteral("VALORPROPOSTA"));
    const Field *fBrand = items.FieldByName(QStringLiteral("OBSPROPOSTA"));
    const Field *fMax = items.FieldByName(QStringLiteral("VALORMAXIMO"));
    const bool maximumShown = !IsQuotation(items);
    QHash<qint64, int> rowOf;  // lote, ordem -> visible row
    rowOf.reserve(items.RecordCount());
    for (int r = 0; r < items.RecordCount(); ++r) {
        // Lot in the upper 32 bits, order in the lower: lot 2, order 3 gives 8589934595. The cast
        // to quint32 keeps a negative order from spreading its sign into the lot's half. The
        // lookup key further down must be built the same way.
        const qint64 key = (qint64(items.ValueAt(r, fLote).toInt()) << 32) | quint32(items.ValueAt(r, fOrdem).toInt());
        rowOf.insert(key, r);
    }

    ImportPlan plan;
    QHash<qint64, int> seenAt;  // item -> first line that named it
    QStringList priceTexts;
    for (qsizetype i = 1; i < table.rows.size(); ++i)
        if (!cellIsNumber(table, i, cPrice))
            priceTexts << cellText(table, i, cPrice);
    // The texts first; then what wrote the file: a "," csv cannot hold an unquoted decimal
    // comma, and the ";" csv is what spreadsheets with a decimal comma write. A number cell of
    // an .xlsx has no notation at all; a text cell tells nothing more than its text.
    QChar decimalSign = givenSign.isNull() ? DecimalSignOf(priceTexts) : givenSign;
    if (decimalSign.isNull() && table.separator == ',')
        decimalSign = QLatin1Char('.');
    if (decimalSign.isNull() && table.separator == ';')
        decimalSign = QLatin1Char(',');
    // A price without any sign, such as "100", reads the same in both notations, so the notation
    // counts as unknown only if an ambiguous price exists. Two different examples are enough for
    // the question.
    if (decimalSign.isNull()) {
        for (const QString &t : std::as_const(priceTexts)) {
            if (IsAmbiguousPrice(t) && !plan.ambiguousExamples.contains(t))
                plan.ambiguousExamples << t;
            if (plan.ambiguousExamples.size() == 2)
                break;
        }
        plan.notationUnknown = !plan.ambiguousExamples.isEmpty();
    }
    qsizetype problem = 0;  // the reader's refusals, merged in line order
    for (qsizetype i = 1; i < table.rows.size(); ++i) {
        const int line = table.line(i);
        for (; problem < table.problems.size() && table.problems[problem].line < line; ++problem)
            plan.refused.append(RefusedRow{table.problems[problem].line, table.problems[problem].reason});
        const QString loteText = cellText(table, i, cLote), ordemText = cellText(table, i, cOrdem);
        const QString priceText = cellText(table, i, cPrice);
        // Cleaned before anything looks at it, so the length check, the comparison with the old
        // brand and the stored text all use the same string.
        const QString brandText = xmltext::withoutNonXmlChars(cellText(table, i, cBrand));
        if (loteText.isEmpty() && ordemText.isEmpty() && priceText.isEmpty() && brandText.trimmed().isEmpty())
            continue;  // a blank line
        // Each use is followed by continue; without it a refused row could also enter the changes.
        auto refuse = [&](const QString &reason) { plan.refused.append(RefusedRow{line, reason}); };
        int lote = 0, ordem = 0;
        if (!parseWhole(loteText, lote) || !parseWhole(ordemText, ordem)) {
            refuse(QStringLiteral("Lote \"%1\" e Ordem \"%2\" não identificam um item.").arg(loteText, ordemText));
            continue;
        }
        const qint64 key = (qint64(lote) << 32) | quint32(ordem);
        const auto found = rowOf.constFind(key);
        if (found == rowOf.constEnd()) {
            refuse(QStringLiteral("não há item do lote %1, ordem %2 na proposta.").arg(lote).arg(ordem));
            continue;
        }
        if (const auto earlier = seenAt.constFind(key); earlier != seenAt.constEnd()) {
            refuse(QStringLiteral("o item do lote %1, ordem %2 já aparece na linha %3.").arg(lote).arg(ordem).arg(*earlier));
            continue;
        }
        // Marked before the price and brand are judged, so the first line naming an item claims it
        // even if that line is then refused. A later line for the same item is refused as a
        // repeat.
        seenAt.insert(key, line);
        const int r = *found;
        PriceChange c;
        c.line = line;
        c.lote = lote;
        c.ordem = ordem;
        c.row = r;
        c.item = items.ValueAt(r, fDesc).toString();
        c.oldPrice = items.ValueAt(r, fPrice);
        c.oldBrand = items.ValueAt(r, fBrand).toString();
        // A row with an empty price and a brand that is too long is listed as refused and not also
        // as left alone.
        QList<RefusedRow> notes;  // kept only when the row is taken
        const bool number = cellIsNumber(table, i, cPrice);
        if (priceText.isEmpty()) {
            notes.append(RefusedRow{line, QStringLiteral("Valor Unitário vazio: o preço do item fica como está.")});
        } else if (!number && decimalSign.isNull() && IsAmbiguousPrice(priceText)) {
            // Left out until the notation is given.
        } else {
            double value = 0;
            int decimals = 0;
            // A number cell holds its value with "." whatever the column's notation, so
            // decimalSign must not reach it.
            const bool ok = number ? parseStoredNumber(priceText, value, decimals) : ParseTypedPrice(priceText, decimalSign, value, decimals);
            const QString shown = number ? shownNumber(priceText) : priceText;
            if (!ok) {
                refuse(QStringLiteral("Valor Unitário \"%1\" não é um número.").arg(shown));
                continue;
            }
            if (value < 0) {
                refuse(QStringLiteral("Valor Unitário %1 é negativo.").arg(shown));
                continue;
            }
            if (decimals > kMaxDecimals) {
                refuse(QStringLiteral("Valor Unitário %1 tem mais de %2 casas decimais.").arg(shown).arg(kMaxDecimals));
                continue;
            }
            if (value >= 1e15) {
                refuse(QStringLiteral("Valor Unitário %1 é grande demais.").arg(shown));
                continue;
            }
            c.newPrice = value;
            // An item without a price changes with any accepted number, zero included. Otherwise
            // the same value again is no change, and an old price that already exceeds the maximum
            // is not counted as a new one.
            c.priceChanges = !c.oldPrice.isValid() || c.oldPrice.toDouble() != value;
            c.maximum = items.ValueAt(r, fMax->Index());
            c.aboveMaximum = maximumShown && c.priceChanges && AcimaDoMaximo(c.newPrice, c.maximum);
        }
        if (brandText.trimmed().isEmpty())
            notes.append(RefusedRow{line, QStringLiteral("Marca/Especificação vazia: a marca do item fica como está.")});
        else {
            if (brandText.size() > fBrand->Size()) {
                refuse(QStringLiteral("Marca/Especificação com %1 caracteres; o campo aceita %2.").arg(brandText.size()).arg(fBrand->Size()));
                continue;
            }
            c.newBrand = brandText;
            c.brandChanges = brandText != c.oldBrand;
        }
        plan.leftAsTheyAre += notes;
        // One changed field is enough to plan the row. The flags tell ApplyPriceImport which of
        // the two to store, so a row with an empty or ambiguous price can still bring a new brand.
        if (c.priceChanges || c.brandChanges) {
            plan.aboveMaximum += c.aboveMaximum ? 1 : 0;
            plan.changes.append(c);
        } else {
            ++plan.unchanged;
        }
    }
    // Problems on lines after the last row read were not reached by the loop.
    for (; problem < table.problems.size(); ++problem)
        plan.refused.append(RefusedRow{table.problems[problem].line, table.problems[problem].reason});
    return plan;
}

// Expects a plan made for this proposal's items; rows and keys are both taken from it. An item
// that can no longer be found throws out of the step passed to ChangeThenWriteOnce.
void ApplyPriceImport(Proposal &proposal, const ImportPlan &plan, const std::function<void(int stored)> &progress)
{
    RecordSet &com = *proposal.QComercial;
    Field *price = com.FieldByName(QStringLiteral("VALORPROPOSTA"));
    Field *brand = com.FieldByName(QStringLiteral("OBSPROPOSTA"));
    const Field *lote = com.FieldByName(QStringLiteral("LOTE")), *ordem = com.FieldByName(QStringLiteral("ORDEM"));
    com.CheckBrowseMode();
    proposal.ChangeThenWriteOnce([&] {
        int stored = 0;
        for (const PriceChange &c : plan.changes) {
            // Called before the 1st, 257th, 513th change and so on with the number already stored:
            // 600 changes report 0, 256 and 512. The final total is not reported, and without a
            // callback the counter stays at 0.
            if (progress && (stored++ & 255) == 0)
                progress(stored - 1);
            // The planned row, unless the sheet moved since: then by its key.
            bool there = c.row >= 0 && c.row < com.RecordCount();
            if (there) {
                // The fields read the current record, so the move has to come before the keys are
                // compared. After a new order or filter another item may stand at this row, and
                // editing it unchecked would give it the wrong price.
                com.MoveTo(c.row);
                there = lote->AsInteger() == c.lote && ordem->AsInteger() == c.ordem;
            }
            if (!there && !com.Locate(QStringLiteral("LOTE;ORDEM"), QVariantList{c.lote, c.ordem}))
                throw EDatabaseError(QStringLiteral("O item do lote %1, ordem %2 não está mais na proposta.").arg(c.lote).arg(c.ordem));
            com.Edit();
            // Just the fields the plan marks are set; an unchanged price or brand is not written
            // again.
            if (c.priceChanges)
                price->SetAsFloat(std::round(c.newPrice.toDouble() * 1e4) / 1e4);
            if (c.brandChanges)
                brand->SetAsString(c.newBrand);
            com.Post();
        }
    }, QStringLiteral("importação da planilha"));
}

} // namespace tavo
