#pragma once

#include "calc/calcexchange.h"
#include "engine/necdeck.h"
#include "engine/neclisting.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The engine programs: a run ("/31 /P1"), the version query ("/31 /I1") and the matrix probe
// ("/31 /I3"), each working in the current folder.

struct EngineOptions {
    bool doublePrecision = false;
    QString nec2cPath = QStringLiteral("/usr/bin/nec2c");
};

// The whole program: arguments as given; returns the exit code.
int engineMain(int argc, char** argv, const EngineOptions& options);

// Fills the output of a run from nec2c's listing; false with a message when a table the run
// needs is missing.
bool fillCalcOutput(const CalcInputData& in, const DeckPlan& plan, const NecListing& listing,
                    CalcOutputData& out, QString& problem);

// The output of a run that produced no results: the run's id and arrays back, with the status.
void emptyCalcOutput(const CalcInputData& in, int32_t status, CalcOutputData& out);
