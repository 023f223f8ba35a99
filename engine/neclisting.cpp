/*
 * Walks the printed listing once from top to bottom and sorts its tables and single values into a
 * NecListing. A line is recognised by a phrase it contains; for a table, rowsAfter then feeds the
 * numeric rows below the heading one by one to a handler that picks columns by position. The
 * handlers take no arguments: they read the shared buffers v and w, which numericRow refills for
 * each row. A second, backward scan then fetches the closing message.
 */
#include "engine/neclisting.h"

#include <QList>

#include <charconv>

namespace {

// The whole field must be consumed, so "12" passes and "12A" fails. On failure v may still have
// been changed, so use it only when the result is true.
bool toNumber(const QByteArray& t, double& v) {
    const char* b = t.constData();
    const char* e = b + t.size();
    // from_chars rejects a leading plus sign, so it is skipped here.
    if (b != e && *b == '+') {
        ++b;
    }
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// A blank line gives a list with one empty field, not an empty list, which is why numericRow also
// tests the front field.
QList<QByteArray> fields(const QByteArray& line) {
    return line.simplified().split(' ');
}

// Numbers of a data row; false when the row is empty or its first field is no number.
bool numericRow(const QByteArray& line, std::vector<double>& values, QList<QByteArray>& words) {
    words = fields(line);
    values.clear();
    if (words.isEmpty() || words.front().isEmpty()) {
        return false;
    }
    double v = 0;
    if (!toNumber(words.front(), v)) {
        return false;
    }
    for (const QByteArray& w : words) {
        // A word that is no number still takes a slot as 0.0, so values[k] and words[k] always
        // mean the same column.
        values.push_back(toNumber(w, v) ? v : 0.0);
    }
    return true;
}

}  // namespace

void parseNecListing(const QByteArray& text, NecListing& out) {
    out = NecListing{};
    const QList<QByteArray> lines = text.split('\n');
    const qsizetype n = lines.size();
    std::vector<double> v;
    QList<QByteArray> w;
    // The rows of a table start at the first numeric row after its heading and end at the
    // first line that is not one.
    auto rowsAfter = [&](qsizetype& i, auto&& take) {
        const qsizetype heading = i;
        ++i;
        // Column headings take a few lines; a table without rows is followed by other text.
        while (i < n && i - heading <= 10 && !numericRow(lines[i], v, w)) {
            ++i;
        }
        if (i >= n || i - heading > 10) {
            i = heading;
            return;
        }
        while (i < n && numericRow(lines[i], v, w)) {
            take();
            ++i;
        }
        // Step back onto the last row, because the main loop's own increment then lands on the
        // line that ended the table, which may itself be a heading.
        --i;
    };
    auto port = [&](std::vector<ListingPort>& into) {
        if (v.size() < 11) {
            return;
        }
        ListingPort p;
        p.tag = static_cast<int>(v[0]);
        p.seg = static_cast<int>(v[1]);
        for (int k = 0; k < 9; ++k) {
            p.v[k] = v[static_cast<size_t>(k) + 2];
        }
        into.push_back(p);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArray& l = lines[i];
        if (l.contains("ANTENNA INPUT PARAMETERS")) {
            rowsAfter(i, [&] { port(out.inputs); });
        } else if (l.contains("STRUCTURE EXCITATION DATA AT NETWORK CONNECTION POINTS")) {
            rowsAfter(i, [&] { port(out.networks); });
        } else if (l.contains("CURRENTS AND LOCATION") || l.contains("CHARGE DENSITIES")) {
            auto& into = l.contains("CURRENTS") ? out.currents : out.charges;
            rowsAfter(i, [&] {
                if (v.size() >= 8) {
                    // Keyed by segment number, so a segment printed again replaces its earlier
                    // value.
                    into[static_cast<int>(v[0])] = {v[6], v[7]};
                }
            });
        } else if (l.contains("INPUT POWER   =")) {
            double p = 0;
            const QList<QByteArray> f = fields(l.mid(l.indexOf('=') + 1));
            if (!f.isEmpty() && toNumber(f.front(), p)) {
                out.inputPower = p;
            }
        } else if (l.contains("RADIATION PATTERNS")) {
            rowsAfter(i, [&] {
                // The sense column is blank when the field is zero.
                ListingPattern p;
                if (v.size() < 11) {
                    return;
                }
                p.theta = v[0];
                p.phi = v[1];
                p.gainV = v[2];
                p.gainH = v[3];
                p.gainT = v[4];
                p.axial = v[5];
                p.tilt = v[6];
                size_t k = 7;
                // Twelve fields mean the sense word is present: it sits in w[7] with a 0.0
                // placeholder in v[7], so the field columns start at 8 instead of 7.
                if (v.size() >= 12) {
                    const QByteArray sense = w[7];
                    p.sense = sense.startsWith("RIGHT") ? 2 : sense.startsWith("LEFT") ? 3 : 1;
                    k = 8;
                }
                p.eThetaMag = v[k];
                p.eThetaPh = v[k + 1];
                p.ePhiMag = v[k + 2];
                p.ePhiPh = v[k + 3];
                out.pattern.push_back(p);
            });
        } else if (l.contains("AVERAGE POWER GAIN:")) {
            const QList<QByteArray> f = fields(l.mid(l.indexOf(':') + 1));
            double g = 0;
            if (!f.isEmpty() && toNumber(f.front(), g)) {
                out.averageGain = g;
                // The flag tells a printed gain of zero from a listing without one.
                out.hasAverageGain = true;
            }
        } else if (l.contains("RADIATED FIELDS NEAR GROUND")) {
            rowsAfter(i, [&] {
                if (v.size() < 9) {
                    return;
                }
                ListingGroundWave g;
                g.rho = v[0];
                g.phi = v[1];
                g.z = v[2];
                g.eThetaMag = v[3];
                g.eThetaPh = v[4];
                g.ePhiMag = v[5];
                g.ePhiPh = v[6];
                g.eRadMag = v[7];
                g.eRadPh = v[8];
                out.groundWave.push_back(g);
            });
        } else if (l.contains("NEAR ELECTRIC FIELDS") || l.contains("NEAR MAGNETIC FIELDS")) {
            rowsAfter(i, [&] {
                if (v.size() < 9) {
                    return;
                }
                ListingNearField f;
                for (int k = 0; k < 9; ++k) {
                    f.v[k] = v[static_cast<size_t>(k)];
                }
                out.nearField.push_back(f);
            });
        }
    }
    // nec2c's reason for refusing a deck is the last line it prints.
    for (qsizetype i = n - 1; i >= 0; --i) {
        const QByteArray t = lines[i].trimmed();
        if (!t.isEmpty() && !t.startsWith("TOTAL RUN TIME")) {
            out.lastLine = QString::fromLatin1(t);
            break;
        }
    }
}
