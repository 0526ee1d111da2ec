#pragma once

#include <QString>

#include "settings/app_settings.h"
#include "store/document_store.h"

namespace folia {

// What the windows really share. The application owns one and passes it by reference; the
// selection lives in the organizer, and dialogs return what they collect.
struct SharedState {
    Settings settings;
    // The file in use: store.path(), store.isOpen().
    DocumentStore store;
    // The access password of the file in use as stored (hashed, or in clear in an older
    // file); empty when it has none. The password dialogs compare against it.
    QString storedPassword;
};

}  // namespace folia
