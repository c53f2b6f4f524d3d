#pragma once
// The application object: Portuguese Qt texts, the user's regional formats, the
// program's icon on every window, and the one place where exceptions from event handlers end.
#include <QApplication>

#include <exception>

class QTranslator;

namespace tavo {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // The program's name, the caption of the standard error box. It is not made the
    // toolkit's display name, which the toolkit would append to every window title
    // (" — name" on X11, " - name" on Windows): a dialog is titled by its own caption.
    static void setProgramName(const QString &name);
    static QString programName() { return applicationName(); }

    // Every exception that leaves an event handler ends here: the silent abort
    // is dropped, anything else goes to the standard error box.
    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error box for a failure caught outside the event loop
    // (start-up code, for one); nothing for the silent abort.
    static void showException(std::exception_ptr failure);
    static QString unknownErrorText();   // for a failure that is no exception class

    // Runs an event handler to its end. What it raises is shown here, as notify would
    // show it, before it can unwind through the toolkit's own frames (which neither free
    // their events nor restore their state on the way). False when it raised.
    template <typename F>
    static bool runHandler(F &&handler)
    {
        try {
            handler();
            return true;
        } catch (...) {
            showException(std::current_exception());
            return false;
        }
    }

    // Brazilian Portuguese formats whatever the machine says, for tests.
    static void setTestLocale();

    bool qtTranslationsLoaded() const { return m_qtLoaded; }

private:
    QTranslator *m_qtTranslator;
    bool m_qtLoaded = false;
};

} // namespace tavo
