#pragma once

#include <QString>

#include <cstdint>

// The Description Options dialog's logic: what it shows of the description, and its OK, which
// checks every entry before it stores anything, so that a refused entry leaves the description
// as it was.

// Bits of the changed-flags word.
namespace descopt {
inline constexpr int32_t AllowCalcBit = 1 << 0;
inline constexpr int32_t OuterRingBit = 1 << 1;
inline constexpr int32_t PlotRangeBit = 1 << 2;
inline constexpr int32_t FieldTypeBit = 1 << 3;
inline constexpr int32_t LinScaleBit = 1 << 4;
}  // namespace descopt

// The entries as the dialog shows or holds them.
struct DescOptionsEntries {
    bool allowCalc = false;  // calculation allowed with a segment centre within another wire
    int32_t fieldType = 1;   // option chosen under "Fields To Plot" (0 none)
    bool userRing = false;   // "User selected" (else "Automatic")
    QString ringText;        // the outer ring relative to the reference level
    bool fullRange = true;
    QString startText;
    QString endText;
    bool anglesEdited = false;
    QString linScaleText;
};

// What the dialog shows besides the entries.
struct DescOptionsView {
    DescOptionsEntries entries;
    int visibleRows = 7;  // 3 while a ground wave is set
    bool groundWave = false;
    bool plot3D = false;  // the plot range does not apply
    bool traceView = false;
    QString angleWord;  // "Bearing" or "Angle"
    QString header;
};

DescOptionsView LoadDescOptions();
// The level shown when "User selected" is chosen.
QString UserOuterRingText();
// The captions of field-type row 1..7: the 3D-plot component and the table kind.
QString FieldType3DCaption(int32_t fieldType);
QString FieldTypeTableCaption(int32_t fieldType);

struct DescOptionsOutcome {
    bool ok = false;
    QString message;  // the refusal; empty when ok
    int32_t changed = 0;
    bool fieldTypeChanged = false;
    bool tableKindChanged = false;
};

// OK: checks the plot range, the outer ring and the linear scale in that order and stops at the
// first refusal with nothing stored; otherwise stores what changed and completes it.
DescOptionsOutcome ApplyDescOptions(const DescOptionsEntries& entries);
