#include "UPrincipal.h"

#include "platform/Application.h"

int main(int argc, char **argv)
{
    tavo::Application app(argc, argv);
    tavo::Application::setProgramName(QStringLiteral("Quiravel"));
    // The proposal files lie beside the program; there are no arguments and no settings.
    tavo::TFrm_Principal window(QCoreApplication::applicationDirPath());
    if (window.ClosesAtStart())
        return 0;  // the supplier chose not to open two procurements as one
    window.show();
    return app.exec();
}
