/*
 * Shows rendered pages in a dialog: the constructor fills m_store through TPrnStatusForm's modal
 * run, and each later paint replays the stored pictures. Navigation changes m_currentPage and asks
 * for a repaint. Changes of zoom, page mode and size meet in ScrollBox1Resize, which reads the
 * controls, places the panels and leaves the result in m_zoom for the next step. Painting, page
 * clicks and box resizes arrive through eventFilter. Closing drops m_store, so code that can run
 * later has to check it first.
 */
#include "print/tpreviewform.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTextBrowser>

#include "print/page_store.h"
#include "print/preview_glyphs.h"
#include "print/preview_layout.h"
#include "print/tprnstatusform.h"
#include "ui_tpreviewform.h"

namespace print {

namespace {

const QColor kGridColour(192, 192, 192);

}  // namespace

TPreviewForm::TPreviewForm(QWidget* owner, bool& abort, QTextBrowser& viewer, QPrinter& printer,
                           std::function<void()> printCommand)
    : QDialog(owner),
      m_ui(std::make_unique<Ui::TPreviewForm>()),
      m_printCommand(std::move(printCommand)) {
    Ui::TPreviewForm& u = *m_ui;
    u.setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    u.PrintBut->setIcon(glyph(Glyph::Print));
    u.PrevPageBut->setIcon(glyph(Glyph::PrevPage));
    u.NextPageBut->setIcon(glyph(Glyph::NextPage));
    u.FitPageBut->setIcon(glyph(Glyph::FitPage));
    u.FitWidthBut->setIcon(glyph(Glyph::FitWidth));
    u.GridBut->setIcon(glyph(Glyph::Grid));
    u.FirstPageSpeed->setIcon(glyph(Glyph::FirstPage));
    u.PrevPageSpeed->setIcon(glyph(Glyph::PrevPage));
    u.NextPageSpeed->setIcon(glyph(Glyph::NextPage));
    u.LastPageSpeed->setIcon(glyph(Glyph::LastPage));

    // Being exclusive, the two buttons are opposites, so layout and painting read TwoPageBut alone
    // to know the mode.
    auto* pages = new QButtonGroup(this);
    pages->addButton(u.OnePageBut);
    pages->addButton(u.TwoPageBut);
    pages->setExclusive(true);

    QPalette backdrop = u.ContainPanel->palette();
    backdrop.setColor(QPalette::Window, palette().color(QPalette::Dark));
    u.ContainPanel->setPalette(backdrop);
    for (QWidget* panel :
         {static_cast<QWidget*>(u.PagePanel), static_cast<QWidget*>(u.PagePanel2)}) {
        QPalette white = panel->palette();
        white.setColor(QPalette::Window, Qt::white);
        panel->setPalette(white);
    }
    u.ScrollBox1->viewport()->setAutoFillBackground(true);
    // The bars come only with a page larger than the view; the first pass
    // then sees the whole client area.
    u.ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    u.ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    u.ZoomBox->setCurrentIndex(preview::FitToPage);
    u.UnitsBox->setCurrentIndex(0);
    const QCursor zoom = zoomCursor();
    u.PB1->setCursor(zoom);
    u.PB2->setCursor(zoom);

    connectHandlers();

    // The rendering comes last, once the controls exist, because its modal loop may deliver events
    // to the handlers connected above. An error in it leaves this constructor as an exception, and
    // abort is then not set.
    m_store = std::make_unique<PageStore>();
    TPrnStatusForm status(this);
    abort = status.runPreviewRendering(viewer, printer, *m_store);
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::connectHandlers() {
    Ui::TPreviewForm& u = *m_ui;
    // OnePageBut's click runs only the layout pass; its change of zoom hangs on the mouse release
    // in eventFilter, so a click from the keyboard keeps the selected zoom.
    const std::pair<QAbstractButton*, void (TPreviewForm::*)()> clicks[] = {
        {u.CloseBut, &TPreviewForm::CloseButClick},
        {u.PrintBut, &TPreviewForm::PrintButClick},
        {u.NextPageBut, &TPreviewForm::NextPageButClick},
        {u.NextPageSpeed, &TPreviewForm::NextPageButClick},
        {u.PrevPageBut, &TPreviewForm::PrevPageButClick},
        {u.PrevPageSpeed, &TPreviewForm::PrevPageButClick},
        {u.FirstPageSpeed, &TPreviewForm::FirstPageSpeedClick},
        {u.LastPageSpeed, &TPreviewForm::LastPageSpeedClick},
        {u.FitPageBut, &TPreviewForm::FitPageButClick},
        {u.FitWidthBut, &TPreviewForm::FitWidthButClick},
        {u.TwoPageBut, &TPreviewForm::TwoPageButClick},
        {u.OnePageBut, &TPreviewForm::ScrollBox1Resize},
        {u.GridBut, &TPreviewForm::GridButClick},
    };
    for (const auto& [button, handler] : clicks)
        connect(button, &QAbstractButton::clicked, this, handler);
    // Only the reader's choice runs the handlers; the window's own changes
    // of the lists run none.
    connect(u.ZoomBox, &QComboBox::activated, this, &TPreviewForm::ZoomBoxChange);
    connect(u.UnitsBox, &QComboBox::activated, this, &TPreviewForm::UnitsBoxChange);
    for (QObject* watched :
         {static_cast<QObject*>(u.PB1), static_cast<QObject*>(u.PB2),
          static_cast<QObject*>(u.ScrollBox1), static_cast<QObject*>(u.OnePageBut)})
        watched->installEventFilter(this);
}

int TPreviewForm::pageCount() const { return m_store ? m_store->pageCount() : 0; }

// --- showing and closing -------------------------------------------------------

void TPreviewForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; running FormShow for them would throw the reader back to the first page.
    if (!e->spontaneous()) FormShow();
}

void TPreviewForm::FormShow() {
    showPage(0);
    updateNavigation();
    ScrollBox1Resize();
}

// QDialog's accept and reject both end here, so the store is released either way; m_closed keeps
// the release to one run.
void TPreviewForm::done(int result) {
    if (!m_closed) FormClose();
    QDialog::done(result);
}

void TPreviewForm::FormClose() {
    m_closed = true;
    m_store.reset();
}

void TPreviewForm::CloseButClick() { close(); }

void TPreviewForm::PrintButClick() {
    if (m_printCommand) m_printCommand();
}

bool TPreviewForm::event(QEvent* e) {
    // The hint of the control under the mouse (or of its nearest parent
    // with one) reaches the status bar; leaving a control clears it.
    if (e->type() == QEvent::StatusTip) {
        m_ui->HintLabel->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        m_ui->CloseBut->click();
        return true;
    }
    return QDialog::event(e);
}

// --- pages ---------------------------------------------------------------------

void TPreviewForm::showPage(int index) {
    // The index counts from 0 and the label from 1: index 2 of 5 pages reads "Page 3 of 5". The
    // index is taken as given; updateNavigation disables the buttons that would leave the range,
    // and PBPaint draws no page for an index outside it.
    m_currentPage = index;
    m_ui->CurPageLabel->setText(QString::asprintf("Page %d of %d", index + 1, pageCount()));
    m_ui->PB1->update();
    m_ui->PB2->update();
}

void TPreviewForm::updateNavigation() {
    Ui::TPreviewForm& u = *m_ui;
    // On page 3 of 3 m_currentPage is 2, and 3 > 2 + 1 is false, so Next and Last are disabled. A
    // page change has to be followed by this call, since the click handlers step without a range
    // check.
    u.NextPageBut->setEnabled(pageCount() > m_currentPage + 1);
    u.PrevPageBut->setEnabled(m_currentPage > 0);
    u.NextPageSpeed->setEnabled(u.NextPageBut->isEnabled());
    u.LastPageSpeed->setEnabled(u.NextPageBut->isEnabled());
    u.PrevPageSpeed->setEnabled(u.PrevPageBut->isEnabled());
    u.FirstPageSpeed->setEnabled(u.PrevPageBut->isEnabled());
}

// Steps by one page in the two-page view as well: pages 1 and 2 are followed by 2 and 3.
void TPreviewForm::NextPageButClick() {
    showPage(m_currentPage + 1);
    updateNavigation();
}

void TPreviewForm::PrevPageButClick() {
    showPage(m_currentPage - 1);
    updateNavigation();
}

void TPreviewForm::FirstPageSpeedClick() {
    showPage(0);
    updateNavigation();
}

void TPreviewForm::LastPageSpeedClick() {
    showPage(pageCount() - 1);
    updateNavigation();
}

// --- zoom and layout -----------------------------------------------------------

void TPreviewForm::selectZoom(int index) { m_ui->ZoomBox->setCurrentIndex(index); }

void TPreviewForm::ZoomBoxChange() {
    // The second pass sees the client area that the first one's scroll bars left.
    ScrollBox1Resize();
    ScrollBox1Resize();
}

void TPreviewForm::FitPageButClick() {
    selectZoom(preview::FitToPage);
    ZoomBoxChange();
}

void TPreviewForm::FitWidthButClick() {
    selectZoom(preview::FitToWidth);
    ZoomBoxChange();
}

// The zoom has to change before the pass: ScrollBox1Resize checks OnePageBut for an item other
// than FitToPage, which would undo the click at once.
void TPreviewForm::TwoPageButClick() {
    selectZoom(preview::FitToPage);
    ScrollBox1Resize();
}

// Runs on the mouse release, when TwoPageBut can still be checked, so this pass may lay out two
// pages; the click that follows runs the pass again for one page.
void TPreviewForm::OnePageButMouseUp() {
    selectZoom(preview::FitToPage);
    ScrollBox1Resize();
}

void TPreviewForm::GridButClick() {
    m_ui->PB1->update();
    m_ui->PB2->update();
}

void TPreviewForm::UnitsBoxChange() {
    if (m_ui->GridBut->isChecked()) GridButClick();
}

void TPreviewForm::ScrollBox1Resize() {
    Ui::TPreviewForm& u = *m_ui;
    int index = u.ZoomBox->currentIndex();
    u.FitPageBut->setChecked(index == preview::FitToPage);
    u.FitWidthBut->setChecked(index == preview::FitToWidth);
    if (index < 0) {
        selectZoom(preview::FitToPage);
        index = preview::FitToPage;
    }
    // With the store gone the geometry is empty, and zoomFor gives 1.0 for the fitted items.
    const PageGeometry geometry = m_store ? m_store->geometry() : PageGeometry{};
    const double dpi = logicalDpiX();
    const QSize client = u.ScrollBox1->viewport()->size();
    const double zoom = preview::zoomFor(index, m_zoom, dpi, geometry, client);
    // Two pages go with FitToPage only. This must precede the read of TwoPageBut below; setChecked
    // does not emit clicked, so it starts no further pass.
    if (index != preview::FitToPage) u.OnePageBut->setChecked(true);

    const preview::Layout layout = preview::layOut(
        {zoom, dpi, geometry, client, u.ScrollBox1->size(), u.TwoPageBut->isChecked()});
    u.PagePanel->setGeometry(layout.page);
    u.PagePanel2->setVisible(layout.page2Visible);
    u.PagePanel2->setGeometry(layout.page2);
    u.ContainPanel->resize(layout.contain);
    const Qt::ScrollBarPolicy bars =
        layout.scrollBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // Switching the bars changes the viewport's size after client was read, so this pass still
    // used the old size; ZoomBoxChange runs a second pass for that reason.
    u.ScrollBox1->setHorizontalScrollBarPolicy(bars);
    u.ScrollBox1->setVerticalScrollBarPolicy(bars);
    m_zoom = zoom;
    u.ZoomLabel->setText(preview::zoomText(zoom, QLocale()));
}

void TPreviewForm::PB1MouseDown(const QPointF& at, Qt::MouseButtons buttons) {
    Ui::TPreviewForm& u = *m_ui;
    // The click is kept as a fraction of the panel, taken before the pass resizes it. At 100 of a
    // 400 wide panel rx is 0.25; if the panel becomes 600 wide, the point is at 150, and a box 200
    // wide scrolls to 150 - 100 = 50, which centres the point.
    const float rx = u.PagePanel->width() > 0 ? float(at.x()) / float(u.PagePanel->width()) : 0.f;
    const float ry = u.PagePanel->height() > 0 ? float(at.y()) / float(u.PagePanel->height()) : 0.f;
    m_zoom = preview::zoomByClick(m_zoom, buttons & Qt::LeftButton, buttons & Qt::RightButton);
    // Without Custom the pass would compute a fitted zoom and overwrite the one just set.
    selectZoom(preview::Custom);
    ScrollBox1Resize();
    u.ScrollBox1->horizontalScrollBar()->setValue(int(u.PagePanel->width() * rx) -
                                                  u.ScrollBox1->width() / 2);
    u.ScrollBox1->verticalScrollBar()->setValue(int(u.PagePanel->height() * ry) -
                                                u.ScrollBox1->height() / 2);
}

void TPreviewForm::PBPaint(QWidget* sender) {
    if (!m_store) return;
    const PageGeometry& g = m_store->geometry();
    if (g.isEmpty() || g.physicalWidth <= 0 || g.physicalHeight <= 0) return;
    const bool second = sender == m_ui->PB2;
    // The second panel takes the page after the current one. On the last page that index equals
    // pageCount(), so no page is drawn there.
    const int index = second ? m_currentPage + 1 : m_currentPage;
    const bool drawn =
        m_store->pageCount() > index && index >= 0 && (!second || m_ui->TwoPageBut->isChecked());

    QPainter painter(sender);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setViewport(0, 0, sender->width(), sender->height());
    // The logical window is the whole sheet in printer pixels, shifted so that the picture's
    // origin falls offsetX, offsetY inside it. With offsetX 100, physicalWidth 5000 and a panel
    // 500 wide, logical x 0 lands at (0 + 100) * 500 / 5000 = 10.
    painter.setWindow(-g.offsetX, -g.offsetY, g.physicalWidth, g.physicalHeight);
    if (drawn) painter.drawPicture(0, 0, m_store->page(index));
    if (m_ui->GridBut->isChecked()) {
        // Grid lines count from the sheet's corner, not the picture's origin, so the shift is
        // taken out; drawn after the page, they lie over it.
        painter.setWindow(0, 0, g.physicalWidth, g.physicalHeight);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Width 0 makes a cosmetic pen, one device pixel wide whatever the window's scale.
        painter.setPen(QPen(kGridColour, 0));
        const preview::Grid grid = preview::gridLines(g, m_ui->UnitsBox->currentIndex() != 0);
        painter.drawLines(grid.vertical);
        painter.drawLines(grid.horizontal);
    }
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* e) {
    Ui::TPreviewForm& u = *m_ui;
    if ((watched == u.PB1 || watched == u.PB2) && e->type() == QEvent::Paint) {
        PBPaint(static_cast<QWidget*>(watched));
        return true;
    }
    if (watched == u.PB1 && e->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        PB1MouseDown(mouse->position(), mouse->buttons() | mouse->button());
        return true;
    }
    if (watched == u.ScrollBox1 && e->type() == QEvent::Resize) {
        // The pass needs the client area that this resize gives the box.
        static_cast<QObject*>(u.ScrollBox1)->event(e);
        ScrollBox1Resize();
        // The box has already handled the event above; letting it through would deliver it twice.
        return true;
    }
    // The mouse-up runs before the button's own click, which follows for the
    // left button once the button is down.
    if (watched == u.OnePageBut && e->type() == QEvent::MouseButtonRelease &&
        u.OnePageBut->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()))
        OnePageButMouseUp();
    return QDialog::eventFilter(watched, e);
}

}  // namespace print
