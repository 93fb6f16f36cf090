#pragma once

#include <QList>
#include <algorithm>

// The middle of a run's figures (the upper one of an even count), which a
// few slow runs on a busy machine do not move.
inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
