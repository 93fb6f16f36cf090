#include "display/topic_display.h"

#include "display/data_memo.h"
#include "display/frame_viewer.h"
#include "display/link_rewriter.h"
#include "display/record_choice.h"
#include "library/library_names.h"
#include "library/query.h"
#include "library/statement.h"

namespace display {

namespace names = library::names;

TopicDisplay::TopicDisplay(const library::LibraryPaths& paths, FrameViewer& viewer, DataMemo& memo,
                           library::Query& query)
    : m_paths(paths),
      m_viewer(viewer),
      m_memo(memo),
      m_query(query),
      m_folderInsert(LinkRewriter::folderInsert(m_paths.programFolderText())) {}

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

    m_query.close();
    m_query.clearStatement();
    m_query.setDatabaseName(m_paths.path(names::kDatabaseFolder));
    m_query.setStatement(library::Statement::titleEquals(text));
    m_query.open();
    m_query.first();

    QList<RecordChoice::Record> candidates;
    for (; !m_query.eof(); m_query.next()) {
        candidates.append({m_query.fieldByName("filepath"), m_query.fieldByName("file")});
    }
    preparePage(RecordChoice::pageText(candidates, parentText), true);
    m_query.close();
    return true;
}

void TopicDisplay::preparePage(const QByteArray& page, bool clearFirst) {
    m_memo.setBytes(LinkRewriter::rewriteLinks(page, m_folderInsert));
    m_memo.saveToFile(m_topicPageFile);
    if (clearFirst) m_viewer.clear();
    m_viewer.loadFile(m_topicPageFile);
}

}  // namespace display
