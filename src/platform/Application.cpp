#include "Application.h"

#include "MessageBoxes.h"
#include "ProgramIcon.h"
#include "data/Exceptions.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavo {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_qtTranslator(new QTranslator(this))
{
    // Qt's own texts (dialog buttons, context menus) in Portuguese, whatever
    // the machine's language: the whole program speaks Portuguese.
    m_qtLoaded = m_qtTranslator->load(QStringLiteral("qtbase_pt_BR"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_qtLoaded)
        installTranslator(m_qtTranslator);
    // Numbers and dates the program formats follow the user's regional settings.
    QLocale::setDefault(QLocale::system());
    // Every window of the program shows its icon (on Windows the executable carries the
    // same drawing).
    setWindowIcon(ProgramIcon::icon());
}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
    }
    return false;
}

void Application::setProgramName(const QString &name) { setApplicationName(name); }

QString Application::unknownErrorText()
{
    return QStringLiteral("Ocorreu um erro inesperado.");
}

void Application::showException(std::exception_ptr failure)
{
    if (!failure)
        return;
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort &) {
        return;
    } catch (const Exception &e) {
        text = e.Message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = unknownErrorText();
    }
    MessageBoxes::instance().error(activeWindow(), programName(), text);
}

void Application::setTestLocale()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace tavo
