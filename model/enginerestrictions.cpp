/*
 * Answers from the engine number and the ground and analysis letters which features must be
 * withheld, and separately whether a wire insulation table has any effect. The mask test asks the
 * MININEC ground test first, passing it the engine already resolved. Defaults are read from shared
 * state at each call, so the same arguments can give another answer later.
 */
#include "model/enginerestrictions.h"

#include "common/enginecaps.h"
#include "model/description.h"

bool IsExtNec4MininecGround(int32_t engine, const QString& groundLetter,
                            const QString& analysisLetter) {
    if (engine == -1) {
        engine = engineState().CurCEType;
    }
    const DescRec& r = curDesc().DescRecord;
    const QString g = groundLetter.isEmpty() ? r.GroundLetter.text() : groundLetter;
    const QString a = analysisLetter.isEmpty() ? r.AnalysisLetter.text() : analysisLetter;
    return engine == cetype::ExtNEC42 && g == QLatin1String("R") && a == QLatin1String("M");
}

int32_t GetEngineRestrictions(int32_t engine, const QString& groundLetter,
                              const QString& analysisLetter) {
    if (engine == -1) {
        engine = engineState().CurCEType;
    }
    if (IsExtNec4MininecGround(engine, groundLetter, analysisLetter)) {
        // Insulation is left out of this mask, while the NEC-5 mask below has it and lacks
        // NearField and GroundWave.
        return restrict ::SecondMedium | restrict ::NearField | restrict ::GroundWave |
               restrict ::Any;
    }
    if (engine == cetype::ExtNEC5) {
        return restrict ::SecondMedium | restrict ::Insulation | restrict ::Any;
    }
    return 0;
}

bool AllWiresUninsulated(const VArray<float, 2>& insul) {
    if (!insul.isAllocated()) {
        return true;
    }
    for (int w = insul.LBound(2); w <= insul.UBound(2); ++w) {
        const float eps = insul(1, w);
        const float thick = insul(2, w);
        const float tanD = insul(3, w);
        // Thickness 0.001 with permittivity 1 and loss 0 acts like air and passes; loss 0.02 makes
        // it count.
        if (thick > 0.0f && !(eps == 1.0f && tanD == 0.0f)) {
            return false;
        }
    }
    return true;
}
