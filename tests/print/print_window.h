#pragma once

// The main window with its print commands, for tests on the real print
// queue: the print dialog answered in code, the toolbar's buttons, the page
// shown as the topic display shows it.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "library/gbk.h"
#include "print/pagination.h"
#include "print/print_dialog.h"
#include "print/topic_printing.h"
#include "print/tpreviewform.h"
#include "print_queue.h"
#include "tests/app/window_fixture.h"

namespace fixture {

using Orientation = QPageLayout::Orientation;

// Answers the print dialog: what the printer looked like when it was
// asked, and what the reader does with it.
struct DialogAnswer {
    DialogAnswer() {
        print::PrintDialog::setPresenter([this](QPrinter& printer, QWidget*) {
            ++asked;
            seen = printer.pageLayout().orientation();
            return answer(printer);
        });
    }
    ~DialogAnswer() { print::PrintDialog::setPresenter({}); }
    std::function<bool(QPrinter&)> answer = [](QPrinter&) { return false; };
    int asked = 0;
    Orientation seen = QPageLayout::Portrait;
};

inline bool printToQueue(QPrinter& printer, int first = 0, int last = 0,
                         const QString& queue = kQueue) {
    printer.setPrinterName(queue);
    if (first > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(first, last);
    } else {
        // The dialog's own range stays at 1 to 1; "all pages" ignores it.
        printer.setFromTo(1, 1);
        printer.setPrintRange(QPrinter::AllPages);
    }
    return true;
}

struct Printing {
    Printing() : window(library) {
        main = window.main.get();
        shown = main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
        measuring = main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer1"));
    }
    QPrinter& printer() { return main->printing()->printer(); }
    // The toolbar buttons: "打 印" and "预 览".
    void click(const char* button) {
        main->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
    }
    Orientation orientation() { return printer().pageLayout().orientation(); }
    // As the topic display does: the page goes to the topic page file and
    // the viewer shows that file.
    void showPage(const QString& html) {
        QFile file(main->topicPageFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        file.close();
        shown->loadFile(main->topicPageFile());
    }
    void selectTopic(const char* title) {
        const QByteArray text = library::Gbk::toGbk(QString::fromUtf8(title));
        auto* model = main->contentsModel();
        for (int n = 0; n < model->nodeCount(); ++n) {
            if (model->node(n).text == text) {
                main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"))
                    ->setCurrentNode(n);
                return;
            }
        }
        QFAIL("no such topic");
    }
    // Runs the preview command; atShow sees the preview window once it is
    // up, and closes it.
    void preview(const std::function<void(print::TPreviewForm&)>& atShow) {
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* form = qobject_cast<print::TPreviewForm*>(QApplication::activeModalWidget());
            if (!form || !form->isVisible()) return;
            watcher.stop();
            atShow(*form);
        });
        watcher.start(20);
        click("TeThemeSpeedButton23");
    }
    static QString pageLabel(const print::TPreviewForm& form) {
        return form.findChild<QLabel*>(QStringLiteral("CurPageLabel"))->text();
    }
    // Pages of the shown document on the printer as it stands now.
    int expectedPages() {
        return print::Pagination(*shown->activeViewer()->document(),
                                 print::PageGeometry::of(printer()), {0.7, 0.7, 1.6, 1.6})
            .pageCount();
    }
    fixture::Library library;
    fixture::Window window;
    fixture::MessageCapture messages;
    app::TMain* main;
    display::FrameViewer* shown;
    display::FrameViewer* measuring;
};

}  // namespace fixture
