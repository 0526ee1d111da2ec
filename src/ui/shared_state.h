#pragma once

#include <QString>
#include <QtGlobal>

#include "settings/app_settings.h"
#include "store/document_store.h"

namespace folia {

// The values the windows and dialogs hand to each other. The application owns
// one and passes it by reference. A command sets a purpose flag and
// DialogResult = 2, opens its dialog modally, and acts only when the dialog
// closed with DialogResult = 1; a dialog closed by its close box leaves
// DialogResult as the caller set it.
struct SharedState {
    int DialogResult = 2;
    bool AddingGroup = false;
    bool AddingDocument = false;
    QString EnteredGroupName;
    qint32 MoveTargetGroupID = 0;
    DocumentValues CurrentDocument;
    QString EnteredPassword;
    QString storedPassword;
    Settings settings;
    // The file in use: store.path(), store.isOpen().
    DocumentStore store;
};

}  // namespace folia
