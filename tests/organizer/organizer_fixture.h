#pragma once

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

#include "common/organizer_panes.h"
#include "common/sample_database.h"
#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/group_tree.h"
#include "organizer/organizer.h"
#include "store/document_store.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

namespace folia::test {

// The organizer over the panes it fills, as the main window holds them, without the window:
// the tests run the commands through the organizer's slots and act on the real widgets.
struct Panes {
    Panes() {
        auto* column = new QVBoxLayout(&window);
        auto* panes = new QHBoxLayout;
        column->addLayout(panes);
        views.dialogOwner = &window;
        views.groupTree = new GroupTree(&window);
        views.documentList = new DocumentList(&window);
        views.preview = new QTextEdit(&window);
        views.preview->setReadOnly(true);
        views.groupCaption = new QLabel(&window);
        views.documentCaption = new QLabel(&window);
        views.infoImage = new QLabel(&window);
        views.itemCountLabel = new QLabel(&window);
        panes->addWidget(views.groupTree);
        auto* right = new QVBoxLayout;
        panes->addLayout(right, 3);
        for (QWidget* w :
             std::initializer_list<QWidget*>{views.groupCaption, views.documentList,
                                             views.infoImage, views.documentCaption, views.preview})
            right->addWidget(w);
        column->addWidget(views.itemCountLabel);
        organizer = std::make_unique<Organizer>(state, prompts, views);
        window.resize(900, 600);
    }

    // Opens `path` and makes the selection the window's start-up makes: the list sorted by its
    // title column once, the first group (or the root) selected, its first row previewed.
    // `readOnly` opens the file only to look, as a copy is looked at.
    bool start(const QString& path, bool readOnly = false) {
        if (!state.store.open(path, DocumentStore::ReadPattern::Repeated, {}, readOnly))
            return false;
        state.storedPassword = state.store.password().value();
        org().sortByColumn(1);
        org().loadGroups();
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        org().selectGroupNode(org().treeNodeCount() == 1 ? 1 : 2);
        if (list()->count() >= 1) org().selectDocumentItem(1);
        return true;
    }

    Organizer& org() { return *organizer; }
    GroupTree* tree() { return views.groupTree; }
    DocumentList* list() { return views.documentList; }
    DocumentModel* model() { return views.documentList->model(); }
    QTextEdit* preview() { return views.preview; }
    // The commands as the window would enable them now.
    CommandStates can() { return org().commandStates(state.store.isOpen()); }
    QStringList titles() { return columnTexts(list(), 0); }
    QStringList column(int c) { return columnTexts(list(), c); }
    QStringList nodes() { return nodeTexts(tree()); }
    QString selectedNode() { return selectedNodeText(tree()); }
    int rowOf(const QString& title) { return titles().indexOf(title); }

    // Pointer actions on the real widgets.
    void clickNode(int index, Qt::MouseButton button = Qt::LeftButton) {
        test::clickNode(tree(), index, button);
    }
    QPoint rowPoint(int row) { return test::rowPoint(list(), row); }
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        test::clickRow(list(), row, button);
    }
    void clickHeader(int column) { test::clickHeader(list(), column); }

    SharedState state;
    ScriptedPrompts prompts;
    QWidget window;
    OrganizerViews views;
    std::unique_ptr<Organizer> organizer;
};

}  // namespace folia::test
