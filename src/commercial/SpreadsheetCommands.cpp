/*
 * Moves the item sheet out to a spreadsheet and brings values back from one. Both commands need
 * the commercial set open, settle a pending edit, ask for a path through choose and return false
 * when there is nothing to do or the user backs out. An import reads the file into a table, turns
 * that into a plan, shows the plan and applies it only once accepted. Failures leave as
 * exceptions, after the wait cursor has been put back if it was set.
 */
#include "SpreadsheetCommands.h"

#include "ItemExport.h"
#include "PriceImport.h"
#include "PriceImportDialog.h"

#include "data/Exceptions.h"
#include "data/Proposal.h"
#include "platform/BusyWork.h"
#include "platform/MessageBoxes.h"
#include "spreadsheet/SheetRead.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tavo {

// An empty answer means that no file was chosen, and both callers then stop without touching
// anything.
QString SpreadsheetCommands::choose(const QString &caption, const QString &start, const QString &filter, bool save)
{
    if (chooseFile)
        return chooseFile(m_window, caption, start, filter, save);
    return save ? QFileDialog::getSaveFileName(m_window, caption, start, filter)
                : QFileDialog::getOpenFileName(m_window, caption, start, filter);
}

bool SpreadsheetCommands::ExportSheet(bool maximumValueShown)
{
    RecordSet &items = *m_proposal.QComercial;
    if (!items.Active())
        return false;
    // Posts a value still being typed, so that the exported sheet includes it.
    items.CheckBrowseMode();
    const QString start = QDir(m_proposal.Folder()).filePath(ExportFileName(items));
    const QString path = choose(QStringLiteral("Exportar planilha"), start, QStringLiteral("Planilha do Excel (*.xlsx)"), true);
    if (path.isEmpty())
        return false;
    QString target = path;
    // A typed "precos" becomes "precos.xlsx", while "PRECOS.XLSX" stays as it is because case is
    // ignored.
    if (!target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        target += QStringLiteral(".xlsx");
    // Qt stacks override cursors, so this call needs exactly one restore on each way out, the
    // exceptions included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const sheet::Sheet table = ItemsSheet(items, maximumValueShown);
        RunBusy(m_window, QStringLiteral("Gravando a planilha..."), [&] { sheet::WriteXlsx(target, table); });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    MessageBoxes::instance().information(m_window, QStringLiteral("Informação"),
                                         QStringLiteral("Planilha gravada em \"%1\".").arg(QDir::toNativeSeparators(target)));
    return true;
}

bool SpreadsheetCommands::ImportSheet()
{
    RecordSet &items = *m_proposal.QComercial;
    if (!items.Active())
        return false;
    items.CheckBrowseMode();
    const QString path = choose(QStringLiteral("Importar planilha"), m_proposal.Folder(),
                                QStringLiteral("Planilhas (*.xlsx *.csv);;Planilha do Excel (*.xlsx);;Texto separado (*.csv)"), false);
    if (path.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName();
    sheet::Table table;
    // The work fills a local table by reference and the plan reads it on the next line, so RunBusy
    // must not return before the reading has ended.
    RunBusy(m_window, QStringLiteral("Lendo a planilha..."), [&] { table = sheet::ReadTable(path); });
    const ImportPlan plan = PlanPriceImport(items, table, name);
    const Field *price = items.FieldByName(QStringLiteral("VALORPROPOSTA"));
    PriceImportDialog preview(plan, name, price->DisplayFormat(), m_window);
    const int answer = runPreview ? runPreview(preview) : preview.exec();
    // Accepting a preview without changes also gives false, which keeps true for an import that
    // was really written.
    if (answer != QDialog::Accepted || plan.changes.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The box lives inside the try block, so it is gone before a handler runs or the final
        // message appears.
        ProgressBox box(QStringLiteral("Gravando os valores da planilha..."), int(plan.changes.size()), m_window);
        ApplyPriceImport(m_proposal, plan, [&box](int stored) { box.setValue(stored); });
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        throw EFileError(QStringLiteral("A planilha não foi importada; a proposta ficou como estava.\n%1").arg(e.Message()));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    MessageBoxes::instance().information(m_window, QStringLiteral("Informação"),
                                         QStringLiteral("%1 itens alterados e gravados.").arg(plan.changes.size()));
    return true;
}

} // namespace tavo
