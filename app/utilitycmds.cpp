/*
 * Gathers the content of the Utilities displays and shows it. Each list display is a function that
 * reads the current program state and returns a title with rows; ShowUtilityInfo picks one by
 * command code and passes its result to the installed list port. The calculation times are plain
 * text and go to a message box instead. Building is kept apart from showing, so the content can be
 * had without a window. Until a port is installed, a built-in one writes a log line in place of
 * the list.
 */
#include "app/utilitycmds.h"

#include "common/helpcaller.h"

#include "app/enginetable.h"
#include "app/instances.h"
#include "app/shellglobals.h"
#include "calc/componentcheck.h"
#include "calc/groundfiles.h"
#include "calc/memoryplan.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/diskinfo.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/helpcaller.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/versions.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "nec/necdeckwriter.h"
#include "nec/necoutputreader.h"
#include "state/calcstate.h"
#include "state/resultstate.h"
#include "state/startoptions.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands in while no list window is installed, so callers of utilityLists() need no null check. It
// logs the title and the number of rows; the rows themselves are dropped.
class UnsetUtilityLists : public UtilityListPort {
public:
    void ShowInfoList(const std::vector<QStringList>& rows, const std::vector<int32_t>&,
                      const QString& title) override {
        LogLine(QStringLiteral("ShowInfoList \"") + title + QStringLiteral("\" (") +
                QString::number(rows.size()) +
                QStringLiteral(" rows): no list window is installed"));
    }
};

UnsetUtilityLists g_unset;
// Points at the built-in port from the start and returns to it when nullptr is installed. An
// installed port is not owned here, so it has to outlive its use or be replaced first.
UtilityListPort* g_port = &g_unset;

// Leaves the colours alone: a row without an entry there counts as black.
void addPair(InfoList& list, const QString& name, const QString& value) {
    list.rows.push_back({name, value});
}

// Rows added by addPair have no colour entry, so the colour list is first brought up to the row
// count and then its last entry is set. Two pairs followed by a line in 255 give the colours 0, 0,
// 255.
void addLine(InfoList& list, const QString& line, int32_t color = 0) {
    list.rows.push_back({line});
    list.colors.resize(list.rows.size(), 0);
    list.colors.back() = color;
}

// Narrowed to single precision before formatting, so the extra digits of a double do not show up
// in the display.
QString plain(double value) {
    return GeneralFormSng(static_cast<float>(value));
}

// Version line of one component: the library file name, or the engine's program name.
void addVersionLine(InfoList& list, int32_t index, int32_t libNo, const QString& folder) {
    // A negative index asks for the library libNo; otherwise index is a row of the engine table
    // and names its program file.
    const QString name =
        index < 0 ? LibFileName(libNo) : engineTableText(index, enginecolx::ProgramFile);
    bool ok = false;
    bool found = false;
    QString version;
    int32_t errNo = 0;
    QString errText;
    int32_t platform = 0;
    int32_t total = 0;
    int32_t avail = 0;
    int32_t third = 0;
    GetComponentVersion(index, ok, version, found, errNo, errText, folder,
                        StripTrailingBackslash(workFileNames().instanceFolder), libNo, platform,
                        total, avail, third);
    // A component that was found but has the wrong version takes two rows: its version in black,
    // then the complaint in red.
    if (found) {
        addLine(list, name + QStringLiteral(" version number ") + version.trimmed());
        if (!ok) {
            addLine(list, QStringLiteral("   ") + name + QStringLiteral(" is wrong version!"), 255);
        }
        return;
    }
    // The error text is preferred; the number stands in for it when there is no text, as in "Error
    // number 53".
    if (errText.isEmpty() && errNo != 0) {
        errText = QStringLiteral("Error number ") + QString::number(errNo);
    }
    addLine(list,
            name + QStringLiteral(" is missing or defective. Reported error is: ") + errText +
                QStringLiteral("."),
            255);
}

}  // namespace

UtilityListPort& utilityLists() {
    return *g_port;
}

void setUtilityListPort(UtilityListPort* port) {
    g_port = port ? port : &g_unset;
}

// The sign is set aside while the digits are grouped, as it would otherwise count as a digit and
// -123 would come out as "-,123". Widening to 64 bits before abs keeps the lowest int32_t value
// from overflowing.
QString FormatMB(int32_t mb) {
    const QChar group = DecimalDelim() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    QString digits = QString::number(std::abs(static_cast<int64_t>(mb)));
    // Works from the right, so an inserted separator does not shift the places still to come:
    // 1234567 becomes "1234,567" and then "1,234,567". Numbers of up to three digits skip the
    // loop.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) {
        digits.insert(i, group);
    }
    return (mb < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" MB");
}

QString FormatSeconds(float seconds) {
    const double tenths = std::nearbyint(static_cast<double>(seconds) * 10.0);
    QString text = QString::number(tenths / 10.0, 'f', 1);
    // A small negative value such as -0.04 rounds to minus zero, whose sign must not be shown.
    if (text == QLatin1String("-0.0")) {
        text = QStringLiteral("0.0");
    }
    return ToLocalDecimal(text);
}

InfoList FolderInfo() {
    InfoList list;
    list.title = QStringLiteral("Folders");
    const CfgSettings& c = cfg();
    // This instance's own folder is shown when it is set; the general temp folder from the
    // settings serves until then.
    const QString temp = workFileNames().instanceFolder.isEmpty()
                             ? StripTrailingBackslash(c.TF7Path)
                             : StripTrailingBackslash(workFileNames().instanceFolder);
    addPair(list, QStringLiteral("Program folder"), programFolder());
    addPair(list, QStringLiteral("Docs and output file folder"), c.OF7Path);
    addPair(list, QStringLiteral("Descrip file folder"), c.EN7Path);
    addPair(list, QStringLiteral("Temp folder"), temp);
    addPair(list, QStringLiteral("Calc eng folder"), appGlobals().CurEngineFolder);
    addPair(list, QStringLiteral("Misc app data file folder"), c.AD7Path);
    addPair(list, QStringLiteral("IONCAP/VOCAP folder"), c.IV7Path);
    return list;
}

InfoList GroundInfo() {
    InfoList list;
    list.title = QStringLiteral("Ground Characteristics");
    const Description& d = curDesc();
    // The order of the tests matters: the upper bound is asked for after the array is known to be
    // allocated. At least one medium is needed, since element 1 is read below.
    if (d.DescRecord.GroundLetter.text() != QLatin1String("R") || !d.MedCond.isAllocated() ||
        d.MedCond.UBound(1) < 1) {
        addLine(list, QStringLiteral("  Output given for Real ground only"));
        return list;
    }
    const QString analysis = d.DescRecord.AnalysisLetter.text();
    const float medium1 = d.MedCond(1);
    // The conductivity the calculation works with, which can be lower than the one in the
    // description. The constants below are worked out from this value, and the notice appears when
    // it is below the entered one.
    const float cond =
        GetGndCond1(d.MedCond, necDeckState().GndCondLimit, engineState().CurCEIsNEC4or5,
                    d.DescRecord.GroundLetter.text(), analysis);
    const GroundConstants g = CalcGroundConstants(cond, d.MedDielC(1));
    addLine(list, QStringLiteral("           Properties of first ground medium:"));
    addLine(list, QString());
    if (cond < medium1) {
        addLine(list, QStringLiteral("***** Conductivity limited to ") + plain(cond) +
                          QStringLiteral(" S/m *****"));
        addLine(list, QString());
    }
    const double alpha = g.propagation[0];
    const double beta = g.propagation[1];
    const double freq = calcState().CurFreqMHz;
    // The free-space wavelength in metres from the frequency in MHz, so 14.99 MHz gives about 20
    // m. Without a frequency it is 0, which makes the velocity factor 0 too instead of dividing by
    // zero.
    const double lambda0 = freq > 0 ? 299.792458 / freq : 0.0;
    addLine(list, QStringLiteral("  Complex relative epsilon  = ") + plain(g.epsPolar[0]) +
                      QStringLiteral(" at angle of ") + plain(g.epsPolar[1]) +
                      QStringLiteral(" deg."));
    addLine(list, QStringLiteral("  Intrinsic Z = ") + plain(g.impedance[0]) +
                      QStringLiteral(" at angle of ") + plain(g.impedance[1]) +
                      QStringLiteral(" deg."));
    addLine(list, QStringLiteral("  Propagation const (gamma):"));
    addLine(list, QStringLiteral("    Atten const (real part) = ") + plain(alpha) +
                      QStringLiteral(" nepers/m"));
    addLine(list, QStringLiteral("    Phase const (imag part) = ") + plain(beta) +
                      QStringLiteral(" radians/m"));
    // The wavelength in the ground, 2 pi / beta, over that in free space. With 20 m and a beta of
    // 0.628 radians/m this is 6.283 / 12.56, about 0.5.
    const double vf = lambda0 * beta != 0 ? 2.0 * 3.14159265358979 / (lambda0 * beta) : 0.0;
    addLine(list, QStringLiteral("    Velocity factor = ") + plain(vf));
    // The depth at which the field has dropped to 1/e, the inverse of the attenuation: 0.2
    // nepers/m gives 5 m. Zero attenuation would make it infinite and is shown as 0.
    const double skin = alpha != 0 ? 1.0 / alpha : 0.0;
    addLine(list, QStringLiteral("    Skin depth = ") + plain(skin) + QStringLiteral(" meters"));
    // Repeats the depth in the description's length unit, unless that is metres already. LenFactor
    // converts from metres.
    if (d.DescRecord.UnitsLetter.text() != QLatin1String("M")) {
        addLine(list, QStringLiteral("               = ") + plain(skin * d.LenFactor) +
                          QStringLiteral(" ") + d.LenUnitText);
    }
    addLine(list, QString());
    addLine(list, QString());
    // The engines' nec2c works its ground tables out inside each run and keeps no ground file,
    // so none is named as read or written.
    if (analysis != QLatin1String("M") && !CEHasCapability(capExternal)) {
        addLine(list, QStringLiteral("  Ground tables are computed in each run; no ground file is "
                                     "kept"));
    }
    return list;
}

InfoList InstanceInfo() {
    InfoList list;
    list.title = QStringLiteral("Instances");
    const int32_t own = startValues().instanceNumber;
    QList<int32_t> numbers = RunningInstances(0);
    // This instance belongs in the list even if the search did not report it; it is then added and
    // the numbers are sorted again to put it in its place. Its row carries the asterisk.
    if (!numbers.contains(own)) {
        numbers.append(own);
        std::sort(numbers.begin(), numbers.end());
    }
    for (int32_t n : numbers) {
        addLine(list, (n == own ? QStringLiteral("*    ") : QStringLiteral("     ")) +
                          QString::number(n));
    }
    return list;
}

InfoList MemoryInfo() {
    InfoList list;
    list.title = QStringLiteral("Memory Information");
    int32_t availPhys = 0, totalPhys = 0, load = 0, totalVirt = 0, availVirt = 0, totalPage = 0,
            availPage = 0, availExt = 0;
    MemoryStatus().GetMemoryStatusMB(availPhys, totalPhys, load, totalVirt, availVirt, totalPage,
                                     availPage, availExt);
    addPair(list, QStringLiteral("Avail memory"), FormatMB(availPhys));
    addPair(list, QStringLiteral("Total memory"), FormatMB(totalPhys));
    addPair(list, QStringLiteral("Avail virtual memory"), FormatMB(availVirt));
    addPair(list, QStringLiteral("Total virtual memory"), FormatMB(totalVirt));
    // The page file of this system is its swap space.
    addPair(list, QStringLiteral("Avail page file"), FormatMB(availPage));
    addPair(list, QStringLiteral("Total page file"), FormatMB(totalPage));
    addPair(list, QStringLiteral("Approx mem use"), QString::number(load) + QStringLiteral("%"));
    int32_t ePhys = 0, eTotal = 0, eLoad = 0, eTotalVirt = 0, eVirt = 0, ePage = 0, eAvailPage = 0,
            eExt = 0;
    GetEngineMemoryInfo(ePhys, eTotal, eLoad, eTotalVirt, eVirt, ePage, eAvailPage, eExt);
    // An engine needs both physical memory and address space, so the smaller of the two figures is
    // what it can have.
    const int32_t forEngine = std::min(ePhys, eVirt);
    addPair(list, QStringLiteral("Mem avail to calc eng"), FormatMB(forEngine));
    // The engine figure already holds the limit; the row says why it is that low.
    const int32_t limit = startOptions().MaxRamMB;
    // A limit of 0 means none was set. The row appears when the limit lies below both free
    // figures: with 8000 MB physical and 6000 MB virtual, 2000 gets a row and 7000 does not.
    if (limit != 0 && limit < std::min(availPhys, availVirt)) {
        addPair(list, QStringLiteral("** Avail mem limited by Spec Opt"), FormatMB(limit));
    }
    return list;
}

QString CalculationTimeText() {
    const RunDriverState& r = runDriverState();
    // A run has been started when the driver has stamped one.
    const bool started = r.RunStartTime != 0 || r.LastRunSeconds != 0;
    if (!started) {
        return QStringLiteral("No calculations done.");
    }
    QString text;
    // With an external engine the note is left out and the text is the total line alone.
    if (!CEHasCapability(capExternal)) {
        // The own engines run nec2c, which reports no stage times back; only the whole run is
        // timed here.
        text += QStringLiteral(
            "Ground, Z, I and pattern calculation times are not reported by the calculating "
            "engines of this version.");
        text += QStringLiteral("\n\n");
    }
    text += QStringLiteral("Total last run time = ") +
            FormatSeconds(WrapMidnight(r.LastRunSeconds)) + QStringLiteral(" seconds.");
    return text;
}

InfoList VersionInfo() {
    InfoList list;
    list.title = QStringLiteral("Version Numbers");
    addLine(list, startValues().PgmName + QStringLiteral(" version number ") +
                      GetVersionText(false, true));
    // The three libraries are looked up in the program folder; the -1 makes addVersionLine go by
    // library number.
    for (int32_t lib = 1; lib <= 3; ++lib) {
        addVersionLine(list, -1, lib, programFolder());
    }
    for (int32_t engine = 0; engine <= kEngineRowLast; ++engine) {
        // Engine rows that are not offered, or are not among the program's own engines, are passed
        // over. The cell must be numeric before its value counts, so an empty or text cell means
        // not offered.
        const VVariant& offered = startValues().EngineTable(engine, enginecolx::Offered);
        if (!(offered.isNumeric() && offered.toDouble() != 0) ||
            !CEHasCapability(capOwnEngine, engine)) {
            continue;
        }
        addVersionLine(list, engine, 0, EngineProgramFolder(engine, true));
    }
    // The list ends at 30 rows, and an engine can take two. Rows and colours are cut together so
    // that they stay matched.
    if (list.rows.size() > 30) {
        list.rows.resize(30);
        list.colors.resize(30);
    }
    return list;
}

InfoList Nec5IdInfo() {
    InfoList list;
    list.title = QStringLiteral("NEC-5 ID");
    const std::array<QString, 2>& head = necOutputState().NEC5OutputIdLines;
    // An empty first line means that no NEC-5 output has been read yet, so there is nothing to
    // judge.
    if (head[0].isEmpty()) {
        addLine(list, QStringLiteral("NEC-5 has not been run since starting Tarvo."));
        addLine(list, QStringLiteral("No ID information is available until after it is."));
        return list;
    }
    const QString second = head[1];
    bool modifiedType = false;
    // A modified type is an X in either case followed by a number above 10. If 13 is read after
    // the X it counts as a modified type; 5 does not, and the text then falls under an unknown
    // source.
    if (second.startsWith(QLatin1Char('X'), Qt::CaseInsensitive)) {
        double number = 0;
        modifiedType = LeadingDotNumber(second.mid(1), number) && number > 10;
    }
    if (modifiedType) {
        addLine(list,
                QStringLiteral("Last run NEC-5 is modified type ") + second + QStringLiteral("."));
        addLine(list, QString());
    } else {
        addLine(list, second.isEmpty()
                          ? QStringLiteral("Last run NEC-5 appears to be unmodified.")
                          : QStringLiteral(
                                "Last run NEC-5 appears to be modified but source is unknown."));
        addLine(list, QStringLiteral("Calculation errors might occur."));
    }
    addLine(list, QStringLiteral("First two lines of the output file:"));
    addLine(list, head[0]);
    addLine(list, second);
    return list;
}

void ShowUtilityInfo(int32_t code) {
    InfoList list;
    switch (code) {
        case 202:
            list = FolderInfo();
            break;
        case 205:
            list = GroundInfo();
            break;
        case 207:
            list = InstanceInfo();
            break;
        case 208:
            list = MemoryInfo();
            break;
        // The braces give the help topic a scope of its own: it exists until the message box has
        // closed, and the case labels below do not jump over its initialisation.
        case 212: {
            const BoxHelpTopic help(VVariant(QStringLiteral("controlcenter.html#utilities-menu")),
                                    false);
            MsgBox(CalculationTimeText(), mb::OKOnly);
            return;
        }
        case 213:
            list = VersionInfo();
            break;
        case 215:
            list = Nec5IdInfo();
            break;
        default:
            // An unknown code leaves before the port is called, so no empty list opens.
            return;
    }
    utilityLists().ShowInfoList(list.rows, list.colors, list.title);
}
