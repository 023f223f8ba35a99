#include "calc/outputreader.h"

#include "calc/calcengines.h"
#include "calc/calcexchange.h"
#include "calc/rundriver.h"
#include "calc/sweepahead.h"
#include "common/enginecaps.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/vberror.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "state/calcstate.h"
#include "state/resultstate.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace {

std::function<void(int)> g_sleeper;

// The working folders whose exchange file names a run made free and whose files are not read yet:
// what is under those names after the run, its engine wrote.
QSet<QString> g_clearedFolders;

void pause(int ms) {
    if (g_sleeper) {
        g_sleeper(ms);
    } else {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

QString numberText(double v) {
    return QString::number(v, 'g', 7);
}

bool saveExchangeFiles() {
    const VVariant v = GetSpecialOption(QStringLiteral("SaveQXCalcIO"), VVariant(QString()), 6, 0);
    return v.toText().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void logReadError(int32_t errNumber, const QString& description, int32_t reentry) {
    LogLine(QStringLiteral("Error %1 occurred in ReadOutputFile").arg(errNumber));
    LogLine(QStringLiteral("  Error description = ") + description);
    LogLine(QStringLiteral("  Reentry = %1").arg(reentry));
}

}  // namespace

void setOutputWaitSleeper(std::function<void(int)> sleeper) {
    g_sleeper = std::move(sleeper);
}

QString calcOutputPath() {
    return engineRunFolder() + QLatin1String(CalcOutputFileName);
}

QString calcInputPath() {
    return engineRunFolder() + QLatin1String(CalcInputFileName);
}

QString calcMessagePath() {
    return engineRunFolder() + QLatin1String(EngineMessageFileName);
}

bool ClearEngineExchangeFiles(QString& blocked, QString& why) {
    g_clearedFolders.remove(engineRunFolder());
    for (const QString& path : {calcInputPath(), calcOutputPath(), calcMessagePath()}) {
        if (!RemoveOwnFile(OwnRoad::EngineExchange, path, &why)) {
            blocked = path;
            return false;
        }
    }
    // An engine that keeps no record of its own writes them too, also after this program was
    // killed: the next run must be able to clear them. The input as well: a kill between its
    // write and its record would leave it in the way. A file put there since they were cleared
    // is not taken for the engine's.
    for (const QString& path : {calcInputPath(), calcOutputPath(), calcMessagePath()}) {
        if (!ClaimOwnFile(path)) {
            blocked = path;
            why = QStringLiteral("not a file the program wrote");
            return false;
        }
    }
    g_clearedFolders.insert(engineRunFolder());
    blocked.clear();
    why.clear();
    return true;
}

void ReadOutputFile(int32_t& warningFlags, int32_t& portRows, bool& hasParallelLoads,
                    VArray<float, 2>& portData, int32_t& unusedOut, int32_t& errNumber) {
    (void)unusedOut;
    CalcResults& r = calcResults();
    errNumber = 0;
    r.CalcSettingsExchange.EngineStatus = -99999;
    const QString path = calcOutputPath();

    // The engine may finish writing shortly after its process has ended.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (QFileInfo::exists(path)) {
            break;
        }
        LogLine(QStringLiteral("** ") + numberText(calcState().CurFreqMHz) +
                QStringLiteral(" MHz: Test %1: ").arg(attempt) + path +
                QStringLiteral(" not found."));
        if (attempt < 5) {
            pause(100);
        }
    }

    // The run made these names free for its engine: what is there now, the engine wrote. A name
    // it left empty is the program's no longer, else a file put there later would pass for its.
    const QString messagePath = calcMessagePath();
    if (g_clearedFolders.remove(engineRunFolder())) {
        for (const QString& own : {path, messagePath}) {
            ForgetOwnFile(own);
            RecordOwnFile(own);
        }
    }

    QByteArray bytes;
    QFile file(path);
    // Only a file is read: the open of a FIFO someone put there would hold the program.
    if (QFileInfo(path).isFile()) {
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            file.close();
        } else {
            try {
                ReportError(vberr::PathFileAccess, file.errorString(),
                            QStringLiteral("ReadOutputFile"), QString(), path, fileop::Open, true,
                            QString(), true);
            } catch (const VBError&) {
                // Reported with the sweep's step; the run check below finds nothing read and
                // the run ends in its message.
            }
        }
    }

    const int engine = engineState().CurCEType;
    int32_t fileRunId = 0;
    if ((engine == 0 || engine == 1 || engine == 2) && !bytes.isEmpty()) {
        const CalcOutputShape shape =
            outputShapeOf(r.SegmentCurrents, r.SourceResults, r.RawFarField, r.NearFieldData);
        CalcOutputData data;
        QString error;
        int32_t number = 0;
        if (!decodeCalcOutput(bytes, shape, data, number, error)) {
            errNumber = number;
            logReadError(number, error, r.CalcSettingsExchange.EngineStatus);
        } else if (data.runId() != r.RunId) {
            fileRunId = data.runId();
        } else if (!outputCountsMatch(data.Settings, shape)) {
            errNumber = vberr::BadRecordLength;
            logReadError(errNumber,
                         QStringLiteral("The run counts of the engine output file do not match "
                                        "the run."),
                         r.CalcSettingsExchange.EngineStatus);
        } else {
            fileRunId = data.runId();
            r.CalcSettingsExchange = data.Settings;
            r.RunRecord = data.RunRecord;
            r.SegmentCurrents = std::move(data.SegmentCurrents);
            r.SourceResults = std::move(data.SourceResults);
            r.RawFarField = std::move(data.RawFarField);
            r.NearFieldData = std::move(data.NearFieldData);
            r.RawChargeDensities = std::move(data.RawChargeDensities);
            warningFlags = data.EngineWarningFlags;
            portRows = data.PortRowCount;
            if (portRows != 0) {
                const Description& d = curDesc();
                hasParallelLoads =
                    d.DescRecord.NLoads > 0 && NumParLoads(d.DescRecord.NLoads, d.LoadConn) > 0;
                portData = std::move(data.PortData);
            }
            const int32_t n = r.CalcSettingsExchange.RunSegmentCount;
            r.ChargeDensities.ReDim(1, n, 1, 3);
            for (int i = 1; i <= n; ++i) {
                const PolarSng p = CplxToPolarSng(r.RawChargeDensities(i));
                r.ChargeDensities(i, 1) = Polar{p.mag, p.ang * kDegToRad};
            }
            VArray<VVariant, 2>& table = startValues().EngineTable;
            if (table.isAllocated() && engine >= table.LBound(1) && engine <= table.UBound(1)) {
                table(engine, enginecol::LastRunVersion) =
                    VVariant(r.CalcSettingsExchange.EngineVersionText);
            }
        }
    }

    // Why the engine stopped, when it said so: logged, and kept for the user's message.
    QFile messages(messagePath);
    QStringList said;
    if (QFileInfo(messagePath).isFile() && messages.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = messages.readAll().split('\n');
        messages.close();
        for (const QByteArray& line : lines) {
            if (!line.trimmed().isEmpty()) {
                said << QString::fromUtf8(line.trimmed());
                LogLine(QStringLiteral("  Engine: ") + said.last());
            }
        }
    }

    runDriverState().EngineMessage = said.join(QStringLiteral("\r\n"));

    if (errNumber == 0 && fileRunId != r.RunId) {
        errNumber = -1;
        r.CalcSettingsExchange.EngineStatus = 0;
        LogLine(QStringLiteral("Error -1 occurred in ReadOutputFile"));
        LogLine(fileRunId != 0 ? QStringLiteral("  File not created by current QXCalc run")
                               : QStringLiteral("  Output file empty or not found"));
        LogLine(QStringLiteral("  Pipe handle sent = %1").arg(r.AbortReadHandle));
        LogLine(QStringLiteral("  Reentry set to 0"));
    }

    if (!saveExchangeFiles()) {
        for (const QString& own : {path, calcInputPath(), messagePath}) {
            RemoveOwnFile(OwnRoad::EngineExchange, own);
        }
    }
}
