#pragma once

#include "model/sourcedata.h"

#include <QString>

#include <cstdint>

// The source data (kind 105) and load data (kind 106) reports.

QString MakeSourceLoadReport(int32_t kind, bool delimited);
