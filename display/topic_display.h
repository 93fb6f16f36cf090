#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "library/library_paths.h"

namespace library {
class Query;
}

namespace display {

class DataMemo;
class FrameViewer;

// Turns a contents node into the page the viewer shows: a section node shows
// its intro page from the library, any other node the record found by its
// title (the parent's text choosing among records that share it), prepared
// into the topic page file.
class TopicDisplay {
public:
    TopicDisplay(const library::LibraryPaths& paths, FrameViewer& viewer, DataMemo& memo,
                 library::Query& query);

    void setTopicPageFile(const QString& path) { m_topicPageFile = path; }
    const QString& topicPageFile() const { return m_topicPageFile; }

    // The intro page of the section whose name the text contains, tested in
    // the order the book has always used; nothing for other nodes.
    static std::optional<QByteArray> sectionPage(QByteArrayView nodeText);

    // Shows the node. Returns true when a topic was shown (the caller then
    // captions the page with the node's text), false for a section node.
    bool showNode(const QByteArray& text, const std::optional<QByteArray>& parentText);

    // Link rewriting, the topic page file and the load; the search results
    // use it too, without clearing the viewer first.
    void preparePage(const QByteArray& page, bool clearFirst);

private:
    library::LibraryPaths m_paths;
    FrameViewer& m_viewer;
    DataMemo& m_memo;
    library::Query& m_query;
    QByteArray m_folderInsert;
    QString m_topicPageFile;
};

}  // namespace display
