#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QBoxLayout;
class QWidget;

namespace display {
class FindBar;
class FrameViewer;
}  // namespace display

namespace app {

class GlyphStatus;

// The reader's tools for the page shown, none of them in sight until asked
// for: Ctrl+F opens the find bar under the viewer; Ctrl+= (or Ctrl++),
// Ctrl+- and Ctrl+0 with the focus in the page, and Ctrl with the wheel over
// it, make the text larger, smaller, or the book's size again, the notes
// pane of the status bar showing the size for a moment.
class PageTools : public QObject {
    Q_OBJECT
public:
    // The bar goes into `pageArea` right below the viewer.
    PageTools(QWidget& window, display::FrameViewer& viewer, QBoxLayout& pageArea,
              GlyphStatus& notes);

    display::FindBar* findBar() const { return m_findBar; }
    // How long the notes pane shows the text size, in milliseconds.
    static constexpr int kNoteMs = 2000;

private:
    QAction* addAction(QWidget& owner, Qt::ShortcutContext context,
                       const QList<QKeySequence>& keys);
    void showNote(const QString& note);

    display::FrameViewer& m_viewer;
    GlyphStatus& m_notes;
    display::FindBar* m_findBar;
    QTimer m_noteTimer;
    QString m_restingCaption;
};

}  // namespace app
