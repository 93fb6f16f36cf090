#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QTextBrowser>
#include <optional>

#include "display/page_finder.h"
#include "display/text_size.h"

class QMenu;

namespace display {

// The view that holds a page of the frame viewer. Every resource it asks for
// (pictures, style sheets, imports) is found through the library resolver,
// so that a book written for a file system that ignores case shows
// complete here; nothing is ever fetched from the network.
class PageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit PageBrowser(QWidget* parent = nullptr);

    // Native bytes of the program folder, ending in '/'.
    void setProgramFolder(const QByteArray& folder) { m_programFolder = folder; }
    // Native bytes of the folder of the shown file, ending in '/'; relative
    // addresses of the page are taken from there.
    void setPageFolder(const QByteArray& folder);

    // The native path of the file an address of the page stands for, or
    // nothing when it is no local file or no regular file exists there. Relative addresses
    // count from the page folder; '\' separates like '/'.
    std::optional<QByteArray> locate(const QUrl& url) const;
    // The text of the style sheet at the address, empty when there is none.
    // Each sheet file is read and decoded once while it stays unchanged.
    QString styleSheetText(const QUrl& url) const;

    void setPopupMenu(QMenu* menu);

    // The page's default background, painted under the document by the view
    // itself: a style sheet on the window fixes the viewport's own palette
    // when it polishes it, so a colour set through the palette later would
    // never reach the screen.
    void setPageBackground(const QColor& color);

    // Marks over the occurrences of a text the reader finds, `current` (an
    // index, -1 for none) in the selection colour, the others in a light
    // one. They are drawn over the page and never written into the
    // document, so copying and printing see the page as it is.
    void setFindMarks(const QList<PageMatch>& marks, int current);
    const QList<PageMatch>& findMarks() const { return m_marks; }
    int currentFindMark() const { return m_currentMark; }
    // Scrolls the view so that the mark shows, in the middle when it was out
    // of sight.
    void scrollToFindMark(int index);
    // The colours the marks are drawn in.
    QColor findMarkColor() const;
    QColor currentFindMarkColor() const;

    // The text size in percent of the book's; the document in the view
    // follows at once, and each page loaded is put at it by applyTextSize().
    int textSize() const { return m_textSize; }
    void setTextSize(int percent);
    void applyTextSize();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

Q_SIGNALS:
    // Ctrl and the wheel asked for a larger (> 0) or smaller text, in steps.
    void textSizeStepRequested(int steps);
    // The end of the page is asked for: the rest of the page must be laid out.
    void wholePageNeeded();

private:
    void updateMarkSelections();
    // The document positions the viewport shows, a block more either way.
    std::pair<int, int> shownRange() const;

    std::optional<QByteArray> readResource(const QUrl& url) const;

    QByteArray m_programFolder;
    QByteArray m_pageFolder;
    QPointer<QMenu> m_popupMenu;
    QColor m_pageBackground;
    QList<PageMatch> m_marks;
    int m_currentMark = -1;
    bool m_marksShown = false;
    int m_textSize = TextSize::kBookSize;
    int m_wheelAngle = 0;
};

}  // namespace display
