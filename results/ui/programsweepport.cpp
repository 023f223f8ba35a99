/*
 * Connects a frequency sweep to the program's report writer, trace file, source data and file
 * editor, each method handing its work to one of their functions.
 */
#include "results/ui/programsweepport.h"

#include "files/tracefile.h"
#include "model/sourcedata.h"
#include "results/reportwriter.h"
#include "results/ui/frmeditor.h"

#include <QDateTime>
#include <QLocale>

void ProgramSweepPort::writeStepReport(int32_t kind, int32_t destination, bool arg) {
    // Kinds 105 and 106 share one report function, which gets the kind to tell them apart. Only
    // 107 and 108 use arg, and an unlisted kind writes nothing.
    switch (kind) {
        case 104:
            ReportCurrents(destination, false);
            break;
        case 105:
        case 106:
            ReportSourceLoad(kind, destination, false);
            break;
        case 107:
            ReportFarFieldTable(destination, arg, false, false);
            break;
        case 108:
            ReportNearField(destination, arg, false);
            break;
        case 114:
            ReportPatternAnalysis(destination, false);
            break;
        default:
            break;
    }
}

void ProgramSweepPort::writeTraceFile(const QString& path, const QString& plotType,
                                      bool fromPattern3D, bool whole3D) {
    WriteTraceFile(path, plotType, fromPattern3D, whole3D);
}

void ProgramSweepPort::sourceImpedance(int32_t source, float& r, float& x) {
    PolarSng v;
    PolarSng c;
    double power = 0;
    // Fills r and x in place; the voltage, current and power results are required by the call but
    // dropped here.
    GetSourceLoadData(source, 105, v, c, r, x, power);
}

QString ProgramSweepPort::dateText() {
    // Date and time in the short format of the user's system locale, so the text differs between
    // machines.
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

void ProgramSweepPort::editFileModal(const QString& path) {
    OpenFileInEditor(path, false, true, false, true, true);
}
