#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

// The main window, its file commands and the password dialogs share one test program.
QObject* makeFrmMainTest();
QObject* makePasswordTest();
QObject* makeFileCommandsTest();

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int failures = 0;
    for (auto make : {makeFrmMainTest, makePasswordTest, makeFileCommandsTest}) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
