#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTextBrowser;

namespace Ui {
class TPreviewForm;
}

namespace print {

class PageStore;

// The print preview window "预览": the printed pages of a document at a
// chosen zoom, one or two side by side, with a grid and page navigation.
// Its pages are rendered once, while it is created; everything it does once
// shown only replays them.
class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // Renders the viewer's pages for the printer inside a progress window;
    // abort tells afterwards whether the reader cancelled. printCommand is
    // what the print button runs.
    TPreviewForm(QWidget* owner, bool& abort, QTextBrowser& viewer, QPrinter& printer,
                 std::function<void()> printCommand);
    ~TPreviewForm() override;

    Ui::TPreviewForm* ui() const { return m_ui.get(); }
    // None once the window has closed.
    const PageStore* pageStore() const { return m_store.get(); }
    int currentPage() const { return m_currentPage; }
    double zoomFactor() const { return m_zoom; }
    int pageCount() const;

    void FormShow();
    void FormClose();
    void CloseButClick();
    void PrintButClick();
    void NextPageButClick();
    void PrevPageButClick();
    void FirstPageSpeedClick();
    void LastPageSpeedClick();
    void ZoomBoxChange();
    void FitPageButClick();
    void FitWidthButClick();
    void TwoPageButClick();
    void OnePageButMouseUp();
    void GridButClick();
    void UnitsBoxChange();
    // The layout pass, also the scroll box's resize and the one-page click.
    void ScrollBox1Resize();

    void showPage(int index);
    void updateNavigation();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void connectHandlers();
    void PBPaint(QWidget* sender);
    void PB1MouseDown(const QPointF& at, Qt::MouseButtons buttons);
    void selectZoom(int index);

    std::unique_ptr<Ui::TPreviewForm> m_ui;
    std::unique_ptr<PageStore> m_store;
    std::function<void()> m_printCommand;
    int m_currentPage = 0;
    double m_zoom = 0;
    bool m_closed = false;
};

}  // namespace print
