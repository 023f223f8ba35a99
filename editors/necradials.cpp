/*
 * Stores the radial screen's count and wire size in the description, and separately refreshes or
 * closes what was calculated or shown from the old values. StoreNECRadials touches only the
 * record, so the caller runs NECRadialsChanged after it.
 */
#include "editors/necradials.h"

#include "common/shellport.h"
#include "model/upkeep.h"
#include "model/wiregauge.h"

namespace {

// Control Center row of the ground description.
constexpr int32_t kGroundRow = 13;

}  // namespace

void StoreNECRadials(Description& d, int32_t count, double diaEntry) {
    DescRec& rec = d.DescRecord;
    rec.NRadials = count;
    if (count == 0) {
        rec.RadialDia = 0;
        rec.RadialGauge = -1;
    } else if (diaEntry < 0) {
        // An entry of -12 stores gauge 12 and the diameter GaugeToDia gives for it.
        rec.RadialGauge = static_cast<int32_t>(-diaEntry);
        rec.RadialDia = GaugeToDia(rec.RadialGauge);
    } else {
        // Dividing by DiaFactor takes the entry out of the user's units; gauge -1 marks a diameter
        // given directly.
        rec.RadialDia = static_cast<float>(diaEntry / d.DiaFactor);
        rec.RadialGauge = -1;
    }
}

void NECRadialsChanged() {
    ShellPort& s = shell();
    s.ClearFFResults();
    s.ClearNFResults();
    s.UpdateCCRow(kGroundRow);
    CloseStalePlots(viewaction::None, false, false);
    for (const int32_t kind : {reportkind::FarFieldTable, reportkind::PatternAnalysis}) {
        if (s.IsResultWinOpen(kind)) {
            s.unloadResultWin(kind);
        }
    }
    UpdateResultWindow(reportkind::DescListing);
}
