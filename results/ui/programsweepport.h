#pragma once

#include "calc/sweep.h"

// The sweep stepping's reports, trace files, source data and frequency-file editing, as the
// running program does them.
class ProgramSweepPort : public SweepPort {
public:
    void writeStepReport(int32_t kind, int32_t destination, bool arg) override;
    void writeTraceFile(const QString& path, const QString& plotType, bool fromPattern3D,
                        bool whole3D) override;
    void sourceImpedance(int32_t source, float& r, float& x) override;
    QString dateText() override;
    void editFileModal(const QString& path) override;
};
