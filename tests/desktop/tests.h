#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

inline const QString kMainCaption = QStringLiteral("Folia beta - Base de Datos");

// The test classes of this executable; main() runs each in turn.
using TestFactory = std::function<QObject*()>;
QList<TestFactory>& registeredTests();

struct TestRegistration {
    explicit TestRegistration(TestFactory f) { registeredTests().append(std::move(f)); }
};
#define REGISTER_TEST(Class) \
    static TestRegistration register_##Class([]() -> QObject* { return new Class; });

// Runs `act` on the modal dialog once it is open (from the event loop of its exec()).
void whenModal(const std::function<void(QWidget*)>& act);
