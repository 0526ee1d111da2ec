#pragma once

#include <QTreeWidget>

namespace folia {

// The group tree: the database file as the root ("M_TOP") and its groups as the root's
// children ("k" + ID), then the trash. Nodes are counted from 1 in load order: the root is 1, the n-th group
// n + 1. The tree reports the pointer and the keys to the organizer; nothing is edited in
// place.
class GroupTree : public QTreeWidget {
    Q_OBJECT

public:
    static inline const QString kRootKey = QStringLiteral("M_TOP");
    // The trash, the root's last child.
    static inline const QString kTrashKey = QStringLiteral("M_PAPELERA");
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit GroupTree(QWidget* parent = nullptr);

    static QString key(const QTreeWidgetItem* node);
    // The group ID a key names: the number after the leading "k"; 0 for the root.
    static qint32 groupId(const QString& key);

    QTreeWidgetItem* root() const;
    QTreeWidgetItem* node(int index) const;  // nullptr when `index` names no node
    int indexOf(const QTreeWidgetItem* node) const;
    int nodeCount() const;

signals:
    void pressed(int button);  // 1 left, 2 right, 4 middle
    void nodeClicked(QTreeWidgetItem* node);
    void doubleClicked();
    void keyPressed(int key);  // Delete and F2; other keys move through the tree
    // The menu key or Shift+F10: the selected node's menu, shown at `globalPos`.
    void menuKeyPressed(QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace folia
