// The object tree: building it from the registry lists, finding nodes, names of a subtree.
#pragma once
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// Rebuilds the tree: every name a top-level node in table order, then each object moved
// under the first node named by its parent name; expanded and sorted by text. The tree
// is disabled during the rebuild (the icon pass and the selection handler skip it then).
void BuildObjectTree(QTreeWidget* tree, const QStringList& names, const QStringList& parents);

// Every node in top-to-bottom order (depth first), as the icon pass counts them.
QList<QTreeWidgetItem*> TreeNodesInOrder(QTreeWidget* tree);
// The first node, depth first from the top, whose text equals `name` exactly.
QTreeWidgetItem* FindTreeNode(QTreeWidget* tree, const QString& name);

// Names of a subtree: with `subOrParent`, `node` (when addOwner) and its whole subtree;
// otherwise the parent (when addOwner) and everything below it, or every node of the
// tree when `node` is top-level.
QStringList GetTreeNames(QTreeWidgetItem* node, bool subOrParent, bool addOwner);

// The objects a command goes to: the selected node's group (the node with its subtree when
// it has children, else its parent's) or, otherwise, every object of the tree.
QStringList SendTargetNames(QTreeWidget* tree, bool selectedGroup);

// Rebuilds of the tree so far: a node list taken earlier is stale when this changed.
int TreeGeneration(const QTreeWidget* tree);
// The status icon a node carries (-1 before the first icon pass), and setting it.
int NodeIcon(const QTreeWidgetItem* node);
void SetNodeIcon(QTreeWidgetItem* node, int icon);
