/*
 * Runs the mklib command line, which either builds a library from a source folder or checks an
 * existing one. main picks the mode from the first argument and hands the folders to build or
 * check, whose return value becomes the exit code. Both print what they are told through
 * printLine, except that the JSON form of a check is written out as raw bytes.
 */
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "tools/mklib/interrupt_cleanup.h"
#include "tools/mklib/library_builder.h"
#include "tools/mklib/library_check.h"

namespace {

void printLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

const QString kUsage = QStringLiteral(
    "usage: mklib SOURCE OUTPUT\n"
    "       mklib --check [--json] LIBRARY\n"
    "Builds the content library of the book in the folder SOURCE into the folder OUTPUT, or "
    "checks the library in the folder LIBRARY as the reader would open it (see "
    "tools/mklib/README.md).");

// Exit 0 when the library is sound, 1 when it has problems, 2 when it
// cannot be read at all.
int check(const QString& folder, bool json) {
    const mklib::CheckResult result = mklib::LibraryCheck::run(folder);
    if (json) {
        // With --json nothing goes to stderr, even for an unreadable library, and the text is
        // written as it comes, without conversion to the local encoding or an added newline.
        const QByteArray text = result.json(folder);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return result.exitCode();
    }
    for (const mklib::CheckFinding& finding : result.findings) printLine(stdout, finding.message());
    printLine(result.exitCode() == 2 ? stderr : stdout, result.summary(folder));
    return result.exitCode();
}

int build(const QString& source, const QString& output) {
    mklib::InterruptCleanup::install();
    const mklib::BuildResult result = mklib::LibraryBuilder::build(source, output);
    for (const QString& warning : result.warnings)
        printLine(stderr, QStringLiteral("mklib: warning: ") + warning);
    for (const QString& error : result.errors)
        printLine(stderr, QStringLiteral("mklib: error: ") + error);
    if (!result.succeeded) {
        printLine(stderr, QStringLiteral("mklib: no library was written; %1 is unchanged")
                              .arg(QDir::toNativeSeparators(output)));
        return 1;
    }
    printLine(stdout, QStringLiteral("mklib: %1 topics written to %2")
                          .arg(result.topics)
                          .arg(QDir::toNativeSeparators(output)));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    if (args.value(0) == QLatin1String("--check")) {
        args.removeFirst();
        // removeAll drops --json wherever it stands after --check, and its count tells whether it
        // was there, so "--check LIBRARY --json" also leaves one argument, the folder.
        const bool json = args.removeAll(QStringLiteral("--json")) > 0;
        if (args.size() == 1) return check(args[0], json);
        printLine(stderr, kUsage);
        // 2 rather than the 1 of build mode, since 1 from a check means that problems were found.
        return 2;
    }
    if (args.size() != 2) {
        printLine(stderr, kUsage);
        return 1;
    }
    return build(args[0], args[1]);
}
