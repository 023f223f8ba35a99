/*
 * Reads straight wires from a text file and adds them to the current description. The text is
 * scanned twice: the first pass counts usable lines and decides whether the whole file is read as
 * GW cards, the second turns each accepted line into a staged wire. Lines that fail a check go
 * into a report by line number and do not stop the import. Only when staging has ended are the
 * wires handed over in one set, so a file without a valid wire leaves the description alone.
 * Units, lengths and automatic segment counts follow, because they need the wires in place.
 */
#include "app/asciiwires.h"

#include "calc/segcheck.h"
#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/shellport.h"
#include "common/stringsplitter.h"
#include "files/descfilekinds.h"
#include "files/fileservices.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "model/reporttexts.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace {

// Bound on the whole report, heading included: add() stops at 99 lines, which leaves 93 for
// messages after the six heading lines. Later messages are dropped silently.
constexpr int kReportLimit = 100;
// Offered as the starting path of the next import in the same session. A cancelled dialog leaves
// it as it was.
QString g_lastFile;

struct UnitKind {
    const char* words[2];
    const char* letter;
};
// 1 metres, 2 millimetres, 3 feet, 4 inches, 5 wavelengths.
constexpr UnitKind kUnits[] = {{{"M ", "ME"}, "M"},
                               {{"MI", "MM"}, "L"},
                               {{"FT", "FE"}, "F"},
                               {{"IN", nullptr}, "I"},
                               {{"WA", "WL"}, "W"}};

// Gives the 1-based position in kUnits, or 0 for an unknown word. Only the first two letters
// count, and a single letter is padded with a blank, so "m" becomes "M " (metres) while "mm" stays
// "MM" (millimetres). A leading quote is dropped first.
int unitWordIndex(QString word) {
    word = word.trimmed().toUpper();
    if (word.startsWith(QLatin1Char('"'))) {
        word.remove(0, 1);
    }
    const QString key = word.size() == 1 ? word + QLatin1Char(' ') : word.left(2);
    for (int k = 0; k < 5; ++k) {
        for (const char* w : kUnits[k].words) {
            if (w != nullptr && key == QLatin1String(w)) {
                return k + 1;
            }
        }
    }
    return 0;
}

// Units per metre, so a value in the file is divided by it: 10 ft / 3.28084 is about 3.048 m. For
// wavelengths the factor is 1 / Wavelength, and the division multiplies by the wavelength.
float unitFactor(int kind) {
    switch (kind) {
        case 2:
            return 1000.0f;
        case 3:
            return 3.28084f;
        case 4:
            return 39.3701f;
        case 5:
            return 1.0f / curDesc().Wavelength;
        default:
            return 1.0f;
    }
}

// A checked wire waiting for the hand-over, with its ends in metres. segs 0 means that no count
// was given; coarse matters only then.
struct Staged {
    float ends[2][3];
    float dia;
    int32_t segs;
    bool coarse;
};

class Report {
public:
    Report() {
        // Cut or padded to exactly four lines, so that the title stands on the fifth whatever the
        // heading service returns.
        lines = fileServices().MakeListHeading().mid(0, 4);
        while (lines.size() < 4) {
            lines << QString();
        }
        lines << QStringLiteral("         --------------- IMPORT WIRES ---------------")
              << QString();
    }
    // any is set only by an accepted message, which lets the caller tell a real report from a bare
    // heading.
    void add(const QString& text) {
        if (lines.size() + 1 < kReportLimit) {
            lines << text;
            any = true;
        }
    }
    QStringList lines;
    bool any = false;
};

// The value is put in after the escapes are expanded, so a backslash or similar in it is not
// itself expanded.
QString filled(int32_t msgNo, const QString& value) {
    return SplitAtPlaceholders(ExpandCharEscapes(MessageText(msgNo))).join(value);
}

}  // namespace

// The outputs are reset before anything can return. nothingImported without reportReady means that
// the dialog was cancelled or the file refused; with reportReady, the report says that no wires
// were found.
void ImportAsciiWires(bool replace, bool& reportReady, QStringList& report, bool& unitsChanged,
                      bool& nothingImported) {
    reportReady = false;
    unitsChanged = false;
    nothingImported = false;
    report.clear();
    Description& d = curDesc();
    const int existing = replace ? 0 : d.DescRecord.NWires;
    // With a decimal comma the fields are separated by blanks, otherwise "1,5" would split into
    // two fields.
    const QChar separator =
        DecimalDelim() == QLatin1Char(',') ? QLatin1Char(' ') : QLatin1Char(',');
    Report rep;

    QString path = g_lastFile;
    FileSpecArgs args;
    args.defaultFolder = OutputFolder();
    args.mustExist = true;
    args.title = AddInstanceSuffix(QStringLiteral("Import Wires"));
    if (!GetFileSpec(path, args)) {
        nothingImported = true;
        return;
    }
    g_lastFile = path;
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::WireList, bytes);
    if (read.refused()) {
        MsgBox(UserFileMessage(path, read), mb::OKOnly | mb::Exclamation);
        nothingImported = true;
        return;
    }
    // "\r\n" is tried first so that it counts as one line end. Blank and comment lines stay in the
    // list, which keeps reported line numbers equal to those in the file.
    const QStringList physical =
        QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    int candidates = 0;
    bool gwMode = false;
    for (const QString& raw : physical) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        ++candidates;
        // A single GW line switches the whole file to card reading; its other lines are then
        // skipped without a message.
        gwMode = gwMode || line.left(2).compare(QLatin1String("GW"), Qt::CaseInsensitive) == 0;
    }
    auto noWires = [&] {
        rep.add(MessageText(301));
        report = rep.lines;
        reportReady = true;
        nothingImported = true;
    };
    if (candidates == 0) {
        noWires();
        return;
    }

    std::vector<Staged> wires;
    int lengthKind = 0;
    int diaKind = 0;
    bool unitsSet = false;
    StringSplitter splitter;
    for (qsizetype n = 0; n < physical.size(); ++n) {
        const QString lineNo = QString::number(n + 1);
        QString line = physical[n].trimmed();
        auto invalid = [&](int32_t msgNo) {
            rep.add(QStringLiteral("Line ") + lineNo + QStringLiteral(": Invalid wire spec - ") +
                    MessageText(msgNo));
        };
        if (gwMode) {
            if (line.left(2).compare(QLatin1String("GW"), Qt::CaseInsensitive) != 0) {
                continue;
            }
            line = line.mid(2);
            const qsizetype bang = line.indexOf(QLatin1Char('!'));
            if (bang >= 0) {
                line.truncate(bang);
            }
            const QStringList parts =
                line.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
            // Numbered from 1 like the card's fields: 1 tag, 2 segment count, 3 to 5 and 6 to 8
            // the two ends, 9 the radius. Text that is no number reads as 0.
            std::vector<float> f(13, 0.0f);
            for (qsizetype i = 0; i < parts.size() && i < 12; ++i) {
                f[static_cast<size_t>(i + 1)] = parts[i].toFloat();
            }
            // Written as !(x > 0) so that a NaN is refused as well as zero and negative values.
            if (parts.size() < 9 || !(f[2] > 0.0f) || !(f[9] > 0.0f)) {
                invalid(307);
                continue;
            }
            if (f[3] == f[6] && f[4] == f[7] && f[5] == f[8]) {
                invalid(306);
                continue;
            }
            Staged s{};
            for (int c = 0; c < 3; ++c) {
                s.ends[0][c] = f[static_cast<size_t>(3 + c)];
                s.ends[1][c] = f[static_cast<size_t>(6 + c)];
            }
            // The card holds a radius, the description a diameter. Coordinates are taken over
            // unscaled, as cards are in metres.
            s.dia = 2.0f * f[9];
            s.segs = static_cast<int32_t>(std::nearbyint(f[2]));
            wires.push_back(s);
            continue;
        }
        const qsizetype semi = line.indexOf(QLatin1Char(';'));
        if (semi >= 0) {
            line = line.left(semi);
        }
        line = line.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        VArray<QString, 1> fields(1, 8);
        int count = 0;
        splitter.SplitText(line, separator, true, fields, count, false);
        // A first field that reads as zero without containing a digit 0 is a word, not a
        // coordinate: "FT" lands here, "0.0" does not.
        if (TextToSingle(fields(1)) == 0.0f && !fields(1).contains(QLatin1Char('0'))) {
            // The first units line wins. One that follows a wire is ignored too, since that wire
            // has already fixed the units as metres.
            if (unitsSet) {
                continue;
            }
            const int kind = unitWordIndex(fields(1));
            if (kind == 0) {
                continue;
            }
            lengthKind = kind;
            // The diameter shares the length unit unless a second word names its own: with "FT"
            // and "IN", coordinates are in feet and diameters in inches.
            diaKind = kind;
            if (count >= 2) {
                if (const int second = unitWordIndex(fields(2)); second != 0) {
                    diaKind = second;
                }
            }
            unitsSet = true;
            continue;
        }
        if (count < 7) {
            rep.add(filled(302, lineNo));
            continue;
        }
        if (!unitsSet) {
            lengthKind = 1;
            diaKind = 1;
            unitsSet = true;
        }
        QString diaText = fields(7).trimmed();
        if (diaText.startsWith(QLatin1Char('"'))) {
            diaText.remove(0, 1);
        }
        bool ok = false;
        QString errorText;
        const float dia = ParseDiaOrGauge(diaText, true, unitFactor(diaKind), ok, errorText);
        if (!ok) {
            invalid(305);
            continue;
        }
        Staged s{};
        const float factor = unitFactor(lengthKind);
        for (int c = 0; c < 3; ++c) {
            s.ends[0][c] = TextToSingle(fields(1 + c)) / factor;
            s.ends[1][c] = TextToSingle(fields(4 + c)) / factor;
        }
        s.dia = dia;
        s.segs = 0;
        if (count >= 8) {
            bool isNumber = false;
            // A whole number of at least 1 is the segment count. Anything else leaves it
            // automatic, and a word starting with M also chooses the coarser guideline; "0"
            // therefore means automatic with the finer one.
            const int segs = fields(8).trimmed().toInt(&isNumber);
            if (isNumber && segs >= 1) {
                s.segs = segs;
            } else {
                QString mark = fields(8).trimmed();
                if (mark.startsWith(QLatin1Char('"'))) {
                    mark.remove(0, 1);
                }
                s.coarse = mark.startsWith(QLatin1Char('M'), Qt::CaseInsensitive);
            }
        }
        wires.push_back(s);
    }
    if (wires.empty()) {
        noWires();
        return;
    }

    const int n = static_cast<int>(wires.size());
    GeneratedWires set;
    set.n = n;
    set.coords = VArray<double, 3>(1, 3, 1, 2, 1, n);
    set.oneDia = false;
    set.oneSeg = false;
    for (int i = 0; i < n; ++i) {
        const Staged& s = wires[static_cast<size_t>(i)];
        for (int e = 0; e < 2; ++e) {
            for (int c = 0; c < 3; ++c) {
                // The set counts coordinates, ends and wires from 1, the staged data from 0.
                set.coords(c + 1, e + 1, i + 1) = s.ends[e][c];
            }
        }
        set.dia.push_back(s.dia);
        // Wires left to automatic segmentation start with one segment.
        set.segs.push_back(s.segs > 0 ? s.segs : 1);
    }
    bool itemsDeleted = false;
    // Nothing in the description's units has been touched yet, so a refusal here can end like a
    // file without wires.
    if (!AddNewWires(set, existing, 0, itemsDeleted)) {
        noWires();
        return;
    }
    if (!gwMode) {
        // lengthKind is at least 1 here: outside card reading, no wire is staged before the units
        // are fixed.
        const QString letter = QString::fromLatin1(kUnits[lengthKind - 1].letter);
        // Compared before the letter is overwritten, or a change would never be seen.
        unitsChanged =
            d.DescRecord.UnitsLetter.text().trimmed().compare(letter, Qt::CaseInsensitive) != 0;
        d.DescRecord.UnitsLetter = letter;
    }
    CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    if (!gwMode) {
        for (int i = 0; i < n; ++i) {
            const Staged& s = wires[static_cast<size_t>(i)];
            if (s.segs > 0) {
                continue;
            }
            // New wires follow the existing ones: with 4 present, the third imported wire is
            // number 7.
            const int wire = existing + i + 1;
            bool unmet = false;
            bool changed = false;
            // The finer guideline is the conservative one; "M" asks for the coarser.
            AutoSegmentWires(-wire, !s.coarse, unmet, changed, false);
            // A guideline that cannot be met leaves the wire in place with one segment, and the
            // report names it.
            if (unmet) {
                rep.add(filled(304, QString::number(wire)));
                d.WireSegs(wire) = 1;
            }
        }
    }
    if (rep.any) {
        report = rep.lines;
        reportReady = true;
    }
    for (int32_t row = 6; row <= 11; ++row) {
        shell().UpdateCCRow(row);
    }
}
