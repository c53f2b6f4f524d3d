/*
 * Builds commercial, quotation and technical proposal packets in memory, either as random data of
 * a wanted size or as a small fixed example procurement, and writes the examples to a folder. The
 * generators share one path: the stored field definitions become the packet's columns, a Builder
 * adds rows and fills them by field name, and take() hands the packet over at the end. Random text
 * and numbers come from one engine per call, started from the caller's seed, so adding, dropping
 * or moving a draw changes the data that follows it. The fixed examples draw nothing and take
 * their items from one shared table, which keeps the commercial and technical files in step.
 * PriceEveryItem works on a finished packet and fills in prices and brands as a supplier would.
 */
#include "GenPacket.h"

#include "data/Proposal.h"

#include <QDate>
#include <QDir>
#include <QHash>

#include <cmath>
#include <random>

namespace tavo::gen {

namespace {

// Calculated fields are left out because they have no column in the packet. The rest keep the
// order of the definitions, which becomes the column order of each row.
QList<PacketField> storedFields(const QList<FieldDef> &defs)
{
    QList<PacketField> out;
    for (const FieldDef &d : defs) {
        if (d.calculated)
            continue;
        PacketField f;
        f.name = d.name;
        f.type = d.type;
        f.fieldType = FieldTypeName(d.type);
        // Only strings carry a width. A string defined without a size gets 20, and a number or
        // date gets 0.
        f.width = d.type == FieldType::String ? (d.size > 0 ? d.size : 20) : 0;
        out.append(f);
    }
    return out;
}

// Rows addressed by field name.
class Builder {
public:
    // The name index is built once from the columns, so the field list must be complete here;
    // later calls only look names up.
    explicit Builder(QList<PacketField> fields)
    {
        m_packet.fields = std::move(fields);
        for (int i = 0; i < m_packet.fields.size(); ++i)
            m_index.insert(m_packet.fields[i].name, i);
    }
    void reserve(int rows) { m_packet.rows.reserve(rows); }
    // Gives the new row one unset value per column, so a field that is not set afterwards stays
    // null. Use the reference only until the next newRow(), since growing the list may move the
    // rows.
    PacketRow &newRow()
    {
        PacketRow &r = m_packet.rows.emplace_back();
        r.values.resize(m_packet.fields.size());
        return r;
    }
    // The name must be that of a stored field. A misspelt or calculated one is not in the index,
    // gives -1 and trips the assertion in a debug build.
    void set(PacketRow &row, const char *field, const QVariant &value)
    {
        const int i = m_index.value(QString::fromLatin1(field), -1);
        Q_ASSERT(i >= 0);
        row.values[i] = value;
    }
    // Moves the packet out instead of copying its rows, so it has to be the last call on a
    // Builder.
    DataPacket take() { return std::move(m_packet); }

private:
    DataPacket m_packet;
    QHash<QString, int> m_index;
};

class Random {
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // Own reduction: the standard distributions differ between libraries.
    int below(int n) { return int(m_engine() % quint32(n)); }
    // Both ends can come up: between(6, 14) is 6 + below(9), which gives 6 to 14. hi must not be
    // less than lo, or the range passed to below() could be zero.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

private:
    std::mt19937 m_engine;
};

// Words are picked by position, so adding, removing or reordering entries changes the texts made
// from a given seed. As word lengths decide how many draws a text takes, the numbers drawn after
// it shift too.
const char16_t *const kWords[] = {
    u"fornecimento", u"de", u"cadeira", u"giratória", u"estofada", u"com", u"braços", u"reguláveis",
    u"ajuste", u"altura", u"pistão", u"a", u"gás", u"revestimento", u"em", u"tecido", u"poliéster",
    u"cor", u"preta", u"garantia", u"mínima", u"12", u"meses", u"conforme", u"especificações",
    u"técnicas", u"do", u"anexo", u"edital", u"certificação", u"INMETRO", u"ergonômica", u"NR-17",
    u"aço", u"carbono", u"pintura", u"epóxi", u"manutenção", u"papel", u"sulfite", u"A4", u"resma",
    u"500", u"folhas", u"caneta", u"esferográfica", u"azul", u"água", u"mineral", u"galão", u"20",
    u"litros", u"café", u"torrado", u"moído", u"embalagem", u"vácuo", u"licença", u"instalação",
    u"configuração", u"memória", u"processador", u"núcleos", u"monitor", u"polegadas", u"resolução",
    u"mínimo", u"máximo", u"unidade", u"térmica", u"elétrica", u"voltagem", u"bivolt", u"proteção",
    u"impressão", u"laser", u"cópia", u"digitalização", u"higiênico", u"folha", u"dupla", u"fardo",
};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// Adds whole words until the text has at least minChars characters, then a full stop, so
// words(rnd, 20) returns 21 characters or more. The result has no fixed upper length; the last
// word may overshoot.
QString words(Random &rnd, int minChars)
{
    QString s;
    s.reserve(minChars + 20);
    bool capital = true;
    while (s.size() < minChars) {
        QString w = QString::fromUtf16(kWords[rnd.below(kWordCount)]);
        if (capital)
            w[0] = w[0].toUpper();
        capital = false;
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += w;
        // About one word in twelve is followed by a comma or semicolon. Only when that draw fails
        // is a full stop tried, at one in eighteen, and the word after it then starts with a
        // capital.
        if (rnd.below(12) == 0) {
            s += QLatin1Char(rnd.below(2) ? ',' : ';');
        } else if (rnd.below(18) == 0) {
            s += QLatin1Char('.');
            capital = true;
        }
    }
    s += QLatin1Char('.');
    return s;
}

// MakeComercial picks from this list with below(8), its present length; change the two together.
const char *const kUnits[] = {"UN", "CX", "KG", "PCT", "LT", "M", "RESMA", "GALAO"};

// Body's values shared by every row of both files.
struct Procurement {
    int fornecedor = 4711;
    int entidade = 27;
    QString nomeEntidade = QStringLiteral(u"Prefeitura Municipal de São João das Araucárias");
    int exercicio = 2026;
    int tipoLicitacao = 5;
    QString licitacao = QStringLiteral("PE-0042");
    QString descTipo = QStringLiteral(u"Pregão Eletrônico");
    int numero = 42;
};

// Fills the columns that identify the procurement, which are repeated in each row. formaApuracao
// is a parameter because it differs between the packets while the rest comes from p.
void setCommon(Builder &b, PacketRow &r, const Procurement &p, const QString &formaApuracao)
{
    b.set(r, "FORNECEDOR", p.fornecedor);
    b.set(r, "ENTIDADE", p.entidade);
    b.set(r, "NOMEENTIDADE", p.nomeEntidade);
    b.set(r, "EXERCICIO", p.exercicio);
    b.set(r, "TIPOLICITACAO", p.tipoLicitacao);
    b.set(r, "LICITACAO", p.licitacao);
    b.set(r, "FORMAAPURACAO", formaApuracao);
    b.set(r, "DESCTIPOLICITACAO", p.descTipo);
}

// The random generators call this for their first row only, so the supplier's data stands once per
// packet. With technical set it stops after the identification, without address, telephone,
// validity or date.
void setSupplier(Builder &b, PacketRow &r, bool technical)
{
    b.set(r, "TIPOPESSOA", QStringLiteral("J"));
    b.set(r, "NOME_FORNECEDOR", QStringLiteral(u"Comércio de Móveis e Papelaria Ipê Ltda."));
    b.set(r, "NOME_CONTATO", QStringLiteral(u"Mônica Araújo"));
    b.set(r, "CNPJ_CPF", QStringLiteral("11222333000181"));
    if (technical)
        return;
    b.set(r, "ENDERECO", QStringLiteral(u"Rua das Acácias, 1200, sala 3 – Centro, Maringá/PR"));
    b.set(r, "INSC_ESTADUAL", QStringLiteral("9012345678"));
    b.set(r, "TELEFONE", QStringLiteral("4430251234"));
    b.set(r, "VALIDADEPROPOSTA", 60);
    b.set(r, "DATAPROPOSTA", QDate(2026, 3, 17));
}

const QString kFormaPagto = QStringLiteral(
    u"Pagamento em até 30 (trinta) dias após a entrega e o aceite definitivo, mediante apresentação da nota fiscal "
    u"eletrônica e das certidões de regularidade fiscal e trabalhista.");

} // namespace

QList<PacketField> ComercialPacketFields() { return storedFields(ComercialFields()); }
QList<PacketField> TecnicaPacketFields() { return storedFields(TecnicaFields()); }

// Makes exactly the given number of items, so the last lot may be cut short. A quotation differs
// in three fields: VALORMAXIMO stays null, TIPO is 1 and VALIDAMARCAESP is false.
DataPacket MakeComercial(int items, bool quotation, quint32 seed)
{
    Random rnd(seed);
    Builder b(ComercialPacketFields());
    b.reserve(items);
    const Procurement p;
    // All three start at zero, so the first item already meets ordem == lotSize and opens lot 1.
    int lote = 0, ordem = 0, lotSize = 0;
    QString descLote;
    for (int i = 0; i < items; ++i) {
        // The current lot is full. With a lotSize of 6, items 1 to 6 get ORDEM 1 to 6, and the
        // seventh opens the next lot at ORDEM 1 with a new size and description.
        if (ordem == lotSize) {
            ++lote;
            ordem = 0;
            lotSize = rnd.between(6, 14);
            descLote = QStringLiteral("Lote %1 – ").arg(lote) + words(rnd, 40);
        }
        ++ordem;
        PacketRow &r = b.newRow();
        setCommon(b, r, p, QStringLiteral("I"));
        b.set(r, "LOTE", lote);
        b.set(r, "ORDEM", ordem);
        b.set(r, "DESCITEM", words(rnd, 300));
        b.set(r, "UNIDADE", QString::fromLatin1(kUnits[rnd.below(8)]));
        // One quantity in four is divided by 4, which brings in fractions: 7 becomes 1.75. The
        // others stay whole.
        b.set(r, "QUANTIDADE", double(rnd.between(1, 2000)) / (rnd.below(4) ? 1 : 4));
        if (!quotation)
            b.set(r, "VALORMAXIMO", double(rnd.between(100, 2500000)) / 10000.0);
        // About a third of the items come already priced and with a brand; the rest leave both
        // fields null, like a proposal that is only partly filled in.
        if (rnd.below(3) == 0) {
            b.set(r, "VALORPROPOSTA", double(rnd.between(100, 2000000)) / 10000.0);
            b.set(r, "OBSPROPOSTA", QStringLiteral("Marca ") + words(rnd, 20));
        }
        b.set(r, "NUMEROLICITACAO", p.numero);
        if (i == 0) {
            setSupplier(b, r, false);
            b.set(r, "FORMAPAGTO", kFormaPagto);
        }
        b.set(r, "VALIDADE", 90);
        b.set(r, "PRAZOENTREGA", 15);
        b.set(r, "TIPO", quotation ? 1 : 0);
        b.set(r, "DESCLOTE", descLote);
        b.set(r, "VALIDAMARCAESP", !quotation);
    }
    return b.take();
}

// Works in place and replaces prices that are already there, but keeps a brand text that is not
// empty. The packet must have the three columns looked up below.
void PriceEveryItem(DataPacket &commercial, quint32 seed)
{
    auto column = [&commercial](const char *name) {
        for (int i = 0; i < commercial.fields.size(); ++i)
            if (commercial.fields[i].name == QLatin1String(name))
                return i;
        return -1;
    };
    const int maximo = column("VALORMAXIMO"), valor = column("VALORPROPOSTA"), marca = column("OBSPROPOSTA");
    Q_ASSERT(maximo >= 0 && valor >= 0 && marca >= 0);
    Random rnd(seed);
    for (PacketRow &r : commercial.rows) {
        // A null maximum, as in a quotation, counts as 0 and sends the row to the price range of
        // its own.
        const double max = r.values[maximo].isValid() ? r.values[maximo].toDouble() : 0;
        // A price of four decimals from 50 % to 100 % of the maximum, or of its own.
        const int cents = rnd.between(5000, 10000);
        // cents is a share in ten-thousandths: a maximum of 250 and a draw of 7500 give
        // floor(1875000) / 10000 = 187.5. Rounding down, not to nearest, keeps the price from
        // passing the maximum.
        const double price = max > 0 ? std::floor(max * cents) / 10000.0 : double(rnd.between(100, 2000000)) / 10000.0;
        // A tiny maximum can round down to nothing, as 0.0001 with a draw of 5000 does; the item
        // then gets 0.01 so that it still has a price.
        r.values[valor] = price > 0 ? price : 0.01;
        if (r.values[marca].toString().isEmpty())
            r.values[marca] = QStringLiteral("Marca ") + words(rnd, 20);
    }
}

// Nests lots, items, groups, criteria and options, with one row per option. Each loop also tests
// made < rows, so the packet stops at exactly that many rows, even in the middle of a criterion,
// and a count of 0 gives an empty packet.
DataPacket MakeTecnica(int rows, quint32 seed)
{
    Random rnd(seed);
    Builder b(TecnicaPacketFields());
    b.reserve(rows);
    const Procurement p;
    int made = 0;
    for (int lote = 1; made < rows; ++lote) {
        const int itens = rnd.between(2, 6);
        for (int ordem = 1; ordem <= itens && made < rows; ++ordem) {
            // Each description is drawn once at its own level and copied into all rows below it,
            // so rows with the same keys carry the same text.
            const QString descItem = words(rnd, 300);
            const int grupos = rnd.between(1, 3);
            for (int grupo = 1; grupo <= grupos && made < rows; ++grupo) {
                const QString descGrupo = QStringLiteral("Grupo %1: ").arg(grupo) + words(rnd, 40);
                const int tecnicos = rnd.between(1, 4);
                for (int it = 1; it <= tecnicos && made < rows; ++it) {
                    const QString descTec = words(rnd, 80);
                    const int opcoes = rnd.between(1, 4);
                    // made goes up together with pont, after the body, so inside the loop it is
                    // the row's index from zero and made == 0 marks the first row.
                    for (int pont = 1; pont <= opcoes && made < rows; ++pont, ++made) {
                        PacketRow &r = b.newRow();
                        setCommon(b, r, p, QStringLiteral("T"));
                        b.set(r, "LOTE", lote);
                        b.set(r, "ORDEM", ordem);
                        b.set(r, "DESCITEM", descItem);
                        b.set(r, "GRUPO", grupo);
                        b.set(r, "DESCGRUPO", descGrupo);
                        b.set(r, "ITEMTECNICA", it);
                        b.set(r, "DESCITEMTECNICA", descTec);
                        b.set(r, "PONTUACAO", pont);
                        b.set(r, "DESCPONTUACAO", words(rnd, 50));
                        // The points rise with the option number, from 5 for the first to 20 for a
                        // fourth.
                        b.set(r, "PONTOS", pont * 5);
                        b.set(r, "MARCADA", QStringLiteral("N"));
                        b.set(r, "NOMEENTIDADE", p.nomeEntidade);
                        // Passed as text here, "42", whereas the commercial packets pass the
                        // number itself.
                        b.set(r, "NUMEROLICITACAO", QString::number(p.numero));
                        if (made == 0)
                            setSupplier(b, r, true);
                    }
                }
            }
        }
    }
    return b.take();
}

// ------------------------------------------------------------------ examples

namespace {

struct ExampleItem {
    int lote;
    int ordem;
    const char16_t *desc;
    const char *unidade;
    double quantidade;
    double maximo;
};

// Lots of the example procurement, shared by the commercial file and the technical one.
const ExampleItem kItems[] = {
    {1, 1, u"Cadeira giratória estofada, com braços reguláveis e ajuste de altura a gás; revestimento em tecido "
           u"poliéster na cor preta.", "UN", 40, 689.9},
    {1, 2, u"Mesa para escritório em \"L\", tampo em MDF de 25 mm com bordas em PVC,\r\nestrutura em aço com "
           u"pintura epóxi.", "UN", 12, 1249.5},
    {1, 3, u"Armário alto com duas portas, chave e quatro prateleiras reguláveis.", "UN", 8, 980},
    {1, 4, u"Gaveteiro volante com três gavetas & fechadura central.", "UN", 15, 455.35},
    {2, 1, u"Papel sulfite A4, 75 g/m², caixa com 10 resmas de 500 folhas.", "CX", 120, 239.9},
    {2, 2, u"Caneta esferográfica azul, ponta média 1,0 mm, corpo transparente.", "CX", 30, 42.5},
    {2, 3, u"Grampeador de mesa para 25 folhas, em metal cromado.", "UN", 25, 38.75},
    {2, 4, u"Pasta suspensa em papelão kraft com visor e etiqueta, caixa com 50.", "CX", 10, 96},
    {2, 5, u"Clipes nº 2/0 galvanizados, caixa com 500 g.", "CX", 40, 11.2},
    {3, 1, u"Água mineral sem gás, galão retornável de 20 litros.", "GALAO", 300, 14.9},
    {3, 2, u"Café torrado e moído, embalagem a vácuo de 500 g, selo de pureza ABIC.", "PCT", 200, 21.45},
    {3, 3, u"Açúcar cristal, pacote de 5 kg.", "PCT", 80, 24.6},
    {3, 4, u"Copo descartável de 200 ml, pacote com 100 unidades (norma ABNT NBR 14865).", "PCT", 150, 6.35},
    {3, 5, u"Guardanapo de papel 30 × 30 cm, folha simples, pacote com 50.", "PCT", 100, 3.9},
};

// Any lot other than 1 and 2 gets the text of lot 3, so a fourth lot in kItems needs its own case
// here.
QString lotDescription(int lote)
{
    switch (lote) {
    case 1: return QStringLiteral(u"Lote 1 – Mobiliário de escritório");
    case 2: return QStringLiteral(u"Lote 2 – Material de expediente");
    default: return QStringLiteral(u"Lote 3 – Gêneros alimentícios e copa");
    }
}

} // namespace

// Writes the whole item table with maximum prices and no proposed prices, as a supplier would
// receive it.
DataPacket ExampleComercial()
{
    Builder b(ComercialPacketFields());
    const Procurement p;
    bool first = true;
    for (const ExampleItem &it : kItems) {
        PacketRow &r = b.newRow();
        setCommon(b, r, p, QStringLiteral("G"));
        b.set(r, "LOTE", it.lote);
        b.set(r, "ORDEM", it.ordem);
        b.set(r, "DESCITEM", QString::fromUtf16(it.desc));
        b.set(r, "UNIDADE", QString::fromLatin1(it.unidade));
        b.set(r, "QUANTIDADE", it.quantidade);
        b.set(r, "VALORMAXIMO", it.maximo);
        b.set(r, "NUMEROLICITACAO", p.numero);
        if (first) {
            // The body's file before the supplier has identified itself: terms, no identification.
            b.set(r, "FORMAPAGTO", kFormaPagto);
            b.set(r, "VALIDADEPROPOSTA", 60);
        }
        // The other rows leave OBSPROPOSTA unset, so the packet holds both cases for a reader to
        // tell apart.
        if (it.lote == 2 && it.ordem == 3)
            b.set(r, "OBSPROPOSTA", QString());  // an empty value, not a null one
        b.set(r, "VALIDADE", 90);
        b.set(r, "PRAZOENTREGA", 20);
        b.set(r, "TIPO", 0);
        b.set(r, "DESCLOTE", lotDescription(it.lote));
        b.set(r, "VALIDAMARCAESP", true);
        first = false;
    }
    return b.take();
}

// Reuses lots 2 and 3 of the item table, renumbered 1 and 2, which gives ten rows. No maximum
// price is set, as in a quotation from MakeComercial.
DataPacket ExampleCotacao()
{
    Builder b(ComercialPacketFields());
    // Not const, unlike in the other examples: the quotation keeps the entity and year but has its
    // own number, type and name.
    Procurement p;
    p.licitacao = QStringLiteral("CP-0107");
    p.descTipo = QStringLiteral(u"Cotação de Preços");
    p.tipoLicitacao = 9;
    p.numero = 107;
    bool first = true;
    for (const ExampleItem &it : kItems) {
        if (it.lote != 2 && it.lote != 3)
            continue;
        PacketRow &r = b.newRow();
        setCommon(b, r, p, QStringLiteral("I"));
        b.set(r, "LOTE", it.lote - 1);
        b.set(r, "ORDEM", it.ordem);
        b.set(r, "DESCITEM", QString::fromUtf16(it.desc));
        b.set(r, "UNIDADE", QString::fromLatin1(it.unidade));
        b.set(r, "QUANTIDADE", it.quantidade);
        b.set(r, "NUMEROLICITACAO", p.numero);
        if (first) {
            b.set(r, "FORMAPAGTO", QStringLiteral(u"À vista, em até 10 dias após a entrega."));
            b.set(r, "VALIDADEPROPOSTA", 30);
        }
        b.set(r, "VALIDADE", 30);
        b.set(r, "PRAZOENTREGA", 10);
        b.set(r, "TIPO", 1);
        // Turns "Lote 3 – ..." into "Lote 2 – ...". replace() changes each occurrence of the
        // digit, so this holds only while the descriptions of these lots contain their number
        // nowhere else.
        b.set(r, "DESCLOTE", lotDescription(it.lote).replace(QString::number(it.lote), QString::number(it.lote - 1)));
        b.set(r, "VALIDAMARCAESP", false);
        first = false;
    }
    return b.take();
}

DataPacket ExampleTecnica()
{
    struct Option {
        int lote, ordem, grupo;
        const char16_t *descGrupo;
        int item;
        const char16_t *descItem;
        int pontuacao;
        const char16_t *descPontuacao;
        int pontos;
    };
    // One entry per option. Entries of the same group or criterion must repeat its number and text
    // exactly, because each becomes a row of its own.
    static const Option kOptions[] = {
        {1, 1, 1, u"Ergonomia", 1, u"Certificação de conformidade com a NR-17", 1, u"Possui certificado", 10},
        {1, 1, 1, u"Ergonomia", 1, u"Certificação de conformidade com a NR-17", 2, u"Não possui certificado", 0},
        {1, 1, 1, u"Ergonomia", 2, u"Regulagens do assento e do encosto", 1, u"Altura, profundidade e inclinação", 15},
        {1, 1, 1, u"Ergonomia", 2, u"Regulagens do assento e do encosto", 2, u"Altura e inclinação", 8},
        {1, 1, 1, u"Ergonomia", 2, u"Regulagens do assento e do encosto", 3, u"Somente altura", 3},
        {1, 1, 2, u"Garantia e assistência", 1, u"Prazo de garantia", 1, u"60 meses ou mais", 20},
        {1, 1, 2, u"Garantia e assistência", 1, u"Prazo de garantia", 2, u"De 36 a 59 meses", 12},
        {1, 1, 2, u"Garantia e assistência", 1, u"Prazo de garantia", 3, u"De 12 a 35 meses", 5},
        {1, 1, 2, u"Garantia e assistência", 2, u"Assistência técnica no município", 1, u"Declaração de assistência técnica local", 5},
        {1, 2, 1, u"Acabamento", 1, u"Espessura do tampo", 1, u"30 mm ou mais", 10},
        {1, 2, 1, u"Acabamento", 1, u"Espessura do tampo", 2, u"25 mm", 4},
        {1, 2, 1, u"Acabamento", 2, u"Pintura da estrutura", 1, u"Epóxi a pó com tratamento anticorrosivo", 6},
        {1, 2, 1, u"Acabamento", 2, u"Pintura da estrutura", 2, u"Esmalte sintético", 2},
    };
    Builder b(TecnicaPacketFields());
    const Procurement p;
    for (const Option &o : kOptions) {
        // The item's description is taken from kItems so that both example files say the same.
        // Each option's lot and order must exist there, since the pointer is used below without a
        // test.
        const ExampleItem *item = nullptr;
        for (const ExampleItem &it : kItems)
            if (it.lote == o.lote && it.ordem == o.ordem)
                item = &it;
        PacketRow &r = b.newRow();
        setCommon(b, r, p, QStringLiteral("G"));
        b.set(r, "LOTE", o.lote);
        b.set(r, "ORDEM", o.ordem);
        b.set(r, "DESCITEM", QString::fromUtf16(item->desc));
        b.set(r, "GRUPO", o.grupo);
        b.set(r, "DESCGRUPO", QString::fromUtf16(o.descGrupo));
        b.set(r, "ITEMTECNICA", o.item);
        b.set(r, "DESCITEMTECNICA", QString::fromUtf16(o.descItem));
        b.set(r, "PONTUACAO", o.pontuacao);
        b.set(r, "DESCPONTUACAO", QString::fromUtf16(o.descPontuacao));
        b.set(r, "PONTOS", o.pontos);
        b.set(r, "MARCADA", QStringLiteral("N"));
        b.set(r, "NOMEENTIDADE", p.nomeEntidade);
        b.set(r, "NUMEROLICITACAO", QString::number(p.numero));
    }
    return b.take();
}

void WriteExamples(const QString &folder)
{
    QDir dir(folder);
    // Comes first because it creates the target folder as well as the subfolder, and the writes
    // below need both.
    dir.mkpath(QStringLiteral("cotacao"));
    WritePacketFile(dir.filePath(QStringLiteral("Comercial.xml")), ExampleComercial());
    WritePacketFile(dir.filePath(QStringLiteral("Tecnica.xml")), ExampleTecnica());
    // The quotation goes into its own subfolder, apart from the commercial and technical files,
    // which belong to a different procurement.
    WritePacketFile(dir.filePath(QStringLiteral(u"cotacao/Cotação.xml")), ExampleCotacao());
}

} // namespace tavo::gen
