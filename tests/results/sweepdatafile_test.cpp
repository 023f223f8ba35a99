#include "model/description.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The sweep data file is read back and saved by the text window in Windows-1252: the writer uses
// the same code page, so that a title with an accented letter survives the round trip.
TEST(SweepDataFile, IsWrittenInTheCodePageTheTextWindowReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    resetCurDesc();
    curDesc().DescRecord.Title = QStringLiteral("Caf\u00e9 antenna");
    const QString path = dir.filePath(QStringLiteral("sweep.txt"));
    StartSweepDataFile(path, reportdest::StartSweepFile, false);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("Caf\xe9 antenna"));
    EXPECT_FALSE(bytes.contains("Caf\xc3\xa9"));
}

}  // namespace
