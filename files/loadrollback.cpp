/*
 * Copies the program-wide records when the object is made and assigns the copies back when
 * restore() is called. Destroying the object restores nothing, so the code that catches the
 * failure has to call it.
 */
#include "files/loadrollback.h"

#include "common/programend.h"
#include "editors/editorstate.h"
#include "files/qxblockfile.h"
#include "model/description.h"
#include "model/wireloss.h"
#include "state/calcstate.h"
#include "state/fieldtypes.h"
#include "state/filestate.h"
#include "state/geomstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"

// The member initialisers take the copies, so making a Saved is the whole backup. A record added
// here needs its line in restore() as well.
struct LoadRollback::Saved {
    Description desc = curDesc();
    NearFieldState nearField = nearFieldState();
    CalcState calc = calcState();
    ChangeState change = changeState();
    PatternView view = patternView();
    PatternLayout layout = patternLayout();
    FileState file = fileState();
    PlotState plot = plotState();
    EditorState editor = editorState();
    GeomState geom = geomState();
    WireLossState wireLoss = wireLossState();
    BlockFileState blockFile = blockFileState();
    std::vector<FieldType> fieldTypes = FieldTypeTable();
    QString gainUnit = CurGainUnitText();
};

LoadRollback::LoadRollback() : m_saved(std::make_unique<Saved>()) {}

// Defined here because the unique_ptr can delete Saved only where that type is complete.
LoadRollback::~LoadRollback() = default;

void LoadRollback::restore() {
    // Copies rather than moves, so the saved values stay intact after a restore.
    Saved& s = *m_saved;
    curDesc() = s.desc;
    nearFieldState() = s.nearField;
    calcState() = s.calc;
    changeState() = s.change;
    patternView() = s.view;
    patternLayout() = s.layout;
    fileState() = s.file;
    plotState() = s.plot;
    editorState() = s.editor;
    geomState() = s.geom;
    wireLossState() = s.wireLoss;
    blockFileState() = s.blockFile;
    FieldTypeTable() = s.fieldTypes;
    CurGainUnitText() = s.gainUnit;
}
