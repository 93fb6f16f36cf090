#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

#include "library/page_names.h"

namespace library {

// A style sheet cut down to the rules that can apply to one page. The text
// document matches every rule of a sheet against every element of a page
// and against each of its ancestors, so a book's sheet of a few hundred
// rules costs more than the page's own layout; most of its rules name a
// class, an id or an element the page does not hold, and can never apply.
//
// Taking those out must not change what the text document makes of the
// rest, so the pass is conservative: a rule goes only when it is one this
// pass reads completely and one of the element names, classes or ids each
// of its selectors requires is missing from the page. A rule of the sheet's
// top level is replaced by an empty rule rather than removed, as the text
// document breaks ties between rules by their place in the sheet; rules
// inside @media have no place of their own and are removed. Whatever the
// pass does not read (escapes, attribute selectors, unknown at-rules, text
// after something the text document would stop at) stays as it is.
class StyleSheetPruning {
public:
    // The sheet read once; keeps no reference to `sheet`.
    explicit StyleSheetPruning(const QString& sheet);
    ~StyleSheetPruning();
    StyleSheetPruning(const StyleSheetPruning&) = delete;
    StyleSheetPruning& operator=(const StyleSheetPruning&) = delete;

    // The sheet with the rules that cannot apply to a page of these names
    // taken out, or the sheet as it is.
    QString prunedFor(const PageNames& page) const;

    // The sheets a page links, each cut down to the page. Each sheet is read
    // once for all the pages that use it (the few last ones are kept).
    static void pruneForPage(QStringView html, QList<QString>& sheets);

private:
    struct Parsed;
    QString m_sheet;
    std::unique_ptr<const Parsed> m_parsed;
};

}  // namespace library
