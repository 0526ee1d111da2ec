// A stand-in for the program while a document is being edited: opens the editor on one stored
// document with drafts kept, types the given text at the end of the body, says "typed" on
// standard output once a timed draft holds it, and then goes on running until it is killed.
// Usage: draft_typist DRAFT_FOLDER DATABASE DOCUMENT_ID TEXT
#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <cstdio>

#include "editor/body_text_edit.h"
#include "editor/document_editor.h"
#include "editor/drafts.h"
#include "richtext/body_text.h"
#include "store/document_store.h"
#include "ui/scripted_prompts.h"

int main(int argc, char** argv) {
    using namespace folia;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setDefaultBodyTextExtractor(rtf::bodyTextExtractor());
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fputs("usage: draft_typist DRAFT_FOLDER DATABASE DOCUMENT_ID TEXT\n", stderr);
        return 2;
    }
    const QString database = args[2];
    const qint32 id = args[3].toInt();
    DocumentStore store;
    const StoreResult<NoteRecord> row =
        store.open(database) ? store.document(id) : StoreResult<NoteRecord>(StoreError{});
    const StoreResult<QString> body = store.documentBody(id);
    if (!row || !body) {
        std::fputs("document not read\n", stderr);
        return 1;
    }
    DocumentValues shown;
    shown.title = row->title;
    shown.priority = row->priority;
    shown.icon = row->icon;
    shown.color = row->color.toInt();
    shown.body = *body;

    ScriptedPrompts prompts;
    DocumentEditor editor(DocumentEditor::Mode::Edit, shown, prompts, {}, nullptr);
    editor.keepDrafts(DraftFolder(args[1]), {database, id, row->groupId});
    editor.draftTimer()->setInterval(20);  // the same timer, sped up
    editor.show();
    editor.body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.body(), args[4]);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QFileInfo::exists(editor.draftFile())) return;
        watch.stop();
        std::fputs("typed\n", stdout);
        std::fflush(stdout);
    });
    watch.start(10);
    return app.exec();
}
