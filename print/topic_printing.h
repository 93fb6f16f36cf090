#pragma once

#include <QObject>
#include <QString>
#include <ctime>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace display {
class FrameViewer;
}

namespace print {

// The print and preview commands of the main window. They print what the
// shown viewer holds, choose the paper's orientation by laying the topic page
// file out in the hidden measuring viewer, and leave the printer's
// orientation as they found it, whatever happens on the way. A job for a
// print queue goes only to a queue that takes jobs, and is followed after
// the command has returned until the queue has printed it or not.
class TopicPrinting {
public:
    struct Environment {
        display::FrameViewer* shown = nullptr;
        display::FrameViewer* measuring = nullptr;
        std::function<QString()> topicPageFile;
        // A plain message to the reader.
        std::function<void(const QString& text)> inform;
        // What the preview's print button runs: the main window's print command.
        std::function<void()> printCommand;
        // An error told after the command has returned: a job sent to a
        // queue that did not print it. Plain messages take it when unset.
        std::function<void(const QString& text)> fail;
    };

    // The width the measuring viewer lays pages out at, whatever the window's size.
    static constexpr int kMeasuringWidth = 749;
    // A topic wider than the page area by more than this prints in landscape.
    static constexpr int kLandscapeOverflow = 8;

    explicit TopicPrinting(Environment environment);
    ~TopicPrinting();

    // The printer of the run, shared by print and preview. Fails when no
    // printer is installed.
    QPrinter& printer();
    static bool printerInstalled();

    void print(QWidget* parent);
    void preview(QWidget* owner);

private:
    void turnForTopic(QPrinter& printer);
    void follow(const QPrinter& printer, std::time_t sentAt);

    Environment m_env;
    std::unique_ptr<QPrinter> m_printer;
    // The jobs being followed, each a child that goes when done.
    QObject m_jobs;
};

}  // namespace print
