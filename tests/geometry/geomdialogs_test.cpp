/*
 * Drives the scale and rotate dialogs as a user would, setting widgets by object name and clicking
 * OK or Cancel, and checks the messages, the dialog state and the values read back. The scale
 * tests fill a form directly and call read after it is accepted. The rotate test goes through the
 * installed dialog port, which blocks while the dialog is open, so its input is queued on a timer
 * first. Refusals land in the fixture's messages port instead of opening a message box.
 */
#include "common/scripteddialogport.h"
#include "geometry/ui/frmrotatewires.h"
#include "geometry/ui/frmscalegeom.h"
#include "geometry/ui/qtgeomdialogs.h"
#include "model/descarraytools.h"
#include "model/description.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The name has to match the widget's object name and T its class. A miss is recorded as a failure
// with the name, and null is returned.
template <typename T>
T* child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void setText(QWidget& form, const char* name, const QString& text) {
    child<QLineEdit>(form, name)->setText(text);
}

class GeomDialogs : public ::testing::Test {
protected:
    // Four wires set the valid range for the wire numbers typed below, so 5 is refused and 3
    // accepted.
    void SetUp() override {
        resetCurDesc();
        DescArrayTools().ResizeWires(curDesc(), 4, false);
    }
    void TearDown() override { resetCurDesc(); }
    ScriptedDialogPort messages;
};

TEST_F(GeomDialogs, ScaleDialogChecksItsEntriesInOrder) {
    struct Case {
        const char* factor;
        bool clearAxes;
        const char* message;
    };
    // Each row passes the checks of the rows before it, which shows their order: factor 2 is
    // needed to reach the axis check. Comparing the whole message list also shows that checking
    // stops at the first problem.
    const Case cases[] = {
        {"0", false, "Scale factor: Value must be positive."},
        {"1", false, "Scale factor is 1. No scaling will occur."},
        {"2", true, "Scaling must be done on at least one axis."},
    };
    for (const Case& c : cases) {
        messages.clear();
        frmScaleGeom form;
        form.fill(true, ScaleDialogValues{});
        setText(form, "txtInput3", QString::fromLatin1(c.factor));
        if (c.clearAxes) {
            for (const char* n : {"chkAxis1", "chkAxis2", "chkAxis3"}) {
                child<QCheckBox>(form, n)->setChecked(false);
            }
        }
        const bool edited = form.editPending();
        QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
        ASSERT_EQ(messages.messages(), QStringList{QString::fromLatin1(c.message)});
        // A QDialog that is still open reports Rejected too, so cancelled() is what tells a
        // refused OK from a dialog given up.
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.cancelled());
        // What was typed still counts: Escape will not drop it.
        EXPECT_EQ(form.editPending(), edited);
    }
}

TEST_F(GeomDialogs, ScaleDialogReturnsItsValues) {
    frmScaleGeom form;
    ScaleDialogValues start;
    start.first = 1;
    start.last = 4;
    form.fill(false, start);
    // isHidden reads the widget's own flag and so works on a form that is not shown, where
    // isVisible would be false in either case.
    EXPECT_TRUE(child<QLineEdit>(form, "txtInput1")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(form, "chkScaleAWG")->isEnabled());
    setText(form, "txtInput3", QStringLiteral("2.5"));
    child<QCheckBox>(form, "chkScaleDia")->setChecked(true);
    child<QCheckBox>(form, "chkScaleAWG")->setChecked(true);
    child<QCheckBox>(form, "chkAxis2")->setChecked(false);
    child<QRadioButton>(form, "optScaleCtr2")->setChecked(true);
    child<QRadioButton>(form, "optCtrWireEnd3")->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>(form, "txtCtrWireNr")->isEnabled());
    setText(form, "txtCtrWireNr", QStringLiteral("5"));
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].startsWith(QStringLiteral("Scale center wire number: ")));
    setText(form, "txtCtrWireNr", QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ScaleDialogValues v;
    form.read(v);
    EXPECT_EQ(v.factor, 2.5f);
    EXPECT_TRUE(v.scaleDia && v.scaleAWG && !v.scaleIns);
    // The axes are bits 1, 2 and 4; with axis 2 cleared, 1 + 4 = 5 remains.
    EXPECT_EQ(v.axes, 5);
    EXPECT_EQ(v.centreKind, 2);
    EXPECT_EQ(v.centreWire, 3);
    EXPECT_EQ(v.wireEnd, 3);
    EXPECT_EQ(v.last, 4);
}

TEST_F(GeomDialogs, EscapeCancelsOnlyWithoutPendingEdits) {
    {
        frmScaleGeom form;
        form.fill(true, ScaleDialogValues{});
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);  // filling leaves no edit pending
        EXPECT_TRUE(form.cancelled());
    }
    frmScaleGeom form;
    form.fill(true, ScaleDialogValues{});
    form.show();
    // Text set by code counts as a pending edit just as typing does, whereas the text written by
    // fill does not.
    setText(form, "txtCtrWireNr", QStringLiteral("3"));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.cancelled());
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);  // factor 1: refused
    // The refusal keeps the edit: Escape goes to Cancel again rather than dropping it.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.cancelled());
    EXPECT_EQ(form.focusWidget(), child<QPushButton>(form, "cmdCancel"));
}

TEST_F(GeomDialogs, RotateDialogThroughThePort) {
    installGeometryDialogs();
    RotateDialogValues v;
    v.last = 4;
    // The call below does not return until the dialog closes, so the timer has to be set first; it
    // fires inside the dialog's own event loop, where the form is the active modal widget. The
    // text abc is refused and leaves the dialog open, so the same function can correct it and
    // click OK again.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<frmRotateWires*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        child<QRadioButton>(*form, "optRotAxis1")->setChecked(true);
        child<QRadioButton>(*form, "optRotCtr3")->setChecked(true);
        EXPECT_EQ(child<QLabel>(*form, "lblCtrCoord1")->text(), QStringLiteral("Y"));
        EXPECT_EQ(child<QLabel>(*form, "lblCtrCoord2")->text(), QStringLiteral("Z"));
        setText(*form, "txtRotDeg", QStringLiteral("abc"));
        QTest::mouseClick(child<QPushButton>(*form, "cmdOk"), Qt::LeftButton);
        setText(*form, "txtRotDeg", QStringLiteral("30"));
        setText(*form, "txtCtrCoord2", QStringLiteral("-2"));
        child<QRadioButton>(*form, "optRotDir1")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(*form, "cmdOk"), Qt::LeftButton);
    });
    // Both flags start opposite to the expected result, so the port has to write them. The second
    // call likewise begins with the first one's values, which are the reverse of a cancel.
    bool ok = false;
    bool cancel = true;
    geomDialogs().ShowRotateDialog(true, ok, cancel, v);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(cancel);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].startsWith(QStringLiteral("Rotation Amount: ")));
    EXPECT_EQ(v.axis, 1);
    EXPECT_EQ(v.centreKind, 3);
    EXPECT_EQ(v.direction, 1);
    EXPECT_EQ(v.degrees, 30.0f);
    EXPECT_EQ(v.c2, -2.0f);

    QTimer::singleShot(0, [] {
        auto* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        QTest::mouseClick(child<QPushButton>(*form, "cmdCancel"), Qt::LeftButton);
    });
    geomDialogs().ShowRotateDialog(false, ok, cancel, v);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(ok);
    // The port is global, so it is detached here to keep the real dialogs out of later tests.
    setGeomDialogPort(nullptr);
}

}  // namespace
