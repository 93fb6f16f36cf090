#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "tools/mklib/interrupt_cleanup.h"
#include "tools/mklib/library_builder.h"

namespace {

void printLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 3) {
        printLine(
            stderr,
            QStringLiteral("usage: mklib SOURCE OUTPUT\n"
                           "Builds the content library of the book in the folder SOURCE into the "
                           "folder OUTPUT (see tools/mklib/README.md)."));
        return 1;
    }
    mklib::InterruptCleanup::install();
    const mklib::BuildResult result = mklib::LibraryBuilder::build(args[1], args[2]);
    for (const QString& warning : result.warnings)
        printLine(stderr, QStringLiteral("mklib: warning: ") + warning);
    for (const QString& error : result.errors)
        printLine(stderr, QStringLiteral("mklib: error: ") + error);
    if (!result.succeeded) {
        printLine(stderr, QStringLiteral("mklib: no library was written; %1 is unchanged")
                              .arg(QDir::toNativeSeparators(args[2])));
        return 1;
    }
    printLine(stdout, QStringLiteral("mklib: %1 topics written to %2")
                          .arg(result.topics)
                          .arg(QDir::toNativeSeparators(args[2])));
    return 0;
}
