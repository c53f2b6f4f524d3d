#pragma once
// Closing the main window: what is typed and not yet stored is stored, and what must be
// asked before the window goes is asked.
#include <QString>

namespace tavo {

class TFrm_Principal;

class CloseQuestions {
public:
    explicit CloseQuestions(TFrm_Principal &window) : m_window(window) {}

    // The write owed at start-up failed: while no other write has been tried, closing loses
    // nothing typed, and the supplier is told why the files were not written.
    void StartUpWriteFailed(const QString &reason, int attempt);
    // Stores what is typed and asks what must be asked; false keeps the window open.
    bool MayClose();

private:
    // Posts a pending header edit; false keeps the window open.
    bool postHeader();
    bool confirmUnwrittenChanges();

    TFrm_Principal &m_window;
    QString m_startUpFailure;
    int m_startUpAttempt = -1;
};

} // namespace tavo
