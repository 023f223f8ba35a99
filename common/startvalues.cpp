/*
 * Holds the one StartValues object, built on first use. Its engine table has to be dimensioned
 * before any access, so both the first build and the reset go through makeFresh.
 */
#include "common/startvalues.h"

namespace {

StartValues makeFresh() {
    StartValues v;
    v.EngineTable.ReDim(kEngineRowFirst, kEngineRowLast, 0, kEngineColCount - 1);
    return v;
}

StartValues& store() {
    static StartValues values = makeFresh();
    return values;
}

}  // namespace

StartValues& startValues() {
    return store();
}

void resetStartValues() {
    store() = makeFresh();
}

QString engineTableText(int32_t row, int32_t column) {
    const VVariant& v = store().EngineTable(row, column);
    if (v.isEmpty() || v.isNull()) {
        return QString();
    }
    return v.toText();
}
