#pragma once

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>

class QPrinter;
class QTextBrowser;

namespace Ui {
class TPrnStatusForm;
}

namespace print {

class PageStore;

// The progress window of a preview rendering. The pages are rendered inside
// its modal loop, so that the program takes no other input meanwhile and the
// Esc key, which reaches its Cancel button, can stop the rendering. It shows
// itself as a one-pixel tool window: the reader never sees it.
class TPrnStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrnStatusForm(QWidget* parent = nullptr);
    ~TPrnStatusForm() override;

    Ui::TPrnStatusForm* ui() const { return m_ui.get(); }

    // Renders the viewer's pages into the store and returns whether the
    // reader cancelled (the abort flag). An error while rendering closes the
    // window with the cancel result and is then thrown on.
    using Renderer = std::function<void(QTextBrowser&, QPrinter&, PageStore&)>;
    bool runPreviewRendering(QTextBrowser& viewer, QPrinter& printer, PageStore& store,
                             Renderer renderer = {});

    void CancelButtonClick();
    bool cancelled() const { return m_cancelled; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void FormActivate();
    void startRendering();
    void pageEvent(int page, bool& stop);

    std::unique_ptr<Ui::TPrnStatusForm> m_ui;
    QTextBrowser* m_viewer = nullptr;
    QPrinter* m_printer = nullptr;
    PageStore* m_store = nullptr;
    Renderer m_renderer;
    bool m_cancelled = false;
    bool m_rendering = false;
    std::exception_ptr m_failure;
};

}  // namespace print
