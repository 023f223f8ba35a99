/*
 * Gives settings tests a known start by resetting the shared settings state before each test and
 * pointing the default folders into a temporary one. TearDown clears the store, separator and
 * session log so the next test inherits nothing from them.
 */
#pragma once

#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A clean settings store, clean start values with default folders inside a private temporary
// folder, and the point as decimal separator.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        resetStartValues();
        resetSettingsGlobals();
        resetProgramEndState();
        resetSessionLog();
        SetDefaultPlotTables(plotTables());
        setDecimalDelim(QLatin1Char('.'));
        clearSettingsStore();
        // A reference into the start values, so it must be filled after resetStartValues().
        DefaultFolders& f = startValues().folders;
        const QString root = m_dir.path() + "/";
        f.appData = root + "AppData/";
        f.descriptions = root + "Docs/Ant/";
        f.groundData = root + "AppData/Ground/";
        f.ioncap = root + "Docs/IONCAP/";
        f.documents = root + "Docs/";
        f.tempBase = root + "Temp/";
        // Only these two folders are made; Temp is left out, and the first run test expects
        // loading the settings to create it.
        QDir().mkpath(root + "AppData");
        QDir().mkpath(root + "Docs");
        startValues().IniFilePath = root + "Docs/TARVO.INI";
    }
    void TearDown() override {
        clearSettingsStore();
        setDecimalDelim(QLatin1Char('.'));
        resetSessionLog();
    }

    QString root() const { return m_dir.path() + "/"; }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // A failure here ends only writeFile; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
};
