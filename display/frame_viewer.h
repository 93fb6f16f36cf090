#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>

#include "display/page_finder.h"
#include "library/library_paths.h"

class QMenu;
class QTextBrowser;
class QTimer;
class QUrl;

namespace display {

class PageBrowser;

// The HTML viewer of the window: shows a file of any name as an HTML page,
// GBK unless the page declares another character set, with its style sheets
// and pictures found in the library. Loading is synchronous and reports its
// progress; nothing is fetched from the network.
class FrameViewer : public QWidget {
    Q_OBJECT
public:
    enum ProgressStage { LoadStarting = 0, LoadRunning = 1, LoadEnding = 2 };

    explicit FrameViewer(QWidget* parent = nullptr);

    // The library whose program folder absolute addresses of pages lie in.
    void setLibrary(const library::LibraryPaths& paths);

    // Shows the file; a missing one fails with "Can't locate file: " and the
    // path, and the page shown before stays.
    void loadFile(const library::LibraryPath& path);
    // A file outside the library, by its full path.
    void loadFile(const QString& absolutePath);
    // Drops the document.
    void clear();
    // Reads and lays out the shown file again with the current defaults.
    void reload();

    // The view holding the document, laid out whole; none after clear and
    // before a load.
    QTextBrowser* activeViewer() const;
    // A load lays out what is in sight and the rest right after, from the
    // event loop; this lays out the rest now. Everything of this class that
    // needs the whole page (the scroll range, anchors, marks) calls it.
    void finishLayout() const;
    QString currentFile() const;
    QString documentTitle() const;
    QString plainText() const;

    // Characters selected, negative when the selection was made backwards.
    int selectionLength() const;
    // Puts the selection on the clipboard; a selection of 32000 characters or
    // more is refused with "Selected text exceeds buffer size".
    void copySelection();
    void selectAll();

    bool noSelect() const { return m_noSelect; }
    void setNoSelect(bool noSelect);

    QColor defBackground() const { return m_defBackground; }
    // Repaints at once when the colour changes.
    void setDefBackground(const QColor& color);
    QColor defFontColor() const { return m_defFontColor; }
    // Takes effect with the next load or reload.
    void setDefFontColor(const QColor& color);

    // The menu shown on a right click in the page; not owned.
    void setPopupMenu(QMenu* menu);

    // Marks over what the reader finds in the page (see PageBrowser); the
    // current one is scrolled into sight. Every load drops them.
    void showFindMarks(const QList<PageMatch>& marks, int current);
    const QList<PageMatch>& findMarks() const;
    int currentFindMark() const;
    // The first document position in sight, 0 without a document.
    int firstShownPosition() const;

    // The reader's text size in percent of the book's, for this page and
    // every page loaded after it; the reading place stays in sight.
    int textSize() const;
    void setTextSize(int percent);

Q_SIGNALS:
    // 0 when a load starts, rising while it runs, 100 when it ends.
    void progress(int stage, int percentDone);
    // The page was repainted with a new default background.
    void backgroundRepainted();
    // Another page (or none) is shown.
    void pageChanged();
    void textSizeChanged(int percent);

private:
    void load(const QByteArray& nativePath, const QString& displayPath);
    void openLink(const QUrl& url);
    QString defaultStyleSheet() const;
    QString decode(const QByteArray& bytes);
    void parse(const QString& html);
    void layOut(int fromPercent);
    void layOutInSight(int fromPercent);
    // Lays out the rest of the page now and tells the view its size.
    void layOutWhole() const;
    void report(int stage, int percent);

    PageBrowser* m_browser;
    QByteArray m_currentFile;
    bool m_hasDocument = false;
    bool m_noSelect = false;
    int m_lastPercent = -1;
    QTimer* m_finishLayout;
    mutable bool m_layoutPending = false;
    QColor m_defBackground;
    QColor m_defFontColor;
};

}  // namespace display
