#pragma once

#include <QString>

class QWidget;

namespace folia {

class DraftFolder;
class EditorRunner;
class Organizer;
class Prompts;
struct Draft;
struct SharedState;

// Drafts of unsaved edits that a program which ended unexpectedly left behind: once the file
// they belong to is open, each is offered back (opened in the editor over the stored
// document, or as a new one), discarded, or kept for the next start.
class DraftRecovery {
public:
    DraftRecovery(SharedState& state, Prompts& prompts, const DraftFolder& drafts,
                  const EditorRunner& editor, Organizer& organizer, QWidget* owner)
        : state_(state),
          prompts_(prompts),
          drafts_(drafts),
          editor_(editor),
          organizer_(organizer),
          owner_(owner) {}

    // Offers each draft left of the open file, one question each; nothing for a file opened
    // read-only. Drafts that cannot be read are set aside and named.
    void offer();

private:
    void recover(const Draft& draft);

    SharedState& state_;
    Prompts& prompts_;
    const DraftFolder& drafts_;
    const EditorRunner& editor_;
    Organizer& organizer_;
    QWidget* owner_;
};

}  // namespace folia
