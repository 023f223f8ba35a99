#include "app/startupnotices.h"

#include "app/ccmenus.h"
#include "app/instances.h"
#include "app/keptwork.h"
#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "files/fileservices.h"
#include "model/upkeep.h"
#include "state/filestate.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTitle = QStringLiteral("Notice");
const QString kChangeNow = QStringLiteral(
    "in an earlier version of TARVO. Would you like to "
    "change it now?");

// The stored value of a "Cfg" key when it reads as a number.
bool cfgNumber(const QString& key, float& value) {
    double number = 0;
    if (!ParseLocalNumber(ToLocalDecimal(ReadSettingText(section::Cfg, key).trimmed()), number)) {
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

// One notice: pending while its flag is not "0"; asks while the value is too high; done when
// the value is fine or the user changed it.
template <typename TooHigh, typename Change>
void notice(const QString& flagKey, const QString& valueKey, TooHigh tooHigh,
            const QString& prompt1, const QString& prompt2, Change change) {
    if (GetSettingsValue(flagKey, VVariant(QStringLiteral("-1"))) == QLatin1String("0")) {
        return;
    }
    float value = 0;
    if (!cfgNumber(valueKey, value)) {
        return;  // asked again at the next start
    }
    bool done = true;
    bool dontShow = false;
    if (tooHigh(value)) {
        QString answer;
        AskYesNoAll(prompt1 + GeneralFormSng(value) + prompt2, kTitle, answer, 1, dontShow);
        done = answer == QLatin1String("Y");
        if (done) {
            change();
        }
    }
    if (done || dontShow) {
        SetSettingsValue(flagKey, VVariant(QStringLiteral("0")));
    }
}

// What earlier sessions kept of the user's work, or lost: told at each start until the user has
// seen it. Only files the program recorded as written count, whatever else bears their names.
void keptWorkNotice() {
    const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessions);
    if (untold.isEmpty()) {
        return;
    }
    QStringList texts;
    QStringList descriptions;
    QStringList lost;
    QStringList notes;
    QStringList unfinished;
    QStringList vanished;
    QStringList changed;
    QStringList names;
    QStringList ids;
    for (const KeptWork& w : untold) {
        ids << w.id;
        if (w.kind == keptkind::Lost) {
            lost << w.what;
            names << QStringLiteral("lost: ") + w.what;
            continue;
        }
        // Work cut off half done, about no log.
        if (w.kind == keptkind::Note && w.path.isEmpty()) {
            unfinished << w.what;
            names << QStringLiteral("unfinished: ") + w.what;
            continue;
        }
        if (w.kind == keptkind::Note) {
            QString note = w.what;
            // Where that log is now: this start may have begun it anew, or kept it. Its own log
            // is known by what it did: a file made anew may have the number of the one removed.
            if (!w.path.isEmpty()) {
                const QString where = QDir::toNativeSeparators(w.path);
                const bool own = w.path == sessionLog().path;
                if (own && EarlierLogKept()) {
                    note += QStringLiteral(
                                " That log is kept, with this session's lines below "
                                "its own, in ") +
                            where + QLatin1Char('.');
                } else if (!own && w.stands) {
                    note += QStringLiteral(" That log is in ") + where + QLatin1Char('.');
                } else {
                    note += QStringLiteral(
                        " That log is no longer there (removed or begun anew), "
                        "so the lines it held are lost.");
                }
            }
            notes << note;
            names << QStringLiteral("told: ") + note;
            continue;
        }
        QString line = QDir::toNativeSeparators(w.path) +
                       (w.what.isEmpty() ? QString() : QStringLiteral("\n    ") + w.what);
        if (w.vanished) {
            (w.nameTakenSince ? changed : vanished) << line;
            names << QStringLiteral("gone: ") + QFileInfo(w.path).fileName();
            continue;
        }
        if (w.emptiedAtLogout) {
            line += QStringLiteral("\n    ") + EmptiedAtLogoutWarning().trimmed();
        }
        (w.kind == keptkind::Description ? descriptions : texts) << line;
        names << QFileInfo(w.path).fileName();
    }
    LogLine(QStringLiteral("Kept work told: ") + names.join(QStringLiteral(", ")));
    QString text;
    if (!lost.isEmpty()) {
        text += QStringLiteral(
                    "When an earlier session ended, work could not be kept anywhere "
                    "and is lost:\n\n") +
                lost.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n");
    }
    if (!vanished.isEmpty()) {
        text += QStringLiteral(
                    "Work an earlier session could keep only in a folder the system empties at "
                    "logout or a restart is no longer there. Unless you moved it yourself, it "
                    "was emptied with that folder and is lost:\n\n") +
                vanished.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    }
    // Edited by the user (saved by a rename), or another file put there after a logout: which,
    // only he knows.
    if (!changed.isEmpty()) {
        text += QStringLiteral(
                    "Work an earlier session could keep only in a folder the system empties at "
                    "logout or a restart is no longer in the file it was kept in: the file by "
                    "that name has changed since, or is another. Unless you changed or replaced "
                    "it yourself, the work was emptied with that folder and is lost:\n\n") +
                changed.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    }
    if (!notes.isEmpty()) {
        text += QStringLiteral("An earlier session ended before you saw this:\n\n") +
                notes.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n");
    }
    if (!unfinished.isEmpty()) {
        text += QStringLiteral("An earlier session ended before its work was done:\n\n") +
                unfinished.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n");
    }
    if (!texts.isEmpty()) {
        text += QStringLiteral(
                    "Texts a session ended without saving into their own file are kept in:\n\n") +
                texts.join(QLatin1Char('\n')) +
                QStringLiteral("\n\nOpen them with File > Edit File.\n\n");
    }
    if (!descriptions.isEmpty()) {
        text += QStringLiteral("Descriptions that were not saved are kept in:\n\n") +
                descriptions.join(QLatin1Char('\n')) +
                QStringLiteral("\n\nOpen them with File > Open.\n\n");
    }
    // Nobody asked for it: it waits for nobody and leaves the keyboard where the user is. Until
    // he closes it, the next start tells it again (a session end gives it up unread).
    const WhenBoxSeen seen([ids] { ForgetKeptWork(ids); });
    MsgBox(text.trimmed(),
           mb::OKOnly |
               (lost.isEmpty() && unfinished.isEmpty() && vanished.isEmpty() && changed.isEmpty()
                    ? mb::Information
                    : mb::Exclamation) |
               mb::Notice,
           kTitle);
}

// An ended session's work that no start offers, for a file of the user's where its lock was: told
// at each start while it stands, since only the user can take it away.
void hiddenSessionsNotice() {
    if (shellState().TraceViewMode) {
        return;  // a start in Trace View offers no session either
    }
    QStringList lines;
    for (int32_t n : InstancesHiddenByAForeignLock()) {
        lines << QDir::toNativeSeparators(InstanceLockPath(n)) + QStringLiteral("\n    beside ") +
                     QDir::toNativeSeparators(InstanceFolderOf(n, true, false));
    }
    if (lines.isEmpty()) {
        return;
    }
    const QString text =
        QStringLiteral(
            "An earlier session's unsaved changes are kept in an undo folder, but where "
            "that session's lock was stands a file the program did not make:\n\n") +
        lines.join(QLatin1Char('\n')) +
        QStringLiteral(
            "\n\nThe program leaves that file as it is, and so cannot tell whether that "
            "session still runs: its changes are offered to no start. Unless that session "
            "still runs, move that file away and start again, to be asked whether to begin "
            "with them.");
    LogLine(QStringLiteral("Told: ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    MsgBox(text, mb::OKOnly | mb::Exclamation | mb::Notice, kTitle);
}

}  // namespace

void ShowStartupNotices() {
    // Nobody asked for them: they stand clear of the Control Center's buttons.
    const BoxOfItsOwn news;
    keptWorkNotice();
    hiddenSessionsNotice();
    notice(
        QStringLiteral("FPNotify1"), QStringLiteral("DGSig"), [](float v) { return v >= 1.0f; },
        QStringLiteral("The default ground conductivity is "),
        QStringLiteral(" S/m. This is unusually high. Unless you have set it to represent salt "
                       "water as the default ground, the high value might be due to a bug ") +
            kChangeNow,
        [] {
            ccMenuPort().DoOptionCommand(309, 0);
            SetCfgValue(QStringLiteral("DGSig"), VVariant(cfg().DGSig), settype::Single);
            SetCfgValue(QStringLiteral("DGEps"), VVariant(cfg().DGEps), settype::Single);
        });
    notice(
        QStringLiteral("FPNotify2"), QStringLiteral("GndFileTol"), [](float v) { return v > 1.0f; },
        QStringLiteral("The ground file tolerance is "),
        QStringLiteral("%. This is unusually high; a value of  1% or less is recommended. The "
                       "high value is likely due to a bug ") +
            kChangeNow,
        [] {
            ccMenuPort().DoOptionCommand(313, 0);
            SetCfgValue(QStringLiteral("GndFileTol"), VVariant(cfg().GndFileTol), settype::Single);
        });
}

void ShowHeldImportReport() {
    FileState& fs = fileState();
    if (fs.StartupReportKind != 0 && !fs.HeldImportReport.isEmpty()) {
        ShowImportReport(fs.StartupReportKind, fs.HeldImportReport);
    }
    fs.StartupReportKind = 0;
    fs.HeldImportReport.clear();
}

void RunStartupFollowUps() {
    ShowStartupNotices();
    ShowHeldImportReport();
    int32_t result = 0;
    if (!shellState().TraceViewMode) {
        RunAutoGeomCheck(1, true, false, result, false);
    }
    if (result == 0) {
        FocusMainWindow(true);
    }
}
