// The main window around the organizer: its actions follow the selection, its pop-up menus
// share the actions of the menu bar and the toolbar, its panes are placed and toggled, and the
// document list's layout and name are kept.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <memory>

#include "app/main_window.h"
#include "common/modal_dialog.h"
#include "common/organizer_panes.h"
#include "common/sample_database.h"
#include "common/test_main.h"
#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/group_tree.h"
#include "settings/app_settings.h"
#include "settings/instance_lock.h"
#include "store/document_store.h"
#include "ui/prompts.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;
using namespace folia::test;

namespace {

// The main window as the program puts it together, started on a file and shown, with the
// initial selection done.
struct Window {
    explicit Window(const QString& lockFolder)
        : lock(QStringLiteral("/usr/bin/folia"), lockFolder),
          w(std::make_unique<MainWindow>(state, prompts, lock)) {}

    bool start(const QString& path) {
        if (!w->load({path})) return false;
        w->show();
        QApplication::setActiveWindow(w.get());
        return QTest::qWaitFor([&] { return !w->initialSelectionPending(); }, 2000);
    }

    const MainWindowActions& actions() const { return w->actions(); }
    GroupTree* tree() { return w->groupTree(); }
    DocumentList* list() { return w->documentList(); }
    DocumentModel* model() { return w->documentList()->model(); }
    QStringList nodes() { return nodeTexts(tree()); }
    QString selectedNode() { return selectedNodeText(tree()); }
    void clickNode(int index, Qt::MouseButton button = Qt::LeftButton) {
        test::clickNode(tree(), index, button);
    }
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        test::clickRow(list(), row, button);
    }

    SharedState state;
    ScriptedPrompts prompts;
    InstanceLock lock;
    std::unique_ptr<MainWindow> w;
};

// The entries of a menu, in order: the text of each action, "-" for a separator, and " (off)"
// after a disabled one.
QStringList entryStates(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        const QString keys = a->shortcut().toString();
        out << a->text() + (keys.isEmpty() ? QString() : u'\t' + keys) +
                   (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return out;
}

}  // namespace

class MainWindowPanesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void actionsFollowTheSelection();
    void popupMenusShareTheActions();
    void groupPopupDeletesGroup();
    void listLayoutSetting();
    void listExposesOnlyItsShownView();
    void windowPlacesPanes();
    void trashByKeyboardAndMenuBar();
    void trashColumnsShowAtTheFirstSize();
    void readOnlyFileIsMarkedAndUnchangeable();
    void messageBoxEnterButton_data();
    void messageBoxEnterButton();

private:
    QString lockFolder() { return dir_.filePath(QStringLiteral("locks%1").arg(++locks_)); }
    // Notas with two documents, Viajes with one, Vacío with none.
    QString usual();

    QTemporaryDir dir_;
    int locks_ = 0;
    int files_ = 0;
};

void MainWindowPanesTest::init() {
    auto store = openSettingsStore();
    store->clear();
    store->sync();
}

QString MainWindowPanesTest::usual() {
    return makeDatabase(
        dir_.filePath(QStringLiteral("usual%1.qbx").arg(++files_)),
        {QStringLiteral("Notas"), QStringLiteral("Viajes"), QStringLiteral("Vacío")},
        {{QStringLiteral("Notas"), QStringLiteral("Compra")},
         {QStringLiteral("Viajes"), QStringLiteral("Roma")},
         {QStringLiteral("Notas"), QStringLiteral("Agenda")}});
}

// The toolbar buttons and the menu entries are the same actions, enabled by the selection.
void MainWindowPanesTest::actionsFollowTheSelection() {
    Window win(lockFolder());
    QVERIFY(win.start(usual()));
    const MainWindowActions& a = win.actions();
    const QList<QAction*> groupCommands{a.renameGroup, a.deleteGroup, a.newDocument};
    const QList<QAction*> documentCommands{a.editDocument, a.deleteDocument, a.moveDocument};
    QToolBar* toolbar = win.w->mainToolBar();

    // Start-up selected the first group and its first row: everything on.
    for (QAction* c : groupCommands + documentCommands + QList<QAction*>{a.newGroup})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(toolbar->widgetForAction(a.deleteDocument)->isEnabled());

    // The root: no group or document command, on the toolbar and in the menus alike.
    win.clickNode(1);
    for (QAction* c : groupCommands + documentCommands)
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(!toolbar->widgetForAction(a.deleteGroup)->isEnabled());
    QVERIFY(a.newGroup->isEnabled());
    QVERIFY(a.backUpDatabase->isEnabled());

    // A group without a row: the group commands only.
    win.clickNode(4);
    for (QAction* c : groupCommands) QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    for (QAction* c : documentCommands) QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(!toolbar->widgetForAction(a.editDocument)->isEnabled());
}

// The pop-up menus hold the very actions of the menu bar; they show the keys the tree and the
// list handle, and the list's menu offers its commands by the rows it shows.
void MainWindowPanesTest::popupMenusShareTheActions() {
    Window win(lockFolder());
    QVERIFY(win.start(usual()));
    const MainWindowActions& a = win.actions();
    const MainWindowMenus& m = win.w->menus();
    QCOMPARE(m.groupMenu->actions().value(0), a.newDocument);
    QCOMPARE(m.documentMenu->actions().value(0), a.editDocument);
    QCOMPARE(m.documents->actions().value(0), a.editDocument);

    // Right click on a group: selected, listed, then its menu with every entry on.
    QStringList states;
    QString name;
    auto group = whenPopup([&](QMenu* menu) {
        name = menu->objectName();
        states = entryStates(menu);
        menu->close();
    });
    win.clickNode(3, Qt::RightButton);
    QVERIFY(group.seen());
    QCOMPARE(name, QStringLiteral("mnuGroup"));
    QCOMPARE(win.selectedNode(), QStringLiteral("Viajes"));
    QCOMPARE(states, (QStringList{"Nuevo Documento", "-", "Nuevo Grupo", "Renombrar\tF2",
                                  "&Eliminar\tDel", "-", "Exportar..."}));
    QCOMPARE(win.w->itemCountLabel()->text(), QStringLiteral("1 Documento(s)"));
    // The keys show in the pop-up menu only.
    QTRY_VERIFY(a.renameGroup->shortcut().isEmpty());
    QCOMPARE(entryStates(m.groups), (QStringList{"Nuevo Grupo", "Renombrar", "&Eliminar"}));

    // Right click on a row: that row is selected, then the document menu.
    auto rows = whenPopup([&](QMenu* menu) {
        name = menu->objectName();
        states = entryStates(menu);
        menu->close();
    });
    win.clickRow(0, Qt::RightButton);
    QVERIFY(rows.seen());
    QCOMPARE(name, QStringLiteral("mnuNote"));
    QCOMPARE(win.w->organizer()->currentDocument().title, QStringLiteral("Roma"));
    QCOMPARE(states,
             (QStringList{"Editar\tCtrl+O", "Nuevo Documento", "Eliminar\tCtrl+D", "-", "Mover",
                          "Exportar..."}));

    // An empty list: only "Nuevo Documento" stays on.
    win.clickNode(4);
    auto empty = whenPopup([&](QMenu* menu) {
        states = entryStates(menu);
        menu->close();
    });
    QTest::mouseClick(win.list()->reportView()->viewport(), Qt::RightButton, {}, QPoint(30, 30));
    QVERIFY(empty.seen());
    QCOMPARE(states, (QStringList{"Editar\tCtrl+O (off)", "Nuevo Documento",
                                  "Eliminar\tCtrl+D (off)", "-", "Mover (off)",
                                  "Exportar..."}));

    // With the root selected the list's menu still adds to the current group, while the
    // toolbar button stays off; once the menu is gone, the button's state is back.
    win.clickNode(1);
    QVERIFY(!a.newDocument->isEnabled());
    auto root = whenPopup([&](QMenu* menu) {
        states = entryStates(menu);
        menu->close();
    });
    win.clickRow(0, Qt::RightButton);
    QVERIFY(root.seen());
    QCOMPARE(states.value(1), QStringLiteral("Nuevo Documento"));
    QTRY_VERIFY(!a.newDocument->isEnabled());
    QVERIFY(a.editDocument->shortcut().isEmpty());

    // Right click on the root: all documents, no menu.
    auto none = whenPopup([](QMenu* menu) { menu->close(); });
    win.clickNode(1, Qt::RightButton);
    QTest::qWait(30);
    QVERIFY(!none.seen());
    QCOMPARE(win.list()->count(), 3);
}

void MainWindowPanesTest::groupPopupDeletesGroup() {
    Window win(lockFolder());
    QVERIFY(win.start(usual()));
    QAction* deleteGroup = win.actions().deleteGroup;
    auto seen = whenPopup([deleteGroup](QMenu* menu) {
        QVERIFY(menu->actions().contains(deleteGroup));
        deleteGroup->trigger();
        menu->close();
    });
    win.clickNode(3, Qt::RightButton);
    QVERIFY(seen.seen());
    QCOMPARE(win.prompts.asked.size(), 1);
    QVERIFY(win.prompts.asked[0].text.contains(QStringLiteral("'Viajes'")));
    QCOMPARE(win.nodes().mid(1), (QStringList{"Notas", "Vacío"}));
    QCOMPARE(win.selectedNode(), QStringLiteral("Notas"));
    QCOMPARE(win.w->itemCountLabel()->text(), QStringLiteral("2 Documento(s)"));
}

void MainWindowPanesTest::listLayoutSetting() {
    const QString path = usual();
    {
        Window win(lockFolder());
        QVERIFY(win.start(path));
        QCOMPARE(win.list()->listLayout(), int(DocumentList::ReportLayout));
        win.actions().iconLayout->trigger();
        QCOMPARE(openSettingsStore()->value("Config/ListView").toString(), QStringLiteral("0"));
        QVERIFY(win.list()->iconView()->isVisible());
        // The icon layout shows the same rows and reports clicks the same way.
        QListView* icons = win.list()->iconView();
        QTRY_VERIFY(!icons->visualRect(win.model()->index(1, 0)).isEmpty());
        QTest::mouseClick(icons->viewport(), Qt::LeftButton, {},
                          icons->visualRect(win.model()->index(1, 0)).center());
        QCOMPARE(win.w->organizer()->currentDocument().title, QStringLiteral("Agenda"));
    }
    Window again(lockFolder());
    QVERIFY(again.start(path));
    QCOMPARE(again.list()->listLayout(), int(DocumentList::IconLayout));
    again.actions().reportLayout->trigger();
    QCOMPARE(openSettingsStore()->value("Config/ListView").toString(), QStringLiteral("3"));
    QVERIFY(again.list()->reportView()->isVisible());
}

// Screen readers and outside test tools find the list by its name: one view may carry it, the
// one on screen, in either layout.
void MainWindowPanesTest::listExposesOnlyItsShownView() {
    Window win(lockFolder());
    QVERIFY(win.start(usual()));
    const MainWindowActions& a = win.actions();
    for (QAction* layout : {a.reportLayout, a.iconLayout, a.reportLayout}) {
        layout->trigger();
        QList<QAccessibleInterface*> named;
        QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(win.w.get())};
        while (!pending.isEmpty()) {
            QAccessibleInterface* node = pending.takeFirst();
            if (!node) continue;
            // The menu "Acción" has an entry of that name too.
            const bool view = node->role() == QAccessible::Tree ||
                              node->role() == QAccessible::List ||
                              node->role() == QAccessible::Table;
            if (view && node->text(QAccessible::Name) == QLatin1String("Documentos")) named << node;
            if (node->tableInterface()) continue;  // the cells say nothing about the views
            for (int i = 0; i < node->childCount(); ++i) pending << node->child(i);
        }
        QCOMPARE(named.size(), 1);
        QCOMPARE(named[0]->object(), win.list()->activeView());
        QVERIFY(!named[0]->state().invisible);
        QCOMPARE(named[0]->tableInterface()->rowCount(), win.list()->count());
    }
}

void MainWindowPanesTest::windowPlacesPanes() {
    Window win(lockFolder());
    QVERIFY(win.start(usual()));
    MainWindow& w = *win.w;
    const MainWindowActions& a = w.actions();
    const int extra = w.height() - w.clientArea()->height();
    w.resize(700, 400 + extra);
    QTRY_COMPARE(w.clientArea()->size(), QSize(700, 400));
    // The worked example in pixels (15 twips each).
    QCOMPARE(w.listTitleBar()->geometry(), QRect(167, 23, 533, 24));
    QCOMPARE(w.documentList()->geometry(), QRect(167, 50, 533, 165));
    QCOMPARE(w.groupTree()->geometry(), QRect(1, 50, 164, 330));
    QCOMPARE(w.previewTitleBar()->geometry(), QRect(167, 217, 533, 24));
    QCOMPARE(w.preview()->geometry(), QRect(167, 242, 533, 138));
    QCOMPARE(w.statusBarWidget()->geometry(), QRect(0, 380, 700, 20));
    QCOMPARE(w.mainToolBar()->geometry(), QRect(0, 0, 700, 22));

    // The toggles hide and show, store at once and place the panes again.
    a.showGroupPane->trigger();
    a.showToolbar->trigger();
    QVERIFY(!w.groupTree()->isVisible());
    QVERIFY(!w.groupTitleBar()->isVisible());
    QVERIFY(!w.mainToolBar()->isVisible());
    QCOMPARE(openSettingsStore()->value("Config/NotesBar").toString(), QStringLiteral("1"));
    QCOMPARE(openSettingsStore()->value("Config/Toolbar").toString(), QStringLiteral("1"));
    QCOMPARE(w.listTitleBar()->geometry(), QRect(1, 0, 699, 24));
    QCOMPARE(w.documentList()->geometry().topLeft(), QPoint(1, 26));

    a.showPreview->trigger();
    QVERIFY(!w.preview()->isVisible());
    QCOMPARE(w.documentList()->geometry().bottom() + 1, 380);  // down to the status bar
    a.showStatusBar->trigger();
    QVERIFY(!w.statusBarWidget()->isVisible());
    QCOMPARE(w.documentList()->geometry().bottom() + 1, 400);
    QCOMPARE(w.paneLayout().statusBarHeight, 0.0);

    for (QAction* toggle : {a.showGroupPane, a.showToolbar, a.showPreview, a.showStatusBar})
        toggle->trigger();
    QCOMPARE(w.documentList()->geometry(), QRect(167, 50, 533, 165));
    QCOMPARE(openSettingsStore()->value("Config/NoteInfo").toString(), QStringLiteral("0"));
}

// With a document of the trash selected, its commands are in the menu bar, the menu key opens
// its pop-up menu and Delete offers to erase it for good, Enter keeping it.
void MainWindowPanesTest::trashByKeyboardAndMenuBar() {
    Window win(lockFolder());
    const QString path = usual();
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        QVERIFY(db.deleteDocument(1));  // Compra
        QVERIFY(db.deleteDocument(2));  // Roma
    }
    QVERIFY(win.start(path));
    const MainWindowActions& a = win.actions();
    const MainWindowMenus& m = win.w->menus();
    // The trash node is the tree's last: End reaches it; Tab and Down reach the first row.
    win.tree()->setFocus();
    QTest::keyClick(win.tree(), Qt::Key_End);
    QCOMPARE(win.selectedNode(), QStringLiteral("Papelera"));
    QVERIFY(!a.restoreFromTrash->isEnabled());
    QVERIFY(!a.deleteDocument->isEnabled());
    QVERIFY(a.emptyTrash->isEnabled());
    // The focus makes the first row current without selecting it: Down and Up select it.
    win.list()->setFocus();
    QTest::keyClick(win.list()->reportView(), Qt::Key_Down);
    QTest::keyClick(win.list()->reportView(), Qt::Key_Up);
    QCOMPARE(win.w->organizer()->currentDocument().title, QStringLiteral("Compra"));
    QCOMPARE(entryStates(m.trash),
             (QStringList{"Restaurar", "Eliminar para siempre", "-", "Vaciar Papelera"}));
    QCOMPARE(entryStates(m.documents), (QStringList{"Editar (off)", "Nuevo Documento (off)",
                                                    "Eliminar para siempre", "-", "Mover (off)"}));
    QVERIFY(win.w->mainToolBar()->widgetForAction(a.deleteDocument)->isEnabled());

    // The menu key and Shift+F10: the trash's menu, by the selected row.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        QStringList states;
        QString name;
        QPoint at;
        auto popup = whenPopup([&](QMenu* menu) {
            name = menu->objectName();
            states = entryStates(menu);
            at = menu->pos();
            menu->close();
        });
        QTest::keyClick(win.list()->reportView(), key, modifiers);
        QVERIFY(popup.waitSeen());
        QCOMPARE(name, QStringLiteral("mnuTrash"));
        QCOMPARE(states,
                 (QStringList{"Restaurar", "Eliminar para siempre\tDel", "-", "Vaciar Papelera"}));
        const QRect row = win.list()->reportView()->visualRect(win.model()->index(0, 0));
        QVERIFY(QRect(win.list()->reportView()->viewport()->mapToGlobal(row.topLeft()), row.size())
                    .adjusted(-2, -2, 2, 2)
                    .contains(at));
    }

    // Delete asks, and Enter (the question's default) keeps the document.
    QTest::keyClick(win.list()->reportView(), Qt::Key_Delete);
    QCOMPARE(win.prompts.asked.size(), 1);
    QCOMPARE(win.prompts.asked[0].defaultButton, MsgResult::No);
    QCOMPARE(win.model()->rowCount(), 2);
    win.prompts.messageAnswers.enqueue(MsgResult::Yes);
    QTest::keyClick(win.list()->reportView(), Qt::Key_Delete);
    QCOMPARE(win.model()->rowCount(), 1);
    QCOMPARE(win.state.store.trash().value().size(), 1);
    QVERIFY(!win.state.store.document(1));

    // Acción > Papelera > Restaurar gives the other one back.
    a.restoreFromTrash->trigger();
    QCOMPARE(win.model()->rowCount(), 0);
    QCOMPARE(win.state.store.document(2).value().groupId, 2);
    // Back in a group "Eliminar" is the plain delete again.
    win.clickNode(2);
    QCOMPARE(a.deleteDocument->text(), QStringLiteral("Eliminar"));
}

// At the window's first size the trash shows where each document came from and when it was
// deleted without scrolling sideways; a group's list keeps its four columns and their widths.
void MainWindowPanesTest::trashColumnsShowAtTheFirstSize() {
    Window win(lockFolder());
    const QString path = usual();
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        QVERIFY(db.deleteDocument(1));
    }
    QVERIFY(win.start(path));
    QCOMPARE(win.w->size(), QSize(705, 461));
    QTreeView* report = win.list()->reportView();
    QHeaderView* header = win.list()->header();
    QList<int> groupWidths;
    for (int c = 0; c < 4; ++c) groupWidths << header->sectionSize(c);

    win.w->organizer()->selectTrashNode();
    QCOMPARE(win.model()->columnCount(), 6);
    QCOMPARE(win.model()->text(0, 4), QStringLiteral("Notas"));
    QVERIFY(!win.model()->text(0, 5).isEmpty());
    const int seen = report->viewport()->width();
    for (int c : {0, 4, 5}) {
        const int right = header->sectionViewportPosition(c) + header->sectionSize(c);
        QVERIFY2(
            header->sectionViewportPosition(c) >= 0 && right <= seen,
            qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(c).arg(right).arg(seen)));
    }
    // The deletion date is whole.
    const QString when = win.model()->text(0, 5);
    QVERIFY(header->sectionSize(5) > report->fontMetrics().horizontalAdvance(when));
    QCOMPARE(report->horizontalScrollBar()->value(), 0);

    // Back in a group: the four columns, in their order and widths.
    win.clickNode(2);
    QCOMPARE(win.model()->columnCount(), 4);
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(header->visualIndex(c), c);
        QCOMPARE(header->sectionSize(c), groupWidths[c]);
    }
}

// A file opened only to look (as "Ver" opens an automatic copy) says so in the caption, and
// every command that would change it is off, in the menus, the toolbar and the pop-up menus.
void MainWindowPanesTest::readOnlyFileIsMarkedAndUnchangeable() {
    Window win(lockFolder());
    const QString writable = usual();
    QVERIFY(win.start(writable));
    const QString copy = dir_.filePath(QStringLiteral("db 2026-12-17 0750 copia automática.qbx"));
    QVERIFY(QFile::copy(writable, copy));
    win.w->fileCommands()->openPath(copy, /*readOnly=*/true);
    QVERIFY(win.state.store.isOpen());
    QCOMPARE(win.w->windowTitle(), QStringLiteral("Folia beta - Base de Datos (solo lectura)"));
    const MainWindowActions& a = win.actions();
    QVERIFY(!win.w->organizer()->currentDocument().title.isEmpty());
    const QList<QAction*> changing{a.newGroup,     a.renameGroup,      a.deleteGroup,
                                   a.newDocument,  a.editDocument,     a.deleteDocument,
                                   a.moveDocument, a.restoreFromTrash, a.emptyTrash,
                                   a.setPassword,  a.repairDatabase,   a.restoreBackup};
    for (int node : {1, 2}) {
        win.clickNode(node);
        if (node == 2) win.clickRow(0);
        for (QAction* c : changing) QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    }
    for (QAction* c : {a.backUpDatabase, a.exportSelection, a.searchDocuments})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(!win.w->mainToolBar()->widgetForAction(a.newDocument)->isEnabled());
    // The list's pop-up menu offers nothing that changes either.
    QStringList states;
    auto popup = whenPopup([&](QMenu* menu) {
        states = entryStates(menu);
        menu->close();
    });
    win.clickRow(0, Qt::RightButton);
    QVERIFY(popup.waitSeen());
    QCOMPARE(states, (QStringList{"Editar\tCtrl+O (off)", "Nuevo Documento (off)",
                                  "Eliminar\tCtrl+D (off)", "-", "Mover (off)", "Exportar..."}));
    QVERIFY(win.prompts.asked.isEmpty());

    // The root's name is whole, however narrow the tree.
    QTreeWidgetItem* root = win.tree()->node(1);
    QCOMPARE(root->text(0), QFileInfo(copy).fileName());
    QVERIFY(win.tree()->visualItemRect(root).width() >
            win.tree()->fontMetrics().horizontalAdvance(root->text(0)));

    // A writable file again: the caption and the commands are back.
    win.w->fileCommands()->openPath(writable);
    QCOMPARE(win.w->windowTitle(), MainWindow::kCaption);
    QVERIFY(a.newGroup->isEnabled());
    QVERIFY(a.setPassword->isEnabled());
}

// The question boxes press the button they are told to on Enter; without one, the first.
void MainWindowPanesTest::messageBoxEnterButton_data() {
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<int>("wanted");  // -1: none given
    QTest::addColumn<MsgResult>("enter");
    QTest::newRow("Yes/No: Yes") << MsgButtons::YesNo << -1 << MsgResult::Yes;
    QTest::newRow("Yes/No, No wanted") << MsgButtons::YesNo << int(MsgResult::No) << MsgResult::No;
    QTest::newRow("Yes/No/Cancel, Cancel wanted")
        << MsgButtons::YesNoCancel << int(MsgResult::Cancel) << MsgResult::Cancel;
    QTest::newRow("a button the box lacks: the first")
        << MsgButtons::YesNo << int(MsgResult::Cancel) << MsgResult::Yes;
    QTest::newRow("Ok/Cancel: Ok") << MsgButtons::OkCancel << -1 << MsgResult::Ok;
}

void MainWindowPanesTest::messageBoxEnterButton() {
    QFETCH(MsgButtons, buttons);
    QFETCH(int, wanted);
    QFETCH(MsgResult, enter);
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    QtPrompts prompts(&owner);
    auto box = whenModal<QMessageBox>([](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); });
    const std::optional<MsgResult> given =
        wanted < 0 ? std::nullopt : std::optional<MsgResult>(MsgResult(wanted));
    QCOMPARE(prompts.message(QStringLiteral("¿Seguro?"), QStringLiteral("Prueba"),
                             MsgIcon::Question, buttons, given),
             enter);
    QVERIFY(box.seen());
    QCOMPARE(defaultMessageButton(buttons, given), enter);
}

FOLIA_TEST(MainWindowPanesTest)

#include "tst_main_window_panes.moc"
