#pragma once
// Start-up: the proposal files of the folder loaded, each failure noted rather than shown,
// and what the window is then to show.
#include <QString>
#include <QStringList>

class QWidget;

namespace tavo {

class Proposal;
class TechnicalOptions;

struct StartUpFiles {
    bool commercialShown = false;  // its tab and the print command
    bool technicalShown = false;   // its tab, also when its file failed to load
    // The two files were of different procurements and the supplier chose to close.
    bool closes = false;
    // The supplier as the files hold it: the number and type decide the header's lock.
    QString number, type;
    QString cnpjCpf;  // formatted, as the banner shows it
    QString banner;
    // Files that could not be read, or not shown, with the reason.
    QStringList problems;
};

// Loads the commercial file ("Cotação.xml" before "Comercial.xml") and the technical one;
// asks over two procurements (`window` is the boxes' parent) and fills the technical
// options' selectors.
StartUpFiles LoadStartUpFiles(QWidget *window, Proposal &proposal, TechnicalOptions &technical);

} // namespace tavo
