#include <QApplication>
#include <QTest>
#include <memory>

// The pictures, the themes and the options dialog share one test program.
QObject* makePicturesTest();
QObject* makeSkinTest();
QObject* makeOptionsTest();

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int failures = 0;
    for (auto make : {makePicturesTest, makeSkinTest, makeOptionsTest}) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
