#include <QFileInfo>

#include "app/application.h"
#include "app/application_title.h"
#include "app/single_instance.h"
#include "app/tabout.h"
#include "app/tmain.h"
#include "app/window_look.h"

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(app::kApplicationTitle));

    // A second start under the same executable name hands over to the one
    // that runs and ends without a word.
    app::SingleInstance guard(QFileInfo(QApplication::applicationFilePath()).fileName());
    if (guard.tryHandOver()) return 0;
    guard.listen();

    app::WindowLook::installFontSubstitutions();
    app::TMain main({});
    QObject::connect(&guard, &app::SingleInstance::raiseRequested, &main,
                     [&main] { app::SingleInstance::raiseWindow(&main); });
    main.showMaximized();
    main.activateWindow();
    app::TAbout about(&main);
    main.setAbout(&about);
    return QApplication::exec();
}
