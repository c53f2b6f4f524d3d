/*
 * Turns the commercial items into a spreadsheet description and proposes a file name for it.
 * ItemsSheet first lays out the columns, with price and brand marked editable and given validation
 * rules, then appends one row per record in the record set's order. Columns and row cells are
 * built separately and both depend on maximumValueShown, so they have to change together.
 * ExportFileName takes its parts from the first record alone.
 */
#include "ItemExport.h"

#include "data/RecordSet.h"

#include <QRegularExpression>

namespace tavo {

namespace {

const QString kPrice = QStringLiteral("#,##0.0000");

} // namespace

sheet::Sheet ItemsSheet(const RecordSet &items, bool maximumValueShown)
{
    sheet::Sheet s;
    s.name = QStringLiteral("Itens");
    // The reference points into s.columns and may not survive the next append, so a returned
    // column is filled in before another is added.
    auto column = [&](const QString &title, double width, bool wrap = false, const QString &format = QString()) -> sheet::Column & {
        s.columns.append(sheet::Column{title, width, wrap, format});
        return s.columns.last();
    };
    column(QStringLiteral("Lote"), 6);
    column(QStringLiteral("Ordem"), 7);
    column(QStringLiteral("Item"), 50, true);
    column(QStringLiteral("Unidade"), 9);
    const int quantity = int(s.columns.size());
    column(QStringLiteral("Quantidade"), 12, false, QStringLiteral("#,##0.00"));
    if (maximumValueShown)
        column(QStringLiteral("Valor Máximo"), 15, false, kPrice);
    // Zero-based position used by the total's formula: 6 when the maximum value column is present,
    // 5 when it is not.
    const int price = int(s.columns.size());
    sheet::Column &p = column(QStringLiteral("Valor Unitário"), 15, false, kPrice);
    p.editable = true;
    // ROUND limits the decimals: 12.3456 equals itself rounded to 4 places and passes, 12.34567
    // does not.
    p.validation = QStringLiteral("=AND(ISNUMBER({}),{}>=0,ROUND({},4)={})");
    p.validationTitle = QStringLiteral("Valor Unitário");
    p.validationMessage = QStringLiteral("Informe um número maior ou igual a zero, com até 4 casas decimais.");
    column(QStringLiteral("Valor Total"), 17, false, QStringLiteral("#,##0.00"));
    const Field *brandField = items.FieldByName(QStringLiteral("OBSPROPOSTA"));
    sheet::Column &b = column(QStringLiteral("Marca/Especificação"), 40, true);
    b.editable = true;
    b.validation = QStringLiteral("=LEN({})<=%1").arg(brandField->Size());
    b.validationTitle = QStringLiteral("Marca/Especificação");
    b.validationMessage = QStringLiteral("A marca ou especificação aceita até %1 caracteres.").arg(brandField->Size());

    auto idx = [&items](const char *name) { return items.FieldByName(QString::fromLatin1(name))->Index(); };
    const int fLote = idx("LOTE"), fOrdem = idx("ORDEM"), fDesc = idx("DESCITEM"), fUnid = idx("UNIDADE"),
              fQtd = idx("QUANTIDADE"), fMax = idx("VALORMAXIMO"), fPrice = idx("VALORPROPOSTA"), fBrand = brandField->Index();
    auto number = [](const QVariant &v) -> sheet::Cell {
        if (!v.isValid())
            return std::monostate{};
        return v.toDouble();
    };
    auto text = [](const QVariant &v) -> sheet::Cell {
        if (!v.isValid())
            return std::monostate{};
        return v.toString();
    };
    s.rows.reserve(items.RecordCount());
    for (int r = 0; r < items.RecordCount(); ++r) {
        QVector<sheet::Cell> row;
        row.reserve(s.columns.size());
        row << number(items.ValueAt(r, fLote)) << number(items.ValueAt(r, fOrdem)) << text(items.ValueAt(r, fDesc))
            << text(items.ValueAt(r, fUnid)) << number(items.ValueAt(r, fQtd));
        if (maximumValueShown)
            row << number(items.ValueAt(r, fMax));
        const QVariant unitPrice = items.ValueAt(r, fPrice);
        row << number(unitPrice);
        // The formula carries its result as well, worked out here with a missing quantity or price
        // counting as 0.
        row << sheet::Formula{QStringLiteral("=%1*%2").arg(sheet::CellName(r + 1, quantity), sheet::CellName(r + 1, price)),
                              items.ValueAt(r, fQtd).toDouble() * unitPrice.toDouble()};
        row << text(items.ValueAt(r, fBrand));
        s.rows.append(row);
    }
    return s;
}

QString ExportFileName(const RecordSet &items)
{
    auto at = [&items](const char *name) { return items.IsEmpty() ? QString() : items.ValueAt(0, items.FieldByName(QString::fromLatin1(name))).toString(); };
    QString name = QStringLiteral("Itens %1 %2-%3").arg(at("DESCTIPOLICITACAO"), at("NUMEROLICITACAO"), at("EXERCICIO"));
    // What Windows refuses in a name.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1F]")), QStringLiteral("-"));
    name = name.simplified();
    // An empty set leaves all three parts blank, and simplified() reduces what remains to "Itens
    // -", which is caught here.
    if (name == QLatin1String("Itens -"))
        name = QStringLiteral("Itens");
    return name + QStringLiteral(".xlsx");
}

} // namespace tavo
