#pragma once

// What the contents tree's tests share: a tree over its own model, shown so
// that mouse and keys reach it, and what they read off it.

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include "contents_fixture.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "library/contents_file.h"

namespace fixture {

inline const QColor kBackground(248, 248, 255);

inline QList<library::ContentsNode> flat(int count) {
    QList<library::ContentsNode> nodes(count);
    for (int i = 0; i < count; ++i) nodes[i].text = QByteArray::number(i);
    return nodes;
}

inline QList<int> visibleRows(const display::ContentsTree& tree) {
    QList<int> rows;
    for (int row = 0; row < tree.visibleRowCount(); ++row) rows.append(tree.nodeAtRow(row));
    return rows;
}

inline QList<int> expandedNodes(const display::ContentsTree& tree) {
    QList<int> nodes;
    for (int node = 0; node < tree.contentsModel()->nodeCount(); ++node) {
        if (tree.isExpanded(node)) nodes.append(node);
    }
    return nodes;
}

inline QPoint arrowPoint(const display::ContentsTree& tree, int node) {
    const QRect rect = tree.nodeRect(node);
    return QPoint(rect.left() - tree.indentation() / 2, rect.center().y());
}

// Pixels of the area that differ from the background: something was drawn.
inline int inkIn(const QImage& image, const QRect& area) {
    int ink = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (image.pixelColor(x, y) != kBackground) ++ink;
        }
    }
    return ink;
}

inline QImage viewportImage(display::ContentsTree& tree) {
    return tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A tree over its own model, shown so that mouse and keys reach it.
struct Fixture {
    explicit Fixture(const QList<library::ContentsNode>& nodes, QSize size = QSize(320, 400)) {
        model.setNodes(nodes);
        model.setNodeIcon(QIcon(QPixmap(16, 16)));
        tree.resize(size);
        tree.setContentsModel(&model);
        tree.show();
        tree.activateWindow();
        tree.setFocus();
    }
    display::ContentsModel model;
    display::ContentsTree tree;
};

}  // namespace fixture
