// The printed listing of the NEC engines, read after a far-field run and after a near-field run.
#include "common/enginecaps.h"
#include "common/settingsstore.h"
#include "fuzzsupport.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "nec/necdeckwriter.h"
#include "nec/necoutputreader.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"

namespace {

// The run the fixtures of tests/data/nec were written for.
void setUpRun(bool nearField) {
    Description& d = curDesc();
    DescArrayTools tools;
    // The arrays are sized to one entry before entry 1 is written; the indexes here start at 1.
    tools.ResizeWires(d, 1, true);
    d.WireSegs(1) = 5;
    tools.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("V");
    d.Wavelength = 1.0f;
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.PlotTypeLetter = "E";
    EngineState& es = engineState();
    es.CurCEType = cetype::ExtNEC42;
    es.CurCEIsNEC4 = true;
    es.CurCEIsNEC4or5 = true;
    cfg().ExtNEC4FileSpec = fuzzsupport::folder() + QStringLiteral("nec42.exe");
    necDeckState().RunStamp = QStringLiteral("Tarvo v. 1.0.0  2024-05-01 12:00:00");
    necDeckState().DeckHasEXCards = true;
    // This is the folder writeInput puts NEC.OUT in, so both have to stay the same.
    necDeckState().NecOutputFolder = fuzzsupport::folder();
    CalcSettingsRecord& s = calcResults().CalcSettings;
    if (nearField) {
        s.PatternRequest = 2;
        s.NFPointsAxis1 = 2;
        s.NFPointsAxis2 = 2;
        s.NFPointsAxis3 = 1;
        // The product of the three axis counts, 2 * 2 * 1 = 4; it must follow any change to them.
        s.NFPointCount = 4;
    } else {
        s.PatternRequest = 1;
        s.FFPointsPerCut = 5;
        s.FFColumnCount = 20;
        s.FFCutCount = 1;
    }
    PatternView& v = patternView();
    v.Is3D = false;
    // Agrees with FFPointsPerCut above: 0 to 180 in steps of 45 gives 0, 45, 90, 135 and 180, five
    // points.
    v.ActiveStep = 45.0f;
    v.PlotStart = 0.0f;
    v.PlotStop = 180.0f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool nearField : {false, true}) {
        // The reset comes first because it would wipe what setUpRun sets. It also keeps the
        // far-field pass from leaking its settings or results into the near-field one.
        fuzzsupport::resetProgram();
        setUpRun(nearField);
        fuzzsupport::writeInput(QStringLiteral("NEC.OUT"), data, size);
        int32_t result = 0;
        QString errText;
        ReadNecOutputFile(result, errText);
    }
    return 0;
}
