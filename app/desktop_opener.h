#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "library/library_paths.h"

namespace app {

// Hands the help file and the home page to the desktop's opener (xdg-open)
// without waiting for it: the window goes on at once. When the opener ends
// saying that it could not open the target (a non-zero exit, or no opener
// at all), the reader is told what could not be opened; when it opens,
// nothing more happens.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const QString& message)>;

    explicit DesktopOpener(Report report, QObject* parent = nullptr);
    ~DesktopOpener() override;

    // A help file is read with a CHM viewer, which the message names.
    void openHelpFile(const library::LibraryPath& file);
    void openHomePage(const QString& address);

Q_SIGNALS:
    // The opener for `target` has ended; `opened` tells how.
    void finished(const QString& target, bool opened);

private:
    void open(const QString& target, const QString& failure);

    Report m_report;
};

}  // namespace app
