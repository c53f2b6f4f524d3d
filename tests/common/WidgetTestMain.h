#pragma once
// main() of a widget test: the program's application object, so that failures end
// where they end in the program, and Brazilian formats whatever the machine says.
#include "platform/Application.h"

#include <QTest>

#define QUIRAVEL_WIDGET_TEST_MAIN(TestClass)                                      \
    int main(int argc, char **argv)                                              \
    {                                                                            \
        tavo::Application app(argc, argv);                                       \
        tavo::Application::setProgramName(QStringLiteral("Quiravel"));          \
        tavo::Application::setTestLocale();                                      \
        TestClass t;                                                             \
        return QTest::qExec(&t, argc, argv);                                     \
    }
