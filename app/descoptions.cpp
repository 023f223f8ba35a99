/*
 * Reads the plot options of the current description into editable entries and stores edited
 * entries back. LoadDescOptions produces the texts and flags, and ApplyDescOptions first checks
 * the entries it has to parse, then stores the differences and refreshes the windows that depend
 * on them. A failed check returns a message with the description unchanged. Both work on curDesc()
 * and must agree on two conversions: the outer ring is shown relative to the reference level, and
 * a bearing range has its ends swapped.
 */
#include "app/descoptions.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/plotport.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "plot/plot2d.h"
#include "state/calcrecords.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <vector>

namespace {

// Upper case and trimmed, so that stored letters compare equal whatever their case or padding.
QString letter(const FixedText<1>& f) {
    return f.trimmed().toUpper();
}

// Bearings are shown for azimuth plots while the bearing display is on.
bool bearingsShown() {
    return letter(curDesc().DescRecord.PlotTypeLetter) == QLatin1String("A") && cfg().Bear;
}

// The field-type table of all seven types, whatever the ground wave; the program's own table is
// left as it was.
std::vector<FieldType> allFieldTypes() {
    // The builder fills the one shared table, so its content is copied out and put back
    // afterwards. References or iterators into FieldTypeTable() must not be kept across this call,
    // since the assignments can replace its storage.
    std::vector<FieldType> saved = FieldTypeTable();
    BuildFieldTypeTable(0);
    std::vector<FieldType> all = FieldTypeTable();
    FieldTypeTable() = saved;
    return all;
}

// Types count from 1. A type outside the table gives 0, the same value that FieldTypeTableCaption
// shows as linear.
int32_t tableKindOf(const std::vector<FieldType>& table, int32_t type) {
    return type >= 1 && size_t(type) < table.size() ? table[size_t(type)].tableKind : 0;
}

}  // namespace

// The caption follows the table's 3D component, not the type number. A type out of range or with
// another component gives an empty text.
QString FieldType3DCaption(int32_t fieldType) {
    const std::vector<FieldType> table = allFieldTypes();
    if (fieldType < 1 || size_t(fieldType) >= table.size()) {
        return {};
    }
    switch (table[size_t(fieldType)].plot3DComponent) {
        case 1:
            return QStringLiteral("Total field");
        case 18:
            return QStringLiteral("RH Circ");
        case 17:
            return QStringLiteral("LH Circ");
        default:
            return {};
    }
}

QString FieldTypeTableCaption(int32_t fieldType) {
    const std::vector<FieldType> table = allFieldTypes();
    if (fieldType < 1 || size_t(fieldType) >= table.size()) {
        return {};
    }
    return table[size_t(fieldType)].tableKind == 0 ? QStringLiteral("Linear")
                                                   : QStringLiteral("Circular");
}

// The record holds the ring as an absolute value and the user sees it relative to the reference
// level: a stored 12.5 with a reference level of 2.5 is shown as 10. ApplyDescOptions adds the
// level back.
QString UserOuterRingText() {
    const DescRec& rec = curDesc().DescRecord;
    if (rec.OuterRing != kAutoOuterRing) {
        return GeneralFormSng(rec.OuterRing - rec.RefLevel);
    }
    // An automatic ring can be told just from valid far-field results. It is brought up to date
    // before its value is read; without results the text is "0".
    if (calcResults().CalcSettings.FFResultsValid) {
        bool changed = false;
        UpdateAutoOuterRing(changed);
        return GeneralFormSng(AutoOuterRingValue() - rec.RefLevel);
    }
    return QStringLiteral("0");
}

DescOptionsView LoadDescOptions() {
    const DescRec& rec = curDesc().DescRecord;
    DescOptionsView v;
    v.groundWave = rec.GndWaveDist != 0;
    // A ground wave distance other than 0 cuts the field type choice to three rows.
    v.visibleRows = v.groundWave ? 3 : 7;
    v.plot3D = patternView().Is3D;
    v.traceView = shellState().TraceViewMode;
    DescOptionsEntries& e = v.entries;
    e.allowCalc = (rec.OptionBits & 1) != 0;
    e.fieldType = rec.FieldsToPlot;
    v.angleWord = patternLayout().PlotTypeLetter == QLatin1String("A") && cfg().Bear
                      ? QStringLiteral("Bearing")
                      : QStringLiteral("Angle");
    e.userRing = rec.OuterRing != kAutoOuterRing;
    // Stays empty for an automatic ring, and ApplyDescOptions does not parse the text unless
    // userRing is set.
    e.ringText = e.userRing ? UserOuterRingText() : QString();
    const bool full = letter(rec.RangeLetter) == QLatin1String("F");
    if (v.plot3D) {
        // A 3D plot counts as full range and its angle texts stay empty; ApplyDescOptions skips
        // the range in 3D.
        e.fullRange = true;
    } else {
        e.fullRange = full;
        if (letter(rec.PlotTypeLetter) != QLatin1String("E") && !full && cfg().Bear) {
            // Bearings run clockwise and azimuth angles counterclockwise, so the end of the stored
            // range is the start of the shown one.
            e.startText = GeneralFormSng(AzToBearing(rec.EndAngle, false, true));
            e.endText = GeneralFormSng(AzToBearing(rec.StartAngle, false, true));
        } else {
            e.startText = GeneralFormSng(rec.StartAngle);
            e.endText = GeneralFormSng(rec.EndAngle);
        }
    }
    e.linScaleText = GeneralFormSng(rec.LinScaleRange);
    v.header =
        v.traceView ? QString() : QStringLiteral("These settings are saved with the description.");
    // The entries start as unedited. A partial range that stays partial then keeps its stored
    // angles exactly, instead of taking them back from the formatted texts.
    e.anglesEdited = false;
    return v;
}

// Works in two stages: up to the setting of ok it reads and checks, after that it stores and
// refreshes. A new check belongs in the first stage, or a rejected entry would leave the
// description half changed. The changed bits report which settings really differed.
DescOptionsOutcome ApplyDescOptions(const DescOptionsEntries& e) {
    DescOptionsOutcome out;
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    const bool plot3D = patternView().Is3D;

    // Every entry is checked before anything is stored.
    const QString oldLetter = letter(rec.RangeLetter);
    QString newLetter = oldLetter;
    float newStart = rec.StartAngle;
    float newEnd = rec.EndAngle;
    bool rangeChanged = false;
    if (!plot3D) {
        newLetter = e.fullRange ? QStringLiteral("F") : QStringLiteral("P");
        rangeChanged = newLetter != oldLetter;
        // The angle texts are parsed for a partial range that is new or was edited; otherwise they
        // are not looked at, even if they are invalid.
        if (newLetter == QLatin1String("P") && (rangeChanged || e.anglesEdited)) {
            // An elevation plot over ground covers 0 to 180 degrees. Elsewhere a full turn in
            // either direction may be typed, so -90 passes the check there but not over ground.
            const bool overGround = IsElevationOverGround(0);
            const VVariant lo = overGround ? 0.0 : -360.0;
            const VVariant hi = overGround ? 180.0 : 360.0;
            float typed[2] = {0, 0};
            const QString* texts[2] = {&e.startText, &e.endText};
            for (int i = 0; i < 2; ++i) {
                const QualDataResult q = QualData(VVariant(*texts[i]), QualDataType::Single,
                                                  QualBoundCode::Between, lo, hi);
                if (!q.ok) {
                    out.message = QStringLiteral("2D plot range invalid. ") + q.message;
                    return out;
                }
                typed[i] = float(q.result.toDouble());
            }
            // A description without a step cannot count its points; the range alone decides.
            const float step = rec.Step2D > 0 ? rec.Step2D : 360.0f;
            // One step needs two points, its start and its end, so a range that counts fewer is
            // refused.
            if (CountPlotPoints(typed[0], typed[1], step, false) < 2) {
                out.message = QStringLiteral("2D plot range must include at least one step.");
                return out;
            }
            // Undoes the swap made for display: the typed end bearing becomes the start angle, and
            // the typed start bearing the end angle.
            if (bearingsShown()) {
                newStart = AzToBearing(typed[1], false, false);
                newEnd = AzToBearing(typed[0], false, false);
            } else {
                newStart = typed[0];
                newEnd = typed[1];
            }
            newStart = Angle0To360(newStart);
            newEnd = Angle0To360(newEnd);
            // Compared after normalising, in the form in which the angles are stored. Typing the
            // same range again is therefore no change and keeps the results.
            rangeChanged = rangeChanged || newStart != rec.StartAngle || newEnd != rec.EndAngle;
        }
    }
    // Without a user ring the automatic marker itself is the new value, so switching from a user
    // ring to automatic is found as a change by the comparison below.
    float newRing = kAutoOuterRing;
    if (e.userRing) {
        const QualDataResult q =
            QualData(VVariant(e.ringText), QualDataType::Single, QualBoundCode::None);
        if (!q.ok) {
            out.message = QStringLiteral("2D outer ring value invalid. ") + q.message;
            return out;
        }
        // Back to the absolute value: a typed 10 with a reference level of 2.5 is stored as 12.5.
        newRing = float(q.result.toDouble()) + rec.RefLevel;
    }
    const QualDataResult lin = QualData(VVariant(e.linScaleText), QualDataType::Single,
                                        QualBoundCode::OneToLimit, VVariant(100.0));
    if (!lin.ok) {
        out.message = QStringLiteral("2D linear plot scale value invalid. ") + lin.message;
        return out;
    }
    const float newLin = float(lin.result.toDouble());

    out.ok = true;
    // Kept so that the changed bit is reported just when bit 0 really flipped.
    const int32_t oldBits = rec.OptionBits;
    SetBitTo(e.allowCalc, rec.OptionBits, 0);
    if ((oldBits & 1) != (rec.OptionBits & 1)) {
        out.changed |= descopt::AllowCalcBit;
    }
    if (rangeChanged) {
        rec.RangeLetter = newLetter;
        // For a full range the typed angles are not stored; the letter alone says that the whole
        // circle or arc is meant.
        if (newLetter == QLatin1String("P")) {
            rec.StartAngle = newStart;
            rec.EndAngle = newEnd;
        }
        // The order counts: the plot angles are reset from the stored range, then the far-field
        // results computed for the old range are invalidated, and last kind 23 closes the pattern
        // plots and the SWR plot.
        ResetPlotAngles();
        ClearFFResults();
        MMChangeComplete(23);
        out.changed |= descopt::PlotRangeBit;
    }
    if (newRing != rec.OuterRing) {
        rec.OuterRing = newRing;
        // Record and dispatcher state both hold the new ring before kind 24 redraws the 2D plot
        // and its data panel.
        dispatchState().OuterRingGain = newRing;
        MMChangeComplete(24);
        out.changed |= descopt::OuterRingBit;
    }
    if (newLin != rec.LinScaleRange) {
        rec.LinScaleRange = newLin;
        out.changed |= descopt::LinScaleBit;
        // The results stay valid, as this changes the scale and not the data; a shown 2D plot is
        // redrawn just for grid style 1.
        if (plots().isPlotShown(QStringLiteral("2")) && cfg().GridStyle == 1) {
            dispatchServices().Redraw2DPlot();
        }
    }
    // The old type is kept because the table kinds of both types are compared after the record has
    // been overwritten.
    const int32_t oldField = rec.FieldsToPlot;
    if (e.fieldType != oldField) {
        rec.FieldsToPlot = e.fieldType;
        GainUnitTextRef(rec.RefLevel, d.SourceKind, rec.FieldsToPlot);
        shell().UpdateCCRow(19);
        const std::vector<FieldType> table = allFieldTypes();
        // Tells the caller whether the two types belong to different table kinds, for example from
        // linear to circular. The full table is used so that the answer does not depend on the
        // ground wave setting.
        out.tableKindChanged = tableKindOf(table, oldField) != tableKindOf(table, e.fieldType);
        plots().CurrentFieldColumn();
        out.fieldTypeChanged = true;
        out.changed |= descopt::FieldTypeBit;
        if (plots().isPlotShown(QStringLiteral("3"))) {
            dispatchServices().Redraw3DPlot();
        }
    }
    return out;
}
