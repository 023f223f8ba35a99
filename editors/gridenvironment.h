#pragma once

#include "model/description.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// What the item list windows' grid logic asks of the subsystems above the model: the wire-loss
// material names, the stepped-diameter working copies, the engine's limits, the wire-end
// rotation, the undo store and the rest of the change completion. The program's windows pass
// their implementation; tests pass a recording one.
class GridEnvironment {
public:
    virtual ~GridEnvironment() = default;

    // Short name of the wire-loss material a wire's values match ("Zero", "Cu" ...).
    virtual QString WireMaterialName(const Description& d, int wire) = 0;
    // Stepped-diameter view: group code (above 0 for a corrected group), the words of an
    // uncorrected wire's status, and the corrected ends (x1 y1 z1 x2 y2 z2) and diameter.
    virtual int32_t SDCGroupCode(int wire) = 0;
    virtual QStringList SDCStatusWords(int wire) = 0;
    virtual void SDCWire(int wire, std::array<float, 6>& ends, float& dia) = 0;
    // Limits of the engine and ground in use.
    virtual bool NoInsulationAllowed() = 0;
    virtual bool NoSecondMediumAllowed() = 0;
    // Rotates an end of a wire about its other end (mode 2 azimuth, 3 elevation).
    virtual void RotateWireEnd(int wire, int end, float angleDeg, int mode, float& x, float& y,
                               float& z, bool& failed) = 0;
    // Undo: the pre-change snapshot and the step under a caption.
    virtual void WriteUndoTmp(const std::array<int32_t, 6>& tag) = 0;
    virtual void AddUndo(const QString& caption, const QString& callerPath) = 0;
    // The description's wire-loss material re-derived from the wires and its Control Center
    // row refreshed.
    virtual void WireLossChanged() = 0;
    // Reopens the open item windows of the ObjType bit word (-1 all of them).
    virtual void ReopenObjWindows(int32_t kinds) = 0;
};
