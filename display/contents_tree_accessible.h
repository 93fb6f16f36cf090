#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace display {

class ContentsModel;
class ContentsTree;

// What a screen reader sees of the contents tree: a tree whose items are the
// nodes, nested as in the book, each named by its text. Only the nodes an
// assistive tool asks for get an interface, and only the children of open
// nodes are listed, as on screen, so a tree of a hundred thousand nodes
// costs what the reader actually walks through.
class ContentsTreeAccessible : public QAccessibleWidget {
public:
    explicit ContentsTreeAccessible(ContentsTree* tree);
    ~ContentsTreeAccessible() override;

    // Registers the factory once; every ContentsTree does this when made.
    static void install();

    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The interface of a node, made on first use; nullptr for no node.
    QAccessibleInterface* nodeInterface(int node) const;
    ContentsTree* tree() const;

private:
    void currentChanged(int node);
    void expandedChanged(int node, bool expanded);
    // Items stand for node numbers of one model; a new or reset model
    // drops them all.
    void dropItems() const;
    void followModel() const;

    mutable QHash<int, QAccessible::Id> m_items;
    mutable QPointer<ContentsModel> m_model;
    mutable QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_treeConnections;
};

}  // namespace display
