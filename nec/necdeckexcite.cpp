/*
 * Writes a description's sources, loads, transmission lines and networks as EX, LD, TL and NT
 * cards, appended to job.lines. Items that need a segment of the far-away wire take it from the
 * running number job.k on the wire job.hostTag. WriteExcitation and WriteCurrentSourceNTs each
 * start k at 1 and must visit the current sources in the same order, since the segment alone ties
 * an EX card to its NT card. WriteLosslessLines and WriteNetworkCards go on from the k they find,
 * so they have to run after those. AssignRecordingSources must fill loadRecordSrcNo before
 * WriteRecordingSources reads it.
 */
#include "common/helperlib.h"
#include "model/descqueries.h"
#include "model/loadvalueforms.h"
#include "model/segtable.h"
#include "nec/necdeckjob.h"
#include "nec/necdecktranslator.h"
#include "nec/necdeckwriter.h"
#include "nec/twoport.h"

#include <charconv>
#include <cmath>

namespace {

// A deck's peak value of an RMS amplitude. The product is taken to the 7 digits a single shows,
// so an amplitude read from a deck as value / root 2 is written back as the deck's value, not
// one float step below it (1 as .9999999).
float peakOf(float rms, float sqrt2) {
    char buf[32];
    // Root 2 times 1 / root 2, both as floats, is about 0.99999997 in double; at 7 digits that
    // becomes 1. The buffer is ample, as 7 digits with sign, point and exponent need well under 32
    // characters.
    const auto end = std::to_chars(buf, buf + sizeof buf, double(sqrt2) * double(rms),
                                   std::chars_format::general, 7);
    float out = 0.0f;
    std::from_chars(buf, end.ptr, out);
    return out;
}

QString intText(int64_t n) {
    return QString::number(n);
}

QString num(double v) {
    return NecDeckTranslator::FormatDeckNumber(v);
}

// "tag,segment," of one end of an item, from ObjPos fields 8 and 9.
QString tagSeg(const Description& d, int type, int end, int item) {
    // ObjPos holds floats, so the numbers are made whole before they become text. The trailing
    // comma lets a caller append the next field directly.
    return intText(static_cast<int64_t>(d.ObjPos(type, objfield::UsedWire, end, item))) +
           QLatin1Char(',') +
           intText(static_cast<int64_t>(d.ObjPos(type, objfield::WireSeg, end, item))) +
           QLatin1Char(',');
}

// Real and imaginary parts of a deck amplitude, never below 1e-15 in magnitude.
QString amplitudePair(float magnitude, float phase, double degToRad) {
    float re = 0;
    float im = 0;
    PolarToRectSng(magnitude, phase, re, im, degToRad);
    // A negated amplitude must not show as "-0.".
    re += 0.0f;
    im += 0.0f;
    return num(re) + QLatin1Char(',') + num(im);
}

bool isCurrentType(const QString& t) {
    return t == QLatin1String("I") || t == QLatin1String("J");
}

// "J" is both a current type and a split type: it gets a second card like "W", but is driven as a
// current like "I".
bool isSplitType(const QString& t) {
    return t == QLatin1String("W") || t == QLatin1String("J");
}

// An NT card has room for y11, y12 and y22 only, as the network is taken to be reciprocal (y21 =
// y12).
QString sixValues(const Cplx& y11, const Cplx& y12, const Cplx& y22) {
    return NecDeckTranslator::FormatDeckList({y11.re, y11.im, y12.re, y12.im, y22.re, y22.im});
}

}  // namespace

// ---- Recording sources ----

int32_t NecDeckTranslator::AssignRecordingSources(NecDeckJob& job, bool planeWave) {
    // Gives each series load that shares its segment with no parallel load, line or network the
    // number of a source through which its current can be recorded. A source already on the
    // segment is reused, otherwise a new number follows the existing ones. With 2 sources and
    // three such loads, the first of them on source 2's segment, the numbers are 2, 3 and 4 and
    // the result is 2, the count of extra sources.
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    int32_t count = 0;
    for (int i = 1; i <= rec.NLoads; ++i) {
        // 0 stays for a load that no source records; WriteRecordingSources passes over it.
        job.loadRecordSrcNo(i) = 0;
        if (d.LoadConn(i) != QLatin1String("S")) {
            continue;
        }
        int32_t seg = 0;
        if (LoadSharesSegment(d, i, seg)) {
            continue;
        }
        // Under a plane wave the description's own sources are not written, so none can be reused
        // and the numbers start at 1.
        if (!planeWave) {
            const float wire = d.ObjPos(objtype::Load, objfield::Wire, 1, i);
            const float abs = d.ObjPos(objtype::Load, objfield::AbsSeg, 1, i);
            for (int j = 1; j <= rec.NSources; ++j) {
                if (d.ObjPos(objtype::Source, objfield::AbsSeg, 1, j) == abs &&
                    d.ObjPos(objtype::Source, objfield::Wire, 1, j) == wire) {
                    job.loadRecordSrcNo(i) = j;
                    break;
                }
            }
        }
        if (job.loadRecordSrcNo(i) == 0) {
            ++count;
            job.loadRecordSrcNo(i) = count + (planeWave ? 0 : rec.NSources);
        }
    }
    return count;
}

void NecDeckTranslator::WriteRecordingSources(NecDeckJob& job, bool all) {
    const Description& d = *job.d;
    const int32_t nSources = d.DescRecord.NSources;
    for (int i = 1; i <= d.DescRecord.NLoads; ++i) {
        const int32_t n = job.loadRecordSrcNo(i);
        // A number up to nSources means a source of the description already sits there and has its
        // own card. With all set, as for a plane wave, that test must not apply, because the new
        // numbers themselves start at 1.
        if (n == 0 || (!all && n <= nSources)) {
            continue;
        }
        job.lines << QStringLiteral("EX 0,") + tagSeg(d, objtype::Load, 1, i) +
                         QStringLiteral("0,1.E-10,0.");
        job.deckHasEXCards = true;
    }
}

bool NecDeckTranslator::LoadSharesSegment(const Description& d, int n, int32_t& seg) {
    // seg is set whether or not a shared segment is found.
    seg = static_cast<int32_t>(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, n));
    const float wire = d.ObjPos(objtype::Load, objfield::Wire, 1, n);
    for (int t = objtype::Load; t <= objtype::Net; ++t) {
        const int count = ObjectCount(t, d.DescRecord);
        const int ends = ObjectEndCount(t, false);
        for (int j = 1; j <= count; ++j) {
            // Only parallel loads count as sharing. This also keeps a series load n from finding
            // itself, as the loop starts with the loads.
            if (t == objtype::Load && d.LoadConn(j) != QLatin1String("P")) {
                continue;
            }
            for (int e = 1; e <= ends; ++e) {
                if (d.ObjPos(t, objfield::AbsSeg, e, j) == static_cast<float>(seg) &&
                    d.ObjPos(t, objfield::Wire, e, j) == wire) {
                    return true;
                }
            }
        }
    }
    return false;
}

// ---- Loads ----

int NecDeckTranslator::SeriesLoadCard(const Description& d, int j, float freqMHz,
                                      std::array<float, 3>& v) {
    // Chooses the LD type: 0 for a series RLC circuit, 1 for a parallel one, and 4, a fixed
    // resistance and reactance from LoadZ, for everything else. The RLC types need both the
    // description's load letter "R" and the load's own "S" or "P".
    const bool rlc = d.DescRecord.LoadTypeLetter == QStringLiteral("R");
    int type = 4;
    if (rlc && d.LoadRLCType(j) == QLatin1String("S")) {
        type = 0;
    } else if (rlc && d.LoadRLCType(j) == QLatin1String("P")) {
        type = 1;
    }
    if (type == 4) {
        v = {d.LoadZ(j).R, d.LoadZ(j).X, 0.0f};
        return type;
    }
    float r = LoadRAtFreq(j, freqMHz, d.LoadRLC, d.LoadRLCType);
    const float l = d.LoadRLC(2, j);
    const float c = d.LoadRLC(3, j);
    // A parallel circuit of nothing at all is an open circuit, not a short.
    if (type == 1 && std::fabs(r) < 1e-18f && std::fabs(l) < 1e-18f && std::fabs(c) < 1e-18f) {
        // Happens only when R, L and C are all practically zero. With one of them present, the
        // zeros of the others go out as they are.
        r = 1e15f;
    }
    v = {r, l, c};
    return type;
}

void NecDeckTranslator::WriteSeriesLoads(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    for (int j = 1; j <= rec.NLoads; ++j) {
        if (d.LoadConn(j) != QLatin1String("S")) {
            continue;
        }
        std::array<float, 3> v{};
        const int type = SeriesLoadCard(d, j, job.freqMHz, v);
        // The 0 after the segment is the card's last segment; NEC then takes the first one for it,
        // so the load sits on that single segment.
        QString line = QStringLiteral("LD ") + intText(type) + QLatin1Char(',') +
                       tagSeg(d, objtype::Load, 1, j) + QStringLiteral("0,") + num(v[0]) +
                       QLatin1Char(',') + num(v[1]);
        // Type 4 has just two reals, so its third value from SeriesLoadCard is left out.
        if (type != 4) {
            line += QLatin1Char(',') + num(v[2]);
        }
        job.lines << line;
    }
}

void NecDeckTranslator::CondToWireLoss(float value, float permeability, float& reciprocal,
                                       float& permOut) {
    // Turns a resistivity into the conductivity an LD 5 card wants: 1.74E-8 gives about 5.75E7.
    // Practically zero is caught first, which avoids the division and stands for a near-perfect
    // conductor, while a negative value ends as conductivity 0.
    if (std::fabs(value) < 1e-20f) {
        reciprocal = 1e20f;
    } else {
        reciprocal = static_cast<float>(1.0 / SngToDbl(value));
        if (reciprocal < 0.0f) {
            reciprocal = 0.0f;
        }
    }
    // A permeability of zero or below is taken as 1, a non-magnetic wire.
    permOut = permeability > 0.0f ? permeability : 1.0f;
}

void NecDeckTranslator::WriteWireLossLoads(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    float sigma = 0;
    float mu = 0;
    // Rows other than 0 and 1 have one loss for the whole antenna, so a single card covers segment
    // 1 to the last. Tag 0 makes the card's segment numbers count over the whole structure.
    if (job.wireLossRow != 0 && job.wireLossRow != 1) {
        CondToWireLoss(rec.LossRho, rec.LossPerm, sigma, mu);
        job.lines << QStringLiteral("LD 5,0,1,") + intText(SumWireSegs(rec.NWires, d.WireSegs)) +
                         QLatin1Char(',') + num(sigma) + QLatin1Char(',') + num(mu);
        return;
    }
    // The conductivity itself, not the loss at this frequency: the deck holds at every one.
    const std::vector<int>& wires = job.ownLossWires;
    size_t i = 0;
    // Joins neighbouring wires with equal loss data into one card. With wires 3, 4, 5 and 7 all
    // alike, one card runs from the first segment of 3 to the last of 5, and a second covers 7.
    // This relies on an ascending list and on segments numbered wire after wire; an empty list
    // writes nothing.
    while (i < wires.size()) {
        const int first = wires[i];
        int last = first;
        size_t next = i + 1;
        while (next < wires.size() && wires[next] == last + 1 &&
               d.WireLossData(1, wires[next]) == d.WireLossData(1, first) &&
               d.WireLossData(2, wires[next]) == d.WireLossData(2, first)) {
            last = wires[next];
            ++next;
        }
        CondToWireLoss(d.WireLossData(1, first), d.WireLossData(2, first), sigma, mu);
        job.lines << QStringLiteral("LD 5,0,") + intText(d.WireSegRange(1, first)) +
                         QLatin1Char(',') + intText(d.WireSegRange(2, last)) + QLatin1Char(',') +
                         num(sigma) + QLatin1Char(',') + num(mu);
        i = next;
    }
}

void NecDeckTranslator::WriteFarWireLoads(NecDeckJob& job, int32_t tag, float r, bool nec5,
                                          int32_t count) {
    // Tag 0 means there is no far-away wire to load.
    if (tag == 0 || count <= 0) {
        return;
    }
    // For NEC-5 each segment gets its own card. The other engines take segment fields 0,0 as every
    // segment of the tag, so there one card is enough and count serves only in the test above.
    if (nec5) {
        for (int32_t i = 1; i <= count; ++i) {
            job.lines << QStringLiteral("LD 4,") + intText(tag) + QLatin1Char(',') + intText(i) +
                             QStringLiteral(",0,") + num(r) + QStringLiteral(",0.");
        }
        return;
    }
    job.lines << QStringLiteral("LD 4,") + intText(tag) + QStringLiteral(",0,0,") + num(r) +
                     QStringLiteral(",0.");
}

// ---- Excitation ----

void NecDeckTranslator::WriteExcitation(NecDeckJob& job) {
    // Writes the EX cards in a fixed order: one per source, then a second one for each split
    // source, then the recording sources. A plane wave takes the early way out and uses none of
    // the sources.
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    const double degToRad = job.pc.DegToRad;
    const float sqrt2 = job.pc.Sqrt2;
    const bool nec4or5 = job.nec4 || job.nec5;
    job.k = 1;

    if (d.SourceKind == 1) {
        if (job.recording) {
            WriteRecordingSources(job, true);
        }
        const int type = static_cast<int>(std::lround(d.PlaneWave(1)));
        // The axial ratio matters only for the elliptical polarisations, types 2 and 3.
        const QString ratio = type == 2 || type == 3 ? num(d.PlaneWave(5)) : QStringLiteral("0.");
        // The card wants the angle from the zenith, so an elevation of 30 goes out as 60. It asks
        // for one angle in each direction, hence the zero steps after the polarisation angle.
        job.lines << QStringLiteral("EX ") + intText(type) + QStringLiteral(",1,1,0,") +
                         num(90.0f - d.PlaneWave(2)) + QLatin1Char(',') + num(d.PlaneWave(3)) +
                         QLatin1Char(',') + num(d.PlaneWave(4)) + QStringLiteral(",0.,0.,") +
                         ratio + QLatin1Char(',') + num(peakOf(d.PlaneWave(6), sqrt2));
        return;
    }

    // The EX type of a current source is 6 in NEC-4 and 4 in NEC-5. It is used for those two only;
    // otherwise the source is built from a voltage source and an NT card.
    const QString currentType = job.nec4 ? QStringLiteral("6") : QStringLiteral("4");
    for (int j = 1; j <= rec.NSources; ++j) {
        const QString& t = d.SrcType(j);
        float amp = d.SrcValue(j).Amp;
        float phase = d.SrcValue(j).Phase;
        QString line = QStringLiteral("EX ");
        if (!isCurrentType(t)) {
            line += QStringLiteral("0,") + tagSeg(d, objtype::Source, 1, j) + QStringLiteral("0,");
            if (t == QLatin1String("W")) {
                // The voltage is shared by the two segments of a split source. A split current
                // source is not halved, as the same current flows through both segments.
                amp *= 0.5f;
            }
        } else if (nec4or5) {
            line += currentType + QLatin1Char(',') + tagSeg(d, objtype::Source, 1, j) +
                    QStringLiteral("0,");
        } else {
            // A voltage source on segment k of the far-away wire, which the NT card from
            // WriteCurrentSourceNTs turns into a current. That card's transfer admittance is j;
            // with the 90 degrees added here, j times j gives -1, so minus the amplitude flows
            // into the network's port and the amplitude itself into the antenna.
            line += QStringLiteral("0,") + intText(job.hostTag) + QLatin1Char(',') +
                    intText(job.k) + QStringLiteral(",0,");
            ++job.k;
            phase += 90.0f;
        }
        // A zero amplitude goes out as 1E-15, because NEC-2 takes an EX voltage of zero for 1
        // volt.
        const float m = MaxSng(peakOf(amp, sqrt2), 1e-15f);
        job.lines << line + amplitudePair(m, phase, degToRad);
        job.deckHasEXCards = true;
    }

    // The second ends need a loop of their own: their k values must follow those of all first
    // ends, as in the second pass of WriteCurrentSourceNTs.
    for (int j = 1; j <= rec.NSources; ++j) {
        const QString& t = d.SrcType(j);
        if (!isSplitType(t)) {
            continue;
        }
        const float field5 = d.ObjPos(objtype::Source, objfield::AbsSeg, 2, j);
        // A negative segment entry at end 2 marks a half of reversed polarity. The sign is applied
        // after MaxSng, which would otherwise raise a negative amplitude to 1E-15. An RMS value of
        // 1 on a reversed "W" gives about .7071 on the first card and -.7071 on the second.
        const float s = field5 < 0.0f ? -1.0f : 1.0f;
        const float amp = d.SrcValue(j).Amp;
        float phase = d.SrcValue(j).Phase;
        QString line = QStringLiteral("EX ");
        float m = 0;
        if (t == QLatin1String("W")) {
            line += QStringLiteral("0,") + tagSeg(d, objtype::Source, 2, j) + QStringLiteral("0,");
            m = MaxSng(peakOf(0.5f * amp, sqrt2), 1e-15f) * s;
        } else if (nec4or5) {
            line += currentType + QLatin1Char(',') + tagSeg(d, objtype::Source, 2, j) +
                    QStringLiteral("0,");
            m = MaxSng(peakOf(amp, sqrt2), 1e-15f) * s;
        } else {
            line += QStringLiteral("0,") + intText(job.hostTag) + QLatin1Char(',') +
                    intText(job.k) + QStringLiteral(",0,");
            ++job.k;
            m = MaxSng(peakOf(amp, sqrt2), 1e-15f) * s;
            phase += 90.0f;
        }
        job.lines << line + amplitudePair(m, phase, degToRad);
        job.deckHasEXCards = true;
    }
    // With all false, only loads without a source of their own get a card here.
    if (job.recording) {
        WriteRecordingSources(job, false);
    }
}

void NecDeckTranslator::WriteCurrentSourceNTs(NecDeckJob& job) {
    const Description& d = *job.d;
    const int32_t n = d.DescRecord.NSources;
    job.k = 1;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int j = 1; j <= n; ++j) {
            const QString& t = d.SrcType(j);
            if (pass == 1 ? !isCurrentType(t) : t != QLatin1String("J")) {
                continue;
            }
            // pass doubles as the end number. Of the six values only the imaginary part of y12 is
            // 1, so the port on the antenna carries a current set by the far-away voltage alone
            // and puts no load on the wire.
            job.lines << QStringLiteral("NT ") + intText(job.hostTag) + QLatin1Char(',') +
                             intText(job.k) + QLatin1Char(',') +
                             tagSeg(d, objtype::Source, pass, j) +
                             QStringLiteral("0.,0.,0.,1.,0.,0.");
            ++job.k;
        }
    }
}

// ---- Lines and networks ----

QString NecDeckTranslator::WritePortPairs(const NecDeckJob& job, int type, int item,
                                          int32_t hostTag, int hostPort, int32_t& k,
                                          const QString& mnemonic) {
    // Builds the mnemonic and the two tag and segment pairs of a TL or NT card. With hostPort 2,
    // hostTag 9 and k 3, an item on tag 1, segment 5 gives "NT 1,5,9,3," and k becomes 4. With
    // hostPort 0 both ports are the item's own and k is left alone.
    const Description& d = *job.d;
    QString text = mnemonic + QLatin1Char(' ');
    for (int port = 1; port <= 2; ++port) {
        if (port == hostPort) {
            text += intText(hostTag) + QLatin1Char(',') + intText(k) + QLatin1Char(',');
            ++k;
        } else {
            text += tagSeg(d, type, port, item);
        }
    }
    return text;
}

void NecDeckTranslator::WriteLosslessLines(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    for (int j = 1; j <= rec.NTLines; ++j) {
        // Lines with loss are left to WriteNetworkCards, since a TL card cannot express loss.
        if (d.TLData(4, j) != 0.0f) {
            continue;
        }
        // A stub's free end has no antenna segment, so that port goes to the far-away wire. 0
        // means both ends are connected.
        int stubPort = 0;
        for (int e = 1; e <= 2; ++e) {
            if (GetStubEndCode(j, e, d.ObjPos) != 0) {
                stubPort = e;
            }
        }
        const float length = GetTLLength(j, true, true, rec.NWires, job.wavelength, d.WireEnds,
                                         d.WireSegRange, d.WireSegs, d.TLData, d.ObjPos);
        QString line = WritePortPairs(job, objtype::TLine, j, job.hostTag, stubPort, job.k,
                                      QStringLiteral("TL"));
        line += num(d.TLData(1, j)) + QLatin1Char(',') + num(length) + QLatin1Char(',');
        // The last four fields are shunt admittances at the two ends: a huge one acts as a short
        // circuit, zero leaves the end as it is.
        const QString shorted = QStringLiteral("1.E+10,1.E+10");
        const QString open = QStringLiteral("0.,0.");
        QString end1 = open;
        QString end2 = open;
        if (GetStubEndCode(j, 1, d.ObjPos) == kStubShorted) {
            end1 = shorted;
        } else if (GetStubEndCode(j, 2, d.ObjPos) == kStubShorted) {
            end2 = shorted;
        }
        job.lines << line + end1 + QLatin1Char(',') + end2;
    }
}

void NecDeckTranslator::WriteNetworkCards(NecDeckJob& job) {
    // Writes parallel loads, lossy lines, transformers, L networks and plain networks, in this
    // order. DeckNtStandIns names its kinds in the same sequence, after the current sources, so a
    // reordering here has to be made there too.
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    const QString nt = QStringLiteral("NT");

    for (int j = 1; j <= rec.NLoads; ++j) {
        if (d.LoadConn(j) != QLatin1String("P")) {
            continue;
        }
        // A load has one connection only, so port 2 goes to the far-away wire. With y12 and y22
        // zero nothing couples to it, and y11 alone acts as a shunt across the load's segment.
        const QString line = WritePortPairs(job, objtype::Load, j, job.hostTag, 2, job.k, nt);
        const Cplx y = CalcLoadAdmittance(d.LoadZ(j), job.pc.Tiny);
        job.lines << line + num(y.re) + QLatin1Char(',') + num(y.im) +
                         QStringLiteral(",0.,0.,0.,0.");
    }

    for (int j = 1; j <= rec.NTLines; ++j) {
        if (!(d.TLData(4, j) > 0.0f)) {
            continue;
        }
        float shortedEnd = 0;
        float stubEnd = 0;
        GetTLStubEnds(j, d.ObjPos, shortedEnd, stubEnd);
        Cplx y11, y12, y22;
        CalcTLYParams(j, d.TLData, job.freqMHz, rec.NWires, job.wavelength, d.WireEnds,
                      d.WireSegRange, d.WireSegs, d.ObjPos, y11, y12, y22, job.pc.Tiny,
                      static_cast<int32_t>(shortedEnd));
        // For a stub, stubEnd picks the port on the far-away wire; 0 keeps both on the antenna.
        // Each stub raises job.k, so none shares a segment with an earlier one.
        const QString line = WritePortPairs(job, objtype::TLine, j, job.hostTag,
                                            static_cast<int>(stubEnd), job.k, nt);
        job.lines << line + sixValues(y11, y12, y22);
    }

    // Filled in only because WritePortPairs wants a counter. The items below have both ports on
    // their own segments, so it stays 0 and job.k is not advanced.
    int32_t unusedK = 0;
    for (int j = 1; j <= rec.NXfmrs; ++j) {
        Cplx y11, y12, y22;
        CalcXfmrYParams(d.XfmrData(1, j), d.XfmrData(2, j), job.runDouble ? 1e-5 : job.pc.Milli,
                        y11, y12, y22);
        job.lines << WritePortPairs(job, objtype::Xfmr, j, 0, 0, unusedK, nt) +
                         sixValues(y11, y12, y22);
    }
    for (int j = 1; j <= rec.NLNets; ++j) {
        Cplx y11, y12, y22;
        CalcLNetYParams(j, d.LNetZ, y11, y12, y22, job.runDouble);
        job.lines << WritePortPairs(job, objtype::LNet, j, 0, 0, unusedK, nt) +
                         sixValues(y11, y12, y22);
    }
    for (int j = 1; j <= rec.NNets; ++j) {
        Cplx y11, y12, y22;
        GetNetworkYParams(j, d.NetY, y11, y12, y22);
        job.lines << WritePortPairs(job, objtype::Net, j, 0, 0, unusedK, nt) +
                         sixValues(y11, y12, y22);
    }
}
