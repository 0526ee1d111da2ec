#include <QApplication>
#include <QSessionManager>

#include "app/main_window.h"
#include "app/startup.h"
#include "richtext/body_text.h"
#include "settings/instance_lock.h"
#include "ui/application_setup.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    folia::setUpApplication(app);
    // The store's search index reads the text of the bodies with our RTF reader.
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());

    folia::SharedState state;
    folia::QtPrompts prompts;
    folia::InstanceLock instance(QApplication::applicationFilePath());
    folia::MainWindow window(state, prompts, instance);
    // Boxes shown while the window hides in the tray still belong to it.
    prompts.setFallbackParent(&window);
    QStringList commandLine = QApplication::arguments();
    commandLine.removeFirst();
    if (!window.load(commandLine)) return 0;
    // A termination signal or the session's end closes as Salir does, keeping unsaved edits
    // as drafts; the program ends even while the window waits in the tray.
    folia::TerminationSignals signalWatch;
    QObject::connect(&signalWatch, &folia::TerminationSignals::requested, &window,
                     &folia::MainWindow::endProgram);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.endProgram(); });
    QObject::connect(&window, &folia::MainWindow::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
