#pragma once
// The application object: Portuguese Qt texts, the user's regional formats,
// and the one place where exceptions from event handlers end.
#include <QApplication>

#include <exception>

class QTranslator;

namespace tavo {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // Every exception that leaves an event handler ends here: the silent abort
    // is dropped, anything else goes to the standard error box.
    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error box for a failure caught outside the event loop
    // (start-up code, for one); nothing for the silent abort.
    static void showException(std::exception_ptr failure);
    static QString unknownErrorText();   // for a failure that is no exception class

    // Brazilian Portuguese formats whatever the machine says, for tests.
    static void setTestLocale();

    bool qtTranslationsLoaded() const { return m_qtLoaded; }

private:
    QTranslator *m_qtTranslator;
    bool m_qtLoaded = false;
};

} // namespace tavo
