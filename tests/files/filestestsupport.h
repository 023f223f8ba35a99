#pragma once

#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "editors/editorstate.h"
#include "files/fileservices.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Records the report windows the file code opens.
class RecordingFileServices : public FileServicesPort {
public:
    // Registers itself for its lifetime. The destructor sets the port to null and does not restore
    // an earlier one, so keep one instance at a time.
    RecordingFileServices() { setFileServicesPort(this); }
    ~RecordingFileServices() override { setFileServicesPort(nullptr); }
    void ShowList(const QStringList& lines, const QString& title) override {
        shown.append(lines);
        titles.append(title);
    }
    QStringList MakeListHeading() override {
        return {QStringLiteral("Heading"), QString(), QStringLiteral("Title line"), QString()};
    }
    QList<QStringList> shown;
    QStringList titles;
};

class FilesTest : public ::testing::Test {
protected:
    // A derived SetUp calls this first, as it would otherwise wipe the derived settings. The
    // resets come before the default description is built and prepared.
    void SetUp() override {
        resetEngineState();
        resetPlotState();
        resetPatternState();
        resetCalcState();
        resetNearFieldState();
        resetEditorState();
        resetProgramEndState();
        resetFileState();
        cfg() = CfgSettings{};
        // The slash is added because dir.path() has none at its end.
        cfg().EN7Path = dir.path() + QStringLiteral("/");
        cfg().OF7Path = dir.path() + QStringLiteral("/");
        resetCurDesc();
        SetNewDescDefaults(QStringLiteral("Default"), curDesc(), 5.0f, true);
        VArray<int32_t, 1> map;
        PrepareLoadedDesc(curDesc(), {}, map);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    static QByteArray readAll(const QString& p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static void writeAll(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    QTemporaryDir dir;
};
