/*
 * Offers back the editor drafts left for the open file, one question per draft. offer() reports
 * drafts that cannot be read and then asks about each readable one. recover() decides whether a
 * draft opens over its stored document or as a new document, and in which group. It runs the
 * editor through EditorRunner and writes the confirmed values to the store. Draft files are
 * removed only after a discard or a successful save. A cancelled question, a failed read or a
 * failed save leaves them on disk for the next start.
 */
#include "app/draft_recovery.h"

#include <optional>

#include "app/editor_runner.h"
#include "app/logging.h"
#include "editor/drafts.h"
#include "organizer/organizer.h"
#include "store/document_rules.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kRecoverTitle = QStringLiteral("Recuperar Documento");
const QString kDraftFound = QStringLiteral("Se encontró un documento sin guardar...");
const QString kAskRecover = QStringLiteral(
    "¿Desea recuperarlo? Sí lo abre en el editor, No lo descarta y Cancelar lo deja para el "
    "próximo inicio.");
const QString kAskOverStored = QStringLiteral(
    "¿Desea abrirlo en el editor sobre el documento guardado? No lo abre como un documento "
    "nuevo.");
const QString kDamagedDrafts =
    QStringLiteral("No se pueden leer estos borradores; se han apartado en la carpeta '%1':");
const QString kNoGroupForDraft =
    QStringLiteral("No hay ningún grupo en el que añadir el documento recuperado.");
}  // namespace

void DraftRecovery::offer() {
    DocumentStore& store = state_.store;
    // With no file open, or a file opened read-only, nothing is asked and every draft stays where
    // it is.
    if (!store.isOpen() || store.isReadOnly()) return;
    const QString path = store.path();
    const DraftFolder::Found found = drafts_.draftsOf(path);
    // The damaged names are shown together in one message before any question, one per line.
    if (!found.damaged.isEmpty())
        prompts_.message(kDamagedDrafts.arg(drafts_.folder()) + QStringLiteral("\r\n") +
                             found.damaged.join(QStringLiteral("\r\n")),
                         kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
    for (const Draft& draft : found.drafts) {
        // A file opened from inside a recovery ends the offer for this one.
        if (!store.isOpen() || store.path() != path) return;
        // The question shows the draft's title and the time it was saved, so that drafts of the
        // same file can be told apart.
        const QString text = kDraftFound + QStringLiteral("\r\n\r\n") + draft.values.title +
                             QStringLiteral("\r\n") + rules::documentStamp(draft.saved) +
                             QStringLiteral("\r\n\r\n") + kAskRecover;
        switch (prompts_.message(text, kRecoverTitle, MsgIcon::Question, MsgButtons::YesNoCancel)) {
            case MsgResult::Yes:
                recover(draft);
                break;
            case MsgResult::No:
                drafts_.remove(draft.file);
                break;
            // Cancel, or any other answer, leaves the draft file untouched.
            default:
                break;  // kept for the next start
        }
    }
}

void DraftRecovery::recover(const Draft& draft) {
    DocumentStore& store = state_.store;
    std::optional<NoteRecord> stored;
    // Only a draft of an existing document is looked up. A draft of a new document always goes
    // through the group choice below.
    if (!draft.key.isNewDocument()) {
        // A document in the trash (no group) is not written over where nobody would see it.
        if (StoreResult<NoteRecord> found = store.document(draft.key.documentId);
            found && found->groupId > 0)
            stored = *found;
    }
    bool overStored = false;
    // The user is asked only when a live stored document exists: Yes edits over it, No adds the
    // draft as a new document.
    if (stored)
        overStored = prompts_.message(kAskOverStored, kRecoverTitle, MsgIcon::Question,
                                      MsgButtons::YesNo) == MsgResult::Yes;

    std::optional<DocumentValues> shown;
    DraftKey key{store.path(), 0, 0};
    if (overStored) {
        const StoreResult<QString> body = store.documentBody(stored->id);
        // The draft is not removed here, so the same question comes back at the next start.
        if (!body) {
            qCWarning(lcApp) << "stored body not read, draft kept:" << body.error();
            prompts_.message(
                withReason(QStringLiteral("No se puede leer el documento."), body.error()),
                kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
            return;
        }
        // The editor's starting values are the stored record plus its body, and the draft's values
        // are shown over them as unsaved changes.
        DocumentValues v;
        v.title = stored->title;
        v.created = stored->created;
        v.updated = stored->updated;
        v.priority = stored->priority;
        v.icon = stored->icon;
        v.color = stored->color.toInt();
        v.body = *body;
        shown = v;
        // With a non-zero documentId the key keeps new drafts under the stored document while the
        // editor runs.
        key.documentId = stored->id;
        key.groupId = stored->groupId;
    } else {
        // A new document goes to the group it was meant for, or the stored one's, or else
        // the first group.
        const StoreResult<QList<GroupRecord>> groups = store.groups();
        // If the draft belongs to a stored document that the user chose not to overwrite, the
        // document's current group is preferred over the one in the draft.
        const qint32 wanted = stored ? stored->groupId : draft.key.groupId;
        // The first group is the fallback, replaced only when the wanted id is among the groups.
        // For example, with groups 3 and 7, a wanted group 7 gives 7 and a wanted group 9 gives 3.
        if (groups && !groups->isEmpty()) {
            key.groupId = groups->first().id;
            for (const GroupRecord& g : *groups)
                if (g.id == wanted) key.groupId = wanted;
        }
        // Still 0 means the groups could not be read or there are none. The draft is kept and no
        // editor is opened.
        if (key.groupId == 0) {
            prompts_.message(kNoGroupForDraft, kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
            return;
        }
    }

    // With `shown` empty the editor opens in Add mode, and documentId stays 0 in the key.
    const EditorRunner::Outcome edited = editor_.run(owner_, shown, key, draft.values);
    const std::optional<DocumentValues>& written = edited.confirmed;
    if (!written) {
        // Closed without the values: a deliberate discard.
        drafts_.remove(draft.file);
        return;
    }
    // Only the update or a failed add assigns this result. A successful add leaves it as
    // constructed.
    StoreResult<> result;
    if (shown) {
        result = store.updateDocument(key.documentId, *written);
    } else if (const StoreResult<qint32> added = store.addDocument(key.groupId, *written); !added) {
        result = StoreError{StoreErrorKind::Failed, added.error()};
    }
    if (!result) {
        // Both drafts stay: the typing is offered again at the next start.
        qCWarning(lcApp) << "recovered document not stored:" << result.error();
        prompts_.message(withReason(QStringLiteral("Se ha producido un error al guardar el "
                                                   "documento recuperado."),
                                    result.error()),
                         kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    // The editor keeps its own draft while it runs, and that file can differ from the one
    // recovered. Both are removed once the document is stored.
    drafts_.remove(edited.draftFile);
    if (draft.file != edited.draftFile) drafts_.remove(draft.file);
    // Reloads the current group's list so that an added or changed document shows up.
    organizer_.loadDocuments(organizer_.selection().currentGroupId);
}

}  // namespace folia
