#pragma once

#include <QList>

#include "tools/mklib/book_record.h"
#include "tools/mklib/contents_tree.h"
#include "tools/mklib/diagnostics.h"
#include "tools/mklib/topic_source.h"

namespace mklib {

// Puts each topic at its node of the contents and checks the book the way
// the reader will use it: a node finds its record by title, and where
// several records share the title, by the first whose `filepath` contains
// the parent node's text.
class TopicPlacement {
public:
    // The content records in contents order. A topic that cannot be placed
    // is an error; a node that will show an empty or a foreign page is a
    // warning. `allTopicsRead` is false when some topic files could not be
    // read: a node without a topic may then be theirs and is not reported.
    static QList<BookRecord> place(const ContentsTree& tree, const QList<TopicSource>& topics,
                                   bool allTopicsRead, Diagnostics& diagnostics);

    // Whether the reader shows a section page for a node of this text.
    static bool isSectionNode(const QString& text);
};

}  // namespace mklib
