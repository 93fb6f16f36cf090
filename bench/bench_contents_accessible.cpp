// What a screen reader costs the contents tree: a book of 100,000 top-level
// nodes (the widest a tree can be), a first look as a reader takes it (the
// tree, its child count, one screen of names and the last node) and a full
// listing of every name, each beside the tree's own load of the same nodes
// in the same run.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "bench/median.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"

namespace {

constexpr int kNodes = 100000;
constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<library::ContentsNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
        nodes[i].text = QByteArrayLiteral("\xB5\xDA") + QByteArray::number(i);  // 第 i

    display::ContentsModel model;
    model.setNodes(nodes);
    QList<double> load, look, listing;
    qsizetype chars = 0;
    for (int run = 0; run < kRuns; ++run) {
        display::ContentsTree tree;
        tree.resize(240, 720);
        QElapsedTimer timer;
        timer.start();
        tree.setContentsModel(&model);
        load << timer.nsecsElapsed() / 1e6;

        timer.restart();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&tree);
        const int count = iface->childCount();
        for (int i = 0; i < 40; ++i) chars += iface->child(i)->text(QAccessible::Name).size();
        chars += iface->child(count - 1)->text(QAccessible::Name).size();
        look << timer.nsecsElapsed() / 1e6;

        timer.restart();
        for (int i = 0; i < count; ++i) chars += iface->child(i)->text(QAccessible::Name).size();
        listing << timer.nsecsElapsed() / 1e6;
    }
    const double reference = median(load);
    std::printf("tree load of %d nodes (reference): %8.3f ms\n", kNodes, reference);
    std::printf("first look (count, 41 names):      %8.3f ms  ratio %.4f\n", median(look),
                median(look) / reference);
    std::printf("every name listed:                 %8.3f ms  ratio %.2f\n", median(listing),
                median(listing) / reference);
    std::printf("(%lld characters read)\n", static_cast<long long>(chars));
    return 0;
}
