#pragma once

// Shared set-up of the frame viewer tests: each test writes its pages into a
// program folder under a fresh temp folder of its own, as GBK unless it says
// otherwise.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "display/frame_viewer.h"
#include "library/gbk.h"
#include "library/library_paths.h"

namespace fixture {

inline QByteArray gbk(const QString& text) {
    bool ok = false;
    QByteArray bytes = library::Gbk::toGbk(text, &ok);
    if (!ok) qFatal("test text has no GBK form");
    return bytes;
}

inline QByteArray page(const QString& body, const QString& head = {}) {
    return gbk(QStringLiteral("<html><head>") + head + QStringLiteral("</head><body>") + body +
               QStringLiteral("</body></html>"));
}

// The format of the last character of the first occurrence of the text.
inline QTextCharFormat formatOf(QTextDocument* document, const QString& text) {
    const QTextCursor found = document->find(text);
    if (found.isNull()) qFatal("text not in the document");
    return found.charFormat();
}

inline void selectRange(display::FrameViewer& viewer, int anchor, int position) {
    QTextCursor cursor = viewer.activeViewer()->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    viewer.activeViewer()->setTextCursor(cursor);
}

// The temp folder and the library in it; a test class derives from this
// beside QObject and calls freshStart() from its init().
class ViewerFixture {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;

    // Each test gets a temp folder of its own, and a clipboard holding a text
    // that a copy which does nothing leaves in place.
    void freshStart() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    }

    QString root() const { return m_dir->path() + QLatin1Char('/'); }
    // The program folder of the test library, ending in '/'.
    QString book(const QString& name = QStringLiteral("book")) const {
        return root() + name + QLatin1Char('/');
    }
    library::LibraryPaths paths(const QString& name = QStringLiteral("book")) const {
        return library::LibraryPaths(QFile::encodeName(book(name)));
    }

    QString write(const QString& path, const QByteArray& bytes) const {
        const QString full = QFileInfo(path).isAbsolute() ? path : root() + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        return full;
    }

    // A viewer of the test library, shown so that pages are laid out at a
    // real width.
    std::unique_ptr<display::FrameViewer> shownViewer(
        const QString& name = QStringLiteral("book")) const {
        auto viewer = std::make_unique<display::FrameViewer>();
        viewer->setLibrary(paths(name));
        viewer->resize(640, 480);
        viewer->show();
        if (!QTest::qWaitForWindowExposed(viewer.get())) qFatal("viewer not exposed");
        return viewer;
    }
};

}  // namespace fixture
