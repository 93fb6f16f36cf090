// With no printer at all (the print system cannot be reached): the preview
// tells the reader so, printing shows an error, and nothing else changes.

#include <QAbstractButton>
#include <QPrinterInfo>
#include <QTextBrowser>
#include <QtTest>

#include "display/frame_viewer.h"
#include "print/print_dialog.h"
#include "tests/app/window_fixture.h"

// Drives the program's main window while the print system cannot be reached. main() sets the
// server variable before it makes the application, and initTestCase, which QtTest runs first,
// confirms the empty printer list that the other tests rest on. Each of those builds its own
// library, window and message capture, clicks a button found by object name, and reads the
// captured messages.
class TestNoPrinter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void previewSaysNoDevice();
    void printShowsAnError();
};

void TestNoPrinter::initTestCase() { QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty()); }

void TestNoPrinter::previewSaysNoDevice() {
    fixture::Library library;
    fixture::Window window(library);
    fixture::MessageCapture messages;
    auto* viewer = window.main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    const QString page = viewer->currentFile();
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedButton23"))->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("没有可用的打印设备")});
    QCOMPARE(messages.messages.first().icon, QMessageBox::NoIcon);
    QCOMPARE(viewer->currentFile(), page);
    // topLevelWidgets also lists hidden windows, so a preview that was built but not shown fails
    // here too.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->inherits("print::TPreviewForm"), "a preview window was made");
}

void TestNoPrinter::printShowsAnError() {
    fixture::Library library;
    fixture::Window window(library);
    fixture::MessageCapture messages;
    int asked = 0;
    // The presenter counts its calls and answers false; the count must stay 0 because the error
    // comes before any dialog.
    print::PrintDialog::setPresenter([&](QPrinter&, QWidget*) { return ++asked, false; });
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedButton26"))->click();
    // The presenter is static and its lambda refers to the local asked, so it is cleared before
    // this function returns.
    print::PrintDialog::setPresenter({});
    QCOMPARE(asked, 0);
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("There is no default printer currently selected.")});
    QCOMPARE(messages.messages.first().icon, QMessageBox::Critical);
}

int main(int argc, char** argv) {
    // A print server that is not there: the program sees no printer at all.
    qputenv("CUPS_SERVER", "/nonexistent/quillmere-cups.sock");
    QApplication app(argc, argv);
    TestNoPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_no_printer.moc"
