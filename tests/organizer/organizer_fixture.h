#pragma once

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <memory>

#include "app/main_window.h"
#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/group_tree.h"
#include "organizer/organizer.h"
#include "settings/app_settings.h"
#include "settings/instance_lock.h"
#include "store/document_store.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

namespace folia::test {

struct Doc {
    QString group;
    QString title;
    QString added = QStringLiteral("14/12/2026 11:46");
    QString priority = QStringLiteral("Normal");
    qint32 color = 0;
    QString body = {};
};

// A database file made through the store: the groups in the order given, then the documents.
inline QString makeDatabase(const QString& path, const QStringList& groups,
                            const QList<Doc>& docs) {
    if (!DocumentStore::createFile(path)) return {};
    DocumentStore db;
    if (!db.open(path)) return {};
    QHash<QString, qint32> ids;
    for (const QString& g : groups) {
        const StoreResult<qint32> id = db.addGroup(g);
        if (!id) return {};
        ids.insert(g, *id);
    }
    for (const Doc& d : docs) {
        DocumentValues v;
        v.title = d.title;
        v.created = d.added;
        v.updated = d.added;
        v.priority = d.priority;
        v.color = d.color;
        v.icon = 3;
        v.body = d.body.isEmpty() ? QStringLiteral("{\\rtf1\\ansi Cuerpo de ") + d.title +
                                        QStringLiteral("\\par}")
                                  : d.body;
        if (!db.addDocument(ids.value(d.group), v)) return {};
    }
    db.close();
    return path;
}

// The main window as the program puts it together, started on `path` and shown, with the
// initial selection done.
struct Window {
    explicit Window(const QString& lockFolder)
        : lock(QStringLiteral("/usr/bin/folia"), lockFolder),
          w(std::make_unique<MainWindow>(state, prompts, lock)) {}

    bool start(const QString& path) {
        if (!w->Load({path})) return false;
        w->show();
        QApplication::setActiveWindow(w.get());
        return QTest::qWaitFor([&] { return !w->initialSelectionPending(); }, 2000);
    }

    Organizer& org() { return *w->organizer(); }
    GroupTree* tree() { return w->tv1; }
    DocumentList* list() { return w->LstV; }
    DocumentModel* model() { return w->LstV->model(); }
    bool on(const char* name) {
        const QString n = QString::fromLatin1(name);
        QAction* a = w->toolbarButton(n) ? w->toolbarButton(n) : w->menuEntry(n);
        return a && a->isEnabled();
    }
    QStringList titles() {
        QStringList out;
        for (int i = 0; i < model()->rowCount(); ++i) out << model()->text(i, 0);
        return out;
    }
    QStringList column(int c) {
        QStringList out;
        for (int i = 0; i < model()->rowCount(); ++i) out << model()->text(i, c);
        return out;
    }
    QStringList nodes() {
        QStringList out;
        for (int i = 1; i <= tree()->nodeCount(); ++i) out << tree()->node(i)->text(0);
        return out;
    }
    QString selectedNode() {
        return tree()->currentItem() ? tree()->currentItem()->text(0) : QString();
    }
    int rowOf(const QString& title) { return titles().indexOf(title); }

    // Pointer actions on the real widgets.
    void clickNode(int index, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = tree()->node(index);
        QTest::mouseClick(tree()->viewport(), button, {}, tree()->visualItemRect(item).center());
    }
    QPoint rowPoint(int row) {
        return list()->reportView()->visualRect(model()->index(row, 0)).center();
    }
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(list()->reportView()->viewport(), button, {}, rowPoint(row));
    }
    void clickHeader(int column) {
        QHeaderView* h = list()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 4, h->height() / 2));
    }

    SharedState state;
    ScriptedPrompts prompts;
    InstanceLock lock;
    std::unique_ptr<MainWindow> w;
};

// The entries of a pop-up menu, by name, with whether each is enabled.
inline QMap<QString, bool> entryStates(const QMenu* menu) {
    QMap<QString, bool> out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) out.insert(a->objectName(), a->isEnabled());
    return out;
}

inline QAction* entry(const QMenu* menu, const char* name) {
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

}  // namespace folia::test
