#pragma once

#include <QAbstractTableModel>

#include "search/result_list.h"

namespace search {

// A result list as the two columns "标题" and "位置". Cells are decoded from
// GBK only when a view asks for them, so a list of any length fills at once.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setResults(ResultList results);
    void clear() { setResults({}); }
    const ResultList& results() const { return m_results; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    ResultList m_results;
};

}  // namespace search
