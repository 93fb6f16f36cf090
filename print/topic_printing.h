#pragma once

#include <QString>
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
// orientation as they found it, whatever happens on the way.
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

    Environment m_env;
    std::unique_ptr<QPrinter> m_printer;
};

}  // namespace print
