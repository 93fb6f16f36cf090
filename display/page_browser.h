#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QTextBrowser>
#include <optional>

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

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QByteArray> readResource(const QUrl& url) const;

    QByteArray m_programFolder;
    QByteArray m_pageFolder;
    QPointer<QMenu> m_popupMenu;
    QColor m_pageBackground;
};

}  // namespace display
