#pragma once

#include "common/varray.h"

#include <QChar>
#include <QString>

// Cuts a line into fields at a delimiter. Blank mode treats tabs as blanks, trims every field and
// also ends a field at a run of blanks followed by the next value, so that hand-written number
// lists split whether they use the delimiter, blanks or both.
class StringSplitter {
public:
    // Fields go to parts(1..count). With grow the array is made 1..50, grown by 50 as it fills and
    // cut to 1..max(count, 1) at the end; without it, splitting stops when count reaches the
    // array's upper bound.
    void SplitText(const QString& text, QChar delimiter, bool blankMode, VArray<QString, 1>& parts,
                   int& count, bool grow);

private:
    static int maxOf(int a, int b) { return a > b ? a : b; }
};
