#include "app/ui/programports.h"

#include "app/autolink.h"
#include "app/ccmenus.h"
#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "app/filecmds.h"
#include "app/inputdialog.h"
#include "app/keptwork.h"
#include "app/rundispatcher.h"
#include "app/startup.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/helpkey.h"
#include "app/ui/programccmenu.h"
#include "app/ui/programdispatch.h"
#include "app/ui/programenginechoice.h"
#include "app/ui/programgeomhost.h"
#include "app/ui/programundoport.h"
#include "app/ui/programutilitylists.h"
#include "app/utilitycmds.h"
#include "calc/checksport.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/msgwindow.h"
#include "common/programend.h"
#include "common/screenport.h"
#include "common/sessionlog.h"
#include "common/sessionlogcount.h"
#include "common/shellport.h"
#include "common/ui/frmmsg.h"
#include "common/ui/qtdialogport.h"
#include "common/ui/qtscreenport.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/programwirecells.h"
#include "editors/ui/programwiresquery.h"
#include "editors/ui/programwireswindow.h"
#include "files/blockfileport.h"
#include "files/descfilekinds.h"
#include "files/fileservices.h"
#include "files/qxblockfile.h"
#include "files/recordfileport.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "geometry/createtools.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "geometry/ui/qtcreatedialogs.h"
#include "geometry/ui/qtgeomdialogs.h"
#include "nec/necdeckwriter.h"
#include "platform/helpviewer.h"
#include "platform/ui/frmhelp.h"
#include "plot/ui/frmplot.h"
#include "results/patterntraces.h"
#include "results/programtracepattern.h"
#include "results/reportwriter.h"
#include "results/ui/frmeditor.h"
#include "results/ui/programfileservices.h"
#include "results/ui/programsweepport.h"
#include "results/ui/qtreportwindows.h"
#include "state/calcport.h"
#include "state/fileport.h"
#include "state/resultsport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// Everything the installation owns; one per program run.
struct ProgramPorts {
    QtDialogPort dialogPort;
    QtScreenPort screen;
    // The manual opens in its own window; F1 anywhere opens it at what is in front.
    HelpWindowViewer viewer;
    HelpKeyFilter helpKey;
    // One file port for the record and the block format (the crash restore reads the latter).
    DescFilePort filePort{&recordFilePort()};
    AppShell shell;
    CommandDispatcher commands;
    ProgramUndoPort replay;
    // Import and conversion reports open in a list window.
    ProgramFileServices fileServices;
    // The frequency sweep's entry errors in a list window.
    ProgramSweepErrorList sweepErrors;
    // The undo snapshots keep where the Wires window stands.
    ProgramWiresWindowQuery wiresQuery;
    // The geometry tools read the Wires window's cursor and selection and refresh it.
    ProgramWiresWindow wiresWindow;
    // The trace files read the pattern results and complete recalled patterns.
    ProgramTracePattern tracePattern;
    ProgramRecalledPatternMath patternMath;
    // The deck writer's stepped-diameter wires, radial screen and second-medium rule.
    ProgramNecDeckPort necDeck;
    // What the geometry tools ask of the undo store, the windows and the calculation's checks.
    ProgramGeomHost geomHost;
    // Single-value questions through the dialog port, checked until they fit.
    DialogPortInput inputs;
    // The calculation runs through the progress window.
    ProgramDispatchServices services;
    // The report commands build their text through the results port and show it in the text
    // window of its kind; the check results go to the list window.
    QtResultsPort reports;
    QtReportWindowPort reportWindows;
    // The pattern maxima and the current result's trace after every run.
    ResultsPatternBuilder patterns;
    // The engine's output offered after a failed run opens in a text window.
    EditorRunDriverPort runDriver;
    ProgramSweepPort sweep;
    // The Control Center's Options, folder, editor and import menu items.
    ProgramCCMenuPort menus;
    ProgramEngineChoicePort engineChoice;
    // The insulation and wire-loss cell commands write into the Wires window's current row.
    ProgramWireCells wireCells;
    // The Utilities menu's information lists.
    ProgramUtilityLists utilityLists;
};

// Taken down by removeProgramPorts. One still up as the process ends was left by an exit from
// inside Qt (the display gone): its windows cannot be taken down without the display, and the
// system frees the memory, so it is left standing (kept reachable).
struct PortsHolder {
    std::unique_ptr<ProgramPorts> ports;
    explicit operator bool() const { return static_cast<bool>(ports); }
    ~PortsHolder() { leftAtExit = ports.release(); }
    static inline ProgramPorts* leftAtExit = nullptr;
};
PortsHolder g_ports;

}  // namespace

AppShell& installProgramPorts() {
    g_ports.ports = std::make_unique<ProgramPorts>();
    ProgramPorts& p = *g_ports.ports;
    setDialogPort(&p.dialogPort);
    setScreenPort(&p.screen);
    setHelpViewer(&p.viewer);
    installMsgWindow();
    setFilePort(&p.filePort);
    setFatalEndHandler([] { EndPgm(false); });
    // A .QX1 or undo file is a record file unless its hidden switch says block.
    setDescFileKindFunction(&DescFileKind);
    setNotesWindowHooks({[](const QString& notesPath, bool mayCancel) {
                             frmEditor* editor = TextWindowOn(notesPath);
                             if (editor == nullptr) {
                                 return true;
                             }
                             const int answer = editor->AskSaveChanges(!mayCancel);
                             // The No holds until the description is replaced or stays.
                             editor->setExitAnswered(answer == mb::No &&
                                                     editor->holdsUnsavedText());
                             return answer != mb::Cancel;
                         },
                         [](const QString& notesPath, bool replaced) {
                             frmEditor* editor = TextWindowOn(notesPath);
                             if (editor == nullptr) {
                                 return;
                             }
                             if (!replaced) {
                                 editor->setExitAnswered(false);
                             } else if (!editor->holdsUnsavedText() || editor->exitAnswered()) {
                                 editor->close();
                             } else {
                                 // Text nobody was asked about (a request opened the description)
                                 // stays in its window, which no longer saves over the next deck's
                                 // notes.
                                 editor->letGoOfFile();
                             }
                         }});
    setUnsavedTextQuery([] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (const auto* editor = qobject_cast<frmEditor*>(w);
                editor && editor->isVisible() && editor->holdsUnsavedText()) {
                return editor->windowTitle();
            }
        }
        return QString();
    });
    setTextWindowsQuestions(
        {[](bool& asked) {
             const QWidgetList windows = QApplication::topLevelWidgets();
             asked = std::any_of(windows.cbegin(), windows.cend(), [](QWidget* w) {
                 const auto* editor = qobject_cast<frmEditor*>(w);
                 return editor && editor->isVisible() && editor->holdsUnsavedText();
             });
             return AskTextWindowsBeforeExit(QStringLiteral("automation.html#unsaved"));
         },
         [] { ForgetTextWindowsExitAnswers(); }});
    setShellPort(&p.shell);
    setDispatcherPort(&p.commands);
    setUndoPort(&p.replay);
    setFileServicesPort(&p.fileServices);
    setSweepSetupPort(&p.sweepErrors);
    setWiresWindowQuery(&p.wiresQuery);
    setWiresWindowPort(&p.wiresWindow);
    setTracePatternPort(&p.tracePattern);
    setRecalledPatternMath(&p.patternMath);
    setNecDeckPort(&p.necDeck);
    setGeomHostPort(&p.geomHost);
    setInputDialogPort(&p.inputs);
    setDispatchServices(&p.services);
    setCalcPort(&calcDriverPort());
    installPlotPort();
    installGeometryTools();
    installCreationTools();
    installGeometryDialogs();
    installCreationDialogs();
    setWireCellPort(&p.wireCells);
    setStartupPort(&p.shell);
    setResultsPort(&p.reports);
    setReportWindowPort(&p.reportWindows);
    setPatternBuildPort(&p.patterns);
    setRunDriverPort(&p.runDriver);
    setSweepPort(&p.sweep);
    setCCMenuPort(&p.menus);
    installEditorWindows();
    setEngineChoicePort(&p.engineChoice);
    setUtilityListPort(&p.utilityLists);
    // The log's lines reach the standard error only, which nobody at the screen reads: he is told
    // by a notice that waits for nobody, from the event loop (a line may come from any thread).
    // The notice is recorded first, on the program's thread, and told again at the next start
    // until he has seen it: the first line the log takes again may be the session end's, after
    // which no notice is shown.
    setSessionLogWritableNotice([](bool writable, const QString& text) {
        const auto tell = [writable, text](const QString& record, const QString& log) {
            // One notice for the log's state, brought up to date while it is unread (also while
            // it waits for a modal dialog to close): a log that fails and comes back again and
            // again piles up no windows, nor one window without end. What it told before stays
            // in it, each gap named, the oldest folded into a count; seen, it forgets every
            // record it told. The records a later start tells after a kill are folded as the
            // window is: each paragraph's record goes with it, and one record keeps the count.
            constexpr qsizetype kMostParagraphs = 4;
            static QPointer<QMessageBox> shown;
            static QStringList records;  // one per paragraph, empty where none was saved
            static QStringList texts;
            static QString foldedRecord;
            static qsizetype folded = 0;
            static bool failing = false;
            // Nothing else tells it if the session ends before it is seen.
            const QString news =
                record.isEmpty()
                    ? text + QStringLiteral(
                                 "\n\nThis notice could not be recorded (the settings file "
                                 "cannot be written): if the session ends before you close it, "
                                 "it is not told again at the next start.")
                    : text;
            const auto foldedText = [](const QString& log) {
                return QStringLiteral(
                           "The session log %1 could not be written and was written again %2 "
                           "more time(s) besides what is told here; the log names each of those "
                           "gaps where its lines are missing.")
                    .arg(log)
                    .arg(folded);
            };
            const auto whole = [] {
                QString out;
                if (folded > 0) {
                    out = QStringLiteral(
                              "The session log could not be written and was written again %1 "
                              "more time(s) before what follows; the log names each of those "
                              "gaps where its lines are missing.\n\n")
                              .arg(folded);
                }
                return out + texts.join(QStringLiteral("\n\n"));
            };
            const auto forget = [](QStringList ids) {
                ids.removeAll(QString());
                ForgetKeptWork(ids);
            };
            if (shown && IsUnattendedBoxUp(shown)) {
                // The log written again names the gap the failure before it opened.
                if (writable && failing) {
                    texts.last() = news;
                    // A gap not recorded leaves the failure's record standing.
                    if (!record.isEmpty()) {
                        records.last() = record;
                    }
                } else {
                    texts << news;
                    records << record;
                }
                failing = !writable;
                const qsizetype before = folded;
                for (; texts.size() > kMostParagraphs; ++folded) {
                    texts.removeFirst();
                    forget({records.takeFirst()});
                }
                if (folded != before) {
                    // The new count first: a settings file that takes nothing keeps the old.
                    bool saved = false;
                    const QString count = RecordNoteForUser(foldedText(log), log, &saved);
                    if (saved) {
                        forget({foldedRecord});
                        foldedRecord = count;
                    }
                }
                shown->setIcon(writable ? QMessageBox::Information : QMessageBox::Warning);
                shown->setText(whole());
                return;
            }
            records = QStringList{record};
            texts = {news};
            foldedRecord.clear();
            folded = 0;
            failing = !writable;
            const QWidgetList before = QApplication::topLevelWidgets();
            const WhenBoxSeen seen([forget] {
                forget(records << foldedRecord);
                records.clear();
                texts.clear();
                foldedRecord.clear();
                folded = 0;
            });
            MsgBox(news, mb::OKOnly | (writable ? mb::Information : mb::Exclamation) | mb::Notice,
                   QStringLiteral("Session Log"));
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!before.contains(w) && IsUnattendedBoxUp(w)) {
                    shown = qobject_cast<QMessageBox*>(w);
                }
            }
        };
        // The record of the failure the log has not come back from: the record of the gap it
        // opened takes its place, so that after a kill a later start tells that gap once, and not
        // as lines lost from then on. Empty when the record could not be written.
        const auto recordNote = [writable](const QString& what, const QString& log) {
            static QString failure;
            bool saved = false;
            const QString record = RecordNoteForUser(what, log, &saved);
            if (writable && saved && !failure.isEmpty()) {
                ForgetKeptWork({failure});
                failure.clear();
            } else if (!writable) {
                failure = saved ? record : QString();
            }
            return saved ? record : QString();
        };
        // A later start tells what the log lacks, and where it is then, not its state now.
        const QString what = SessionLogNoticeForLater();
        const QString log = sessionLog().path;
        static bool recording = false;
        if (QThread::currentThread() == qApp->thread() && !recording) {
            recording = true;
            const QString record = recordNote(what, log);
            recording = false;
            QMetaObject::invokeMethod(
                qApp, [tell, record, log] { tell(record, log); }, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            qApp, [tell, recordNote, what, log] { tell(recordNote(what, log), log); },
            Qt::QueuedConnection);
    });
    return p.shell;
}

void removeProgramPorts() {
    if (!g_ports) {
        return;
    }
    setEngineChoicePort(nullptr);
    setWireCellPort(nullptr);
    removeEditorWindows();
    setCCMenuPort(nullptr);
    setSweepPort(nullptr);
    setStartupPort(nullptr);
    setRunDriverPort(nullptr);
    setPatternBuildPort(nullptr);
    setReportWindowPort(nullptr);
    setResultsPort(nullptr);
    setCalcPort(nullptr);
    setDispatchServices(nullptr);
    setInputDialogPort(nullptr);
    setGeomHostPort(nullptr);
    setNecDeckPort(nullptr);
    setRecalledPatternMath(nullptr);
    setTracePatternPort(nullptr);
    setWiresWindowPort(nullptr);
    setWiresWindowQuery(nullptr);
    setSweepSetupPort(nullptr);
    setFileServicesPort(nullptr);
    setUndoPort(nullptr);
    setDispatcherPort(nullptr);
    setShellPort(nullptr);
    setFilePort(nullptr);
    setHelpViewer(nullptr);
    setScreenPort(nullptr);
    setDialogPort(nullptr);
    setUtilityListPort(nullptr);
    setDescFileKindFunction({});
    setUnsavedTextQuery({});
    setTextWindowsQuestions({});
    setNotesWindowHooks({});
    setSessionLogWritableNotice(nullptr);
    g_ports.ports.reset();
}
