#pragma once

#include <QWidget>

#include "display/page_finder.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace display {

class FrameViewer;

// The bar under the viewer that finds a text in the page shown: the box,
// previous and next, "区分大小写" (off: a reader finding a word in a page
// expects any case), the count "3 / 17", a note when the search went round
// the page, and close. Hidden until asked for. Enter and F3 go to the next
// match, Shift with them to the previous one, Esc closes the bar and gives
// the focus back to the viewer. A new page drops the marks.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(FrameViewer& viewer, QWidget* parent = nullptr);

    // Shows the bar with the focus in its box, the text there selected.
    void open();
    // Hides the bar, drops the marks, and the viewer has the focus.
    void closeBar();
    void findNext();
    void findPrevious();

    QLineEdit* textBox() const { return m_text; }
    QCheckBox* matchCase() const { return m_matchCase; }
    QLabel* countLabel() const { return m_count; }
    QLabel* noteLabel() const { return m_note; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void search();
    void step(bool forward);
    void showResult();
    void setNotFound(bool notFound);
    void dropMarks();

    FrameViewer& m_viewer;
    PageFinder m_finder;
    QLineEdit* m_text;
    QToolButton* m_previous;
    QToolButton* m_next;
    QCheckBox* m_matchCase;
    QLabel* m_count;
    QLabel* m_note;
    QToolButton* m_close;
    QAction* m_escape;
    bool m_searched = false;
};

}  // namespace display
