/*
 * Lists, recolours and removes the recalled traces of the 2D plot, and adds new ones from trace
 * files. The list dialog works on the shared trace store and colour table and rebuilds its rows
 * after a change. A file to add is read, cut down to one slice if it holds a 3D pattern, and then
 * stored. After the store changes, the outer ring value is worked out again before the plot is
 * redrawn, so the redraw uses the new scale.
 */
#include "plot/ui/frmplot.h"

#include "app/shellglobals.h"
#include "app/traceviewcmds.h"
#include "common/dialogport.h"
#include "common/plotsettings.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "common/vbconv.h"
#include "files/tracefile.h"
#include "plot/plot3d.h"
#include "plot/recalledtraces.h"
#include "plot/ui/frm3dslice.h"
#include "plot/ui/plotsurface.h"

#include <QDialog>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The list of recalled traces (information, or pick to remove) and of the ten trace colours
// (pick to choose a colour).
class FrmTraceList : public QDialog {
public:
    enum Mode { Info = 0, Colours = 1, Remove = 2 };
    FrmTraceList(Mode mode, QWidget* parent) : QDialog(parent), m_mode(mode) {
        setObjectName(QStringLiteral("frmTraceList"));
        // The dialog frees itself when closed, so the functions that open it create it with new
        // and keep no pointer.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(mode == Colours ? QStringLiteral("Colors")
                                       : QStringLiteral("Current Traces"));
        auto* l = new QVBoxLayout(this);
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("lstItems"));
        l->addWidget(m_list);
        fill();
        connect(m_list, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { picked(m_list->row(item)); });
    }
    // Takes the row number, not the item, because fill() deletes the items of the list. In Remove
    // mode the first two rows are no recalled traces and do nothing; row 2 is trace 1, row 3 is
    // trace 2.
    void picked(int row) {
        if (m_mode == Colours) {
            const int32_t slot = row + 1;
            VArray<int32_t, 1>& t = plotTables().Plot2DTraceColors;
            auto c = static_cast<uint32_t>(t(slot));
            // The dialog starts from the present colour and writes the choice back into c; after a
            // cancel the table keeps its old value.
            if (dialogs().chooseColor(c)) {
                t(slot) = static_cast<int32_t>(c);
                Redraw2DWindow();
            }
            fill();
        } else if (m_mode == Remove && row >= 2) {
            const auto k = static_cast<int32_t>(row - 1);
            RemoveRecalledTrace(k);
            if (FrmPlot* w = frm2DPlot()) {
                w->SyncPanelsAndViewMenu();
            }
            plot2DGeometry().OuterRingInUse = AutoOuterRingValue();
            Redraw2DWindow();
            fill();
            // With no recalled trace left there is nothing more to pick. Closing from inside the
            // item's own signal works because Qt puts off the deletion to the event loop.
            if (RecalledTraceCount() == 0) {
                close();
            }
        }
    }

private:
    void fill() {
        m_list->clear();
        if (m_mode == Colours) {
            for (int32_t i = 1; i <= 10; ++i) {
                auto* item = new QListWidgetItem(QStringLiteral("Recalled Trace %1").arg(i));
                item->setForeground(colorFromValue(plotTables().Plot2DTraceColors(i)));
                m_list->addItem(item);
            }
            return;
        }
        const std::vector<QStringList> rows = CurrentTraceRows();
        for (size_t r = 0; r < rows.size(); ++r) {
            auto* item = new QListWidgetItem(rows[r].join(QLatin1Char('\t')));
            // The same offset as in picked(): rows 0 and 1 keep the default text colour, and row 2
            // takes the colour of trace 1.
            if (r >= 2) {
                item->setForeground(colorFromValue(TraceColor(static_cast<int32_t>(r - 1))));
            }
            m_list->addItem(item);
        }
    }

    Mode m_mode;
    QListWidget* m_list;
};

}  // namespace

void ShowCurrentTraces(bool removeMode) {
    auto* dlg =
        new FrmTraceList(removeMode ? FrmTraceList::Remove : FrmTraceList::Info, frm2DPlot());
    dlg->show();
}

void ShowRecalledTraceColors() {
    auto* dlg = new FrmTraceList(FrmTraceList::Colours, frm2DPlot());
    dlg->show();
}

namespace {

// False when the file was refused (with its message) or its cut not chosen.
bool addTraceFile(const QString& path) {
    PlotTrace t;
    bool is3D = false;
    float step = 0;
    float power = 1;
    QString error;
    const int32_t status = ReadRecalledTrace(path, t, is3D, step, power, error);
    // A read error with its own text is shown first, otherwise the refusal text for the status. If
    // both are empty the file is turned down without a message, still with false.
    if (status != tracestatus::Read) {
        if (!error.isEmpty()) {
            MsgBox(QStringLiteral("Unable to read the trace file ") + path + QStringLiteral(": ") +
                       error,
                   mb::Exclamation, QStringLiteral("Add Trace"));
        } else if (const QString refusal = TraceRefusalText(status, path); !refusal.isEmpty()) {
            MsgBox(refusal, mb::OKOnly | mb::Exclamation);
        }
        return false;
    }
    // Written as a negated range so that a NaN step fails too. The step is the divisor of the cut
    // index below, so zero must not get past here.
    if (is3D && !(step > 0 && step <= 90)) {
        MsgBox(path + QStringLiteral(" holds no valid pattern step."), mb::Exclamation,
               QStringLiteral("Add Trace"));
        return false;
    }
    if (is3D) {
        SliceChoice choice;
        const bool freeSpace = t.info.GroundLetter == QLatin1String("F");
        if (!ChooseSlice(step, freeSpace, choice)) {
            return false;
        }
        Pattern3D p;
        p.pattern = &RecalledFarField();
        p.step = step;
        p.freeSpace = freeSpace;
        // Elevations below the horizon count on from 270 degrees.
        const float angle = choice.fixedAngle < 0 ? choice.fixedAngle + 360.0f : choice.fixedAngle;
        // Cut indexes count from 1. With a step of 5, a fixed angle of -10 becomes 350 and gives
        // index 71, while angle 0 gives index 1.
        const int32_t index = CLng(angle / step) + 1;
        t.data = CompleteSliceTrace(PatternSliceTrace(p, choice.letter, std::max(index, 1)), power);
        t.info.SliceMark = true;
        t.info.CutLetter = choice.letter;
        t.info.FixedAngle = choice.fixedAngle;
    }
    AddRecalledTrace(t);
    shellState().PrimaryTraceIsOld = false;
    plot2DGeometry().OuterRingInUse = AutoOuterRingValue();
    // Without an open 2D window the trace is still stored, and nothing needs drawing.
    if (FrmPlot* w = frm2DPlot()) {
        w->SyncPanelsAndViewMenu();
        w->relayoutAndRedraw();
    }
    return true;
}

}  // namespace

void AddTrace() {
    // A refused file or a cancelled cut brings the dialog back; Cancel there ends.
    for (;;) {
        QString path;
        bool cancel = false;
        GetTraceFileSpec(path, QStringLiteral("R"), cancel, false, false);
        // Cancel is tested first, so a cancelled dialog never has its path read.
        if (cancel || addTraceFile(path)) {
            return;
        }
    }
}

// Makes one attempt and drops the result; the user learns of a refusal from the message box alone.
void AddTraceFile(const QString& path) {
    addTraceFile(path);
}

void RestorePlotFolder() {
    // Both the trace and the description dialogs fall back to the description folder.
    appGlobals().TraceFolder.clear();
    workFileNames().descFolder.clear();
}
