#pragma once

#include <QApplication>

class QLocale;

namespace app {

// The application object. An error that leaves an event handler ends that
// handler only: it is shown by the error display and the event loop goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Qt's own texts (the colour and print dialogs, the edits' context menu,
    // the standard buttons) in the language of `locale`, from Qt's
    // translations folder; a translation loaded before is taken back first.
    // Returns whether one was found. The reader's own texts are not Qt's and
    // stay as they are.
    static bool loadQtTranslations(const QLocale& locale);
};

}  // namespace app
