#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "library/library_paths.h"
#include "library/record_choice.h"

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
    // `memo` and `query` serve the contents tree; a search brings its own.
    TopicDisplay(const library::LibraryPaths& paths, FrameViewer& viewer, DataMemo& memo,
                 library::Query& query);

    // Writes the page's bytes (what the carrier saves) as the topic page
    // file and returns where it went, or throws when it cannot.
    using PageWriter = std::function<QString(QByteArrayView page)>;
    // The topic page file: written by `write` (the window's temp folder) or,
    // without one, through the carrier at `path`.
    void setPageWriter(PageWriter write) { m_writePage = std::move(write); }
    void setTopicPageFile(const QString& path) { m_topicPageFile = path; }

    // The intro page of the section whose name the text contains, tested in
    // the order the book has always used; nothing for other nodes.
    static std::optional<QByteArray> sectionPage(QByteArrayView nodeText);

    // Shows the node. Returns true when a topic was shown (the caller then
    // captions the page with the node's text), false for a section node.
    bool showNode(const QByteArray& text, const std::optional<QByteArray>& parentText);

    // The byte steps of page preparation, in the order a page goes through
    // them; a search result inserts its highlight between the last two.
    //
    // The page text of the record titled `title` that `key` chooses (the
    // parent's text or a result's location label), read through `query`:
    // only the chosen record's page is read. Empty when none is chosen.
    QByteArray chooseText(library::Query& query, const QByteArray& title,
                          const std::optional<QByteArray>& key,
                          library::RecordChoice::Match match) const;
    // The page made to work from the temp folder.
    QByteArray rewriteLinks(const QByteArray& page) const;
    // Writes the page to the topic page file through `carrier` and has the
    // viewer load that file, cleared first when asked. What every path ends in.
    void showPage(const QByteArray& page, DataMemo& carrier, bool clearFirst);

private:
    library::LibraryPaths m_paths;
    FrameViewer& m_viewer;
    DataMemo& m_memo;
    library::Query& m_query;
    QByteArray m_folderInsert;
    QString m_topicPageFile;
    PageWriter m_writePage;
};

}  // namespace display
