// Object tree building and walking.
#include "app/objecttree.h"

#include <QTreeWidget>

#include "app/objecticons.h"

namespace {
// Sorted by the locale's collation, as the operator reads the names.
class ObjectNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        return QString::localeAwareCompare(text(0), other.text(0)) < 0;
    }
};

void Walk(QTreeWidgetItem* item, QList<QTreeWidgetItem*>* out) {
    out->append(item);
    for (int i = 0; i < item->childCount(); ++i) Walk(item->child(i), out);
}
void Descendants(QTreeWidgetItem* item, QStringList* out) {
    for (int i = 0; i < item->childCount(); ++i) {
        out->append(item->child(i)->text(0));
        Descendants(item->child(i), out);
    }
}
}  // namespace

QList<QTreeWidgetItem*> TreeNodesInOrder(QTreeWidget* tree) {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) Walk(tree->topLevelItem(i), &out);
    return out;
}

QTreeWidgetItem* FindTreeNode(QTreeWidget* tree, const QString& name) {
    if (name.isEmpty()) return nullptr;
    for (QTreeWidgetItem* item : TreeNodesInOrder(tree))
        if (item->text(0) == name) return item;
    return nullptr;
}

void BuildObjectTree(QTreeWidget* tree, const QStringList& names, const QStringList& parents) {
    tree->setEnabled(false);
    tree->setProperty("station_generation", TreeGeneration(tree) + 1);
    tree->setSortingEnabled(false);
    tree->clear();
    for (const QString& name : names) {
        auto* item = new ObjectNode(QStringList{name});
        tree->addTopLevelItem(item);
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString parentName = parents.value(i);
        QTreeWidgetItem* parent = FindTreeNode(tree, parentName);
        if (!parent) continue;
        QTreeWidgetItem* node = FindTreeNode(tree, names[i]);
        // A node never moves under itself or its own subtree (a cycle of parent names).
        bool cycle = false;
        for (QTreeWidgetItem* up = parent; up; up = up->parent())
            if (up == node) cycle = true;
        if (!node || cycle) continue;
        QTreeWidgetItem* oldParent = node->parent();
        if (oldParent)
            oldParent->removeChild(node);
        else
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
        parent->addChild(node);
    }
    tree->setEnabled(true);
    tree->expandAll();
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    // No node is selected after a rebuild, and none may become so unasked: a view without a
    // current node makes its first node current when it gets the focus back (after any
    // message box), which would load that panel and aim "Удалить" at an object the operator
    // never chose.
    tree->setCurrentItem(nullptr);
}

QStringList GetTreeNames(QTreeWidgetItem* node, bool subOrParent, bool addOwner) {
    QStringList names;
    if (!node) return names;
    if (subOrParent) {
        if (addOwner) names.append(node->text(0));
        Descendants(node, &names);
    } else if (QTreeWidgetItem* parent = node->parent()) {
        if (addOwner) names.append(parent->text(0));
        Descendants(parent, &names);
    } else {
        for (QTreeWidgetItem* item : TreeNodesInOrder(node->treeWidget()))
            names.append(item->text(0));
    }
    return names;
}

int TreeGeneration(const QTreeWidget* tree) {
    return tree->property("station_generation").toInt();
}

int NodeIcon(const QTreeWidgetItem* node) {
    return node ? node->data(0, Qt::UserRole).toInt() - 1 : -1;
}

void SetNodeIcon(QTreeWidgetItem* node, int icon) {
    if (NodeIcon(node) == icon) return;
    node->setData(0, Qt::UserRole, icon + 1);
    node->setIcon(0, ObjectIcon(icon));
}

QStringList SendTargetNames(QTreeWidget* tree, bool selectedGroup) {
    if (selectedGroup) {
        QTreeWidgetItem* node = tree->currentItem();
        return node ? GetTreeNames(node, node->childCount() > 0, true) : QStringList();
    }
    if (tree->topLevelItemCount() == 0) return {};
    return GetTreeNames(tree->topLevelItem(0), false, true);
}
