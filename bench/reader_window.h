#pragma once

// The reader's window as the window benchmarks open it: on a program folder,
// with its temp folder inside it, on a screen 1024 pixels wide, at the size
// of a 1024 x 768 desktop's window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "app/tmain.h"
#include "library/library_paths.h"

namespace bench {

inline app::TMain::Environment readerEnvironment(const QString& root) {
    const QString temp = root + QStringLiteral("/temp/");
    QDir().mkpath(temp);
    return {library::LibraryPaths(QFile::encodeName(root)), [temp] { return temp; },
            [] { return 1024; }};
}

inline void showReader(app::TMain& window) {
    window.resize(1024, 740);
    window.show();
    QApplication::processEvents();
}

}  // namespace bench
