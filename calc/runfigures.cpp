/*
 * Keeps one shared RunFigures, created on first use and reset in place.
 */
#include "calc/runfigures.h"

RunFigures& runFigures() {
    static RunFigures figures;
    return figures;
}

void resetRunFigures() {
    runFigures() = RunFigures{};
}
