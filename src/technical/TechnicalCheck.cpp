#include "TechnicalCheck.h"

#include "data/RecordSet.h"

#include <QStringList>

namespace tavo {

namespace {

// The question names this many; more are counted.
constexpr int kNamedInQuestion = 10;

} // namespace

QList<TechnicalLine> TechnicalLines(RecordSet &QTecnica)
{
    QList<TechnicalLine> lines;
    RecordSet &t = QTecnica;
    if (!t.Active())
        return lines;
    // The tab leaves the set filtered on the options it shows: every row is read with
    // the filter off, and the views see none of it.
    const bool filtered = t.Filtered();
    const RecordSet::Bookmark where = t.IsEmpty() ? 0 : t.GetBookmark();
    const ControlsDisabled off(t);
    // Declared after the guard, so that the filter and the row are back before the views.
    struct Restore {
        RecordSet &set;
        bool filtered;
        RecordSet::Bookmark where;
        ~Restore()
        {
            if (filtered)
                set.SetFiltered(true);
            if (where && set.BookmarkValid(where))
                set.GotoBookmark(where);
        }
    } restore{t, filtered, where};
    if (filtered)
        t.SetFiltered(false);

    auto column = [&t](const char *f) { return t.FieldByName(QString::fromLatin1(f))->Index(); };
    const int cLote = column("LOTE"), cOrdem = column("ORDEM"), cGrupo = column("GRUPO"),
              cItem = column("ITEMTECNICA"), cDescItem = column("DESCITEM"), cDescGrupo = column("DESCGRUPO"),
              cDescItemTec = column("DESCITEMTECNICA"), cDescPont = column("DESCPONTUACAO"),
              cPontos = column("PONTOS"), cMarcada = column("MARCADA");
    // Rows come in key order, so the options of one technical item stand together.
    const int n = t.RecordCount();
    for (int r = 0; r < n; ++r) {
        const int lot = t.ValueAt(r, cLote).toInt(), order = t.ValueAt(r, cOrdem).toInt(),
                  group = t.ValueAt(r, cGrupo).toInt(), item = t.ValueAt(r, cItem).toInt();
        if (lines.isEmpty() || lines.last().lot != lot || lines.last().order != order
            || lines.last().group != group || lines.last().technicalItem != item) {
            TechnicalLine line;
            line.lot = lot;
            line.order = order;
            line.group = group;
            line.technicalItem = item;
            line.itemText = t.ValueAt(r, cDescItem).toString();
            line.groupText = t.ValueAt(r, cDescGrupo).toString();
            line.technicalItemText = t.ValueAt(r, cDescItemTec).toString();
            lines << line;
        }
        if (t.ValueAt(r, cMarcada).toString() == QLatin1String("S")) {
            TechnicalLine &line = lines.last();
            ++line.marked;
            line.optionText = t.ValueAt(r, cDescPont).toString();
            line.points = t.ValueAt(r, cPontos).toInt();
        }
    }
    return lines;
}

QList<TechnicalLine> WithoutOption(const QList<TechnicalLine> &lines)
{
    QList<TechnicalLine> out;
    for (const TechnicalLine &l : lines)
        if (!l.hasOption())
            out << l;
    return out;
}

QString TechnicalItemName(const TechnicalLine &line)
{
    // One pass: a "%1" in a description is the body's text, not a place to fill.
    return QStringLiteral("Lote %1, Item %2 - %3, Grupo %4 - %5, Item Técnica %6 - %7")
        .arg(QString::number(line.lot), QString::number(line.order), line.itemText.simplified(),
             QString::number(line.group), line.groupText.simplified(), QString::number(line.technicalItem),
             line.technicalItemText.simplified());
}

QString WithoutOptionQuestion(const QList<TechnicalLine> &withoutOption)
{
    const int n = int(withoutOption.size());
    QStringList named;
    for (int i = 0; i < n && i < kNamedInQuestion; ++i)
        named << TechnicalItemName(withoutOption.at(i));
    if (n > kNamedInQuestion)
        named << QStringLiteral("e mais %1.").arg(n - kNamedInQuestion);
    const QString head = n == 1 ? QStringLiteral("Um item técnico está sem opção marcada:")
                                : QStringLiteral("%1 itens técnicos estão sem opção marcada:").arg(n);
    return head + QStringLiteral("\n\n") + named.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nDeseja imprimir a proposta técnica assim mesmo?\n\nEscolha Não para ir ao %1.")
                 .arg(n == 1 ? QStringLiteral("item") : QStringLiteral("primeiro deles"));
}

} // namespace tavo
