#pragma once
// The list of every problem of the proposal: one line each with lot and order, the
// counts per kind above. Double-click or Enter on a line closes it on that line.
#include "ProposalCheck.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTreeWidget;

namespace tavo {

class ItemNavigation;

class ProposalCheckDialog : public QDialog {
    Q_OBJECT
public:
    ProposalCheckDialog(const ProposalCheckResult &result, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QLabel *summaryLabel() const { return m_summary; }
    // The line chosen when the dialog closed with one; -1 otherwise.
    int chosen() const { return m_chosen; }

    // When set, exec() hands the dialog to the hook instead of running it (tests).
    static void setExecHook(std::function<int(ProposalCheckDialog &)> hook);
    int exec() override;

private:
    void choose();

    QLabel *m_summary;
    QTreeWidget *m_list;
    int m_chosen = -1;
};

// The command: checks, says so when there is nothing to report, else lists and moves
// to the chosen problem. `focusHeader` gets the header field to correct.
class ProposalCheckCommand {
public:
    ProposalCheckCommand(const Proposal &proposal, ItemNavigation &navigation, QWidget *window,
                         std::function<void(const QString &headerField)> focusHeader)
        : m_proposal(proposal), m_navigation(navigation), m_window(window), m_focusHeader(std::move(focusHeader)) {}

    void CheckAll(bool commercialTabShown);
    // After a save check failed: when the items have problems of the kinds the save
    // refuses, asks whether to see them all.
    void OfferCheck(bool commercialTabShown);

    static QString OfferQuestion() { return QStringLiteral("Deseja ver a lista de todos os problemas da proposta?"); }

private:
    void show(const ProposalCheckResult &result);

    const Proposal &m_proposal;
    ItemNavigation &m_navigation;
    QWidget *m_window;
    std::function<void(const QString &)> m_focusHeader;
};

} // namespace tavo
