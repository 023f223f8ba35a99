/*
 * Refuses a calculation that could not give a usable result, before an engine is started for it.
 * CheckBeforeRun is the entry: it sets result to -1 at once and to 0 only at its very end, so each
 * early return is a refusal. It asks FarFieldPreRunCheck for kind 1, and for kind 2 it counts the
 * near-field points and then asks NFBelowGroundCheck. The checks read the shared description,
 * engine, sweep and near-field states, so these must be up to date before the call.
 */
#include "calc/prerunchecks.h"

#include "calc/groundfiles.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "model/description.h"
#include "model/runchecks.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

namespace {

// A height down to just above -0.00001 still counts as on the ground. Without this margin rounding
// in radius * cos(90°) could refuse a point that lies exactly at ground level.
constexpr float kBelowTol = 0.00001f;

bool below(float v) {
    return v <= -kBelowTol;
}

}  // namespace

void CheckBeforeRun(int32_t kind, int16_t& result) {
    result = -1;
    const EngineState& eng = engineState();
    const Description& d = curDesc();
    if (CEHasCapability(capExternal)) {
        const QString fileSpec =
            eng.CurCEType == cetype::ExtNEC5 ? cfg().ExtNEC5FileSpec : cfg().ExtNEC4FileSpec;
        QString folder;
        QString name;
        SplitFolderAndName(fileSpec, folder, name);
        int code = 0;
        QString text;
        CkDir(startValues().engineFolder + name, CkReadable, code, text);
        if (code != 0) {
            QString noSlash = startValues().engineFolder;
            // The slash is dropped for the message only. The size test keeps the root folder "/"
            // from becoming an empty text.
            if (noSlash.endsWith(QLatin1Char('/')) && noSlash.size() > 1) {
                noSlash.chop(1);
            }
            MsgBox(QStringLiteral("Cannot locate ") + name + QStringLiteral(" in directory ") +
                       noSlash + QStringLiteral(". ") + name +
                       QStringLiteral(" must be present in this directory for program to operate "
                                      "with the selected calculating engine."),
                   mb::Exclamation, QString());
            return;
        }
    }
    if (kind == 1) {
        const int32_t opts = calcState().SweepOptions;
        // This is true for command 111 just where SetRunFieldType asks for no far field. Sweep
        // bits 0 and 1 give a pattern, so the check runs; bits 0, 1 and 3 do not, so it is
        // skipped. Change both places together.
        const bool skip =
            BitIsSet(opts, 0) && runDriverState().CurMMCode == 111 &&
            (!(BitIsSet(opts, 1) || BitIsSet(opts, 2) || BitIsSet(opts, 10)) || BitIsSet(opts, 3));
        if (!skip) {
            int16_t ff = 0;
            FarFieldPreRunCheck(ff);
            if (ff == -1) {
                return;
            }
        }
    }
    if (kind == 2) {
        // The count is read from CalcSettings below, so it has to be renewed first; otherwise the
        // limit would be tested against the count of an earlier setup.
        CountNFPoints();
        const int32_t count = calcResults().CalcSettings.NFPointCount;
        const int32_t limit = runDriverState().MaxNFSteps;
        if (count > limit || count < 0) {
            MsgBox(QStringLiteral("Number of near field steps is %1. Maximum permitted is %2.")
                       .arg(count)
                       .arg(limit),
                   mb::Exclamation, QString());
            return;
        }
        if (!NFBelowGroundCheck(true)) {
            return;
        }
    }
    if (runDriverState().CurMMCode == 106 && d.DescRecord.NLoads <= 0) {
        const BoxHelpTopic help(VVariant(QStringLiteral("reports.html#load-data")), false);
        ShowMessage(511, QString());
        return;
    }
    result = 0;
}

// Only one corner is refused: a plot that is not 3D, of type "A", at a PlotAngle of exactly 0.
// There ground "R" needs a nonzero GndWaveDist, and ground "P" needs at least one wire that is not
// horizontal.
void FarFieldPreRunCheck(int16_t& result) {
    result = -1;
    const DescRec& r = curDesc().DescRecord;
    if (!patternView().Is3D && r.PlotTypeLetter.text() == QLatin1String("A") &&
        r.PlotAngle == 0.0f) {
        const QString g = r.GroundLetter.text();
        if (g == QLatin1String("R") && r.GndWaveDist == 0.0f) {
            ShowMessage(123, QString());
            return;
        }
        if (g == QLatin1String("P") && AllWiresHorizontal()) {
            ShowMessage(134, QString());
            return;
        }
    }
    result = 0;
}

bool NFBelowGroundCheck(bool show) {
    const DescRec& r = curDesc().DescRecord;
    const QString g = r.GroundLetter.text();
    const QString a = r.AnalysisLetter.text();
    if (g == QLatin1String("F")) {
        return true;
    }
    if (engineState().CurCEIsNEC4or5 && g == QLatin1String("R") &&
        (a == QLatin1String("X") || a == QLatin1String("H"))) {
        return true;
    }
    const NearFieldState& nf = nearFieldState();
    const VArray<float, 2>& range = nf.NFRange;
    bool isBelow = false;
    if (NFCoordLetter() == QLatin1String("C")) {
        // Row 3 is the height, with its start and end in columns 1 and 2. The steps between them
        // cannot be lower than the lower end, so testing the two ends is enough.
        isBelow = below(range(3, 1)) || below(range(3, 2));
    } else {
        // Row 1 is the distance from the origin. With both ends 0 the points all lie at the
        // origin, whatever their angles are.
        if (range(1, 1) == 0.0f && range(1, 2) == 0.0f) {
            return true;
        }
        // Angles are brought into 0 to 360 first, so -100 becomes 260 and counts as downward.
        // Exactly 90 and 270 are level with the origin and do not.
        const auto downward = [](float zenith) {
            const float z = Angle0To360(zenith);
            return z > 90.0f && z < 270.0f;
        };
        // With no negative distance a downward angle at either end settles it. Otherwise the
        // points are walked one by one: a negative distance turns the direction round, and angles
        // of 80 to 280 in steps of 100 have both ends above ground but pass through 180.
        if (!below(range(1, 1)) && !below(range(1, 2)) &&
            (downward(range(2, 1)) || downward(range(2, 2)))) {
            isBelow = true;
        } else {
            CountNFPoints();
            const CalcSettingsRecord& s = calcResults().CalcSettings;
            // The break below leaves only the inner loop; the isBelow test in this condition is
            // what ends the outer one.
            for (int i = 1; i <= s.NFPointsAxis2 && !isBelow; ++i) {
                const float theta = range(2, 1) + static_cast<float>(i - 1) * range(2, 3);
                for (int j = 1; j <= s.NFPointsAxis1; ++j) {
                    const float rr = range(1, 1) + static_cast<float>(j - 1) * range(1, 3);
                    if (below(static_cast<float>(rr * CosDeg(theta)))) {
                        isBelow = true;
                        break;
                    }
                }
            }
        }
    }
    if (isBelow && show) {
        MsgBox(QStringLiteral("One or more near field steps are below ground. This is permitted "
                              "only with an NEC-4 or NEC-5 calculating engine and Real, High or "
                              "Extended Accuracy ground."),
               mb::Exclamation, QString());
    }
    return !isBelow;
}
