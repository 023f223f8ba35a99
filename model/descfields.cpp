/*
 * Describes the members of a description as one flat table, so that other code can go through them
 * by name without knowing their types. An entry holds a kind code, a name, a flag for whether a
 * deck carries it, a function that gives an item's value as text and, for some, the list of forms
 * the value can take with a function that picks one. The table is built once, on first use, and
 * then only read; lookups return pointers into it. An empty text means that the value has no
 * meaning for that item. DescItemCount tells how many items of a kind there are, with indexes
 * starting at 1.
 */
#include "model/descfields.h"

#include "common/numformat.h"
#include "model/descqueries.h"

namespace {

// A member added to either type changes its size: list it below, then set the new size here.
static_assert(sizeof(DescRec) == 416, "a DescRec field is missing from DescFields()");
// This size also depends on the string and array types held inside, so another platform or library
// build can change it without a new member.
static_assert(sizeof(Description) == 1824, "a Description field is missing from DescFields()");

// Values are narrowed to float before they become text, so two doubles that round to the same
// float give the same text.
QString num(double v) {
    return ExactDotText(static_cast<float>(v));
}

// Collects the entries in order. The calls that add forms work on the entry added last, so they
// must directly follow the call that added their field; another field in between would receive the
// forms instead.
struct Builder {
    std::vector<DescField> out;

    template <typename F>
    void add(const char* kind, const QString& name, bool inDeck, F f) {
        // The two members left empty are the forms and the function that picks one; they stay
        // empty for a field whose value has no distinct cases. The callable is captured by value
        // because the table outlives this call.
        out.push_back({QString::fromLatin1(kind),
                       name,
                       inDeck,
                       [f](const Description& d, int i) { return f(d, i); },
                       {},
                       {}});
    }
    // The forms of the field added last, and the form of an item.
    template <typename F>
    void forms(const QStringList& all, F f) {
        out.back().forms = all;
        out.back().form = [f](const Description& d, int i) { return f(d, i); };
    }
    // One-letter forms, which the field's value gives.
    void letters(const char* all) {
        // Splits the text into one-character forms, so "FPR" gives F, P and R. The field's own
        // value function then serves as the form function, which works only if the value is one of
        // these letters or empty.
        QStringList each;
        for (const char* c = all; *c != 0; ++c) {
            each << QString(QLatin1Char(*c));
        }
        forms(each, out.back().value);
    }
    // A record field.
    template <typename F>
    void rec(const char* name, bool inDeck, F f) {
        // The record exists once per description, so the item index is ignored and the callable
        // sees only the record.
        add("D", QString::fromLatin1(name), inDeck,
            [f](const Description& d, int) { return f(d.DescRecord); });
    }
    // The placement of an attached item's ends.
    void placement(const char* kind, int type, int ends, bool stubs = false) {
        // Adds the same group of entries for one or both ends. The type selects the item's plane
        // in ObjPos, while kind is the code that the table is searched by, and the two must name
        // the same sort of item.
        for (int e = 1; e <= ends; ++e) {
            // Completes names that start with the field, so for end 2 the first entry is called
            // "ObjPos(Wire, end 2)".
            const QString end = QStringLiteral(", end ") + QString::number(e) + QLatin1Char(')');
            add(kind, QStringLiteral("ObjPos(Wire") + end, true,
                [type, e](const Description& d, int i) {
                    return num(d.ObjPos(type, objfield::Wire, e, i));
                });
            add(kind, QStringLiteral("ObjPos(PosPct") + end, false,
                [type, e](const Description& d, int i) {
                    return num(d.ObjPos(type, objfield::PosPct, e, i));
                });
            // A deck names segments: the item comes back at the centre of its segment.
            add(kind, QStringLiteral("ObjPos(ActPct") + end, true,
                [type, e](const Description& d, int i) {
                    return num(d.ObjPos(type, objfield::ActPct, e, i));
                });
            add(kind, QStringLiteral("ObjPos(AbsSeg") + end, true,
                [type, e](const Description& d, int i) {
                    return num(d.ObjPos(type, objfield::AbsSeg, e, i));
                });
            // Only kinds that can end in a stub get the entry below, so other kinds have no Stub
            // name to look up.
            if (!stubs) {
                continue;
            }
            add(kind, QStringLiteral("ObjPos(Stub") + end, true,
                [type, e](const Description& d, int i) {
                    return num(d.ObjPos(type, objfield::Stub, e, i));
                });
            forms({QStringLiteral("none"), QStringLiteral("shorted"), QStringLiteral("open")},
                  [e](const Description& d, int i) {
                      // The stub is judged by its decoded code and not by the raw number shown as
                      // the value; a code other than shorted or open counts as none.
                      const int32_t code = GetStubEndCode(i, e, d.ObjPos);
                      return code == kStubShorted ? QStringLiteral("shorted")
                             : code == kStubOpen  ? QStringLiteral("open")
                                                  : QStringLiteral("none");
                  });
        }
    }
};

// Builds the table group by group. The kind codes used here are D for the record and
// whole-description values, G wires, S sources, L loads, M media, T lines, X transformers, LN L
// networks and N networks. DescItemCount must know the same codes.
std::vector<DescField> build() {
    Builder b;
    // Makes names such as "WireInsul(2)" for the elements of a small array.
    auto idx = [](const char* name, int k) {
        return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(k) + QLatin1Char(')');
    };
    // ---- The record ----
    b.rec("FileVersion", false, [](const DescRec& r) { return QString::number(r.FileVersion); });
    b.rec("NWires", true, [](const DescRec& r) { return QString::number(r.NWires); });
    b.rec("NSources", true, [](const DescRec& r) { return QString::number(r.NSources); });
    b.rec("NLoads", true, [](const DescRec& r) { return QString::number(r.NLoads); });
    b.rec("NMedia", true, [](const DescRec& r) { return QString::number(r.NMedia); });
    // A real ground of one medium, or a second one beyond a boundary: each its own cards.
    b.forms({QStringLiteral("one medium"), QStringLiteral("two media")},
            [](const Description& d, int) {
                // The medium count divides into cases only over a real ground; elsewhere the empty
                // text says that neither form applies. Over a real ground a count of 0 or 1 is one
                // medium, and 2 or more is two media.
                return d.DescRecord.GroundLetter.text() != QLatin1String("R") ? QString()
                       : d.DescRecord.NMedia > 1 ? QStringLiteral("two media")
                                                 : QStringLiteral("one medium");
            });
    b.rec("NTLines", true, [](const DescRec& r) { return QString::number(r.NTLines); });
    b.rec("NRadials", true, [](const DescRec& r) { return QString::number(r.NRadials); });
    b.forms({QStringLiteral("none"), QStringLiteral("radial screen")}, [](const Description& d,
                                                                          int) {
        // A count of zero or less means that there is no screen, whatever the radial diameter
        // says.
        return d.DescRecord.NRadials > 0 ? QStringLiteral("radial screen") : QStringLiteral("none");
    });
    b.rec("FieldsToPlot", false, [](const DescRec& r) { return QString::number(r.FieldsToPlot); });
    b.rec("OptionBits", false, [](const DescRec& r) { return QString::number(r.OptionBits); });
    b.rec("FreqMHz", true, [](const DescRec& r) { return num(r.FreqMHz); });
    b.rec("PlotAngle", false, [](const DescRec& r) { return num(r.PlotAngle); });
    b.rec("StartAngle", false, [](const DescRec& r) { return num(r.StartAngle); });
    b.rec("Step2D", false, [](const DescRec& r) { return num(r.Step2D); });
    b.rec("Step3D", false, [](const DescRec& r) { return num(r.Step3D); });
    b.rec("EndAngle", false, [](const DescRec& r) { return num(r.EndAngle); });
    b.rec("OuterRing", false, [](const DescRec& r) { return num(r.OuterRing); });
    b.rec("RefLevel", false, [](const DescRec& r) { return num(r.RefLevel); });
    b.rec("RadialDia", true, [](const DescRec& r) { return num(r.RadialDia); });
    b.rec("RadialGauge", false, [](const DescRec& r) { return QString::number(r.RadialGauge); });
    b.rec("LossRho", true, [](const DescRec& r) { return num(r.LossRho); });
    b.rec("LossPerm", true, [](const DescRec& r) { return num(r.LossPerm); });
    b.rec("GndWaveDist", false, [](const DescRec& r) { return num(r.GndWaveDist); });
    // Spare and reserved members are listed with an empty value, so the table covers them although
    // there is nothing to tell.
    b.rec("Spare88", false, [](const DescRec&) { return QString(); });
    b.rec("AltZ0", false, [](const DescRec& r) { return num(r.AltZ0); });
    b.rec("Reserved128", false, [](const DescRec&) { return QString(); });
    // Blanks at either end are dropped, so padding in the record makes no difference to the text.
    b.rec("Title", true, [](const DescRec& r) { return r.Title.text().trimmed(); });
    b.rec("UnitsLetter", false, [](const DescRec& r) { return r.UnitsLetter.text(); });
    b.rec("DiaUnitsLetter", false, [](const DescRec& r) { return r.DiaUnitsLetter.text(); });
    b.rec("RangeLetter", false, [](const DescRec& r) { return r.RangeLetter.text(); });
    b.rec("PlotTypeLetter", false, [](const DescRec& r) { return r.PlotTypeLetter.text(); });
    b.rec("GroundLetter", true, [](const DescRec& r) { return r.GroundLetter.text(); });
    // These letters are the possible grounds. R is the one the analysis and boundary fields below
    // test for before they give a value.
    b.letters("FPR");
    b.rec("AnalysisLetter", true, [](const DescRec& r) {
        // Of no meaning over free space or a perfect ground.
        return r.GroundLetter.text() == QLatin1String("R") ? r.AnalysisLetter.text() : QString();
    });
    // High accuracy (Sommerfeld) and MININEC type; NEC-4 kind engines add "X".
    b.letters("HM");
    b.rec("BoundaryLetter", true, [](const DescRec& r) {
        // A boundary needs two media to lie between, so the letter counts only over a real ground
        // with more than one medium. A letter left over from an earlier setting is then not
        // reported.
        return r.GroundLetter.text() == QLatin1String("R") && r.NMedia > 1 ? r.BoundaryLetter.text()
                                                                           : QString();
    });
    b.letters("XR");  // linear, radial
    b.rec("LoadTypeLetter", true,
          [](const DescRec& r) { return r.NLoads > 0 ? r.LoadTypeLetter.text() : QString(); });
    b.letters("ZRL");  // R + j X, RLC, Laplace
    b.rec("LNetTypeLetter", true,
          [](const DescRec& r) { return r.NLNets > 0 ? r.LNetTypeLetter.text() : QString(); });
    b.letters("ZR");
    b.rec("WriterVersion", false,
          [](const DescRec& r) { return QString::number(r.WriterVersion); });
    b.rec("LinScaleRange", false, [](const DescRec& r) { return num(r.LinScaleRange); });
    b.rec("NXfmrs", true, [](const DescRec& r) { return QString::number(r.NXfmrs); });
    b.rec("NNets", true, [](const DescRec& r) { return QString::number(r.NNets); });
    b.rec("NLNets", true, [](const DescRec& r) { return QString::number(r.NLNets); });
    b.rec("NVirtSegs", true, [](const DescRec& r) { return QString::number(r.NVirtSegs); });
    b.rec("Spare456", false, [](const DescRec&) { return QString(); });
    b.rec("Reserved312", false, [](const DescRec&) { return QString(); });
    // ---- Whole-description values ----
    for (int k = 1; k <= 7; ++k) {
        // The kind of excitation is tested first, then the bounds, and only then is the element
        // read. The order matters because the array may not hold element k, and && stops at the
        // first test that fails.
        b.add("D", idx("PlaneWave", k), true, [k](const Description& d, int) {
            return d.SourceKind == 1 && d.PlaneWave.inBounds(k) ? num(d.PlaneWave(k)) : QString();
        });
    }
    b.add("D", QStringLiteral("SourceKind"), true,
          [](const Description& d, int) { return QString::number(d.SourceKind); });
    // The kind is a one-digit number, so its text can serve as a letter form.
    b.letters("01");  // sources, a plane wave
    // One loop covers five members of different types. The captured pointer stays valid after the
    // loop because it refers to a string literal.
    for (const char* name :
         {"LenFactor", "LenFactorDbl", "DiaFactor", "LenUnitText", "DiaUnitText"}) {
        b.add("D", QString::fromLatin1(name), false, [name](const Description& d, int) {
            const QString n = QString::fromLatin1(name);
            // Compares the names in turn and leaves the last one, DiaUnitText, to the final
            // branch. A name added to the list above therefore needs its own test here, or it
            // would return the diameter unit.
            return n == QLatin1String("LenFactor")      ? num(d.LenFactor)
                   : n == QLatin1String("LenFactorDbl") ? num(d.LenFactorDbl)
                   : n == QLatin1String("DiaFactor")    ? num(d.DiaFactor)
                   : n == QLatin1String("LenUnitText")  ? d.LenUnitText
                                                        : d.DiaUnitText;
        });
    }
    b.add("D", QStringLiteral("Wavelength"), false,
          [](const Description& d, int) { return num(d.Wavelength); });

    // ---- Wires ----
    for (int e = 1; e <= 2; ++e) {
        for (int c = 1; c <= 3; ++c) {
            // The axis letter is picked from "XYZ" by position: c = 2 and e = 1 give "WireEnds(Y,
            // end 1)". Six entries result, one for each coordinate of each end.
            b.add("G", QStringLiteral("WireEnds(%1, end %2)").arg(QLatin1Char("XYZ"[c - 1])).arg(e),
                  true, [c, e](const Description& d, int i) { return num(d.WireEnds(c, e, i)); });
        }
    }
    b.add("G", QStringLiteral("WireDia"), true,
          [](const Description& d, int i) { return num(d.WireDia(i)); });
    b.add("G", QStringLiteral("WireGauge"), false,
          [](const Description& d, int i) { return QString::number(d.WireGauge(i)); });
    b.add("G", QStringLiteral("WireSegs"), true,
          [](const Description& d, int i) { return QString::number(d.WireSegs(i)); });
    b.add("G", QStringLiteral("WireStatus"), false,
          [](const Description& d, int i) { return QString::number(d.WireStatus(i)); });
    b.add("G", QStringLiteral("WireLength"), false,
          [](const Description& d, int i) { return num(d.WireLength(i)); });
    for (int k = 1; k <= 3; ++k) {
        b.add("G", idx("WireInsul", k), true,
              [k](const Description& d, int i) { return num(d.WireInsul(k, i)); });
        // The second element decides whether a wire has a coating, and the third has forms that
        // depend on it. The first gets no forms.
        if (k == 2) {
            b.forms({QStringLiteral("bare"), QStringLiteral("insulated")},
                    [](const Description& d, int i) {
                        return d.WireInsul(2, i) > 0.0f ? QStringLiteral("insulated")
                                                        : QStringLiteral("bare");
                    });
        } else if (k == 3) {
            // A lossy coating's load depends on the frequency.
            b.forms({QStringLiteral("lossless"), QStringLiteral("lossy")},
                    [](const Description& d, int i) {
                        // Without a coating the third element has no meaning, so the form is empty
                        // even if a value is stored. With a coating, any value other than zero
                        // makes it lossy.
                        return !(d.WireInsul(2, i) > 0.0f) ? QString()
                               : d.WireInsul(3, i) != 0.0f ? QStringLiteral("lossy")
                                                           : QStringLiteral("lossless");
                    });
        }
    }
    for (int k = 1; k <= 2; ++k) {
        b.add("G", idx("WireLossData", k), true, [k](const Description& d, int i) {
            // The permeability of a lossless wire means nothing.
            return d.WireLossData(1, i) == 0.0f && k == 2 ? QString() : num(d.WireLossData(k, i));
        });
        // The first element is the resistivity, where zero means a perfect conductor; the second
        // is the permeability, where 1 means nonmagnetic.
        b.forms(k == 1 ? QStringList{QStringLiteral("perfect"), QStringLiteral("lossy")}
                       : QStringList{QStringLiteral("nonmagnetic"), QStringLiteral("permeable")},
                [k](const Description& d, int i) {
                    // Both forms start from the resistivity. A wire with 0 and 200 is "perfect"
                    // and has no magnetic form; with a resistivity above zero and the same 200 it
                    // is "lossy" and "permeable".
                    const float rho = d.WireLossData(1, i);
                    if (k == 1) {
                        return rho != 0.0f ? QStringLiteral("lossy") : QStringLiteral("perfect");
                    }
                    return rho == 0.0f                    ? QString()
                           : d.WireLossData(2, i) != 1.0f ? QStringLiteral("permeable")
                                                          : QStringLiteral("nonmagnetic");
                });
    }
    b.add("G", QStringLiteral("WireSegRange"), false, [](const Description& d, int i) {
        // Joins the first and last segment numbers into one text, such as "11-20".
        return QString::number(d.WireSegRange(1, i)) + QLatin1Char('-') +
               QString::number(d.WireSegRange(2, i));
    });
    b.add("G", QStringLiteral("WireConn"), false,
          [](const Description&, int) { return QString(); });

    // ---- Sources ----
    b.add("S", QStringLiteral("SrcType"), true,
          [](const Description& d, int i) { return d.SrcType(i); });
    // The letters are offered in this order, and DescFieldLetters returns them joined in the same
    // order.
    b.letters("VIWJ");  // voltage, current, split voltage, split current
    b.add("S", QStringLiteral("SrcValue.Amp"), true,
          [](const Description& d, int i) { return num(d.SrcValue(i).Amp); });
    b.add("S", QStringLiteral("SrcValue.Phase"), true,
          [](const Description& d, int i) { return num(d.SrcValue(i).Phase); });
    // A source sits at one place, so only end 1 is listed.
    b.placement("S", objtype::Source, 1);

    // ---- Loads ----
    b.add("L", QStringLiteral("LoadZ.R"), true,
          [](const Description& d, int i) { return num(d.LoadZ(i).R); });
    b.add("L", QStringLiteral("LoadZ.X"), true,
          [](const Description& d, int i) { return num(d.LoadZ(i).X); });
    for (int k = 1; k <= 4; ++k) {
        b.add("L", idx("LoadRLC", k), true, [k](const Description& d, int i) {
            // The four values count only when the loads are given as RLC. For the other load types
            // the arrays may still hold numbers, and the empty text keeps those out.
            return d.DescRecord.LoadTypeLetter.text() == QLatin1String("R") ? num(d.LoadRLC(k, i))
                                                                            : QString();
        });
    }
    // The frequency of an R given at one: the R then grows with frequency.
    b.forms({QStringLiteral("fixed R"), QStringLiteral("R at a frequency")},
            [](const Description& d, int i) {
                // These forms belong to LoadRLC(4), the entry the loop added last. Zero there
                // means that no frequency was given, so the resistance is fixed.
                return d.DescRecord.LoadTypeLetter.text() != QLatin1String("R") ? QString()
                       : d.LoadRLC(4, i) != 0.0f ? QStringLiteral("R at a frequency")
                                                 : QStringLiteral("fixed R");
            });
    b.add("L", QStringLiteral("LoadRLCType"), true, [](const Description& d, int i) {
        return d.DescRecord.LoadTypeLetter.text() == QLatin1String("R") ? d.LoadRLCType(i)
                                                                        : QString();
    });
    b.letters("SPT");  // series, parallel, trap
    for (int p = 1; p <= 2; ++p) {
        // Two rows of six coefficients, numbered from 0 to 5, give twelve entries from
        // "LoadLaplace(1, 0)" to "LoadLaplace(2, 5)". They carry text only when the load type is
        // L.
        for (int s = 0; s <= 5; ++s) {
            b.add("L", QStringLiteral("LoadLaplace(%1, %2)").arg(p).arg(s), true,
                  [p, s](const Description& d, int i) {
                      return d.DescRecord.LoadTypeLetter.text() == QLatin1String("L")
                                 ? num(d.LoadLaplace(p, s, i))
                                 : QString();
                  });
        }
    }
    b.add("L", QStringLiteral("LoadConn"), true,
          [](const Description& d, int i) { return d.LoadConn(i); });
    b.letters("SP");
    // Like a source, a load has a single place and no stub.
    b.placement("L", objtype::Load, 1);

    // ---- Media ----
    b.add("M", QStringLiteral("MedCond"), true,
          [](const Description& d, int i) { return num(d.MedCond(i)); });
    b.add("M", QStringLiteral("MedDielC"), true,
          [](const Description& d, int i) { return num(d.MedDielC(i)); });
    b.add("M", QStringLiteral("MedCoord"), true,
          [](const Description& d, int i) { return i > 1 ? num(d.MedCoord(i)) : QString(); });
    b.add("M", QStringLiteral("MedHeight"), true,
          [](const Description& d, int i) { return i > 1 ? num(d.MedHeight(i)) : QString(); });

    // ---- Two-port items ----
    for (int k = 1; k <= 5; ++k) {
        b.add("T", idx("TLData", k), true,
              [k](const Description& d, int i) { return num(d.TLData(k, i)); });
        if (k == 1) {
            // A negative Z0 is a reversed (crossed) line.
            b.forms({QStringLiteral("N"), QStringLiteral("R")}, [](const Description& d, int i) {
                // Only the sign matters, so -50 is R and 50 is N. Zero counts as N.
                return d.TLData(1, i) >= 0.0f ? QStringLiteral("N") : QStringLiteral("R");
            });
        } else if (k == 2) {
            // In metres, in electrical degrees (negative), or the distance of its ends (0).
            b.forms(
                {QStringLiteral("length"), QStringLiteral("degrees"), QStringLiteral("distance")},
                [](const Description& d, int i) {
                    // One number carries three meanings: 12.5 is a length of 12.5 m, -90 is 90
                    // electrical degrees, and 0 leaves the length to the distance between the
                    // ends.
                    const float l = d.TLData(2, i);
                    return l > 0.0f   ? QStringLiteral("length")
                           : l < 0.0f ? QStringLiteral("degrees")
                                      : QStringLiteral("distance");
                });
        } else if (k == 4) {
            b.forms({QStringLiteral("lossless"), QStringLiteral("lossy")}, [](const Description& d,
                                                                              int i) {
                // A loss of zero or below is lossless.
                return d.TLData(4, i) > 0.0f ? QStringLiteral("lossy") : QStringLiteral("lossless");
            });
        }
    }
    // A line has two ends, and either may be a stub instead of a wire position, so this is the one
    // kind that asks for the stub entries.
    b.placement("T", objtype::TLine, 2, true);
    for (int k = 1; k <= 2; ++k) {
        b.add("X", idx("XfmrData", k), true,
              [k](const Description& d, int i) { return num(d.XfmrData(k, i)); });
    }
    b.placement("X", objtype::Xfmr, 2);
    // An L network has two branches, and both get the same entries under their own number. The
    // names carry the branch first, as in "LNetRLC(2, 4)".
    for (int br = 1; br <= 2; ++br) {
        b.add("LN", QStringLiteral("LNetZ(%1).R").arg(br), true,
              [br](const Description& d, int i) { return num(d.LNetZ(br, i).R); });
        b.add("LN", QStringLiteral("LNetZ(%1).X").arg(br), true,
              [br](const Description& d, int i) { return num(d.LNetZ(br, i).X); });
        for (int k = 1; k <= 4; ++k) {
            b.add("LN", QStringLiteral("LNetRLC(%1, %2)").arg(br).arg(k), true,
                  [br, k](const Description& d, int i) { return num(d.LNetRLC(br, k, i)); });
        }
        b.add("LN", QStringLiteral("LNetRLCType(%1)").arg(br), true,
              [br](const Description& d, int i) { return d.LNetRLCType(br, i); });
        b.forms({QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("T")},
                [br](const Description& d, int i) {
                    // The connection letter divides the networks into cases only when they are
                    // given as RLC; for type Z the form is empty.
                    return d.DescRecord.LNetTypeLetter.text() == QLatin1String("R")
                               ? d.LNetRLCType(br, i)
                               : QString();
                });
    }
    b.placement("LN", objtype::LNet, 2);
    for (int k = 1; k <= 7; ++k) {
        b.add("N", idx("NetY", k), true,
              [k](const Description& d, int i) { return num(d.NetY(k, i)); });
    }
    // Its orientation: -1 reversed.
    b.forms({QStringLiteral("N"), QStringLiteral("R")}, [](const Description& d, int i) {
        // The loop ended with element 7, so these forms describe that one. Anything not below
        // zero, including 0, is the normal orientation.
        return d.NetY(7, i) < 0.0f ? QStringLiteral("R") : QStringLiteral("N");
    });
    b.placement("N", objtype::Net, 2);
    // b.out is a member of a local object, which a plain return would copy; the move hands the
    // list over instead.
    return std::move(b.out);
}

}  // namespace

const std::vector<DescField>& DescFields() {
    // Initialised on the first call, and only once even if several threads arrive together. The
    // vector is not changed afterwards, so pointers to its entries stay valid for the rest of the
    // program.
    static const std::vector<DescField> fields = build();
    return fields;
}

// Both texts must match exactly, including case and the blanks inside a name: "WireEnds(Y, end 1)"
// is found, "WireEnds(Y,end 1)" is not. The search runs from the start, and a caller must allow
// for a null result.
const DescField* FindDescField(const QString& kind, const QString& name) {
    for (const DescField& field : DescFields()) {
        if (field.kind == kind && field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

QString DescFieldLetters(const QString& kind, const QString& name) {
    const DescField* field = FindDescField(kind, name);
    // For a field with letter forms this gives the set as one text, "FPR" for the ground letter.
    // Word forms would run together without a break, and an unknown field or one without forms
    // gives an empty text.
    return field ? field->forms.join(QString()) : QString();
}

int32_t DescItemCount(const Description& d, const QString& kind) {
    const DescRec& r = d.DescRecord;
    if (kind == QLatin1String("D")) {
        // The record and the whole-description values exist once, so code that loops over items
        // visits them a single time.
        return 1;
    }
    if (kind == QLatin1String("G")) {
        return r.NWires;
    }
    if (kind == QLatin1String("M")) {
        return r.NMedia;
    }
    // Wires and media are answered above because they are not attached items and have no object
    // type. The rest map to a type, and N is reached as the remaining case without a test of its
    // own, so a new kind needs a branch before it.
    const int type = kind == QLatin1String("S")    ? objtype::Source
                     : kind == QLatin1String("L")  ? objtype::Load
                     : kind == QLatin1String("T")  ? objtype::TLine
                     : kind == QLatin1String("X")  ? objtype::Xfmr
                     : kind == QLatin1String("LN") ? objtype::LNet
                                                   : objtype::Net;
    return ObjectCount(type, r);
}
