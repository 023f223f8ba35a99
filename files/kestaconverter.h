#pragma once

#include "model/description.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Brings a description read from a file of the older Kesta program into this program's forms:
// sources and loads on a junction of two wires become split sources and pairs of loads, a
// centre-fed wire gets its centre segment, and every change is listed in the "Kesta File
// Conversion" report. Holds nothing between calls.
class KestaConverter {
public:
    // Report lines end before this index (at most 93 notes; later ones are dropped).
    static constexpr int32_t KestaReportLimit = 100;

    // mediaCode: 2 when media were cut to two, plus 1 when the second medium's height was
    // lowered; newPlotStep: the decreased 2-D step, else 0; radialsCode: 1 radials ignored, 2
    // single medium (radials removed). Wire connections must be current. The report is shown,
    // or held while the start-up description loads. Returns the report lines.
    QStringList ConvertKestaDesc(Description& d, int32_t mediaCode, float newPlotStep,
                                 int32_t radialsCode, const QString& title);

    // lines is 1-based (element 0 unused); stores text at index while index < limit.
    static void AddConversionNote(const QString& text, int32_t limit, int32_t& index,
                                  QStringList& lines);
};
