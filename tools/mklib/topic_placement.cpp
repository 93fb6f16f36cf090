/*
 * Matches each topic to a node of the contents, turns the matches into GBK records, and then
 * replays the reader's lookup over the finished records. The steps depend on each other: the node
 * indexes by place and by text come first, topics claim nodes through them, records follow in node
 * order, and only then can the lookup be replayed, because it searches the whole record list.
 * Nodes, topics and records refer to each other by list index, with -1 for none. Problems go to
 * the diagnostics and do not stop the work, so records come back even when errors were reported.
 */
#include "tools/mklib/topic_placement.h"

#include <QHash>

#include "library/library_names.h"
#include "tools/mklib/gbk_codec.h"
#include "tools/mklib/page_text.h"

namespace mklib {

namespace {

// Alpha fields of the content table hold at most this many bytes.
constexpr qsizetype kMaxAlphaBytes = 255;

// A topic's filepath: its place followed by ".htm", as the product's tables
// write it, so that the reader's search lists label it with its place.
QString filepathOf(const QString& place) { return place + QStringLiteral(".htm"); }
// Undoes filepathOf by cutting the four characters of ".htm"; it does not check the ending, so it
// fits only text that filepathOf built.
QString placeOf(const QString& filepath) { return filepath.chopped(4); }

QString quoted(const QString& text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

QString lineList(const ContentsTree& tree, const QList<qsizetype>& nodes) {
    QStringList lines;
    for (qsizetype n : nodes) lines.append(QString::number(tree.nodes()[n].line + 1));
    return lines.join(QStringLiteral(", "));
}

// The node a topic belongs to, or -1 after reporting why there is none.
qsizetype nodeOfTopic(const TopicSource& topic, const ContentsTree& tree,
                      const QHash<QString, qsizetype>& byPlace,
                      const QHash<QString, QList<qsizetype>>& byText, Diagnostics& diagnostics) {
    const QList<ContentsNode>& nodes = tree.nodes();
    // A path decides alone: when it fails there is no second try by title, so a mistyped path is
    // reported rather than hidden by a chance match.
    if (topic.hasPath()) {
        const qsizetype node = byPlace.value(topic.path(), -1);
        if (node < 0) {
            QString path = topic.path();
            // Works on a copy, since replace() changes the string in place. With a node at A\B,
            // the path "A/B" misses at first but is found here, and the message then adds the hint
            // about the separator.
            const bool slashes =
                byPlace.contains(path.replace(QLatin1Char('/'), QLatin1Char('\\')));
            diagnostics.error(
                topic.pathWhere(),
                QStringLiteral("the path %1 is no place in %2; a path is the texts of the contents "
                               "nodes from the top down to the topic, joined by \\%3")
                    .arg(quoted(topic.path()), tree.sourceName(),
                         slashes ? QStringLiteral(" (not by /)") : QString()));
            return -1;
        }
        // The reader looks a record up by the node's text, so a topic with another title would
        // never be found from this node.
        if (nodes[node].text != topic.title()) {
            diagnostics.error(
                topic.pathWhere(),
                QStringLiteral("the path leads to %1 (%2), but the title is %3")
                    .arg(quoted(nodes[node].text), tree.where(nodes[node]), quoted(topic.title())));
            return -1;
        }
        return node;
    }
    const QList<qsizetype> candidates = byText.value(topic.title());
    if (candidates.isEmpty()) {
        diagnostics.error(topic.titleWhere(),
                          QStringLiteral("no node of %1 has the title %2; add the topic to the "
                                         "contents or correct the title")
                              .arg(tree.sourceName(), quoted(topic.title())));
        return -1;
    }
    // Repeated places were left out of byText, so these candidates stand at different places and a
    // path can tell them apart.
    if (candidates.size() > 1) {
        diagnostics.error(
            topic.titleWhere(),
            QStringLiteral(
                "%1 has the title %2 %3 times (lines %4); add a \u201Cpath: ...\u201D line "
                "to say which of them this topic is")
                .arg(tree.sourceName(), quoted(topic.title()))
                .arg(candidates.size())
                .arg(lineList(tree, candidates)));
        return -1;
    }
    return candidates.first();
}

}  // namespace

// Compares GBK bytes and accepts a section name anywhere in the text, so a longer title that
// merely contains one also counts as a section.
bool TopicPlacement::isSectionNode(const QString& text) {
    const QByteArray gbk = GbkCodec::encode(text);
    for (const library::names::SectionPage& section : library::names::kSectionPages)
        if (gbk.contains(section.section)) return true;
    return false;
}

QList<BookRecord> TopicPlacement::place(const ContentsTree& tree, const QList<TopicSource>& topics,
                                        bool allTopicsRead, Diagnostics& diagnostics) {
    const QList<ContentsNode>& nodes = tree.nodes();

    // A place twice in the contents (the same title twice under one parent)
    // cannot be told apart by the reader: both nodes show the same record.
    QHash<QString, qsizetype> byPlace;
    QHash<QString, QList<qsizetype>> byText;
    // Marks the later nodes of a repeated place. They enter neither index, so no topic can claim
    // them, and the final walk skips them because they are already reported.
    QList<bool> repeated(nodes.size(), false);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (const auto first = byPlace.constFind(nodes[i].place); first != byPlace.constEnd()) {
            diagnostics.warning(
                tree.where(nodes[i]),
                QStringLiteral(
                    "%1 stands twice under the same parent (first at line %2); the reader "
                    "shows the same topic for both")
                    .arg(quoted(nodes[i].text))
                    .arg(nodes[*first].line + 1));
            repeated[i] = true;
            continue;
        }
        byPlace.insert(nodes[i].place, i);
        byText[nodes[i].text].append(i);
    }

    // For each node the index of its topic. A topic rejected below leaves -1 here, so the final
    // walk may also report its node as having no topic.
    QList<qsizetype> topicOfNode(nodes.size(), -1);
    for (qsizetype t = 0; t < topics.size(); ++t) {
        const TopicSource& topic = topics[t];
        // The limit counts encoded bytes, not characters: 128 Chinese characters of two bytes each
        // take 256 and are refused, while 127 take 254 and fit.
        if (const qsizetype bytes = GbkCodec::encode(topic.title()).size();
            bytes > kMaxAlphaBytes) {
            diagnostics.error(topic.titleWhere(),
                              QStringLiteral("the title takes %1 bytes in GBK; the content table "
                                             "holds at most %2")
                                  .arg(bytes)
                                  .arg(kMaxAlphaBytes));
            continue;
        }
        const qsizetype node = nodeOfTopic(topic, tree, byPlace, byText, diagnostics);
        if (node < 0) continue;
        // The ending counts too: ".htm" takes 4 of the 255 bytes, which leaves 251 for the place
        // itself.
        if (const qsizetype bytes = GbkCodec::encode(filepathOf(nodes[node].place)).size();
            bytes > kMaxAlphaBytes) {
            diagnostics.error(topic.pathWhere(),
                              QStringLiteral("the topic's path takes %1 bytes in GBK; the content "
                                             "table holds at most %2; shorten the titles above it")
                                  .arg(bytes)
                                  .arg(kMaxAlphaBytes));
            continue;
        }
        // The first topic in list order keeps the node; later ones are errors and get no record.
        if (const qsizetype other = topicOfNode[node]; other >= 0) {
            diagnostics.error(topic.titleWhere(),
                              QStringLiteral("%1 is already the topic of this place (%2)")
                                  .arg(topics[other].name(), tree.where(nodes[node])));
            continue;
        }
        topicOfNode[node] = t;
    }

    // Going through the nodes rather than the topics gives contents order. The order matters
    // beyond looks, as the first matching record wins in the lookup below.
    QList<BookRecord> records;
    QList<qsizetype> recordOfNode(nodes.size(), -1);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (topicOfNode[i] < 0) continue;
        const TopicSource& topic = topics[topicOfNode[i]];
        BookRecord record;
        record.title = GbkCodec::encode(topic.title());
        record.filepath = GbkCodec::encode(filepathOf(nodes[i].place));
        record.file = GbkCodec::encode(PageText::withGbkCharset(topic.page()));
        // A memo that is given wins even if it is empty; only a topic without one gets its text
        // from the page.
        record.memo =
            GbkCodec::encode(topic.memo() ? *topic.memo() : PageText::plainText(topic.page()));
        // Kept for the messages below; the table output does not write it.
        record.source = topic.name();
        recordOfNode[i] = records.size();
        records.append(record);
    }

    // Walk the contents as the reader does and tell the author wherever a
    // node would not show its own topic.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (repeated[i]) continue;
        const ContentsNode& node = nodes[i];
        const qsizetype own = recordOfNode[i];
        if (isSectionNode(node.text)) {
            if (own >= 0)
                diagnostics.warning(
                    topics[topicOfNode[i]].titleWhere(),
                    QStringLiteral(
                        "%1 is a section of the book: the reader shows its section page for "
                        "it, and this topic only from search results")
                        .arg(quoted(node.text)));
            continue;
        }
        const QByteArray title = GbkCodec::encode(node.text);
        QList<qsizetype> candidates;
        // Titles are compared in their encoded form, as the records hold them.
        for (qsizetype r = 0; r < records.size(); ++r)
            if (records[r].title == title) candidates.append(r);
        // Without a parent there is no text to choose by, so the outcome cannot be foretold.
        // Leaving here also keeps nodes[node.parent] below from being used with a negative index.
        if (candidates.size() >= 2 && node.parent < 0) {
            diagnostics.warning(tree.where(node),
                                QStringLiteral("%1 is a top-level node whose title other topics "
                                               "share; the reader may show any of them for it")
                                    .arg(quoted(node.text)));
            continue;
        }
        // A single candidate is shown whatever its path is; none gives -1, and several start at -1
        // until a path matches.
        qsizetype shown = candidates.size() < 2 ? candidates.value(0, -1) : -1;
        if (candidates.size() >= 2) {
            const QByteArray parent = GbkCodec::encode(nodes[node.parent].text);
            for (qsizetype r : candidates) {
                // The parent's text may match anywhere in the filepath, even inside a longer name.
                // With Setup\Intro before Set\Intro, the node Intro under Set gets the record of
                // Setup\Intro, since "Setup" contains "Set". In the opposite order both nodes get
                // their own.
                if (records[r].filepath.contains(parent)) {
                    shown = r;
                    break;
                }
            }
        }
        // Equal also when both are -1: the node has no topic and the lookup finds nothing.
        if (shown == own) {
            if (own < 0 && allTopicsRead)
                diagnostics.warning(
                    tree.where(node),
                    QStringLiteral("%1 has no topic; the reader shows an empty page "
                                   "for it")
                        .arg(quoted(node.text)));
            continue;
        }
        const QString shownPlace =
            shown < 0 ? QString() : placeOf(GbkCodec::decode(records[shown].filepath));
        // Another topic's record fills in for a node without one. That is only worth a warning,
        // and says nothing while some topics are unread, as the node's own may be among them.
        if (own < 0) {
            if (!allTopicsRead) continue;
            diagnostics.warning(
                tree.where(node),
                QStringLiteral("%1 has no topic of its own; the reader shows the one "
                               "at %2 (%3) for it")
                    .arg(quoted(node.text), quoted(shownPlace), records[shown].source));
        } else {
            // Here the node has its own record but an earlier one hides it, which takes at least
            // two candidates and therefore a parent, so nodes[node.parent] is valid.
            diagnostics.error(
                tree.where(node),
                QStringLiteral(
                    "the reader would show %1 for this node instead of %2: that topic's path "
                    "%3 also contains the parent's text %4 and comes first; rename one of "
                    "the two parents so that neither name contains the other")
                    .arg(records[shown].source, records[own].source, quoted(shownPlace),
                         quoted(nodes[node.parent].text)));
        }
    }
    return records;
}

}  // namespace mklib
