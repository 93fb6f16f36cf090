/*
 * Creates the application object before anything else runs, then returns runReader's result as the
 * exit code.
 */
#include "app/application.h"
#include "app/application_title.h"
#include "app/start_up.h"

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(app::kApplicationTitle));
    return app::runReader(library::LibraryPaths::forApplication());
}
