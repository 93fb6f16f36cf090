/*
 * Serves the rows of a held result list to Qt views, decoding a cell's text from GBK at each
 * request and storing none of it. New results replace the old list whole within a model reset, so
 * row numbers a view held before no longer apply.
 */
#include "search/result_model.h"

#include "library/gbk.h"

namespace search {

void ResultModel::setResults(ResultList results) {
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_results.size();
}

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_results.size()) return {};
    // Views also ask for fonts, colours and the like; those requests leave before any decoding.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    const int row = index.row();
    const QString title = library::Gbk::fromGbk(m_results.title(row));
    if (index.column() == 0) return title;
    const QString label = library::Gbk::fromGbk(m_results.label(row));
    // A screen reader naming the location cell says which topic it belongs to.
    if (role == Qt::AccessibleTextRole) return title + QStringLiteral(", ") + label;
    return label;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("标题");
    if (section == 1) return QStringLiteral("位置");
    return {};
}

}  // namespace search
