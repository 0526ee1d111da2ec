#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/logging.h"

namespace folia {

// The program's name and language, set on the application before any window is built.
// The test programs call it too, so that they see the texts a user sees.
inline void setUpApplication(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("Folia"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillbox"));
    QGuiApplication::setDesktopFileName(QStringLiteral("folia"));
    // Qt's own buttons and dialogs speak Spanish whatever the system language.
    auto* qtSpanish = new QTranslator(&app);
    if (qtSpanish->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtSpanish);
    else
        qCWarning(lcUi) << "Qt's Spanish texts (qtbase_es.qm) not found in"
                        << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

}  // namespace folia
