#pragma once

// The window with a page of the test's own on display, for the tests of the
// reader's tools on the page: its viewer and tree, keys pressed where the
// focus is, and the section node whose intro page a test rewrites.

#include <QApplication>
#include <QFile>
#include <QtTest>

#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "library/library_names.h"
#include "window_fixture.h"

namespace fixture {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

struct PageReader {
    explicit PageReader(const Library& library) : window(library) {
        main = window.main.get();
        viewer = main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
        tree = main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    }
    // Shows the window with the page, at its top, the focus in it.
    bool show(const QString& page) {
        main->show();
        if (!QTest::qWaitForWindowActive(main)) return false;
        viewer->loadFile(page);
        viewer->setFocus();
        return true;
    }
    void press(int key, int modifiers = Qt::NoModifier) const {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
    }
    // The node of the basics section ("Web/基础篇.htm"), -1 when none.
    int basicsNode() const {
        const display::ContentsModel* model = main->contentsModel();
        for (int n = 0; n < model->nodeCount(); ++n)
            if (model->node(n).text.contains(library::names::kSectionBasics)) return n;
        return -1;
    }
    Window window;
    app::TMain* main;
    display::FrameViewer* viewer;
    display::ContentsTree* tree;
};

}  // namespace fixture
