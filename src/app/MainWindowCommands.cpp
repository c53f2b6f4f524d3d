/*
 * Walks a table of commands and wires each row to the window. A row with a button name gives the
 * matching FlatButton its picture, hint and click; a row with an action name adds an entry with a
 * shortcut to the pop-up menu; a row may do both. Either way the row's member function runs
 * through Application::runHandler. The buttons are looked up by object name, so the layout must
 * have been built before.
 */
#include "MainWindowCommands.h"

#include "UPrincipal.h"
#include "platform/Application.h"
#include "platform/FlatButton.h"
#include "platform/Glyphs.h"

#include <QMenu>

namespace tavo {

namespace {

// A null button or action switches off that half of the row. The glyph and hint are read only with
// a button, menuText and keys only with an action, so the unused half may stay null.
struct CommandRow {
    const char *button;    // its picture button in the command bar, or none
    QPixmap (*glyph)();
    const char *hint;
    const char *action;    // its entry of the pop-up menu, or none
    const char *menuText;
    QKeyCombination keys;  // with the menu entry
    void (TFrm_Principal::*handler)(QObject *sender);
};

constexpr QKeyCombination kNoKeys{};

// The menu's entries in this order.
const CommandRow kCommands[] = {
    {"Gravar", Glyphs::floppy, "Gravar (Ctrl + G)", "Gravar1", "Gravar", Qt::CTRL | Qt::Key_G, &TFrm_Principal::GravarClick},
    {"Cancelar", Glyphs::cancel, "Cancelar (Ctrl + R)", "Cancelar1", "Cancelar", Qt::CTRL | Qt::Key_R,
     &TFrm_Principal::CancelarClick},
    {"Pesquisar", Glyphs::magnifier, "Procurar (Ctrl + P)", "Pesquisar1", "Pesquisar", Qt::CTRL | Qt::Key_P,
     &TFrm_Principal::PesquisarClick},
    {"Apagar", Glyphs::wasteBin, "Apagar (Ctrl + Del)", "Apagar1", "Apagar", Qt::CTRL | Qt::Key_Delete,
     &TFrm_Principal::ApagarClick},
    {"Fechar", Glyphs::door, "Fechar (F4)", "Fechar1", "Fechar", QKeyCombination(Qt::Key_F4), &TFrm_Principal::FecharClick},
    {nullptr, nullptr, nullptr, "ExportSpreadsheet1", "Exportar planilha...", Qt::CTRL | Qt::Key_E,
     &TFrm_Principal::ExportSpreadsheetClick},
    {nullptr, nullptr, nullptr, "ImportSpreadsheet1", "Importar planilha...", Qt::CTRL | Qt::Key_I,
     &TFrm_Principal::ImportSpreadsheetClick},
    {nullptr, nullptr, nullptr, "CheckProposal1", "Verificar proposta...", QKeyCombination(Qt::Key_F9),
     &TFrm_Principal::CheckProposalClick},
    {nullptr, nullptr, nullptr, "NextUnpriced1", "Próximo item sem valor", QKeyCombination(Qt::Key_F3),
     &TFrm_Principal::NextUnpricedClick},
    {nullptr, nullptr, nullptr, "CopyBrand1", "Copiar marca para os itens selecionados", Qt::CTRL | Qt::Key_M,
     &TFrm_Principal::CopyBrandClick},
    {"spbImprimir", Glyphs::printer, "Gravar e Emitir", nullptr, nullptr, kNoKeys, &TFrm_Principal::spbImprimirClick},
};

} // namespace

QMenu *InstallMainWindowCommands(TFrm_Principal *window)
{
    auto *menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    for (const CommandRow &row : kCommands) {
        // The closures outlive this loop, so they capture the window pointer, the handler and the
        // control by value.
        const auto handler = row.handler;
        // The handler gets the control that ran it as its sender.
        auto run = [window, handler](QObject *sender) {
            Application::runHandler([window, handler, sender] { (window->*handler)(sender); });
        };
        if (row.button) {
            // The name must be that of a FlatButton the layout made; the assertion checks this in
            // debug builds.
            auto *b = window->findChild<FlatButton *>(QString::fromLatin1(row.button));
            Q_ASSERT(b);
            b->setGlyph(row.glyph());
            b->setHint(QString::fromUtf8(row.hint));
            // The window is the connection's context object, so the closure is not called once the
            // window is gone.
            QObject::connect(b, &QToolButton::clicked, window, [b, run] { run(b); });
        }
        if (row.action) {
            QAction *a = menu->addAction(QString::fromUtf8(row.menuText));
            a->setObjectName(QString::fromLatin1(row.action));
            // The menu text carries no key names; Qt shows the combination beside the entry from
            // this shortcut.
            a->setShortcut(QKeySequence(row.keys));
            a->setShortcutContext(Qt::WindowShortcut);
            QObject::connect(a, &QAction::triggered, window, [a, run] { run(a); });
            window->addAction(a);  // the combinations work wherever the focus is in the window
        }
    }
    return menu;
}

} // namespace tavo
