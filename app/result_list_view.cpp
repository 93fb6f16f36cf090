/*
 * Makes Home and End go to the first and last row, where a plain QTableView moves along the
 * current row.
 */
#include "app/result_list_view.h"

namespace app {

ResultListView::ResultListView(QWidget* parent) : QTableView(parent) {}

QModelIndex ResultListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && rows > 0) {
        // The column stays, or is 0 with no current cell; with 5 rows End gives row 4.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(cursorAction == MoveHome ? 0 : rows - 1, column, rootIndex());
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

}  // namespace app
