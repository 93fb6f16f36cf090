#pragma once

#include <QByteArrayView>
#include <QLatin1String>
#include <functional>

#include "library/record_choice.h"
#include "search/result_list.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace display {
class DataMemo;
}
namespace library {
class Query;
}
namespace search {
class ResultModel;
}

namespace app {

class ThemeSpeedButton;

// One search page of the left pane, as the window and its looks see it: the
// title search and the content search are each one of these, and differ only
// in what the fields below say.
struct SearchPage {
    QWidget* sheet = nullptr;  // the page control's page it lives on

    // The page's controls; null until the pages are built.
    QLineEdit* edit = nullptr;
    ThemeSpeedButton* button = nullptr;
    QPushButton* enter = nullptr;  // 1 x 1 default button: Enter runs the search
    QTableView* list = nullptr;
    display::DataMemo* carrier = nullptr;  // writes a result's page to the topic page file
    QLabel* band = nullptr;
    QLabel* bandCaption = nullptr;

    QLatin1String bandPicture;
    search::ResultModel* results = nullptr;
    library::Query* query = nullptr;
    std::function<search::ResultList(QByteArrayView)> run;
    // Which of several records sharing a row's title and label opens.
    library::RecordChoice::Match match = library::RecordChoice::Match::First;
    // The opened page shows the box's text highlighted.
    bool highlights = false;
};

}  // namespace app
