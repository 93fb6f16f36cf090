#include "app/desktop_opener.h"

#include <QFile>
#include <QProcess>

namespace app {

namespace {

constexpr char kOpener[] = "xdg-open";

}  // namespace

DesktopOpener::DesktopOpener(Report report, QObject* parent)
    : QObject(parent), m_report(std::move(report)) {}

DesktopOpener::~DesktopOpener() {
    // An opener still running waits on the program it started (a viewer, a
    // browser). That program stays with the desktop when the reader ends;
    // only the opener waiting on it goes, and nothing is reported.
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

void DesktopOpener::openHelpFile(const library::LibraryPath& file) {
    const std::optional<QByteArray> native = file.resolve();
    if (!native) {
        m_report(QStringLiteral("无法打开帮助文件“%1”：找不到这个文件。").arg(file.text()));
        return;
    }
    const QString path = QFile::decodeName(*native);
    open(path, QStringLiteral("无法打开帮助文件“%1”。阅读帮助文件需要 CHM 阅读器，"
                              "例如 kchmviewer。")
                   .arg(path));
}

void DesktopOpener::openHomePage(const QString& address) {
    open(address, QStringLiteral("无法打开主页“%1”。请确认系统中装有网页浏览器。").arg(address));
}

void DesktopOpener::open(const QString& target, const QString& failure) {
    auto* process = new QProcess(this);
    // The target is one argument of its own; no shell reads it.
    process->setProgram(QString::fromLatin1(kOpener));
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto done = [this, process, target, failure](bool opened) {
        process->disconnect(this);
        process->deleteLater();
        if (!opened) m_report(failure);
        Q_EMIT finished(target, opened);
    };
    connect(process, &QProcess::finished, this, [done](int exitCode, QProcess::ExitStatus status) {
        done(status == QProcess::NormalExit && exitCode == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        // No opener to run: no finished() follows.
        if (error == QProcess::FailedToStart) done(false);
    });
    process->start();
}

}  // namespace app
