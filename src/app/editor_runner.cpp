/*
 * Builds a DocumentEditor in Edit mode when stored values are given, or in Add mode otherwise. It
 * optionally lays recovered draft values over them and keeps drafts under the given key. It runs
 * the editor modally and returns the confirmed values and the editor's draft file.
 */
#include "app/editor_runner.h"

#include "appearance/pictures.h"
#include "editor/document_editor.h"

namespace folia {

EditorRunner::Outcome EditorRunner::run(QWidget* owner, const std::optional<DocumentValues>& stored,
                                        const DraftKey& key,
                                        const std::optional<DocumentValues>& recovered) const {
    DocumentEditor editor(stored ? DocumentEditor::Mode::Edit : DocumentEditor::Mode::Add,
                          stored.value_or(DocumentValues{}), prompts_, documentIcons_, owner,
                          pictures::editorImages());
    editor.setWindowIcon(pictures::editorWindowIcon());
    if (recovered) editor.showRecoveredValues(*recovered);
    // Draft keeping starts after the recovered values are shown and before the modal run.
    editor.keepDrafts(drafts_, key);
    editor.exec();
    return {editor.confirmedDocument(), editor.draftFile()};
}

}  // namespace folia
