/*
 * Writes a 3-D pattern in one-degree steps over ground as a fixed-column IONCAP/VOACAP text file,
 * with 91 gains for each of 360 bearings. WriteIONCAPFile checks first the description and then
 * the results, asks for a path and passes it to WriteIONCAPBody. The body settles which bearing
 * the file calls zero, reads one elevation slice per bearing through BuildTrace and saves the text
 * in one go. It does not check the pattern layout itself, so a caller must have done so. A failed
 * save comes back as false with an error text, which is logged and shown.
 */
#include "results/ioncapfile.h"

#include "common/cp1252.h"
#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "results/patterntraces.h"
#include "results/sliceanalyzer.h"
#include "state/calcstate.h"
#include "state/fieldtypes.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The filter the user chose last in this dialog.
int g_filterIndex = 1;

// The 3-D layout of a 1-degree pattern over ground.
SliceMapping oneDegreeSlice(const QString& letter, int32_t index) {
    SliceMapping m;
    m.mapSlice = true;
    m.sliceLetter = letter;
    // Points count from 1, so 180 degrees is point 181. Each cut runs over the zenith to the
    // opposite side, which is why 180 cuts cover the whole circle.
    m.index180 = 181;
    m.sliceIndex = index;
    m.pointsPerCut = 181;
    m.cutCount = 180;
    return m;
}

// Looks at what the description asks for, while patternFits looks at the results at hand; the two
// can differ, so both are tested.
bool oneDegreeOverGround() {
    const DescRec& rec = curDesc().DescRecord;
    return rec.Step3D == 1.0f && rec.GroundLetter.text() != QLatin1String("F");
}

// A pattern of exactly that layout: 181 points by 180 cuts.
bool patternFits() {
    const VArray<float, 3>& p = calcResults().FarFieldPattern;
    return patternView().Is3D && patternView().ActiveStep == 1.0f && p.isAllocated() &&
           p.UBound(1) >= 181 && p.LBound(3) <= 1 && p.UBound(3) >= 180;
}

// One line of c gains: value k in columns 11 + 7k .. 16 + 7k, the relative bearing (first line
// of a block) in columns 3..5.
QString gainLine(const VArray<float, 2>& trace, int32_t first, int32_t count, int32_t bearing) {
    // The line ends exactly with its last value: ten gains give 79 characters, the last one at
    // offsets 73 to 78.
    QString line(9 + 7 * count, QLatin1Char(' '));
    // A bearing of -1 marks a continuation line and leaves its columns blank.
    if (bearing >= 0) {
        line.replace(2, 3, FormatIntWidth(bearing, 3, QStringLiteral("R")));
    }
    for (int32_t k = 0; k < count; ++k) {
        const QString v = FormatFixedWidth(trace(first + k, 1), 2, 3, false, true, true)
                              .right(6)
                              .rightJustified(6);
        // The value is exactly 6 characters long, so the replacement does not move the rest of the
        // line.
        line.replace(10 + 7 * k, 6, v);
    }
    return line;
}

}  // namespace

bool WriteIONCAPBody(const QString& path, const QString& title, float frequencyMHz,
                     QString& errorText) {
    const int32_t ft = curDesc().DescRecord.FieldsToPlot;
    int32_t b = 0;
    const int32_t setting = cfg().IONCAPAngle;
    if (setting != 0) {
        const std::vector<FieldTypeMaxima>& maxima = FieldTypeMaximaTable();
        const int32_t e = ft >= 1 && static_cast<std::size_t>(ft) < maxima.size()
                              ? maxima[static_cast<std::size_t>(ft)].MaxPoint
                              : 1;
        // Point 91 is the zenith, where a maximum has no azimuth, so b stays 0. Past it, point 100
        // (99 degrees) becomes 182 - 100 = 82, which is 81 degrees.
        if (e != 91) {
            // Beyond the zenith the same elevation is seen from the opposite azimuth.
            const int32_t s = e < 91 ? e : 182 - e;
            VArray<float, 2> trace;
            BuildTrace(1.0f, 361, trace, 0, 0.0f, oneDegreeSlice(QStringLiteral("A"), s),
                       calcResults().FarFieldPattern, traceselect::MainColumn);
            float g = 0, a = 0, fb = 0, fs = 0, bw = 0, up = 0, lo = 0, sg = 0, sa = 0;
            // Only a, the azimuth of the maximum, is used from this analysis; it becomes a bearing
            // in whole degrees.
            SliceAnalyzer().Analyze(0, 360, 1, 1, trace, true, g, a, fb, fs, bw, up, lo, sg, sa);
            b = CLng(AzToBearing(a, false, false));
        }
    }
    // Setting 1 takes the pattern maximum as zero without asking, setting 2 asks with the maximum
    // preselected, and other values keep north.
    int32_t z = 0;
    if (setting == 1) {
        z = b;
    } else if (setting == 2) {
        int selected = 2;
        bool changed = false;
        bool cancelled = false;
        const QString bt = QString::number(b);
        GetChoice(2, QStringLiteral("IONCAP/VOACAP Zero Angle"),
                  QStringLiteral("Pattern maximum is at a bearing of ") + bt +
                      QStringLiteral(" degrees. Chose the Tarvo bearing represented by zero ") +
                      QStringLiteral("degrees in the IONCAP/VOACAP file."),
                  selected, changed, cancelled, true,
                  {QStringLiteral("Zero deg (North)"),
                   QStringLiteral("Pat Max (") + bt + QStringLiteral(" deg)")});
        z = selected == 1 ? 0 : b;
    }

    QString text;
    // Room for six head lines and 360 blocks of ten lines.
    text.reserve(3606 * 80);
    text += title.leftJustified(30, QLatin1Char(' '), true) + kCrLf;
    text += QStringLiteral(" 4     4 parameters") + kCrLf;
    text += QStringLiteral("  0.00  [ 1] Max Gain dBi..:") + kCrLf;
    text += QStringLiteral("  13    [ 2] Antenna Type..: 360 x 91 gain values follow") + kCrLf;
    text += QStringLiteral("  0.0   [ 3] Efficiency (for IONCAP)") + kCrLf;
    text += FormatFitWidth(frequencyMHz, 6, 2, true) + QStringLiteral("  [ 4] Frequency") + kCrLf;
    // t runs on past 359 so that t - z labels the blocks 0 to 359. With z = 300, t = 360 reads
    // bearing 0 and is labelled 60.
    for (int32_t t = z; t <= z + 359; ++t) {
        const int32_t tt = t > 359 ? t - 360 : t;
        const int32_t i = AngleToIndex(QStringLiteral("E"), 1.0f, static_cast<float>(tt), true);
        VArray<float, 2> trace;
        BuildTrace(1.0f, 181, trace, 0, 0.0f, oneDegreeSlice(QStringLiteral("E"), i),
                   calcResults().FarFieldPattern, traceselect::MainColumn);
        // Nine lines of ten gains and one of a single gain make the 91 points from the horizon to
        // the zenith; the rest of the 181-point trace is not written.
        for (int32_t l = 0; l < 10; ++l) {
            const int32_t count = l < 9 ? 10 : 1;
            text += gainLine(trace, 1 + 10 * l, count, l == 0 ? t - z : -1) + kCrLf;
        }
    }
    return SaveWholeFile(path, toCp1252(text), &errorText);
}

void WriteIONCAPFile() {
    if (!oneDegreeOverGround()) {
        // A named object lives until the end of the block and so outlasts the message box; a
        // temporary would already be gone.
        const BoxHelpTopic help(VVariant(QStringLiteral("files.html#ioncap")), false);
        MsgBox(
            QStringLiteral("Plot step size must be one degree, and some type of ground specified."),
            mb::Critical);
        return;
    }
    if (!patternFits()) {
        // The description asks for it, but the results at hand are not that pattern.
        MsgBox(QStringLiteral("No 3D far field results of one degree steps to write. Run the "
                              "3D far field plot first."),
               mb::Exclamation);
        return;
    }
    FileSpecArgs args;
    args.save = true;
    args.title = QStringLiteral("Write IONCAP/VOACAP File");
    args.defaultFolder = cfg().IV7Path;
    args.filter = QStringLiteral("IONCAP/VOACAP files (*.13)|*.13|All files (*.*)|*.*");
    args.filterIndex = g_filterIndex;
    args.defaultExt = QStringLiteral("13");
    args.helpTopic = QStringLiteral("files.html#ioncap");
    QString path;
    if (!GetFileSpec(path, args)) {
        return;
    }
    // Kept for the next time the dialog opens. A cancelled dialog has returned by now and leaves
    // the earlier choice alone.
    g_filterIndex = args.filterIndex == 2 ? 2 : 1;
    QString error;
    if (!WriteIONCAPBody(path, curDesc().DescRecord.Title.text(), calcState().CurFreqMHz, error)) {
        LogLine(QStringLiteral("*** Error in WriteIONCAPFile writing ") + path +
                QStringLiteral(": ") + error);
        MsgBox(QStringLiteral("Unable to write file ") + path +
                   QStringLiteral(". Reported error is '") + error + QStringLiteral("'."),
               mb::Exclamation);
    }
}
