#pragma once
// The window's spreadsheet commands: the item sheet out to an .xlsx, and prices and brands back
// in from an .xlsx or .csv through a preview.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace tavo {

class Proposal;

class SpreadsheetCommands {
public:
    SpreadsheetCommands(Proposal &proposal, QWidget *window) : m_proposal(proposal), m_window(window) {}

    // True when a file was written.
    bool ExportSheet(bool maximumValueShown);
    // True when changes were applied and written.
    bool ImportSheet();

    // Seams for tests: the file chosen ("" when none), and how the preview runs.
    std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filter, bool save)>
        chooseFile;
    std::function<int(QDialog &)> runPreview;

private:
    QString choose(const QString &caption, const QString &start, const QString &filter, bool save);

    Proposal &m_proposal;
    QWidget *m_window;
};

} // namespace tavo
