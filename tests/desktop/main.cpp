#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

#include "tests.h"

QList<TestFactory>& registeredTests() {
    static QList<TestFactory> tests;
    return tests;
}

void whenModal(const std::function<void(QWidget*)>& act) {
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
        else
            whenModal(act);
    });
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folia"));
    int failed = 0;
    for (const TestFactory& make : registeredTests()) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed;
}
