/*
 * Sets up the item grid over the commercial record set and guards what is entered in it. The
 * constructor adds the columns, leaving only price and brand open to editing, and hooks in two
 * callbacks: CheckUnitPrice for typed prices and tvCellClick for clicks. Both refuse by calling
 * Abort, the first after a notice, the second after moving the focus to the number edit.
 * ZeroPrices works on the record set directly, not through the grid's cells.
 */
#include "ItemSheet.h"

#include "platform/BusyWork.h"
#include "platform/DBGrid.h"
#include "platform/DBGridColumn.h"
#include "platform/DataSource.h"
#include "platform/MessageBoxes.h"

#include "data/Exceptions.h"
#include "data/FieldFormat.h"

#include <QFontMetrics>

#include <QHeaderView>

#include <cmath>
#include <QKeyEvent>

namespace tavo {

ItemSheet::ItemSheet(Proposal &proposal, DBGrid *grid, DataSource *dsComercial, QWidget *numberEdit)
    : m_proposal(proposal), m_grid(grid), m_numberEdit(numberEdit)
{
    // This replaces the grid's options, whereas BrandCopy adds to those it finds; on a shared grid
    // BrandCopy has to come second, or its row selection can be lost.
    m_grid->setOptions(DBGrid::sheetOptions() | DBGrid::Footer);
    m_grid->horizontalHeader()->setDefaultSectionSize(64);  // the columns without a width of their own
    m_grid->setDataSource(dsComercial);
    // Columns are named "tv" plus the field name, and BrandCopy, ItemNavigation and the methods
    // below find them by that name.
    auto hidden = [this](const char *field) {
        const QString f = QString::fromLatin1(field);
        m_grid->addColumn(QStringLiteral("tv") + f, f, f)->setVisible(false);
    };
    // Closed to editing and focus by default; the price and brand columns are opened again through
    // the returned pointer.
    auto shown = [this](const char *field, const QString &caption, int width) {
        const QString f = QString::fromLatin1(field);
        DBGridColumn *c = m_grid->addColumn(QStringLiteral("tv") + f, caption, f);
        c->setWidth(width)->setEditable(false)->setFocusable(false);
        return c;
    };
    for (const char *f : {"FORNECEDOR", "ENTIDADE", "NOMEENTIDADE", "EXERCICIO", "TIPOLICITACAO", "LICITACAO",
                          "FORMAAPURACAO", "DESCTIPOLICITACAO"})
        hidden(f);
    shown("LOTE", QStringLiteral("Lote"), -1);
    shown("ORDEM", QStringLiteral("Ordem"), -1);
    shown("DESCITEM", QStringLiteral("Item"), 221)->setEditor(DBGridEditor::Memo);
    shown("UNIDADE", QStringLiteral("Unidade"), 60);
    shown("QUANTIDADE", QStringLiteral("Quantidade"), -1);
    shown("VALORMAXIMO", QStringLiteral("Valor Máximo"), 80);
    shown("VALORPROPOSTA", QStringLiteral("Valor Unitário"), 88)
        ->setEditable(true)
        ->setFocusable(true)
        ->setEditor(DBGridEditor::Currency)
        ->setDecimals(4)
        ->setFooter(DBGridFooterKind::Sum)
        ->setValueCheck([this](const QVariant &value) { CheckUnitPrice(value); });
    hidden("NUMEROLICITACAO");
    shown("VALORITEM", QStringLiteral("Valor Total"), 81)->setFooter(DBGridFooterKind::Sum);
    hidden("TIPOPESSOA");
    shown("OBSPROPOSTA", QStringLiteral("Marca/Especificação"), 152)->setEditable(true)->setFocusable(true);
    for (const char *f : {"NOME_FORNECEDOR", "NOME_CONTATO", "CNPJ_CPF", "ENDERECO", "INSC_ESTADUAL", "FORMAPAGTO",
                          "VALIDADE", "PRAZOENTREGA", "TELEFONE", "VALIDADEPROPOSTA", "DATAPROPOSTA", "TIPO",
                          "DESCLOTE"})
        hidden(f);
    m_grid->onCellClick = [this](int row, int column) { tvCellClick(row, column); };
}

// The grid may outlive the sheet while the window goes: an open cell committed then
// must not call back into it.
ItemSheet::~ItemSheet()
{
    if (DBGridColumn *c = m_grid->column(QStringLiteral("tvVALORPROPOSTA")))
        c->setValueCheck(nullptr);
}

void ItemSheet::setMaximumValueShown(bool shown) { m_grid->column(QStringLiteral("tvVALORMAXIMO"))->setVisible(shown); }

// The answer stays between 1 and 15 and depends on the column's current room and the grid's font,
// so it is worked out again for each check instead of being kept.
int ItemSheet::VisibleIntegerDigits() const
{
    const Field *f = m_proposal.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"));
    const int room = m_grid->textRoom(m_grid->columnIndex(QStringLiteral("tvVALORPROPOSTA")));
    const QFontMetrics fm(m_grid->font());
    int digits = 1;
    double next = 99.9999;
    while (digits < 15 && fm.horizontalAdvance(FormatFloat(f->DisplayFormat(), next)) <= room) {
        ++digits;
        next = next * 10 + 9;
    }
    return digits;
}

void ItemSheet::CheckUnitPrice(const QVariant &value)
{
    // Clearing a price is allowed, so an invalid value and blank text pass before any number is
    // looked at.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        return;
    const int digits = VisibleIntegerDigits();
    // Text that gets this far is refused even if it looks like a number; only a value of another
    // type that converts to double goes on.
    bool ok = value.typeId() != QMetaType::QString;
    const double v = ok ? value.toDouble(&ok) : 0;
    // Whole digits of the price as it would be stored.
    const bool tooLong = ok && QString::number(std::floor(std::fabs(v)), 'f', 0).size() > digits;
    if (ok && !std::signbit(v) && !tooLong)   // "-0" is no price either
        return;
    // Largest price for the notice: with 3 digits the loop gives 9, 99, 999, and the fraction
    // makes it 999.9999.
    double maximum = 0;
    for (int i = 0; i < digits; ++i)
        maximum = maximum * 10 + 9;
    maximum += 0.9999;
    const Field *f = m_proposal.QComercial->FieldByName(QStringLiteral("VALORPROPOSTA"));
    MessageBoxes::instance().notice(m_grid->window(), QStringLiteral("Aviso"),
                                    QStringLiteral("Valor Unitário inválido: informe um valor de 0 a %1.")
                                        .arg(FormatFloat(f->DisplayFormat(), maximum)));
    Abort();
}

void ItemSheet::tvCellClick(int, int)
{
    RecordSet &cab = *m_proposal.QCabecalho;
    if (!cab.FieldByName(QStringLiteral("CNPJ_CPF"))->IsNull())
        return;
    m_numberEdit->setFocus();
    RecordSet &com = *m_proposal.QComercial;
    // Drops the edit in progress, so it is not stored while the header has no number.
    com.Cancel();
    if (com.Active())
        com.First();
    Abort();
}

void ItemSheet::ZeroPrices()
{
    RecordSet &com = *m_proposal.QComercial;
    if (!com.Active())
        return;
    Field *desc = com.FieldByName(QStringLiteral("DESCITEM"));
    Field *valor = com.FieldByName(QStringLiteral("VALORPROPOSTA"));
    Field *obs = com.FieldByName(QStringLiteral("OBSPROPOSTA"));
    // Read before the loop moves the cursor, since desc follows the current record.
    const QString lembrado = desc->AsString();
    const int total = com.RecordCount();

    // A long proposal shows its progress; the sheet is redrawn once, at the end.
    ProgressBox progress(QStringLiteral("Zerando os valores dos itens..."), total, m_grid->window());
    {
        // Ends with the block, so the controls are back on before Locate returns to the remembered
        // item.
        const ControlsDisabled off(com);
        int n = 0;
        for (com.First(); !com.Eof(); com.Next()) {
            com.Edit();
            valor->SetAsFloat(0);
            obs->Clear();
            com.Post();
            // Every 16th record: 40 items report at 16 and 32, and the call after the loop
            // completes the bar at 40.
            if ((++n & 15) == 0)
                progress.setValue(n);
        }
        progress.setValue(total);
    }
    com.Locate(QStringLiteral("DESCITEM"), lembrado, loPartialKey);
}

} // namespace tavo
