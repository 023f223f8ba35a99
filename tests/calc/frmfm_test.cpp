#include "calc/ui/frmfm.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "model/description.h"
#include "state/calcstate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FrmFMTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetCalcState();
        resetCurDesc();
        resetProgramEndState();
        setDecimalDelim(QLatin1Char('.'));
        curDesc().DescRecord.FreqMHz = 14.1f;
        setDialogPort(&dialogs_);
    }
    void TearDown() override { setDialogPort(nullptr); }

    template <typename T>
    static T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QTemporaryDir dir;
    ScriptedDialogPort dialogs_;
};

TEST_F(FrmFMTest, SwrModeShowsOnlyTheFrequencies) {
    frmFM form(true, false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("SWR Sweep Parameters"));
    EXPECT_EQ(child<QPushButton>(form, "cmdOk")->text(), QStringLiteral("&Run"));
    EXPECT_TRUE(child<QCheckBox>(form, "chkDataFile")->isHidden() ||
                !child<QCheckBox>(form, "chkDataFile")->isVisibleTo(&form));
    EXPECT_EQ(child<QLineEdit>(form, "txtFStart")->text(), QStringLiteral("14.1"));
    EXPECT_FALSE(form.changedByUser());

    // Enter acts as Ok in SWR mode; the single step is refused with the error list.
    child<QLineEdit>(form, "txtFStop")->setText(QStringLiteral("14.1"));
    child<QLineEdit>(form, "txtFStep")->setText(QStringLiteral("0.1"));
    form.show();
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(dialogs_.messages().isEmpty());
    EXPECT_TRUE(dialogs_.messages().last().contains(QStringLiteral("Only one frequency step")));

    child<QLineEdit>(form, "txtFStop")->setText(QStringLiteral("14.3"));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.cancelled());
    EXPECT_EQ(calcState().SweepStepCount, 3);
    EXPECT_EQ(calcState().SweepOptions, 0);  // the SWR set-up stores no option of the sweep
}

// Tab walks the limits in their order in both modes; only in SWR mode Tab after the step is Run.
TEST_F(FrmFMTest, TabWalksStartStopStepThenRunInSwrMode) {
    for (const bool swr : {true, false}) {
        calcState().SweepOptions = swr ? 0 : sweepbit::On;
        frmFM form(swr, false);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 30000));
        auto* start = child<QLineEdit>(form, "txtFStart");
        start->setFocus();
        const char* order[] = {"txtFStop", "txtFStep"};
        for (const char* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(next))
                << (swr ? "SWR" : "sweep");
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget() == child<QPushButton>(form, "cmdOk"), swr);
        child<QPushButton>(form, "cmdCancel")->click();
    }
}

// Every caption of the dialog is shown whole; the file choice buttons carry a caption.
TEST_F(FrmFMTest, CaptionsFitTheirControls) {
    frmFM form(false, false);
    form.show();
    for (const QLabel* l : form.findChildren<QLabel*>()) {
        if (!l->text().isEmpty() && l->objectName().isEmpty()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                << l->text().toStdString();
        }
    }
    for (const char* name : {"cmdFreqFileSelect", "cmdPlotFileSelect", "cmdDataFileSelect"}) {
        EXPECT_FALSE(child<QPushButton>(form, name)->text().isEmpty()) << name;
    }
}

TEST_F(FrmFMTest, SweepModeStoresAndEscapeNeedsAnUnchangedDialog) {
    curDesc().SourceKind = 1;
    frmFM form(false, false);
    form.show();
    EXPECT_FALSE(child<QGroupBox>(form, "fraFSLimits") == nullptr);
    EXPECT_FALSE(child<QLineEdit>(form, "txtFStart")->isEnabled());  // sweep off
    child<QRadioButton>(form, "optFSOn")->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>(form, "txtFStart")->isEnabled());
    child<QCheckBox>(form, "chkDataFile")->setChecked(true);
    EXPECT_FALSE(child<QCheckBox>(form, "chkSourceData")->isEnabled());  // plane wave
    EXPECT_TRUE(child<QCheckBox>(form, "chkCurrents")->isEnabled());

    // Changed: Escape keeps the dialog and goes to Cancel; Enter in a field answers Ok, as in
    // every dialog.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), child<QPushButton>(form, "cmdCancel"));

    child<QCheckBox>(form, "chkDataFile")->setChecked(false);
    child<QLineEdit>(form, "txtFStop")->setText(QStringLiteral("14.5"));
    child<QLineEdit>(form, "txtFStep")->setText(QStringLiteral("0.2"));
    child<QLineEdit>(form, "txtFStart")->setFocus();
    QTest::keyClick(child<QLineEdit>(form, "txtFStart"), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.onOffChanged());
    EXPECT_TRUE(form.settingsChanged());
    EXPECT_EQ(calcState().SweepOptions, sweepbit::On);
    EXPECT_EQ(calcState().SweepStepCount, 3);

    frmFM unchanged(false, false);
    unchanged.show();
    QTest::keyClick(&unchanged, Qt::Key_Escape);
    EXPECT_FALSE(unchanged.isVisible());
    EXPECT_TRUE(unchanged.cancelled());
    EXPECT_FALSE(unchanged.settingsChanged());
}

TEST_F(FrmFMTest, SelectButtonsAnswerTheLeftMouseButtonOnly) {
    calcState().SweepOptions = sweepbit::On;
    frmFM form(false, false);
    form.show();
    QPushButton* select = child<QPushButton>(form, "cmdPlotFileSelect");
    ASSERT_TRUE(select->isEnabled());
    select->setFocus();
    QTest::keyClick(select, Qt::Key_Space);
    EXPECT_TRUE(dialogs_.asked().isEmpty());

    const QString base = dir.filePath(QStringLiteral("Beam"));
    dialogs_.answerFile({base});
    QTest::mousePress(select, Qt::LeftButton);
    QTest::mouseRelease(select, Qt::LeftButton);
    EXPECT_EQ(dialogs_.asked().size(), 1);
    EXPECT_TRUE(child<QCheckBox>(form, "chkPatternPlot")->isChecked());
    EXPECT_EQ(form.entries().plotFileName, base);
    // The dialog's own extension (".p1" is its default) is not part of the base: the steps are
    // "Beam.P1", "Beam.P2", ..., never "Beam.P1.P1".
    for (const char* chosen : {"Beam.P1", "Beam.p1", "Beam.P12"}) {
        dialogs_.answerFile({dir.filePath(QString::fromLatin1(chosen))});
        QTest::mousePress(select, Qt::LeftButton);
        QTest::mouseRelease(select, Qt::LeftButton);
        EXPECT_EQ(form.entries().plotFileName, base) << chosen;
    }

    // A cancelled choice with no name unticks the row.
    dialogs_.cancelFile();
    QTest::mousePress(child<QPushButton>(form, "cmdDataFileSelect"), Qt::LeftButton);
    EXPECT_FALSE(child<QCheckBox>(form, "chkDataFile")->isChecked());
}

TEST_F(FrmFMTest, AnUnusableNewFrequencyFileIsRemovedAgain) {
    calcState().SweepOptions = sweepbit::On;
    frmFM form(false, false);
    form.show();
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    dialogs_.answerFile({path});
    dialogs_.answerMsgBox(mb::No);  // do not edit the empty file
    form.chooseFreqFile();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(child<QCheckBox>(form, "chkReadFromFile")->isChecked());
    EXPECT_TRUE(child<QLabel>(form, "lblFreqFileName")->text().isEmpty());
}

// Every option caption shows whole in the window's font, within its frame.
TEST_F(FrmFMTest, OptionCaptionsShowWhole) {
    frmFM form(false, false);
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&form) || qobject_cast<QPushButton*>(b)) {
            continue;
        }
        SCOPED_TRACE(b->text().toStdString());
        const int needed = b->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                           b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                           b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
        EXPECT_GE(b->width(), needed);
        EXPECT_LE(b->geometry().right(), b->parentWidget()->width());
    }
    for (QGroupBox* g : form.findChildren<QGroupBox*>()) {
        if (g->isVisibleTo(&form) && g->parentWidget() != &form) {
            EXPECT_LE(g->geometry().right(), g->parentWidget()->width())
                << g->title().toStdString();
        }
    }
}

}  // namespace
