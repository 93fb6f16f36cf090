/*
 * Runs a renderer inside its own modal loop: runPreviewRendering posts kStartRendering and enters
 * exec(), and the event handler calls startRendering once the loop is live. The renderer reports
 * through pageEvent, where a set m_cancelled turns into the stop flag. done() then ends the loop,
 * and an error kept in m_failure is thrown on to the caller. m_cancelled is not cleared, so each
 * run needs a new form.
 */
#include "print/tprnstatusform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>

#include "print/viewer_printing.h"
#include "ui_tprnstatusform.h"

namespace print {

namespace {

// The message that starts the rendering once the modal loop runs; nothing
// else posts it.
const QEvent::Type kStartRendering = QEvent::Type(QEvent::registerEventType());

}  // namespace

TPrnStatusForm::TPrnStatusForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TPrnStatusForm>()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setMinimumSize(1, 1);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &TPrnStatusForm::CancelButtonClick);
}

TPrnStatusForm::~TPrnStatusForm() = default;

bool TPrnStatusForm::runPreviewRendering(QTextBrowser& viewer, QPrinter& printer, PageStore& store,
                                         Renderer renderer) {
    m_renderer = renderer ? std::move(renderer) : Renderer(&renderPreviewPages);
    m_viewer = &viewer;
    m_printer = &printer;
    m_store = &store;
    m_failure = nullptr;
    // The hook captures this and lives on the viewer, so it has to be removed on both ways out,
    // before the form is gone.
    setPageEvent(viewer, [this](QObject*, int page, bool& stop) { pageEvent(page, stop); });
    bool aborted = true;
    try {
        QCoreApplication::postEvent(this, new QEvent(kStartRendering));
        aborted = exec() == QDialog::Rejected;
    } catch (...) {
        setPageEvent(viewer, {});
        throw;
    }
    setPageEvent(viewer, {});
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    return aborted;
}

void TPrnStatusForm::startRendering() {
    m_rendering = true;
    try {
        m_renderer(*m_viewer, *m_printer, *m_store);
    } catch (...) {
        // The window must close whatever happened, or the program would sit
        // in an invisible modal loop; the error goes on after it.
        m_failure = std::current_exception();
    }
    m_rendering = false;
    // A cancel that comes after the last page event still gives Rejected, even though the renderer
    // finished.
    done(m_cancelled || m_failure ? QDialog::Rejected : QDialog::Accepted);
}

void TPrnStatusForm::pageEvent(int page, bool& stop) {
    if (m_cancelled) {
        stop = true;
    } else if (page == 0) {
        m_ui->StatusLabel->setText(QStringLiteral("状态"));
    } else {
        m_ui->StatusLabel->setText(QStringLiteral("第 %1 页").arg(page));
    }
    // Paints at once, since update() would wait for the event loop that the renderer is holding
    // up.
    repaint();
}

void TPrnStatusForm::CancelButtonClick() { m_cancelled = true; }

bool TPrnStatusForm::event(QEvent* e) {
    if (e->type() == kStartRendering) {
        startRendering();
        return true;
    }
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void TPrnStatusForm::keyPressEvent(QKeyEvent* e) {
    // Esc clicks the Cancel button; the window itself closes only when the
    // rendering has ended.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // QDialog's own handling of Esc would call reject() while the renderer is still filling
        // the store.
        m_ui->CancelButton->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TPrnStatusForm::closeEvent(QCloseEvent* e) {
    // A close request during rendering counts as a cancel; done() in startRendering closes the
    // window later.
    if (m_rendering) {
        CancelButtonClick();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TPrnStatusForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TPrnStatusForm::FormShow() { resize(1, 1); }

void TPrnStatusForm::FormActivate() { resize(1, 1); }

}  // namespace print
