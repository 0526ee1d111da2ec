#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/frmmain.h"
#include "settings/tools.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folia"));
    QApplication::setOrganizationName(QStringLiteral("Quillbox"));
    QGuiApplication::setDesktopFileName(QStringLiteral("folia"));

    // Qt's own buttons and dialogs speak Spanish whatever the system language.
    QTranslator qtSpanish;
    if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);

    folia::SharedState state;
    folia::QtPrompts prompts;
    folia::InstanceLock instance(QApplication::applicationFilePath());
    folia::frmmain window(state, prompts, instance);
    // Boxes shown while the window hides in the tray still belong to it.
    prompts.setFallbackParent(&window);
    QStringList commandLine = QApplication::arguments();
    commandLine.removeFirst();
    if (!window.Load(commandLine)) return 0;
    window.show();
    return QApplication::exec();
}
