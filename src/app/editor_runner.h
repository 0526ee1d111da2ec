#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <optional>

#include "editor/drafts.h"
#include "store/records.h"

class QWidget;

namespace folia {

class Prompts;

// Builds and runs the document editor, the same way for every command that opens it (a new
// or an edited document, a recovered draft): the editor's pictures and window icon, the
// document icons, and a draft of unsaved changes kept under the document's key.
class EditorRunner {
public:
    // What the editor was closed with: the values confirmed, or nothing; `draftFile` either
    // way (empty when no drafts were kept).
    struct Outcome {
        std::optional<DocumentValues> confirmed;
        QString draftFile;
    };

    // `documentIcons` and `drafts` are read when the editor opens (they may change between).
    EditorRunner(Prompts& prompts, const QList<QIcon>& documentIcons, const DraftFolder& drafts)
        : prompts_(prompts), documentIcons_(documentIcons), drafts_(drafts) {}

    // Opens the editor modally over `owner`: on `stored` to change it, or on a new document
    // when empty; `recovered` values (a draft) are shown over it as unsaved changes.
    Outcome run(QWidget* owner, const std::optional<DocumentValues>& stored, const DraftKey& key,
                const std::optional<DocumentValues>& recovered = std::nullopt) const;

private:
    Prompts& prompts_;
    const QList<QIcon>& documentIcons_;
    const DraftFolder& drafts_;
};

}  // namespace folia
