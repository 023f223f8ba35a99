// Ground-data files found for the current ground, as the run set-up looks for them.
#include "calc/groundfiles.h"
#include "common/enginecaps.h"
#include "common/settingsstore.h"
#include "fuzzsupport.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "state/resultstate.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const int32_t engine : {0, 2}) {
        fuzzsupport::resetProgram();
        engineState().CurCEType = engine;
        Description& d = curDesc();
        d.DescRecord.GroundLetter = "R";
        d.DescRecord.NMedia = 1;
        DescArrayTools().ResizeMedia(d, 1, true);
        d.MedCond(1) = 0.005f;
        d.MedDielC(1) = 13.0f;
        const QString folder = fuzzsupport::folder() + QStringLiteral("ground/");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        cfg().GF7Path = folder;
        cfg().GndFileTol = 5.0f;
        // With no file there the search names the file it would write: the input is put there.
        float pct = 0;
        FindGroundFile(pct);
        const QString name = calcResults().CalcSettings.GroundFileName;
        fuzzsupport::writeInput(QStringLiteral("ground/") + name, data, size);
        FindGroundFile(pct);
    }
    return 0;
}
