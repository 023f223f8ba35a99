/*
 * Turns a help request, given as a context number or a topic text, into a page and an anchor, and
 * holds the viewer that can show them. The two halves are independent: the lookup returns a place
 * without showing it, and the viewer is one process-wide pointer that has to be set before pages
 * can appear. Requests that match nothing lead to the contents page.
 */
#include "platform/helpviewer.h"

#include <QFileInfo>

namespace {

// Stands in while no viewer is set, so that callers of helpViewer need no null check and learn
// from the false result that nothing was shown.
class NoHelpViewer : public HelpViewer {
public:
    bool showPage(const QString&, const QString&) override { return false; }
};

// Not owned and not locked: whoever sets a viewer must keep it alive until it is replaced or
// cleared with a null pointer.
HelpViewer* g_viewer = nullptr;

}  // namespace

// A reference obtained earlier does not follow a later setHelpViewer, so ask again for each use.
HelpViewer& helpViewer() {
    static NoHelpViewer none;
    return g_viewer ? *g_viewer : none;
}

void setHelpViewer(HelpViewer* viewer) {
    g_viewer = viewer;
}

// Each number is listed once, but several may share a place, as 150 and 177 do. An empty anchor
// names no spot within the page.
const std::vector<HelpContext>& helpContexts() {
    static const std::vector<HelpContext> table{
        {4, "ground.html", "ground-type"},
        {19, "files.html", "notes"},
        {21, "wires.html", "autoseg"},
        {25, "wiretools.html", "catenary"},
        {27, "files.html", "add-description"},
        {31, "controlcenter.html", ""},
        {33, "controlcenter.html", "rows"},
        {37, "reports.html", "currents"},
        {40, "controlcenter.html", "edit-menu"},
        {45, "reports.html", "text-windows"},
        {51, "reports.html", "far-field-table"},
        {53, "controlcenter.html", "file-menu"},
        {54, "files.html", "folders"},
        {55, "sweeps.html", "frequency-sweep"},
        {56, "sweeps.html", "frequency-file"},
        {59, "viewant.html", "mouse-editing"},
        {66, "ground.html", "ground-wave"},
        {67, "editing.html", "group-modify"},
        {69, "wiretools.html", "helix"},
        {70, "controlcenter.html", "help-menu"},
        {73, "files.html", "import"},
        {87, "reports.html", "load-data"},
        {93, "wiretools.html", "loop"},
        {94, "wiretools.html", "loop-size"},
        {96, "wiretools.html", "meander"},
        {101, "reports.html", "near-field-setup"},
        {102, "reports.html", "near-field-table"},
        {109, "options.html", "options-menu"},
        {112, "reports.html", "outputs-menu"},
        {127, "wiretools.html", "radials"},
        {128, "ground.html", "mininec"},
        {134, "wiretools.html", "taper"},
        {136, "wires.html", "segment-check"},
        {137, "controlcenter.html", "setups-menu"},
        {141, "reports.html", "source-data"},
        {150, "wires.html", "stepped-diameter"},
        {154, "engines.html", "progress"},
        {155, "loads.html", "laplace"},
        {156, "ground.html", "nec-radials"},
        {157, "loads.html", "rx"},
        {158, "loads.html", "rlc"},
        {170, "editing.html", "item-menu"},
        {172, "plots.html", "plot-2d"},
        {173, "plots.html", "plot-3d"},
        {174, "networks.html", "l-networks"},
        {175, "ground.html", "media"},
        {176, "sources.html", ""},
        {177, "wires.html", "stepped-diameter"},
        {178, "plots.html", "swr-plot"},
        {179, "networks.html", "transformers"},
        {180, "networks.html", "transmission-lines"},
        {181, "viewant.html", ""},
        {182, "wires.html", ""},
        {183, "networks.html", "y-networks"},
        {185, "controlcenter.html", "utilities-menu"},
        {188, "controlcenter.html", "view-menu"},
        {189, "virtsegs.html", ""},
        {196, "wiretools.html", "wire-ends"},
        {197, "wiretools.html", "wire-grid"},
        {199, "wires.html", "insulation"},
        {200, "wires.html", "wire-loss"},
    };
    return table;
}

// Works on the path text alone, so the help file need not exist: /opt/app/x.hlp gives
// /opt/app/help/, and a bare file name gives ./help/.
QString helpFolderOf(const QString& helpFile) {
    return QFileInfo(helpFile).path() + QStringLiteral("/help/");
}

// Kind 1 looks up the number and ignores the topic, so 158 gives loads.html with anchor rlc; kind
// 2 reads the topic and ignores the number.
HelpPlace helpPlaceOf(int kind, int context, const QString& topic) {
    if (kind == 1) {
        for (const HelpContext& c : helpContexts()) {
            if (c.context == context) {
                return {QString::fromLatin1(c.page), QString::fromLatin1(c.anchor)};
            }
        }
    } else if (kind == 2 && !topic.trimmed().isEmpty()) {
        // Only the first # separates, and blanks around both parts are dropped: "loads.html # rlc"
        // gives loads.html and rlc.
        const qsizetype hash = topic.indexOf(QLatin1Char('#'));
        if (hash < 0) {
            return {topic.trimmed(), QString()};
        }
        return {topic.left(hash).trimmed(), topic.mid(hash + 1).trimmed()};
    }
    // Reached by an unlisted number, a blank topic and any other kind, so the caller gets a place
    // in every case.
    return {QString::fromLatin1(kHelpContentsPage), QString()};
}
