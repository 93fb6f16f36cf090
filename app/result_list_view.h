#pragma once

#include <QTableView>

namespace app {

// A search result list: a table of title and location that the keyboard
// walks as a report list does. Home and End go to the first and the last
// row (a table would move within the row), Page Up and Page Down by a page;
// each move selects its row, which opens it as a click does.
class ResultListView : public QTableView {
    Q_OBJECT
public:
    explicit ResultListView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace app
