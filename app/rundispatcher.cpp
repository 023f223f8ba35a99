#include "app/rundispatcher.h"

#include "app/commanddispatch.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/messages.h"
#include "files/descfilekinds.h"
#include "model/descops.h"
#include "state/calcstate.h"

#include <QFileInfo>

void CommandDispatcher::MM(int32_t code, int32_t option, MMResult& result, bool replay,
                           const VVariant& value, bool noUndo, int32_t aux) {
    MMOut out;
    RunMM(code, option, out, replay, value, noUndo, aux);
    result.exitOk = out.result;
    result.out2 = out.itemStatus;
    result.status = out.status;
    result.out = out.setupOut;
}

void CommandReplay::ReplayCommand(int32_t code, const QList<VVariant>& values) {
    MMOut out;
    RunMM(code, 0, out, true, VVariant::null(), false, 0, values);
}

void AppDispatchServices::SaveLastDescription(bool& failed) {
    const QString path = DescFolder() + QStringLiteral("LAST.QX");
    int32_t attributes = 0;
    bool readError = false;
    if (QFileInfo::exists(path) && IsReadOnly(path, attributes, readError)) {
        const int answer =
            MsgBox(ExpandCharEscapes(MessageText(291)), mb::YesNoCancel | mb::Exclamation);
        if (answer == mb::Cancel) {
            failed = true;
            return;
        }
        if (answer == mb::No) {
            failed = false;  // end without saving
            return;
        }
        bool clearFailed = false;
        ClearReadOnly(path, clearFailed);
    }
    int32_t result = 0;
    SaveDescRecordFile(path, 1, result, QString(), QString());
    failed = result != 0;
}

void AppDispatchServices::CheckFreqSweepFile(bool swr, bool storeRange, bool offerEdit, bool& ok) {
    int32_t count = 0;
    bool edited = false;
    ::CheckFreqSweepFile(calcState().SweepFreqFileName, ok, count, edited, swr, storeRange,
                         offerEdit);
}

void AppDispatchServices::WriteLastZFile() {
    ::WriteLastZFile();
}
