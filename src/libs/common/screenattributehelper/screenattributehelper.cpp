#include "screenattributehelper.h"

#include "spdlogger/spdlogger.h"

#include <functional>

namespace {

using Walk = std::function<void(int k, int v)>;

// Serpentine walks. "Lines" are the inner loops; the first line runs in the direction
// given by firstUp, later ones alternate.

// Outer loop over k (up or down), inner over v.
void walkRowsOfK(int X, int Y, bool kUp, bool firstVUp, const Walk& put)
{
    for (int step = 0; step < Y; ++step) {
        const int k = kUp ? step : Y - 1 - step;
        const bool vUp = (step % 2 == 0) == firstVUp;
        for (int i = 0; i < X; ++i)
            put(k, vUp ? i : X - 1 - i);
    }
}

// Outer loop over v (up or down), inner over k; kUpOf tells each line's direction.
void walkColumnsOfV(
    int X, int Y, bool vUp, const std::function<bool(int v)>& kUpOf, const Walk& put)
{
    for (int step = 0; step < X; ++step) {
        const int v = vUp ? step : X - 1 - step;
        const bool kUp = kUpOf(v);
        for (int i = 0; i < Y; ++i)
            put(kUp ? i : Y - 1 - i, v);
    }
}

} // namespace

ScreenAttributeHelper::ScreenAttributeHelper() = default;

std::vector<std::map<int, int>> ScreenAttributeHelper::getScreenAttributeIndex(
    const ns::ScreenAttributeInfos& info)
{
    std::vector<std::map<int, int>> result;
    if (info.orders.empty()) {
        TLOG_ERROR(
            "ScreenAttributeHelper::getScreenAttributeIndex, orders is empty, sn = {}", info.sn);
        return result;
    }
    const int X = info.xCount;
    const int Y = info.yCount;
    if (X <= 0 || Y <= 0)
        return result;
    if (static_cast<long long>(X) * Y > maxCabinets) {
        TLOG_ERROR("ScreenAttributeHelper::getScreenAttributeIndex, {} x {} cabinets are too many, "
                   "sn = {}",
            X, Y, info.sn);
        return result;
    }
    const Walk put = [&result](int k, int v) { result.push_back({{k, v}}); };
    switch (info.orders.front()) {
    case 0:
        walkColumnsOfV(
            X, Y, true, [](int v) { return v % 2 == 0; }, put);
        break;
    case 1:
        walkRowsOfK(X, Y, true, true, put);
        break;
    case 2:
        walkColumnsOfV(
            X, Y, true, [](int v) { return v % 2 != 0; }, put);
        break;
    case 3:
        walkRowsOfK(X, Y, false, true, put);
        break;
    case 4:
        // The mirror of order 6: the same columns from the right, each line in the other
        // direction, so that the two cover both start corners for every grid size.
        walkColumnsOfV(
            X, Y, false, [Y](int v) { return (v + Y) % 2 != 0; }, put);
        break;
    case 5:
        walkRowsOfK(X, Y, true, false, put);
        break;
    case 6:
        walkColumnsOfV(
            X, Y, false, [Y](int v) { return (v + Y) % 2 == 0; }, put);
        break;
    case 7:
        walkRowsOfK(X, Y, false, false, put);
        break;
    default:
        break;
    }
    return result;
}
