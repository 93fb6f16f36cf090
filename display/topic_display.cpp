/*
 * A node whose text names a section loads a library file directly; other nodes are looked up by
 * title in the database, get their links rewritten, and reach the viewer through the topic page
 * file. Each step takes and returns plain bytes, so a search can run them with its own query and
 * memo. A page writer or a topic page path has to be set before the first topic is shown.
 */
#include "display/topic_display.h"

#include "display/data_memo.h"
#include "display/frame_viewer.h"
#include "library/library_names.h"
#include "library/link_rewriter.h"
#include "library/query.h"
#include "library/statement.h"

namespace display {

namespace names = library::names;

// m_folderInsert is computed from the stored m_paths, so m_paths must stay declared before it. The
// viewer, memo and query are held by reference and must outlive this object.
TopicDisplay::TopicDisplay(const library::LibraryPaths& paths, FrameViewer& viewer, DataMemo& memo,
                           library::Query& query)
    : m_paths(paths),
      m_viewer(viewer),
      m_memo(memo),
      m_query(query),
      m_folderInsert(library::LinkRewriter::folderInsert(m_paths.programFolderText())) {}

std::optional<QByteArray> TopicDisplay::sectionPage(QByteArrayView nodeText) {
    // The second section is tested first: a text naming two sections shows
    // the second one's page.
    if (nodeText.contains(QByteArrayView(names::kSectionInsight)))
        return QByteArray(names::kInsightPage);
    if (nodeText.contains(QByteArrayView(names::kSectionAdvanced)))
        return QByteArray(names::kAdvancedPage);
    if (nodeText.contains(QByteArrayView(names::kSectionBasics)))
        return QByteArray(names::kBasicsPage);
    return std::nullopt;
}

bool TopicDisplay::showNode(const QByteArray& text, const std::optional<QByteArray>& parentText) {
    if (const auto page = sectionPage(text)) {
        m_viewer.loadFile(m_paths.path(*page));
        return false;
    }

    const QByteArray page =
        chooseText(m_query, text, parentText, library::RecordChoice::Match::First);
    showPage(rewriteLinks(page), m_memo, true);
    m_query.close();
    return true;
}

QByteArray TopicDisplay::chooseText(library::Query& query, const QByteArray& title,
                                    const std::optional<QByteArray>& key,
                                    library::RecordChoice::Match match) const {
    // The query is reused between lookups, so the previous result set and statement go before new
    // ones are set.
    query.close();
    query.clearStatement();
    query.setDatabaseName(m_paths.path(names::kDatabaseFolder));
    query.setStatement(library::Statement::titleEquals(title));
    query.open();
    query.first();

    // Only filepaths decide; the one page chosen is read afterwards, so a
    // title shared by many long pages costs one page.
    QList<library::RecordChoice::Record> candidates;
    // Candidates are appended in row order, so an index in the list is also a row offset.
    for (; !query.eof(); query.next()) candidates.append({query.fieldByName("filepath"), {}});
    const qsizetype chosen = library::RecordChoice::choose(candidates, key, match);
    if (chosen < 0) return {};
    query.first();
    // With chosen = 2, first() and two next() calls land on the third row.
    for (qsizetype i = 0; i < chosen; ++i) query.next();
    return query.fieldByName("file");
}

QByteArray TopicDisplay::rewriteLinks(const QByteArray& page) const {
    return library::LinkRewriter::rewriteLinks(page, m_folderInsert);
}

void TopicDisplay::showPage(const QByteArray& page, DataMemo& carrier, bool clearFirst) {
    // Both branches below save from the carrier, so it must hold the page first.
    carrier.setBytes(page);
    QString file = m_topicPageFile;
    if (m_writePage)
        file = m_writePage(carrier.savedBytes());
    else
        carrier.saveToFile(file);
    if (clearFirst) m_viewer.clear();
    m_viewer.loadFile(file);
}

}  // namespace display
