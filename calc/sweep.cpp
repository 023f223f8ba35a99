#include "calc/sweep.h"

#include "calc/enginechoice.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/qualdata.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/stringsplitter.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "files/tracefile.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "model/reportformat.h"
#include "model/reporttexts.h"
#include "model/sourcedata.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/reportstate.h"
#include "state/resultstate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

VArray<float, 3> g_sweepResults;
SweepEnd g_end;
// The result files a sweep could not write or clear, with the reason: the user is told.
QStringList g_failed;
// An older sweep's files the clean-up could not remove: they stand beside this sweep's.
QStringList g_notRemoved;
QStringList g_failedPaths;
// The box of a stopped sweep, shown once its result files are written.
QString g_stopText;
// Why the step now running failed, when nobody has told the user.
QString g_untoldStepFailure;
// Files of the user's at the sweep's names he agreed to have written over before it began, as
// they were then: one come or changed since is not among them.
QList<std::pair<QString, FileStamp>> g_agreed;
// The data file as the last step left it: a later step adds to that file only.
FileStamp g_dataAfterStep;
// A step found another file, or the file changed, in the data file's place and left it: it does
// not hold the steps done.
bool g_dataFileLeft = false;
// The pattern file this sweep wrote for the step that then failed, and whether it took the place
// of an older sweep's.
QString g_failedStepPattern;
bool g_failedStepPatternWasOlder = false;
// The failed step's pattern file kept in the place of a file the user agreed to trade.
QString g_failedStepPatternKept;
// What became of the data file a failed first step began: the line the stop box gives it.
QString g_failedFirstData;
// The results of the last step whose pattern file was written, and its frequency: a step that
// fails after its run leaves the tables holding a step no file holds, and these take its place.
std::unique_ptr<CalcResults> g_lastWholeStep;
float g_lastWholeStepMHz = 0.0f;
// Until the program installs its port, the stepping says so in the session log and writes nothing.
class UnsetSweepPort : public SweepPort {
public:
    void writeStepReport(int32_t kind, int32_t, bool) override {
        LogLine(
            QStringLiteral("*** Error: no sweep report writer is installed (report %1)").arg(kind));
    }
    void writeTraceFile(const QString& path, const QString&, bool, bool) override {
        LogLine(QStringLiteral("*** Error: no trace writer is installed (%1)").arg(path));
    }
    void sourceImpedance(int32_t, float& r, float& x) override {
        r = 0;
        x = 0;
    }
    QString dateText() override {
        return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    }
    void editFileModal(const QString& path) override {
        LogLine(QStringLiteral("*** Error: no text editor is installed (%1)").arg(path));
    }
};

UnsetSweepPort g_defaultPort;
SweepPort* g_port = nullptr;

bool bitSet(int32_t word, int bit) {
    return (word >> bit) & 1;
}

int32_t sourceCount() {
    return curDesc().DescRecord.NSources;
}

bool planeWave() {
    return curDesc().SourceKind == 1;
}

// Whether the sweep results hold row k, source s.
bool hasResult(int32_t k, int32_t s) {
    const VArray<float, 3>& r = g_sweepResults;
    return r.isAllocated() && k >= r.LBound(1) && k <= r.UBound(1) && s >= r.LBound(2) &&
           s <= r.UBound(2);
}

float result(int32_t k, int32_t s, int32_t what) {
    return hasResult(k, s) ? g_sweepResults(k, s, what) : 0.0f;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString num(float v) {
    return GeneralFormSng(v, true);
}

// A source with negative resistance has no SWR; the formula would give a negative one.
QString swrItem(float r, float x, float z0) {
    return r < 0 ? quoted(QStringLiteral("undefined")) : num(SwrFromZ(r, x, z0));
}

QString descTitle() {
    return curDesc().DescRecord.Title.text().trimmed();
}

const QString kCrLf = QStringLiteral("\r\n");

// Writes the lines (each ended by CR LF) through a save file; a file the user made read-only is
// not written. 0 when written, else the error number.
int32_t writeLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    bool openFailed = false;
    // The names are fixed, not chosen: a file there the program did not write as a result file
    // is the user's, also a sweep's data file he named so.
    QString why = OwnReplaceRefusalOf(OwnRoad::SweepUnwrittenFile, OwnFileKind::SweepResult, path);
    const bool refused = !why.isEmpty();
    if (refused || !SaveWholeFile(path, bytes, &why, &openFailed)) {
        // An older sweep's file must not pass for this sweep's; one the program did not write
        // stays.
        if (!refused) {
            RemoveOwnFileOf(OwnRoad::SweepUnwrittenFile, OwnFileKind::SweepResult, path);
        }
        g_failedPaths << path;
        g_failed << QFileInfo(path).fileName() + QStringLiteral(" (") +
                        (why.isEmpty() ? QStringLiteral("it could not be opened") : why) +
                        QLatin1Char(')');
        return openFailed || refused ? vberr::PathFileAccess : WriteErrorNumber(why);
    }
    RecordOwnFile(path, OwnFileKind::SweepResult);
    return 0;
}

QString planeWaveLine() {
    const Description& d = curDesc();
    const float amp = d.PlaneWave.isAllocated() && d.PlaneWave.UBound(1) >= 6 ? d.PlaneWave(6) : 0;
    return quoted(QStringLiteral("Plane wave source, amplitude ") + FormatSigDigits(amp, 6, false) +
                  QStringLiteral(" V/m"));
}

float altZ0() {
    return curDesc().DescRecord.AltZ0;
}

int32_t stepCount() {
    return std::max(calcState().SweepStepCount, 0);
}

// The steps the result files list: every step, or those done of a sweep that ended early.
int32_t resultRows() {
    return g_end.endedEarly() ? g_end.stepsDone : stepCount();
}

// The graph and the files show the steps done, not rows of zeros for the steps never run.
void keepStepsDone() {
    if (!g_sweepResults.isAllocated()) {
        return;
    }
    const int32_t sources = g_sweepResults.UBound(2);
    VArray<float, 3> done;
    done.ReDim(1, g_end.stepsDone + 1, 1, sources, 1, 3);
    for (int32_t k = 1; k <= g_end.stepsDone; ++k) {
        for (int32_t src = 1; src <= sources; ++src) {
            for (int32_t v = 1; v <= 3; ++v) {
                done(k, src, v) = result(k, src, v);
            }
        }
    }
    g_sweepResults = std::move(done);
}

bool swrSweep() {
    return bitSet(changeState().SweepFlags, 1);
}

bool writesPatternFiles() {
    const int32_t opts = calcState().SweepOptions;
    return !swrSweep() && runDriverState().CurMMCode != 109 && bitSet(opts, 0) && bitSet(opts, 1);
}

bool writesDataFile() {
    return !swrSweep() && bitSet(calcState().SweepOptions, 13) &&
           !calcState().SweepDataFileName.isEmpty();
}

QString patternFilePath(int32_t step) {
    return SweepPlotBase(calcState().SweepPlotFileName) + QStringLiteral(".P") +
           QString::number(step);
}

QString touchstonePath(int32_t source) {
    return workFileNames().lastZBase + QStringLiteral("_src") + QString::number(source) +
           QStringLiteral(".s1p");
}

// Files beside `base` named base + infix + number + suffix whose number is above `keep`: the
// numbered files of an older, longer sweep. A number with a leading zero (yswp.P05) is no name a
// sweep writes: such a file is the user's own choice, a data file perhaps, and stays.
QStringList numberedFilesAbove(const QString& base, const QString& infix, const QString& suffix,
                               int32_t keep) {
    QStringList found;
    if (base.isEmpty()) {
        return found;
    }
    const QFileInfo info(base);
    const QRegularExpression name(
        QLatin1Char('^') + QRegularExpression::escape(info.fileName() + infix) +
        QStringLiteral("([1-9][0-9]*)") + QRegularExpression::escape(suffix) + QLatin1Char('$'));
    const QDir folder = info.dir();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (m.hasMatch() && m.captured(1).toLongLong() > keep) {
            found << folder.filePath(entry);
        }
    }
    return found;
}

// Removes what an older sweep of the program wrote beyond the steps this sweep did (one or more);
// a file of the same name the program did not write, or wrote as another kind of file (a data
// file named as a pattern file), or one changed since, stays. Returns the names removed.
QStringList removeOlderSweepFiles(int32_t stepsDone) {
    QList<std::pair<QString, OwnFileKind>> older;
    const auto add = [&older](const QStringList& paths, OwnFileKind kind) {
        for (const QString& path : paths) {
            older.append({path, kind});
        }
    };
    if (writesPatternFiles()) {
        add(numberedFilesAbove(SweepPlotBase(calcState().SweepPlotFileName), QStringLiteral(".P"),
                               QString(), stepsDone),
            OwnFileKind::SweepPattern);
    }
    add(numberedFilesAbove(workFileNames().lastZBase, QStringLiteral("_src"),
                           QStringLiteral(".s1p"), planeWave() ? 0 : sourceCount()),
        OwnFileKind::SweepResult);
    QStringList removed;
    for (const auto& [path, kind] : older) {
        // Only the program's own of the kind count as an older sweep's; the module leaves the
        // others.
        const bool own = IsOwnFileOf(path, kind);
        if (RemoveOwnFileOf(OwnRoad::SweepOlderFiles, kind, path)) {
            if (own) {
                removed << QFileInfo(path).fileName();
            }
        } else if (own) {
            LogLine(QStringLiteral("*** An older sweep's file could not be removed: ") + path);
            g_notRemoved << QFileInfo(path).fileName();
        }
    }
    return removed;
}

// Names as a user counts them: yswp.P7 before yswp.P10.
QStringList inNumberOrder(QStringList names) {
    static const QRegularExpression runs(QStringLiteral("\\d+|\\D+"));
    const auto parts = [](const QString& name) {
        QStringList out;
        for (auto it = runs.globalMatch(name); it.hasNext();) {
            out << it.next().captured();
        }
        return out;
    };
    // A run of digits without its leading zeros: the longer is the larger number.
    const auto digits = [](const QString& run) {
        qsizetype at = 0;
        while (at + 1 < run.size() && run[at] == QLatin1Char('0')) {
            ++at;
        }
        return run.mid(at);
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const QStringList pa = parts(a);
        const QStringList pb = parts(b);
        for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
            if (pa[i].front().isDigit() && pb[i].front().isDigit()) {
                const QString x = digits(pa[i]);
                const QString y = digits(pb[i]);
                if (x.size() != y.size()) {
                    return x.size() < y.size();
                }
                if (x != y) {
                    return x < y;
                }
            } else if (pa[i] != pb[i]) {
                return pa[i] < pb[i];
            }
        }
        return pa.size() < pb.size();
    });
    return names;
}

// Names in number order, a run of three or more consecutive numbers of one stem given by its ends
// ("pp.P12 to pp.P101"): a box lists a whole set in a line.
QStringList rangedNames(const QStringList& names) {
    static const QRegularExpression numbered(QStringLiteral("^(.*\\D)([1-9]\\d*)$"));
    QStringList out;
    QString stem;
    qint64 first = -1;
    qint64 last = -1;
    QString firstName;
    QString lastName;
    const auto flush = [&] {
        if (first < 0) {
            return;
        }
        if (last - first >= 2) {
            out << firstName + QStringLiteral(" to ") + lastName;
        } else {
            out << firstName;
            if (last > first) {
                out << lastName;
            }
        }
        first = -1;
    };
    for (const QString& name : inNumberOrder(names)) {
        const QRegularExpressionMatch m = numbered.match(name);
        const qint64 n = m.hasMatch() ? m.captured(2).toLongLong() : -1;
        if (n > 0 && first >= 0 && m.captured(1) == stem && n == last + 1) {
            last = n;
            lastName = name;
            continue;
        }
        flush();
        if (n > 0) {
            stem = m.captured(1);
            first = last = n;
            firstName = lastName = name;
        } else {
            out << name;
        }
    }
    flush();
    return out;
}

// "a, b and c"
QString namesText(const QStringList& names) {
    if (names.size() < 2) {
        return names.join(QString());
    }
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.back();
}

// The files of a sweep that ended early, by name, its pattern files (listed first) as one range.
QString sweepFilesText(int32_t stepsDone) {
    QStringList files = SweepOutputFiles(stepsDone);
    QStringList names;
    if (writesPatternFiles() && stepsDone > 0) {
        const QString first = QFileInfo(files.front()).fileName();
        names << (stepsDone == 1 ? first
                                 : first + QStringLiteral(" to ") +
                                       QFileInfo(files.at(stepsDone - 1)).fileName());
        files = files.mid(stepsDone);
    }
    for (const QString& path : files) {
        const bool leftData = g_dataFileLeft && path == calcState().SweepDataFileName;
        if (!g_failedPaths.contains(path) && !leftData) {
            names << QFileInfo(path).fileName();
        }
    }
    return namesText(names);
}

QString sweepKindText() {
    return bitSet(changeState().SweepFlags, 1) ? QStringLiteral("SWR")
                                               : QStringLiteral("frequency");
}

// A step that failed ends the sweep there. why: the cause when the user has not been told it yet.
void stopSweep(const QString& why) {
    CalcState& s = calcState();
    g_end.stoppedAt = std::clamp(s.SweepStep, 1, std::max(stepCount(), 1));
    s.SweepStep = s.SweepStepCount + 1;
    keepStepsDone();
    QString kind = sweepKindText();
    kind[0] = kind[0].toUpper();
    LogLine(QStringLiteral("** ") + kind + QLatin1Char(' ') + SweepEndText() +
            (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    g_stopText = QStringLiteral("The ") + sweepKindText() +
                 QStringLiteral(" sweep was stopped at step ") + QString::number(g_end.stoppedAt) +
                 QStringLiteral(" of ") + QString::number(g_end.stepCount) +
                 (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + QStringLiteral(".\r\n");
}

}  // namespace

VArray<float, 3>& SweepResults() {
    return g_sweepResults;
}

void resetSweepResults() {
    g_sweepResults.Erase();
    g_end = SweepEnd{};
    g_stopText.clear();
    g_untoldStepFailure.clear();
    g_lastWholeStep.reset();
    g_dataFileLeft = false;
    g_failedStepPattern.clear();
    g_failedStepPatternKept.clear();
    g_failedFirstData.clear();
}

const SweepEnd& lastSweepEnd() {
    return g_end;
}

void NoteSweepNotBegun() {
    g_end = SweepEnd{0, stepCount(), false};
    g_end.stoppedAt = 1;
}

QString SweepEndText() {
    if (g_end.cancelled) {
        return QStringLiteral("sweep cancelled at step %1 of %2")
            .arg(g_end.stepsDone)
            .arg(g_end.stepCount);
    }
    if (g_end.stoppedAt > 0) {
        return QStringLiteral("sweep stopped at step %1 of %2")
            .arg(g_end.stoppedAt)
            .arg(g_end.stepCount);
    }
    return QString();
}

SweepPort& sweepPort() {
    return g_port ? *g_port : g_defaultPort;
}

void setSweepPort(SweepPort* port) {
    g_port = port;
}

// ---- Frequency file ----------------------------------------------------------------------------

void ReadFreqSweepFile(const QString& path, int32_t& status, QString& errorText, int32_t& count) {
    errorText.clear();
    count = 0;
    std::vector<float>& list = calcState().SweepFreqList;
    list.clear();
    if (path.isEmpty()) {
        status = freqfile::NoName;
        return;
    }
    int code = 0;
    QString text;
    CkDir(path, CkReadable, code, text);
    QByteArray bytes;
    if (code == CkPassed) {
        const UserFileCheck read = ReadUserFile(path, UserFileKind::Text, bytes);
        if (!read.ok()) {
            code = vberr::PathFileAccess;
            text = UserFileMessage(path, read);
        }
    }
    if (code != CkPassed) {
        status = freqfile::CannotOpen;
        errorText = text;
        return;
    }
    const QChar sep = DecimalDelim() != QLatin1Char(',') ? QLatin1Char(',') : QLatin1Char(' ');
    const QStringList lines =
        QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    float minFreq = 1e10f;
    float maxFreq = 0.0f;
    StringSplitter splitter;
    bool stop = false;
    for (const QString& line : lines) {
        VArray<QString, 1> parts;
        int n = 0;
        splitter.SplitText(line, sep, true, parts, n, true);
        for (int i = 1; i <= n && !stop; ++i) {
            const QualDataResult q = QualData(VVariant(parts(i)), QualDataType::Single,
                                              QualBoundCode::AtMost, VVariant(1e10));
            if (!q.ok) {
                continue;
            }
            const float v = static_cast<float>(q.result.toDouble());
            if (v < 0) {
                stop = true;
            } else if (v > 0) {
                list.push_back(v);
                minFreq = std::min(minFreq, v);
                maxFreq = std::max(maxFreq, v);
            }
        }
        if (stop) {
            break;
        }
    }
    if (list.empty()) {
        status = freqfile::NoValid;
        return;
    }
    count = static_cast<int32_t>(list.size());
    status = minFreq == maxFreq ? freqfile::AllEqual : freqfile::Ok;
}

void CheckFreqSweepFile(const QString& path, bool& ok, int32_t& count, bool& edited, bool blnSWR,
                        bool blnStore, bool blnOfferEdit) {
    ok = false;
    edited = false;
    int32_t status = 0;
    for (;;) {
        QString errorText;
        ReadFreqSweepFile(path, status, errorText, count);
        if (status == freqfile::CannotOpen || status == freqfile::NoName) {
            MsgBox(QStringLiteral("Frequency sweep frequency file ") + path +
                       QStringLiteral(" not found."),
                   mb::OKOnly);
            break;
        }
        if (status == freqfile::NoValid || (status == freqfile::AllEqual && blnSWR)) {
            const QString text =
                status == freqfile::NoValid
                    ? QStringLiteral(
                          "No valid frequencies found in frequency sweep frequency file.")
                    : QStringLiteral(
                          "Fewer than two freq. in frequency sweep frequency file. SWR "
                          "plot requires 2 or more.");
            if (!blnOfferEdit) {
                MsgBox(text, mb::Exclamation);
                break;
            }
            if (MsgBox(text + kCrLf + QStringLiteral("Would you like to edit the file?"),
                       mb::YesNo | mb::Exclamation,
                       QStringLiteral("Invalid File Data")) != mb::Yes) {
                break;
            }
            sweepPort().editFileModal(path);
            edited = true;
            continue;
        }
        break;
    }
    ok = status == freqfile::Ok || (status == freqfile::AllEqual && !blnSWR);
    if (ok && blnStore) {
        calcState().SweepStepCount = count;
    }
}

void TakeFreqSweepFile(const QString& path, bool& ok, int32_t& count, bool& edited, bool blnSWR) {
    const QFileInfo info(path);
    // A link leading nowhere is no free name: the new file would be made where it leads.
    if (!info.exists() && !info.isSymLink()) {
        QFile made(path);
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            made.close();
            RecordOwnFile(path);
        }
        sweepPort().editFileModal(path);
    }
    CheckFreqSweepFile(path, ok, count, edited, blnSWR, false, true);
    if (!ok) {
        RemoveOwnFile(OwnRoad::SweepFreqFile, path);
    }
}

// ---- Step count --------------------------------------------------------------------------------

bool SweepStepCountFor(float start, float stop, float step, int32_t& count, QString& errorLine) {
    count = 0;
    errorLine.clear();
    if (start > stop) {
        errorLine = QStringLiteral("Stop frequency must be greater than start frequency.");
        return false;
    }
    const int32_t maxSteps = engineChoiceState().MaxSweepSteps;
    const double n = (SngToDbl(stop) - SngToDbl(start)) / SngToDbl(step) + 1.00001;
    if (!(n >= 0 && n <= maxSteps)) {
        errorLine = QStringLiteral("Too many steps. Cannot exceed ") + QString::number(maxSteps) +
                    QStringLiteral(".");
        return false;
    }
    count = CLng(n);
    return true;
}

// ---- Stepping ----------------------------------------------------------------------------------

namespace {

// A set-up restored from a description file comes without its step count; derive it again
// from start, stop and step rather than run a sweep of one step.
void deriveStepCount() {
    CalcState& s = calcState();
    if (s.SweepStepCount <= 0 && !bitSet(s.SweepOptions, 5) && s.SweepStepMHz > 0 &&
        s.SweepStartMHz > 0) {
        int32_t n = 0;
        QString unused;
        if (SweepStepCountFor(s.SweepStartMHz, s.SweepStopMHz, s.SweepStepMHz, n, unused)) {
            s.SweepStepCount = n;
        }
    }
}

}  // namespace

namespace {

// The first few of names, one a line, and how many more there are.
QString listOfNames(const QStringList& names) {
    const int shown = 5;
    QString list = names.mid(0, shown).join(kCrLf);
    if (names.size() > shown) {
        list += kCrLf + QStringLiteral("and %1 more").arg(names.size() - shown);
    }
    return list;
}

}  // namespace

bool MayWriteOverUsersSweepFiles(bool* userSaidNo) {
    if (userSaidNo != nullptr) {
        *userSaidNo = false;
    }
    g_agreed.clear();
    // A file the program wrote as something else (a data file by a step's name) is asked about
    // as one of the user's.
    const auto users = [](const QString& path, OwnFileKind kind) {
        return QFileInfo(path).isFile() && ReplaceRefusal(path, false).isEmpty() &&
               !IsOwnFileOf(path, kind);
    };
    QStringList found;
    // What else stands at a step's name (read-only, a link, a pipe, a folder) would stop the
    // sweep at that step, after the steps before it had run: it is not begun.
    QStringList blocked;
    if (writesPatternFiles()) {
        deriveStepCount();
        for (int32_t step = 1; step <= stepCount(); ++step) {
            const QString path = patternFilePath(step);
            if (const QString why = ReplaceRefusalFor(OwnRoad::SweepStepFile, path, false);
                !why.isEmpty()) {
                blocked << path + QStringLiteral(" (") + why + QLatin1Char(')');
            } else if (users(path, OwnFileKind::SweepPattern)) {
                found << path;
            }
        }
    }
    if (!blocked.isEmpty()) {
        MsgBox(QStringLiteral("The frequency sweep cannot write the pattern of each step to a file "
                              "of its own: ") +
                   (blocked.size() == 1 ? QStringLiteral("this is there already and is left "
                                                         "as it is:")
                                        : QStringLiteral("these are there already and are left "
                                                         "as they are:")) +
                   kCrLf + listOfNames(blocked) + kCrLf + kCrLf +
                   QStringLiteral("The sweep is not run. Move them away or choose another name "
                                  "for Pattern Plots in Setups > Frequency Sweep."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Frequency Sweep"));
        LogLine(QStringLiteral("Frequency sweep not run: %1 name(s) of its pattern files it may "
                               "not write over (%2)")
                    .arg(blocked.size())
                    .arg(blocked.first()));
        return false;
    }
    // The data file is begun anew at the first step: its name may be one the description brought
    // along, and a file of the user's may have come there since it was chosen.
    const bool dataFile =
        writesDataFile() && users(calcState().SweepDataFileName, OwnFileKind::SweepData);
    if (dataFile) {
        found << calcState().SweepDataFileName;
    }
    if (found.isEmpty()) {
        return true;
    }
    const QString list = listOfNames(found);
    const bool one = found.size() == 1;
    QString writes = QStringLiteral("the pattern of each step to a file of its own");
    QString names = QStringLiteral("Pattern Plots");
    if (dataFile && one) {
        writes = QStringLiteral("its data to the data file");
        names = QStringLiteral("Data File");
    } else if (dataFile) {
        writes += QStringLiteral(" and its data to the data file");
        names += QStringLiteral(" and Data File");
    }
    constexpr int style = mb::YesNo | mb::Exclamation | mb::DefaultButton2 | mb::UserOnly;
    const bool waited = BoxWaitsForAnswer(style);
    const bool yes =
        MsgBox(QStringLiteral("The frequency sweep writes ") + writes +
                   (one ? QStringLiteral(". This file is there already and is not one a sweep "
                                         "of Tarvo wrote under this name:")
                        : QStringLiteral(". These files are there already and are not ones a "
                                         "sweep of Tarvo wrote under these names:")) +
                   kCrLf + list + kCrLf + kCrLf +
                   (one ? QStringLiteral("Write the sweep's file over it? No leaves it as it is "
                                         "and runs no sweep; choose another name for ")
                        : QStringLiteral("Write the sweep's files over them? No leaves them as "
                                         "they are and runs no sweep; choose other names for ")) +
                   names + QStringLiteral(" in Setups > Frequency Sweep."),
               style, QStringLiteral("Frequency Sweep")) == mb::Yes;
    if (userSaidNo != nullptr) {
        *userSaidNo = !yes && waited;
    }
    LogLine(QStringLiteral("Frequency sweep: %1 file(s) at its files' names not written by the "
                           "program (%2): ")
                .arg(found.size())
                .arg(found.first()) +
            (yes ? QStringLiteral("written over, as the user answered")
                 : QStringLiteral("left as they are, the sweep is not run")));
    if (yes) {
        for (const QString& path : found) {
            g_agreed.append({path, StampOfFile(path)});
        }
    }
    return yes;
}

namespace {

// The folder's own path, not a link's: two names of one file are one name here.
QString heldPath(const QString& path) {
    const QFileInfo info(path);
    // Not the cleaned absolute path: ".." after a link leads up from the link's target.
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// A data file named as a step's pattern file (pp.P3) is held as the whole set of pattern files
// (pp.P): a sweep into pattern files pp and one whose data file is pp.P3 write the same file.
QString heldKey(const QString& path, bool dataFile) {
    static const QRegularExpression stepName(QStringLiteral("\\.P[1-9][0-9]*$"));
    QString held = heldPath(path);
    if (dataFile) {
        held.replace(stepName, QStringLiteral(".P"));
    }
    return held;
}

// A socket bound to a name of its own in the abstract namespace stands for the held name: no
// file is written for it, and the kernel lets it go with the process. -1 when another holds it,
// -2 when it cannot be told.
int holdName(const QString& key) {
    const QByteArray name =
        QByteArrayLiteral("Tarvo sweep ") + QByteArray::number(::getuid()) + ' ' +
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -2;
    }
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;  // the caller tells why
        return error == EADDRINUSE ? -1 : -2;
    }
    return fd;
}

}  // namespace

namespace {

// The sweep is not run for its data file's name: the log and the user are told why.
bool notRunForItsDataFile(const QString& logged, const QString& told) {
    LogLine(QStringLiteral("Frequency sweep not run: the data file ") + logged);
    MsgBox(QStringLiteral("The data file ") + told +
               QStringLiteral(" It is not run: choose another name for Data File in Setups > "
                              "Frequency Sweep."),
           mb::OKOnly | mb::Exclamation, QStringLiteral("Frequency Sweep"));
    return false;
}

}  // namespace

SweepNamesHold::~SweepNamesHold() {
    for (const int fd : m_held) {
        ::close(fd);
    }
}

bool SweepNamesHold::take() {
    // A data file that is the file the sweep reads its frequencies from would be written over
    // them, and the next sweep would take the numbers of its report for frequencies.
    if (const CalcState& cs = calcState(); writesDataFile() && bitSet(cs.SweepOptions, 5)) {
        const QFileInfo data(cs.SweepDataFileName);
        const QFileInfo freqs(cs.SweepFreqFileName);
        if (!cs.SweepFreqFileName.isEmpty() &&
            (QDir::cleanPath(data.absoluteFilePath()) ==
                 QDir::cleanPath(freqs.absoluteFilePath()) ||
             (data.exists() && freqs.exists() &&
              data.canonicalFilePath() == freqs.canonicalFilePath()))) {
            return notRunForItsDataFile(
                cs.SweepDataFileName +
                    QStringLiteral(" is the file the sweep reads its frequencies from"),
                data.fileName() +
                    QStringLiteral(" is the file this sweep reads its frequencies from, so the "
                                   "sweep would write its data over them."));
        }
    }
    // Nor may a step's pattern file take the frequency file's name.
    if (const CalcState& cs = calcState();
        writesPatternFiles() && bitSet(cs.SweepOptions, 5) && !cs.SweepFreqFileName.isEmpty()) {
        const QFileInfo freqs(cs.SweepFreqFileName);
        const QString freqPath = QDir::cleanPath(freqs.absoluteFilePath());
        const QString canonical = freqs.exists() ? freqs.canonicalFilePath() : QString();
        for (int32_t step = 1; step <= stepCount(); ++step) {
            const QFileInfo pattern(patternFilePath(step));
            if (QDir::cleanPath(pattern.absoluteFilePath()) != freqPath &&
                (canonical.isEmpty() || !pattern.exists() ||
                 pattern.canonicalFilePath() != canonical)) {
                continue;
            }
            LogLine(QStringLiteral("Frequency sweep not run: its pattern file ") +
                    pattern.filePath() +
                    QStringLiteral(" is the file the sweep reads its frequencies from"));
            MsgBox(QStringLiteral("The pattern file of step %1, ").arg(step) + pattern.fileName() +
                       QStringLiteral(", is the file this sweep reads its frequencies from, so "
                                      "the sweep would write a pattern over them. It is not run: "
                                      "choose another name for Pattern Plots in Setups > "
                                      "Frequency Sweep."),
                   mb::OKOnly | mb::Exclamation, QStringLiteral("Frequency Sweep"));
            return false;
        }
    }
    struct Name {
        QString path;
        QString shown;
        QString setting;
        bool dataFile = false;
    };
    std::vector<Name> names;
    if (writesPatternFiles()) {
        const QString base = SweepPlotBase(calcState().SweepPlotFileName);
        names.push_back({base + QStringLiteral(".P"),
                         QStringLiteral("the pattern files ") + QFileInfo(base).fileName() +
                             QStringLiteral(".P#"),
                         QStringLiteral("Pattern Plots")});
    }
    if (writesDataFile()) {
        names.push_back({calcState().SweepDataFileName,
                         QFileInfo(calcState().SweepDataFileName).fileName(),
                         QStringLiteral("Data File"), true});
    }
    QStringList busy;
    QStringList settings;
    QStringList keys;
    for (const Name& n : names) {
        const QString key = heldKey(n.path, n.dataFile);
        // This sweep's own names met twice are held once, not refused as another's; but a data
        // file named as one of its own pattern files would have its lines and a step's pattern
        // written into one file, and one of them lost.
        if (keys.contains(key)) {
            if (n.dataFile && key != heldPath(n.path)) {
                return notRunForItsDataFile(
                    n.path + QStringLiteral(" is one of the sweep's own pattern files"),
                    n.shown + QStringLiteral(" is named as one of this sweep's pattern files (") +
                        QFileInfo(key).fileName() +
                        QStringLiteral("#), so the sweep would write its data and a step's "
                                       "pattern into one file."));
            }
            continue;
        }
        keys << key;
        const int fd = holdName(key);
        if (fd >= 0) {
            m_held.push_back(fd);
        } else if (fd == -1) {
            busy << n.shown;
            settings << n.setting;
        } else {
            LogLine(QStringLiteral("** Sweep files ") + n.path +
                    QStringLiteral(" not held for this session: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    if (busy.isEmpty()) {
        return true;
    }
    LogLine(QStringLiteral("Frequency sweep not run: another session's sweep writes ") +
            busy.join(QStringLiteral(", ")));
    MsgBox(QStringLiteral("Another Tarvo session is running a frequency sweep that writes ") +
               namesText(busy) +
               QStringLiteral(". This sweep would remove or write over its files, so it is not "
                              "run. Run it again when that sweep has ended, or choose another "
                              "name for ") +
               namesText(settings) + QStringLiteral(" in Setups > Frequency Sweep."),
           mb::OKOnly | mb::Exclamation, QStringLiteral("Frequency Sweep"));
    return false;
}

void BeginSweep() {
    CalcState& s = calcState();
    deriveStepCount();
    SetPatternDims();
    plots().clearSweepTraceBlock();
    s.SweepStep = 1;
    g_end = SweepEnd{0, stepCount(), false};
    g_dataFileLeft = false;
    g_failedStepPattern.clear();
    g_failedStepPatternKept.clear();
    g_failedFirstData.clear();
    if (!planeWave()) {
        g_sweepResults.ReDim(1, stepCount() + 1, 1, std::max(sourceCount(), 1), 1, 3);
    }
}

void SetSweepStepFrequency() {
    CalcState& s = calcState();
    if (bitSet(s.SweepOptions, 5)) {
        const int32_t k = s.SweepStep;
        // A step beyond the list (a count that outgrew the file) keeps the last frequency.
        if (k >= 1 && k <= static_cast<int32_t>(s.SweepFreqList.size())) {
            s.CurFreqMHz = s.SweepFreqList[static_cast<size_t>(k - 1)];
        } else if (!s.SweepFreqList.empty()) {
            s.CurFreqMHz = s.SweepFreqList.back();
        }
    } else {
        const long double f =
            static_cast<long double>(s.SweepStartMHz) +
            static_cast<long double>(s.SweepStep - 1) * static_cast<long double>(s.SweepStepMHz);
        s.CurFreqMHz = static_cast<float>(f);
    }
    MarkDescChanged(5, true);
    RecalcZAtFrequency();
}

QString SweepPlotBase(const QString& chosen) {
    static const QRegularExpression stepExt(QStringLiteral("\\.[Pp][0-9]+$"));
    QString base = chosen;
    base.remove(stepExt);
    return base;
}

namespace {

// Whether the user agreed before the sweep began to have path written over, and it is as it
// was then.
bool agreedToWriteOver(const QString& path) {
    return std::any_of(g_agreed.cbegin(), g_agreed.cend(), [&path](const auto& agreed) {
        return agreed.first == path && UnchangedSince(path, agreed.second);
    });
}

// Stops the step unless the sweep may write path, a file it writes as kind, anew: nothing there,
// a file a sweep wrote as that kind, or one the user agreed to have written over. A file come
// there since the sweep was checked (a copy, another program's save) is his.
void mayWriteAnew(const QString& path, OwnFileKind kind) {
    // A link by the name is the user's as a FIFO there is: the sweep stops rather than put a file
    // of its own in its place.
    QString refused = ReplaceRefusalFor(OwnRoad::SweepStepFile, path, false);
    if (refused.isEmpty() && QFileInfo(path).isFile() && !IsOwnFileOf(path, kind) &&
        !agreedToWriteOver(path)) {
        const bool asked =
            std::any_of(g_agreed.cbegin(), g_agreed.cend(),
                        [&path](const auto& agreed) { return agreed.first == path; });
        refused = asked ? QStringLiteral(
                              "the sweep did not write it, and it has changed since the sweep "
                              "asked before its first step")
                        : QStringLiteral(
                              "the sweep did not write it as it is now, and did not ask about "
                              "it before its first step (it was not there then, or a sweep "
                              "wrote it and it has changed since)");
    }
    if (!refused.isEmpty()) {
        raiseError(WriteErrorNumber(refused),
                   path + QStringLiteral(" was left as it is: ") + refused);
    }
}

void writeSweepPatternFile() {
    const CalcState& s = calcState();
    if (!writesPatternFiles()) {
        return;
    }
    const QString path = patternFilePath(s.SweepStep);
    mayWriteAnew(path, OwnFileKind::SweepPattern);
    if (patternView().Is3D) {
        sweepPort().writeTraceFile(path, QStringLiteral("3"), true, true);
    } else {
        sweepPort().writeTraceFile(path, patternLayout().PlotTypeLetter, false, false);
    }
    RecordOwnFile(path, OwnFileKind::SweepPattern);
}

// The data file is begun anew by the first step; every later step adds to the file the step
// before left, and to nothing put in its place or changed since.
void checkDataFile() {
    const CalcState& s = calcState();
    const QString& path = s.SweepDataFileName;
    if (s.SweepStep <= 1) {
        mayWriteAnew(path, OwnFileKind::SweepData);
        return;
    }
    QString refused = ReplaceRefusalFor(OwnRoad::SweepStepFile, path, false);
    struct stat st {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (refused.isEmpty() && there && !UnchangedSince(path, g_dataAfterStep)) {
        refused = QStringLiteral(
                      "it is not the data file as the sweep's step %1 left it (put "
                      "there or changed since)")
                      .arg(s.SweepStep - 1);
    } else if (refused.isEmpty() && !there && g_dataAfterStep.valid) {
        // Begun again, it would hold the later steps only, without its head.
        refused = QStringLiteral(
                      "it is gone since the sweep's step %1 wrote it (moved or "
                      "removed), and a new one would hold the later steps only")
                      .arg(s.SweepStep - 1);
    }
    if (!refused.isEmpty()) {
        g_dataFileLeft = !UnchangedSince(path, g_dataAfterStep);
        raiseError(WriteErrorNumber(refused),
                   path + QStringLiteral(" was left as it is: ") + refused);
    }
}

void writeStepReports() {
    const CalcState& s = calcState();
    const int32_t opts = s.SweepOptions;
    int32_t d = s.SweepStep == 1 ? 1 : 2;
    SweepPort& port = sweepPort();
    if (bitSet(opts, 2)) {
        if (bitSet(opts, 3)) {
            const int32_t dest = bitSet(cfg().MiscFlags, 1) ? d + 4 : d;
            port.writeStepReport(108, dest, d == 1);
        } else {
            port.writeStepReport(107, d, patternView().Is3D);
        }
        d = 2;
    }
    if (bitSet(opts, 4) && !planeWave()) {
        port.writeStepReport(105, d, false);
        d = 2;
    }
    if (bitSet(opts, 6)) {
        port.writeStepReport(106, d, false);
        d = 2;
    }
    if (bitSet(opts, 8)) {
        port.writeStepReport(104, d, false);
        d = 2;
    }
    if (bitSet(opts, 10) && !patternView().Is3D) {
        port.writeStepReport(114, d, false);
    }
}

// LastZ, LastZ_sorted and a Touchstone file per source, of the steps taken.
void writeLastZFiles() {
    WriteLastZFile();
    WriteLastZSortedFile();
    if (!planeWave()) {
        const QString z0Key = GetSpecialOption(QStringLiteral("S1PZ0"), VVariant(QString()),
                                               QualDataType::Text, 0, VVariant(), VVariant(), true)
                                  .toText();
        const QString paramType =
            GetSpecialOption(QStringLiteral("S1PParamType"), VVariant(QStringLiteral("S")),
                             QualDataType::Text, 0)
                .toText();
        const QString format =
            GetSpecialOption(QStringLiteral("S1PFormat"), VVariant(QStringLiteral("MA")),
                             QualDataType::Text, 0)
                .toText();
        const float z0 = z0Key == QStringLiteral("ALT") ? altZ0() : 50.0f;
        for (int32_t src = 1; src <= sourceCount(); ++src) {
            WriteTouchstoneFile(paramType, format, z0, src, true);
        }
    }
}

// LastZ, LastZ_sorted and a Touchstone file per source; what an older sweep left goes. The box
// of a stopped sweep names the files that hold its steps, and any sweep says which it could not
// write.
void writeResultFiles() {
    g_failed.clear();
    g_notRemoved.clear();
    g_failedPaths.clear();
    const int32_t done = g_end.stepsDone;
    // At a session end nobody sees the box that names what was removed: an older sweep's
    // results stay rather than go without a word.
    const bool sessionEnds = boxWait() == BoxWait::SessionEnd;
    if (sessionEnds) {
        LogLine(QStringLiteral("Sweep ended with the session: older sweeps' files are left"));
    }
    // A sweep that did no step (a full disk at its first file) replaced nothing of an older one,
    // unless its failed first step wrote its pattern file over the older sweep's first: the older
    // set is then broken, and goes as after any step.
    const bool replacedOlder =
        done > 0 || (!g_failedStepPattern.isEmpty() && g_failedStepPatternWasOlder);
    QStringList removed =
        sessionEnds || !replacedOlder ? QStringList() : removeOlderSweepFiles(done);
    // The failed step's own pattern file is no older sweep's; beside none, it goes alone.
    const QString failedStepPath = std::exchange(g_failedStepPattern, QString());
    const QString failedStepFile = QFileInfo(failedStepPath).fileName();
    const bool failedStepRemoved =
        !failedStepFile.isEmpty() &&
        (removed.removeAll(failedStepFile) > 0 ||
         (!replacedOlder && !sessionEnds &&
          RemoveOwnFileOf(OwnRoad::SweepOlderFiles, OwnFileKind::SweepPattern, failedStepPath)));
    // Nor are the result files of the last sweep that calculated anything emptied by one that
    // calculated nothing: they may be another sweep's than the older set it broke.
    if (done > 0) {
        writeLastZFiles();
    }
    g_end.filesNotWritten = !g_failed.isEmpty() || !g_notRemoved.isEmpty();
    QString text = g_stopText;
    g_stopText.clear();
    const bool onlyTold = text.isEmpty() && !g_end.filesNotWritten;
    // A cancel shows no box of its own: one shown for the files begins with it.
    if (text.isEmpty() && g_end.cancelled &&
        (failedStepRemoved || !removed.isEmpty() || g_end.filesNotWritten)) {
        text = QStringLiteral("The ") + sweepKindText() +
               QStringLiteral(" sweep was cancelled at step %1 of %2.\r\n")
                   .arg(std::min(done + 1, std::max(g_end.stepCount, 1)))
                   .arg(g_end.stepCount);
    }
    if (!text.isEmpty()) {
        const QString held = sweepFilesText(done);
        if (!held.isEmpty() && done == 0) {
            text +=
                QStringLiteral("No step was calculated; the result files are left as they were.");
        } else if (!held.isEmpty()) {
            text += QStringLiteral("%1 hold the %2 step%3 calculated before it.")
                        .arg(held)
                        .arg(done)
                        .arg(done == 1 ? QString() : QStringLiteral("s"));
        }
    }
    if (failedStepRemoved) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                QStringLiteral("Removed as the pattern file of the step that failed: ") +
                failedStepFile + QLatin1Char('.');
    }
    if (const QString data = std::exchange(g_failedFirstData, QString()); !data.isEmpty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + data;
    }
    if (const QString kept = std::exchange(g_failedStepPatternKept, QString()); !kept.isEmpty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + kept +
                QStringLiteral(
                    " holds the pattern of the step that failed, in the place of the "
                    "file you agreed to have written over.");
    }
    // A sweep that completed tells it too: the user may have looked for those files.
    if (!removed.isEmpty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                QStringLiteral("Removed as an older sweep's: ") + namesText(rangedNames(removed)) +
                QLatin1Char('.');
    }
    if (!g_notRemoved.isEmpty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                QStringLiteral(
                    "An older sweep's files that could not be removed stand beside "
                    "this sweep's: ") +
                namesText(rangedNames(g_notRemoved)) + QLatin1Char('.');
    }
    if (!g_failed.isEmpty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                QStringLiteral("Not written: ") + namesText(g_failed) + QLatin1Char('.');
    }
    g_agreed.clear();
    g_dataFileLeft = false;
    if (!text.isEmpty()) {
        MsgBox(text, onlyTold ? mb::Information : mb::Exclamation);
    }
}

}  // namespace

void NoteStepFailureUntold(const QString& why) {
    g_untoldStepFailure = why;
}

namespace {

// The first step begins the data file, so what a failed one wrote there is that broken step
// alone: it goes, as the failed step's pattern file goes, unless it took the place of a file the
// user agreed to give up.
// before: the file at the name as the step began; one the step did not touch (it failed before
// its first line, on a full disk) is an older sweep's or the user's, and stays without a word.
void endFailedFirstData(const FileStamp& before) {
    const QString& path = calcState().SweepDataFileName;
    const QString name = QFileInfo(path).fileName();
    if (before.valid && UnchangedSince(path, before)) {
        return;
    }
    if (std::any_of(g_agreed.cbegin(), g_agreed.cend(),
                    [&](const auto& agreed) { return agreed.first == path; })) {
        ForgetOwnFile(path);
        g_failedFirstData = name + QStringLiteral(
                                       " holds the data of the step that failed, in the place of "
                                       "the file you agreed to have written over.");
    } else if (RemoveOwnFileOf(OwnRoad::SweepDataStep, OwnFileKind::SweepData, path)) {
        g_failedFirstData = QStringLiteral("Removed as the data file of the step that failed: ") +
                            name + QLatin1Char('.');
    } else if (QFileInfo::exists(path)) {
        g_failedFirstData = name + QStringLiteral(" holds the data of the step that failed.");
    }
}

}  // namespace

void FinishSweepStep() {
    CalcState& s = calcState();
    if (s.SweepStep <= 1) {
        g_lastWholeStep.reset();
    }
    if (calcResults().DataStatus != 0) {
        if (runDriverState().CurMMCode == 109) {
            s.SweepOptions &= ~sweepbit::On;
        }
        stopSweep(std::exchange(g_untoldStepFailure, QString()));
    } else {
        const bool swr = bitSet(changeState().SweepFlags, 1);
        // A failing pattern file or report ends the sweep like a failed run; the result files of
        // the steps done so far are still written.
        bool stepFailed = false;
        QString failure;
        // A step whose reports do not all get into the data file is taken out of it again, so
        // that the file ends with the last whole step.
        const bool toDataFile = !swr && bitSet(s.SweepOptions, 13);
        const FileStamp dataBefore =
            toDataFile && s.SweepStep > 1 ? StampOfFile(s.SweepDataFileName) : FileStamp{};
        const FileStamp firstDataBefore =
            toDataFile && s.SweepStep <= 1 ? StampOfFile(s.SweepDataFileName) : FileStamp{};
        bool reportsBegun = false;
        QString patternWritten;
        bool patternWasOlder = false;
        try {
            // A data file the step could not add to stops it before its pattern file takes the
            // place of one the user agreed to trade for it.
            if (toDataFile) {
                checkDataFile();
            }
            if (!swr) {
                patternWasOlder = writesPatternFiles() && IsOwnFileOf(patternFilePath(s.SweepStep),
                                                                      OwnFileKind::SweepPattern);
                writeSweepPatternFile();
                if (writesPatternFiles()) {
                    patternWritten = patternFilePath(s.SweepStep);
                }
            }
            if (!planeWave()) {
                for (int32_t src = 1; src <= sourceCount(); ++src) {
                    float r = 0;
                    float x = 0;
                    sweepPort().sourceImpedance(src, r, x);
                    if (hasResult(s.SweepStep, src)) {
                        g_sweepResults(s.SweepStep, src, 1) = s.CurFreqMHz;
                        g_sweepResults(s.SweepStep, src, 2) = r;
                        g_sweepResults(s.SweepStep, src, 3) = x;
                    }
                }
            }
            if (toDataFile) {
                checkDataFile();
                reportsBegun = true;
                writeStepReports();
            }
        } catch (const VBError& e) {
            LogLine(QStringLiteral("**Error number ") + QString::number(e.number()) +
                    QStringLiteral(" in sweep step ") + QString::number(s.SweepStep) +
                    QStringLiteral(": ") + e.description());
            stepFailed = true;
            failure = e.description();
            const FileStamp dataNow = StampOfFile(s.SweepDataFileName);
            if (!CutBackOwnFile(OwnRoad::SweepDataStep, s.SweepDataFileName, dataBefore) &&
                reportsBegun && dataBefore.valid && dataNow.valid &&
                dataNow.dev == dataBefore.dev && dataNow.ino == dataBefore.ino &&
                dataNow.size > dataBefore.size) {
                failure += QStringLiteral(
                               " %1 was changed while this step wrote to it: it is left "
                               "as it is, with the lines this step wrote.")
                               .arg(s.SweepDataFileName);
            }
        }
        if (stepFailed && reportsBegun && s.SweepStep <= 1) {
            endFailedFirstData(firstDataBefore);
        }
        if (stepFailed) {
            // Written where the user agreed to give up his file, it stays: taking it away as the
            // failed step's would leave him neither.
            if (std::any_of(g_agreed.cbegin(), g_agreed.cend(),
                            [&](const auto& agreed) { return agreed.first == patternWritten; })) {
                ForgetOwnFile(patternWritten);
                g_failedStepPatternKept = QFileInfo(patternWritten).fileName();
                patternWritten.clear();
            }
            g_failedStepPattern = patternWritten;
            g_failedStepPatternWasOlder = patternWasOlder;
            stopSweep(failure);
            // What the plots show is the last step its files hold, or none.
            if (writesPatternFiles()) {
                if (g_lastWholeStep) {
                    calcResults() = *g_lastWholeStep;
                    s.CurFreqMHz = g_lastWholeStepMHz;
                } else {
                    calcResults().DataStatus = 2;
                }
            }
            g_lastWholeStep.reset();
        } else {
            if (toDataFile) {
                RecordOwnFile(s.SweepDataFileName, OwnFileKind::SweepData);
                g_dataAfterStep = StampOfFile(s.SweepDataFileName);
            }
            g_end.stepsDone = s.SweepStep;
            if (writesPatternFiles() && s.SweepStep < s.SweepStepCount) {
                g_lastWholeStep = std::make_unique<CalcResults>(calcResults());
                g_lastWholeStepMHz = s.CurFreqMHz;
            }
            s.SweepStep += 1;
            if (s.SweepStep <= s.SweepStepCount) {
                return;
            }
            if (s.SweepStepCount > 1) {
                changeState().SweepFlags |= 1;
            }
            AutoReportOptions() = -1;
        }
    }
    writeResultFiles();
    AutoReportOptions() = -1;
}

void CancelSweep() {
    CalcState& s = calcState();
    g_end.cancelled = true;
    s.SweepStep = s.SweepStepCount + 1;
    keepStepsDone();
    // What the tables hold is one step of an unfinished sweep, not a result.
    calcResults().DataStatus = 2;
    writeResultFiles();
    AutoReportOptions() = -1;
}

// ---- Result files ------------------------------------------------------------------------------

QStringList SweepOutputFiles(int32_t stepsDone) {
    QStringList files;
    if (writesPatternFiles()) {
        for (int32_t k = 1; k <= stepsDone; ++k) {
            files << patternFilePath(k);
        }
    }
    if (writesDataFile() && stepsDone > 0) {
        files << calcState().SweepDataFileName;
    }
    files << workFileNames().lastZPath << workFileNames().lastZSortedPath;
    if (!planeWave()) {
        for (int32_t src = 1; src <= sourceCount(); ++src) {
            files << touchstonePath(src);
        }
    }
    return files;
}

QString SweepKindWord() {
    return sweepKindText();
}

QString SweepFilesInWords() {
    QStringList names;
    if (writesPatternFiles()) {
        names << QDir::toNativeSeparators(patternFilePath(1)) +
                     (stepCount() > 1 ? QStringLiteral(" to ") +
                                            QFileInfo(patternFilePath(stepCount())).fileName()
                                      : QString());
    }
    if (writesDataFile()) {
        names << QDir::toNativeSeparators(calcState().SweepDataFileName);
    }
    names << QDir::toNativeSeparators(workFileNames().lastZPath)
          << QFileInfo(workFileNames().lastZSortedPath).fileName();
    if (!planeWave()) {
        for (int32_t src = 1; src <= sourceCount(); ++src) {
            names << QFileInfo(touchstonePath(src)).fileName();
        }
    }
    return names.join(QStringLiteral(", "));
}

void WriteLastZFile() {
    QStringList lines;
    SweepPort& port = sweepPort();
    lines << quoted(PgmTitle(false));
    lines << quoted(descTitle()) + QLatin1Char(',') + quoted(port.dateText());
    if (planeWave()) {
        lines << planeWaveLine();
    } else {
        const float z0 = altZ0();
        lines << quoted(QStringLiteral("Alt Z0: ")) + QLatin1Char(',') + num(z0);
        lines << QString::fromLatin1(
            R"x("Freq MHz","Src #","R","X","SWR (50 ohms)","SWR (alt. Z0)")x");
        for (int32_t k = 1; k <= resultRows(); ++k) {
            for (int32_t s = 1; s <= sourceCount(); ++s) {
                const float r = result(k, s, 2);
                const float x = result(k, s, 3);
                lines << QStringList{num(result(k, s, 1)), QString::number(s), num(r), num(x),
                                     swrItem(r, x, 50.0f), swrItem(r, x, z0)}
                             .join(QLatin1Char(','));
            }
        }
    }
    const int32_t err = writeLines(workFileNames().lastZPath, lines);
    if (err != 0) {
        LogLine(QStringLiteral("**Error number ") + QString::number(err) +
                QStringLiteral(" writing LastZ.txt."));
    }
}

void WriteLastZSortedFile() {
    QStringList lines;
    lines << quoted(PgmTitle(false));
    lines << quoted(descTitle()) + QLatin1Char(',') + quoted(sweepPort().dateText());
    if (planeWave()) {
        lines << planeWaveLine();
    } else {
        lines << QString::fromLatin1(
            R"x("Src #","Freq MHz","R","X","SWR (50 ohms)","Ret. loss dB")x");
        for (int32_t s = 1; s <= sourceCount(); ++s) {
            for (int32_t k = 1; k <= resultRows(); ++k) {
                const float r = result(k, s, 2);
                const float x = result(k, s, 3);
                lines << QStringList{QString::number(s),
                                     num(result(k, s, 1)),
                                     num(r),
                                     num(x),
                                     swrItem(r, x, 50.0f),
                                     num(ReturnLossDb(r, x, 50.0f))}
                             .join(QLatin1Char(','));
            }
        }
    }
    writeLines(workFileNames().lastZSortedPath, lines);
}

QString FormatTouchstoneValue(float value, int32_t style, bool dotDecimal) {
    if (style == 0) {
        return FormatSigDigits(value, 6, dotDecimal);
    }
    const float v = style == 2 ? ClampDb(value) : value;
    QString text = FormatDecimals(v, 3, 3, false);
    if (dotDecimal) {
        const int at = text.indexOf(DecimalDelim());
        if (at >= 0) {
            text[at] = QLatin1Char('.');
        }
    }
    return text;
}

void WriteTouchstoneFile(const QString& paramTypeIn, const QString& formatIn, float z0,
                         int32_t source, bool dotDecimal) {
    QString paramType = paramTypeIn.toUpper();
    QString format = formatIn.toUpper();
    if (paramType != QStringLiteral("S") && paramType != QStringLiteral("Z")) {
        paramType = QStringLiteral("S");
    }
    if (format == QStringLiteral("DB")) {
        if (paramType != QStringLiteral("S")) {
            format = QStringLiteral("MA");
        }
    } else if (format != QStringLiteral("MA") && format != QStringLiteral("RI")) {
        format = QStringLiteral("MA");
    }
    const QString reference = paramType == QStringLiteral("Z")
                                  ? QStringLiteral("1")
                                  : ToDotDecimal(GeneralFormSng(z0, false));

    QStringList lines;
    lines << QStringLiteral("! ") + PgmTitle(false);
    lines << QStringLiteral("! ") + sweepPort().dateText();
    lines << QStringLiteral("! ") + descTitle();
    lines << QStringLiteral("! Source ") + QString::number(source);
    lines << QStringLiteral("!");
    lines << QStringLiteral("# MHZ ") + paramType + QLatin1Char(' ') + format +
                 QStringLiteral(" R ") + reference;
    for (int32_t k = 1; k <= resultRows(); ++k) {
        const float r = result(k, source, 2);
        const float x = result(k, source, 3);
        float a = r;
        float b = x;
        if (paramType == QStringLiteral("S")) {
            const CplxSng g = ReflCoef(r, x, z0);
            a = g.re;
            b = g.im;
        }
        QString first;
        QString second;
        if (format == QStringLiteral("RI")) {
            first = FormatTouchstoneValue(a, 0, dotDecimal);
            second = FormatTouchstoneValue(b, 0, dotDecimal);
        } else {
            const PolarSng p = RectToPolarSng(a, b);
            if (format == QStringLiteral("MA")) {
                first = FormatTouchstoneValue(p.mag, 0, dotDecimal);
            } else {
                first = p.mag > 0.00001f
                            ? FormatTouchstoneValue(20.0f * std::log10(p.mag), 2, dotDecimal)
                            : FormatTouchstoneValue(-99.99f, 2, dotDecimal);
            }
            second = FormatTouchstoneValue(p.ang, 1, dotDecimal);
        }
        lines << FormatSigDigits(result(k, source, 1), 6, true) + QLatin1Char(' ') + first +
                     QLatin1Char(' ') + second;
    }
    const QString path = touchstonePath(source);
    const int32_t err = writeLines(path, lines);
    if (err != 0) {
        LogLine(QStringLiteral("**Error number ") + QString::number(err) +
                QStringLiteral(" writing ") + AddInstSuffix(QStringLiteral("LastZ"), false) +
                QStringLiteral("_src") + QString::number(source) + QStringLiteral(".s1p"));
    }
}
