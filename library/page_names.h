#pragma once

#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

namespace library {

// The element names, classes and ids the elements of a page carry, as the
// text document's HTML parser reads its tags: what a style sheet's selectors
// are matched against. Read generously: a tag is read from every '<' of the
// page, inside comments and scripts too, the way the parser reads one from
// there, so every element the parser makes is among them (and a few that
// are none). Names are case-folded.
class PageNames {
public:
    // Nothing when the page holds what this reading does not follow (an
    // entity in a tag's name, a class or an id), or when reading it would
    // cost more than a few passes over the page.
    static std::optional<PageNames> of(QStringView html);

    QSet<QString> tags;
    QSet<QString> classes;
    QSet<QString> ids;
};

}  // namespace library
