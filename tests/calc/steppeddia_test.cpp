#include "calc/steppeddia.h"

#include "checksfixture.h"
#include "nec/necdeckwriter.h"
#include "state/editorport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace checks;

namespace {

class SteppedDia : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        LoadSDCStartOptions();
    }
};

// A dipole of a thick centre (0.2 m, 20 mm) and thin tips (0.14 m, 5 mm): 0.48 m at a
// wavelength of 1 m, about 10 % from the resonant length of its equivalent element.
void taperedDipole(int centreSegs = 5, float tipLength = 0.14f) {
    const float e = 0.1f + tipLength;
    makeCurrent({{-e, 0, 0, -0.1f, 0, 0, 7, 0.005f},
                 {-0.1f, 0, 0, 0.1f, 0, 0, centreSegs, 0.02f},
                 {0.1f, 0, 0, e, 0, 0, 7, 0.005f}});
}

std::vector<int32_t> codes() {
    std::vector<int32_t> out;
    const VArray<int32_t, 1>& c = sdcState().SDCGroupCode;
    for (int w = 1; w <= curDesc().DescRecord.NWires; ++w) {
        out.push_back(c(w));
    }
    return out;
}

}  // namespace

TEST_F(SteppedDia, SwitchFollowsSettingAndEngine) {
    struct Case {
        int32_t flag;
        int engine;
        bool on;
    };
    for (const Case c : {Case{0, cetype::NEC2D, true}, Case{0, cetype::NEC4D, false},
                         Case{0, cetype::ExtNEC5, false}, Case{1, cetype::NEC5D, true},
                         Case{2, cetype::NEC2D, false}, Case{-1, cetype::NEC2D, false}}) {
        cfg().SDCorrFlag = c.flag;
        useEngine(c.engine);
        EXPECT_EQ(IsSDCOn(), c.on) << c.flag << " " << c.engine;
    }
    // Off: the copies are the description's tables and nothing is applied.
    cfg().SDCorrFlag = 0;
    useEngine(cetype::NEC4D);
    taperedDipole();
    addSource(2, 50);
    connect();
    bool applied = true;
    ApplySteppedDiaCorrection(applied);
    EXPECT_FALSE(applied);
    EXPECT_EQ(sdcState().SDCWireEnds.size(), curDesc().WireEnds.size());
    EXPECT_TRUE(std::equal(sdcState().SDCWireEnds.begin(), sdcState().SDCWireEnds.end(),
                           curDesc().WireEnds.begin()));
    EXPECT_TRUE(std::equal(sdcState().SDCWireDia.begin(), sdcState().SDCWireDia.end(),
                           curDesc().WireDia.begin()));
}

TEST_F(SteppedDia, UniformSectionsEstimateThemselves) {
    // The analytic estimate of an element that is already uniform gives back its length and,
    // within a fraction of a percent, its diameter.
    for (float dia : {0.001f, 0.01f}) {
        makeCurrent({{-0.24f, 0, 0, 0, 0, 0, 5, dia}, {0, 0, 0, 0.24f, 0, 0, 5, dia}});
        connect();
        SDCState& s = sdcState();
        s.SDCGroupMembers.ReDim(1, 2, 1, 2);
        s.SDCGroupMembers(1, 1) = 1;
        s.SDCGroupMembers(2, 1) = 1;
        s.SDCGroupMembers(1, 2) = 2;
        s.SDCGroupMembers(2, 2) = 1;
        s.SDCMemberCount = 2;
        float length = 0, diameter = 0;
        EstimateUniformElement(false, length, diameter);
        EXPECT_NEAR(length, 0.48f, 1e-5f) << dia;
        EXPECT_NEAR(diameter / dia, 1.0f, 0.005f) << dia;
    }
}

TEST_F(SteppedDia, CentreFedTaperedDipoleIsScaledAboutItsCentre) {
    taperedDipole();
    addSource(2, 50);
    connect();
    bool applied = false;
    ApplySteppedDiaCorrection(applied);
    ASSERT_TRUE(applied);
    EXPECT_EQ(codes(), (std::vector<int32_t>{1, 1, 1}));
    // The equivalent element: 0.41670 m of 7.982 mm (the tapered element needs more length than
    // a uniform one of the same resonance).
    const float L = 0.416699f;
    const float D = 0.0079823f;
    const SDCState& s = sdcState();
    for (int w = 1; w <= 3; ++w) {
        EXPECT_NEAR(s.SDCWireDia(w) / D, 1.0f, 2e-4f) << w;
        EXPECT_EQ(calcState().SDCGroup[static_cast<std::size_t>(w)], 1);
        EXPECT_FLOAT_EQ(calcState().SDCDia[static_cast<std::size_t>(w)], s.SDCWireDia(w));
    }
    const float factor = L / 0.48f;
    EXPECT_NEAR(s.SDCWireEnds(1, 1, 1), -0.24f * factor, 1e-5f);
    EXPECT_NEAR(s.SDCWireEnds(1, 2, 1), -0.1f * factor, 1e-5f);
    EXPECT_NEAR(s.SDCWireEnds(1, 1, 2), -0.1f * factor, 1e-5f);
    EXPECT_NEAR(s.SDCWireEnds(1, 2, 3), 0.24f * factor, 1e-5f);
    // The description itself is untouched.
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 2, 3), 0.24f);
    EXPECT_FLOAT_EQ(curDesc().WireDia(2), 0.02f);
    VArray<float, 3> ends;
    VArray<float, 1> dia;
    CopySDCWires(ends, dia);
    EXPECT_FLOAT_EQ(dia(1), s.SDCWireDia(1));

    // Closer to resonance than the tolerance allows: method 0 refuses, the first numerical
    // method gives a longer and thicker equivalent than the analytic estimate.
    sdcState().SDCLenTolPct = 5.0f;
    ApplySteppedDiaCorrection(applied);
    EXPECT_TRUE(applied);
    EXPECT_NEAR(sdcState().SDCWireDia(2), 0.01684f, 2e-4f);
    EXPECT_NEAR(sdcState().SDCWireEnds(1, 2, 3), 0.4684f / 2, 2e-3f);
    // With no numerical solution the group shows the last method's failure.
    sdcNumerics().impedance = [](double Z[2], int32_t, const double*, const double*, double,
                                 double) {
        Z[0] = Z[1] = 0;
        return false;
    };
    ApplySteppedDiaCorrection(applied);
    EXPECT_FALSE(applied);
    EXPECT_EQ(codes(), (std::vector<int32_t>(3, sdcstatus::NoConverge)));
    resetSDCNumerics();
    // Above 100 % the resonance test is off: a short element is corrected too.
    sdcState().SDCLenTolPct = 101.0f;
    taperedDipole(5, 0.05f);
    addSource(2, 50);
    connect();
    ApplySteppedDiaCorrection(applied);
    EXPECT_TRUE(applied);
}

TEST_F(SteppedDia, NumericalMethodsGetTheTaperAndReturnTheWholeElement) {
    taperedDipole();
    addSource(2, 10);  // off centre: the analytic estimate is not allowed
    connect();
    struct Call {
        int32_t n;
        std::vector<double> z, dia;
        double k, scale;
    };
    std::vector<Call> calls;
    std::vector<std::array<double, 2>> starts, targets;
    std::vector<int32_t> methods;
    int deallocs = 0;
    int32_t solveStatus = 0;
    SDCNumerics& num = sdcNumerics();
    num.impedance = [&](double Z[2], int32_t n, const double* z, const double* dia, double k,
                        double scale) {
        calls.push_back(
            {n, std::vector<double>(z, z + n + 1), std::vector<double>(dia, dia + n), k, scale});
        Z[0] = 30.0;
        Z[1] = 1000.0 * k * scale;
        return true;
    };
    num.solve = [&](int32_t& iterations, double X[2], const double A[2], const double*,
                    const double*, const double*, int32_t method, const double dPar[4]) {
        starts.push_back({X[0], X[1]});
        targets.push_back({A[0], A[1]});
        methods.push_back(method);
        EXPECT_EQ(iterations, 50);
        EXPECT_DOUBLE_EQ(dPar[1], method == 2 ? 0.001 : 0.002);
        iterations = 7;
        X[0] = 0.21;
        X[1] = 0.009;
        return solveStatus;
    };
    num.deallocate = [&] { ++deallocs; };

    bool applied = false;
    ApplySteppedDiaCorrection(applied);
    ASSERT_TRUE(applied);
    // The monopole of the half element: half the centre wire, then a tip.
    ASSERT_EQ(calls.size(), 2u);
    const double k = 0.020958450219516797 * 299.792458;
    EXPECT_EQ(calls[0].n, 2);
    EXPECT_NEAR(calls[0].z[1], 0.1, 1e-7);
    EXPECT_NEAR(calls[0].z[2], 0.24, 1e-7);
    EXPECT_NEAR(calls[0].dia[0], 0.02, 1e-7);
    EXPECT_NEAR(calls[0].dia[1], 0.005, 1e-7);
    EXPECT_NEAR(calls[0].k, k, 1e-4);
    EXPECT_NEAR(calls[1].k, 1.001 * calls[0].k, 1e-9);
    EXPECT_EQ(methods, std::vector<int32_t>{2});
    EXPECT_NEAR(starts[0][0], 0.24, 1e-7);
    EXPECT_NEAR(targets[0][1], 1000.0 * 1.001 * calls[0].k, 1e-6);
    EXPECT_EQ(deallocs, 1);
    for (int w = 1; w <= 3; ++w) {
        EXPECT_FLOAT_EQ(sdcState().SDCWireDia(w), 0.009f);
    }
    EXPECT_NEAR(sdcState().SDCWireEnds(1, 2, 3), 0.24f * 0.42f / 0.48f, 1e-6f);

    // Both numerical methods failing: the group shows no convergence, the library is released
    // once.
    calls.clear();
    methods.clear();
    deallocs = 0;
    solveStatus = -3;
    ApplySteppedDiaCorrection(applied);
    EXPECT_FALSE(applied);
    EXPECT_EQ(methods, (std::vector<int32_t>{2, 4}));
    EXPECT_NEAR(calls.back().scale, 1.002, 1e-12);
    EXPECT_EQ(deallocs, 1);
    EXPECT_EQ(codes(), (std::vector<int32_t>(3, sdcstatus::NoConverge)));
}

TEST_F(SteppedDia, GroupsThatCannotBeCorrected) {
    struct Case {
        const char* what;
        std::initializer_list<WireSpec> wires;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"closed loop",
         {{0, 0, 0, 1, 0, 0, 5}, {1, 0, 0, 0, 1, 0, 5}, {0, 1, 0, 0, 0, 0, 5}},
         {0, 0, 0}},
        {"three wires at one junction",
         {{0, 0, 0, 1, 0, 0, 5}, {1, 0, 0, 2, 0, 0, 5}, {1, 0, 0, 1, 1, 0, 5}},
         {-11, -11, -11}},
        {"bent", {{0, 0, 0, 0.2f, 0, 0, 5, 0.01f}, {0.2f, 0, 0, 0.2f, 0.2f, 0, 5}}, {-1, -1}},
        {"single wire", {{0, 0, 0, 0.5f, 0, 0, 5}}, {-2}},
        {"one diameter", {{0, 0, 0, 0.2f, 0, 0, 5}, {0.2f, 0, 0, 0.4f, 0, 0, 5}}, {-3, -3}},
        {"tips of different lengths",
         {{-0.24f, 0, 0, -0.1f, 0, 0, 7, 0.005f},
          {-0.1f, 0, 0, 0.1f, 0, 0, 5, 0.02f},
          {0.1f, 0, 0, 0.25f, 0, 0, 7, 0.005f}},
         {-4, -4, -4}},
        {"tips of different diameters",
         {{-0.24f, 0, 0, -0.1f, 0, 0, 7, 0.005f},
          {-0.1f, 0, 0, 0.1f, 0, 0, 5, 0.02f},
          {0.1f, 0, 0, 0.24f, 0, 0, 7, 0.006f}},
         {-5, -5, -5}},
    };
    for (const Case& c : cases) {
        makeCurrent(c.wires);
        connect();
        bool applied = true;
        ApplySteppedDiaCorrection(applied);
        EXPECT_FALSE(applied) << c.what;
        EXPECT_EQ(codes(), c.codes) << c.what;
    }
    // Bends are allowed when the collinearity test is off.
    makeCurrent({{0, 0, 0, 0.2f, 0, 0, 5, 0.01f}, {0.2f, 0, 0, 0.2f, 0.2f, 0, 5}});
    connect();
    sdcState().SDCCollinearOff = true;
    bool applied = true;
    ApplySteppedDiaCorrection(applied);
    EXPECT_NE(codes()[0], sdcstatus::NotCollinear);

    VArray<QString, 1> words;
    sdcState().SDCGroupCode(1) = sdcstatus::OtherWires;
    GetSDCGroupStatusText(1, words);
    EXPECT_EQ(words.UBound(1), 8);
    EXPECT_EQ(words(1), QStringLiteral("Other"));
    EXPECT_EQ(words(4), QStringLiteral("to"));
    EXPECT_EQ(words(5), QStringLiteral("group"));
    EXPECT_EQ(words(6), QString());
}

TEST_F(SteppedDia, GroundedVerticalIsScaledAboutItsBase) {
    makeCurrent({{0, 0, 0, 0, 0, 0.1f, 5, 0.02f}, {0, 0, 0.1f, 0, 0, 0.24f, 7, 0.005f}}, "P");
    addSource(1, 0);
    connect();
    ASSERT_EQ(curDesc().WireConn(1, 1, 1), 1) << "the base is grounded";
    bool applied = false;
    ApplySteppedDiaCorrection(applied);
    ASSERT_TRUE(applied);
    const float L = 0.416699f / 2;
    const SDCState& s = sdcState();
    EXPECT_FLOAT_EQ(s.SDCWireEnds(3, 1, 1), 0.0f);
    EXPECT_NEAR(s.SDCWireEnds(3, 2, 2), L, 2e-5f);
    EXPECT_NEAR(s.SDCWireDia(1) / 0.0079823f, 1.0f, 2e-4f);
    // A source up the mast keeps the analytic estimate out; a numerical method corrects the
    // mast like half the dipole of the same sections.
    makeCurrent({{0, 0, 0, 0, 0, 0.1f, 5, 0.02f}, {0, 0, 0.1f, 0, 0, 0.24f, 7, 0.005f}}, "P");
    addSource(2, 50);
    connect();
    ApplySteppedDiaCorrection(applied);
    EXPECT_TRUE(applied);
    EXPECT_FLOAT_EQ(s.SDCWireEnds(3, 1, 1), 0.0f);
    EXPECT_NEAR(s.SDCWireEnds(3, 2, 2), 0.4684f / 2, 2e-3f);
}

TEST_F(SteppedDia, LoadsBesideAnEvenCentreNeedEqualPartners) {
    // A centre wire of 4 segments: its two middle segments form the centre.
    struct Case {
        float r2;
        bool applied;
    };
    for (const Case c : {Case{10, true}, Case{12, false}}) {
        taperedDipole(4);
        addSource(2, 50, "W");
        addLoad(2, 30, 10);
        addLoad(2, 70, c.r2);
        connect();
        const Description& d = curDesc();
        ASSERT_EQ(static_cast<int>(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1)), 9);
        ASSERT_EQ(static_cast<int>(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 2)), 10);
        bool applied = false;
        ApplySteppedDiaCorrection(applied);
        EXPECT_EQ(applied, c.applied) << c.r2;
        if (!c.applied) {
            EXPECT_EQ(codes(), (std::vector<int32_t>(3, sdcstatus::MisplacedLoads)));
        }
    }
}

TEST_F(SteppedDia, TraceFileForSingleRunsAndSweepSteps) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cfg().OF7Path = dir.path() + QLatin1Char('/');
    sdcState().SDCLogOn = true;
    taperedDipole();
    addSource(2, 50);
    connect();
    bool applied = false;
    ApplySteppedDiaCorrection(applied);
    QFile f(dir.filePath(QStringLiteral("SDC.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    f.close();
    EXPECT_TRUE(lines.contains(QStringLiteral("Number in group = 3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number sections = 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Sources, loads = False, False")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Fctn Nr 0")));
    EXPECT_EQ(lines.filter(QStringLiteral("--Freq. = ")).size(), 1);

    // A later sweep step appends its frequency and method lines only.
    runDriverState().RunPhase = 2;
    ApplySteppedDiaCorrection(applied);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("Number in group")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("--Freq. = ")).size(), 2);
    cfg().OF7Path.clear();
}

TEST_F(SteppedDia, ViewFollowsTheSwitch) {
    struct Wires : SilentEditorPort {
        Wires() { setEditorPort(this); }
        ~Wires() override { setEditorPort(nullptr); }
        bool isShown(const QString& letter) override { return letter == shown; }
        bool WiresWinOpen() override { return !shown.isEmpty(); }
        void unload(const QString& letter) override {
            if (letter == shown) {
                shown.clear();
            }
        }
        void show(const QString& letter, const WiresGridPos&) override { shown = letter; }
        void ShowSDCMenu(bool enabled) override { menu.push_back(enabled); }
        QString shown = QStringLiteral("G");
        std::vector<bool> menu;
    } wires;
    taperedDipole();
    addSource(2, 50);
    connect();
    ShowSDCInfo(false);
    EXPECT_EQ(wires.shown, QStringLiteral("C"));
    EXPECT_TRUE(sdcState().SDCViewShown);
    EXPECT_EQ(sdcState().SDCGroupCode(1), 1);

    bool switched = true;
    RefreshSDCView(switched);
    EXPECT_FALSE(switched);
    // An engine of another kind turns the correction off: back to the normal view.
    useEngine(cetype::NEC4D);
    RefreshSDCView(switched);
    EXPECT_TRUE(switched);
    EXPECT_EQ(wires.shown, QStringLiteral("G"));
    EXPECT_EQ(wires.menu, (std::vector<bool>{true, false}));
    FreeSDCGroupData();
    EXPECT_FALSE(sdcState().SDCWireDia.isAllocated());
}

TEST_F(SteppedDia, LibraryMethodsMapAUniformElementOntoItself) {
    // The reactances of a uniform monopole at k and at the raised k (method 2) or the stretched
    // length (method 4) lead the Newton solve back to that monopole from a start beside it.
    SDCNumerics& num = sdcNumerics();
    const double k = 0.020958450219516797 * 299.792458;
    const double z[2] = {0.0, 0.24};
    const double dia = 0.005;
    double Z[2], Zk[2], Zs[2];
    ASSERT_TRUE(num.impedance(Z, 1, z, &dia, k, 1.0));
    ASSERT_TRUE(num.impedance(Zk, 1, z, &dia, 1.001 * k, 1.0));
    ASSERT_TRUE(num.impedance(Zs, 1, z, &dia, k, 1.002));
    // Near resonance a monopole of 0.24 wavelength has a modest resistance and reactance.
    EXPECT_GT(Z[0], 30.0);
    EXPECT_LT(Z[0], 50.0);
    EXPECT_LT(std::fabs(Z[1]), 20.0);
    EXPECT_GT(Zk[1], Z[1]);
    EXPECT_GT(Zs[1], Z[1]);
    const double mag = std::hypot(Z[0], Z[1]);
    for (int32_t method : {2, 4}) {
        double X[2] = {0.23, 0.004};
        const double A[2] = {Z[1], method == 2 ? Zk[1] : Zs[1]};
        const double B[2] = {0.0001, 0.001};
        const double C[2] = {0.00001 * mag, 0.00001 * mag};
        const double D[2] = {0.0001, 0.001};
        const double dPar[4] = {299.792458, method == 2 ? 0.001 : 0.002, 0.025, 0.00005};
        int32_t iterations = 50;
        const int32_t status = num.solve(iterations, X, A, B, C, D, method, dPar);
        EXPECT_GE(status, 0) << method;
        EXPECT_LE(iterations, 50);
        EXPECT_NEAR(X[0], 0.24, 0.001) << method;
        EXPECT_NEAR(X[1], 0.005, 0.0002) << method;
    }
    // The tapered dipole's resistance is NEC-2's (69.9 ohms from nec2c) within a few percent.
    const double zt[3] = {0.0, 0.1, 0.24};
    const double diat[2] = {0.02, 0.005};
    ASSERT_TRUE(num.impedance(Z, 2, zt, diat, k, 1.0));
    EXPECT_NEAR(2 * Z[0] / 69.86, 1.0, 0.06);
    // Nothing to solve: no impedance.
    EXPECT_FALSE(num.impedance(Z, 0, zt, diat, k, 1.0));
}
