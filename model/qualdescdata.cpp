/*
 * Checks what a user typed into a field of the antenna description and turns it into a value.
 * QualDescData runs the general check first, then hands the field kinds with special forms to one
 * parser each, which sees the entry trimmed and in upper case. A parser answers through
 * QualDescResult: result holds the main value, result2 a second one such as a wire end, and
 * result3 which form was typed. Limits and unit factors come from the current description and
 * engine state, so the same entry can be judged differently after these change.
 */
#include "model/qualdescdata.h"

#include "common/enginecaps.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "model/description.h"

#include <QStringList>

namespace {

// Shared by the whole program and kept until the next setNegRLCAllowed call. It affects only
// numeric RLC entries.
bool g_negRLCAllowed = false;

// The entry as the parsers see it: trimmed, upper case, whether it reads as a number.
struct Entry {
    QString text;
    bool isNumber = false;
    // Meaningful only while isNumber is true.
    double value = 0.0;
};

bool readNumber(const QString& text, double& value) {
    return ParseLocalNumber(text, value);
}

// The numeric stage of QualData applied to a value; copies its verdict into r.
bool numberCheck(QualDescResult& r, double v, int32_t dataType, int32_t boundCode,
                 const VVariant& limit1 = VVariant(), const VVariant& limit2 = VVariant()) {
    const QualDataResult n = QualNumber(v, dataType, boundCode, limit1, limit2);
    // result2 and result3 are left alone, so a parser must set the kind of entry itself.
    r.ok = n.ok;
    r.converted = n.converted;
    r.result = n.result;
    r.message = n.message;
    return r.ok;
}

// Only the verdict and message change; result may still hold an earlier value and counts only when
// ok is true.
void refuse(QualDescResult& r, const QString& message) {
    r.ok = false;
    r.message = message;
}

QString wireCountRangeText() {
    return QStringLiteral("Wire number must be between 1 and ") +
           QString::number(curDesc().DescRecord.NWires) + QLatin1Char('.');
}

// The wire number between "W" and the letter at 1-based position p (E or C). False with the
// message set when it is not a number or lies outside 1..limit1.
bool parseWireRef(QualDescResult& r, const QString& text, int p, const VVariant& limit1,
                  int32_t& wire) {
    double v = 0.0;
    // For "W12E1" p is 4, so two characters from index 1 give "12". For the centre form "W12C" the
    // caller passes the text's size, which is also 4.
    if (!readNumber(text.mid(1, p - 2), v)) {
        refuse(r, QStringLiteral("Wire number must follow 'W' in coordinate shortcut."));
        return false;
    }
    // The check runs on a scratch result, so its general message and value do not reach r; r gets
    // the wire message below instead.
    QualDescResult n;
    if (!numberCheck(n, v, QualDataType::Int32, QualBoundCode::OneToLimit, limit1)) {
        refuse(r, wireCountRangeText());
        return false;
    }
    wire = static_cast<int32_t>(n.result.toDouble());
    return true;
}

// The W#E# form: "W", one or more characters, "E" and exactly one more character.
bool isWireEndForm(const QString& text) {
    const int p = text.indexOf(QLatin1Char('E')) + 1;
    // p is 1-based: "W3E2" has p = 3 and size 4. At least one character must stand between "W" and
    // the first "E", and just one after it.
    return p >= 3 && text.size() == p + 1;
}

// W#E#; result = wire, result2 = end. False with the message of the first fault.
bool parseWireEnd(QualDescResult& r, const QString& text, const VVariant& limit1, int32_t& wire,
                  int32_t& end) {
    if (!isWireEndForm(text)) {
        refuse(r, QStringLiteral("Invalid wire end specification in coordinate shortcut."));
        return false;
    }
    const int p = text.indexOf(QLatin1Char('E')) + 1;
    if (!parseWireRef(r, text, p, limit1, wire)) {
        return false;
    }
    const QChar last = text.back();
    if (last != QLatin1Char('1') && last != QLatin1Char('2')) {
        refuse(r, QStringLiteral("End number must be 1 or 2."));
        return false;
    }
    end = last == QLatin1Char('1') ? 1 : 2;
    return true;
}

// A plain number is a diameter and "#" starts a wire gauge: "#12" gives result 12 with result3
// true, while "12" gives result3 false.
void ParseGaugeEntry(QualDescResult& r, const Entry& e) {
    if (e.isNumber) {
        if (engineState().CurCEIsNEC4or5) {
            // With these engines the smallest diameter depends on the description's diameter
            // factor; with the others any value above zero will do.
            const float least = curDesc().DiaFactor * 2.02e-20f;
            numberCheck(r, e.value, QualDataType::Single, QualBoundCode::AtLeast, least);
        } else {
            numberCheck(r, e.value, QualDataType::Single, QualBoundCode::Positive);
        }
        r.result3 = false;
        return;
    }
    if (!e.text.startsWith(QLatin1Char('#'))) {
        refuse(r, QStringLiteral("Entry must be numeric."));
        return;
    }
    const QString rest = e.text.mid(1);
    double v = 0.0;
    if (rest.isEmpty() || !readNumber(rest, v)) {
        refuse(r, QStringLiteral("'#' must be followed by a number."));
        return;
    }
    // Leading zeros are judged as text, because "#00" reads as the number 0 and would pass the
    // range check as gauge 0. "#0" alone is accepted.
    if (rest.startsWith(QLatin1Char('0'))) {
        if (rest.size() > 1) {
            refuse(r, QStringLiteral("Gauge larger than #0 not allowed."));
            return;
        }
        r.ok = true;
        r.converted = true;
        r.result = int32_t(0);
    } else if (!numberCheck(r, v, QualDataType::Int32, QualBoundCode::ZeroToLimit, int32_t(100))) {
        // Replaces the general range message from numberCheck with one that names the gauge.
        r.message = QStringLiteral("Gauge must be between 0 and 100.");
        return;
    }
    r.result3 = true;
}

// Mode 0 takes numbers only, mode 1 also W#E#, and mode 2 all the shortcuts below. The limit for
// the wire number is the caller's limit1.
void ParseCoordEntry(QualDescResult& r, const Entry& e, int32_t mode, const VVariant& limit1) {
    // In mode 1 every refusal ends with the same message, whatever the parsers below said, so each
    // path open to mode 1 must call this before it returns.
    auto finish = [&] {
        if (mode == 1 && !r.ok) {
            r.message = QStringLiteral("Value must be numeric or in form W#E#.");
        }
    };
    // Numbers are tried before any shortcut, so a text that reads as a number is a plain
    // coordinate in every mode.
    if (e.isNumber) {
        numberCheck(r, e.value, QualDataType::Single, QualBoundCode::None);
        r.result3 = CoordShortcutKind::Number;
        finish();
        return;
    }
    if (mode == 0) {
        refuse(r, QStringLiteral("Value must be numeric."));
        return;
    }
    const QString& t = e.text;
    if (t.startsWith(QLatin1Char('W'))) {
        int32_t wire = 0;
        int32_t end = 0;
        if (parseWireEnd(r, t, limit1, wire, end)) {
            r.ok = true;
            r.converted = true;
            r.result = wire;
            r.result2 = end;
            r.result3 = CoordShortcutKind::WireEnd;
        }
        finish();
        return;
    }
    if (mode != 2) {
        refuse(r, QString());
        finish();
        return;
    }
    double v = 0.0;
    int32_t kind = 0;
    // "L10" sets the length, "L+10" and "L-10" change it by 10, "L*2" doubles it and "L/2" halves
    // it.
    if (t.startsWith(QLatin1Char('L'))) {
        if (t.size() < 2) {
            refuse(r, QStringLiteral("Incomplete length specification."));
            return;
        }
        const QChar op = t.at(1);
        const bool hasOp = op == QLatin1Char('+') || op == QLatin1Char('-') ||
                           op == QLatin1Char('*') || op == QLatin1Char('/');
        // An operator needs at least one character after it; without this test "L+" would get the
        // less exact message about an invalid length.
        if (hasOp && t.size() < 3) {
            refuse(r, QStringLiteral("Incomplete length specification."));
            return;
        }
        if (!readNumber(t.mid(hasOp ? 2 : 1), v)) {
            refuse(r, QStringLiteral("Invalid length specification."));
            return;
        }
        // Zero is refused before the division further down can meet it. The check sees the number
        // as typed, before its sign is turned or its reciprocal taken.
        if (!numberCheck(r, v, QualDataType::Single, QualBoundCode::NonZero)) {
            return;
        }
        if (!hasOp) {
            kind = CoordShortcutKind::SetLength;
        } else if (op == QLatin1Char('+') || op == QLatin1Char('-')) {
            kind = CoordShortcutKind::AddLength;
            if (op == QLatin1Char('-')) {
                v = -v;
            }
        } else {
            kind = CoordShortcutKind::ScaleLength;
            // Division is stored as scaling by the reciprocal, so "L/4" gives 0.25 and the caller
            // has one kind to handle.
            if (op == QLatin1Char('/')) {
                v = static_cast<float>(1.0 / v);
            }
        }
    } else if (t.startsWith(QStringLiteral("++")) || t.startsWith(QStringLiteral("--"))) {
        if (t.size() < 3 || !readNumber(t.mid(2), v)) {
            refuse(r, QStringLiteral("Numerical value must follow '++' or '--'."));
            return;
        }
        // The number must be positive, so the direction comes from the prefix alone: "++5" gives 5
        // and "--5" gives -5.
        if (!numberCheck(r, v, QualDataType::Single, QualBoundCode::Positive)) {
            return;
        }
        if (t.startsWith(QLatin1Char('-'))) {
            v = -v;
        }
        kind = CoordShortcutKind::AddCoord;
    } else if (t.startsWith(QStringLiteral("RA")) || t.startsWith(QStringLiteral("RE"))) {
        if (!readNumber(t.mid(2), v)) {
            refuse(r, QStringLiteral("Numerical value must follow 'RA' or 'RE'."));
            return;
        }
        if (!numberCheck(r, v, QualDataType::Single, QualBoundCode::None)) {
            return;
        }
        // Both rotations share the parsing, and the second letter picks the axis: "RA45" is
        // azimuth, "RE45" elevation. Negative angles and zero are allowed.
        kind =
            t.at(1) == QLatin1Char('A') ? CoordShortcutKind::RotateAz : CoordShortcutKind::RotateEl;
    } else {
        refuse(r, QString());
        return;
    }
    // numberCheck stored the number as typed; this puts the signed or inverted value in its place.
    // ok and converted stay as numberCheck set them.
    r.result = static_cast<float>(v);
    r.result3 = kind;
}

// One field takes a wire number or, for PosPct, a percentage. The shortcut "W3C" or "W3E1" fills
// both at once: the wire goes to result and the position in percent to result2.
void ParsePlacementEntry(QualDescResult& r, const Entry& e, int32_t fieldKind, int32_t mode,
                         const VVariant& wireCount) {
    if (e.isNumber) {
        if (fieldKind == DescFieldKind::PosPct) {
            numberCheck(r, e.value, QualDataType::Single, QualBoundCode::Percent);
        } else {
            numberCheck(r, e.value, QualDataType::Int32, QualBoundCode::OneToLimit, wireCount);
        }
        r.result3 = PlacementEntryKind::Number;
        return;
    }
    if (mode == 0) {
        refuse(r, QStringLiteral("Value must be numeric."));
        return;
    }
    const QString& t = e.text;
    if (t.startsWith(QLatin1Char('W'))) {
        // The centre form needs a wire number between its letters, so "WC" falls through to the
        // refusal below.
        const bool centre = t.size() >= 3 && t.back() == QLatin1Char('C');
        if (!centre && !isWireEndForm(t)) {
            refuse(r, QStringLiteral(
                          "Invalid wire end or center specification in coordinate shortcut."));
            return;
        }
        int32_t wire = 0;
        // 50 percent is the centre; end 1 becomes 0 and end 2 becomes 100.
        int32_t position = 50;
        if (centre) {
            if (!parseWireRef(r, t, t.size(), wireCount, wire)) {
                return;
            }
        } else {
            int32_t end = 0;
            if (!parseWireEnd(r, t, wireCount, wire, end)) {
                return;
            }
            position = end == 1 ? 0 : 100;
        }
        r.ok = true;
        r.converted = true;
        r.result = wire;
        r.result2 = position;
        r.result3 = PlacementEntryKind::WireEndOrCentre;
        return;
    }
    // Only the first letter counts, so "SHORT" and "OPEN" work as well. The wire number becomes 0
    // and result2 says which kind of stub it is.
    if (t.startsWith(QLatin1Char('S')) || t.startsWith(QLatin1Char('O'))) {
        if (fieldKind != DescFieldKind::TLWire) {
            refuse(r, QString());
            return;
        }
        r.ok = true;
        r.converted = true;
        r.result = int32_t(0);
        r.result2 = t.startsWith(QLatin1Char('S')) ? int32_t(kStubShorted) : int32_t(kStubOpen);
        r.result3 = PlacementEntryKind::StubEnd;
        return;
    }
    if (t.startsWith(QLatin1Char('V')) && fieldKind != DescFieldKind::PosPct) {
        double v = 0.0;
        if (!readNumber(t.mid(1), v)) {
            refuse(r, QStringLiteral("Virtual segment must be specified as 'V' followed by a "
                                     "number between 1 and 999 (example: V101)."));
            return;
        }
        // Checked in a scratch result because r must keep the text, such as "V101", and not the
        // number 101.
        QualDescResult n;
        if (!numberCheck(n, v, QualDataType::Int32, QualBoundCode::OneToLimit, int32_t(999))) {
            refuse(r, QStringLiteral("Virtual segment must have value between 1 and 999."));
            return;
        }
        r.ok = true;
        r.converted = true;
        r.result = t;  // text tells the caller it is a virtual segment
        r.result2 = int32_t(0);
        r.result3 = PlacementEntryKind::Number;
        return;
    }
    refuse(r, QString());
}

// The sign of the result carries the form as well: metres are positive, the actual length is 0 and
// electrical degrees are negative. Mode 0 accepts numbers only.
void ParseTLLengthEntry(QualDescResult& r, const Entry& e, int32_t mode) {
    if (e.isNumber) {
        if (numberCheck(r, e.value, QualDataType::Single, QualBoundCode::Positive)) {
            // The entry is in the user's length unit, and dividing by LenFactor gives metres. The
            // check above it applies to the number as typed.
            r.result = static_cast<float>(static_cast<float>(e.value) / curDesc().LenFactor);
        }
        r.result3 = TLLengthEntryKind::Metres;
        return;
    }
    const QString& t = e.text;
    if (mode != 0 && t.startsWith(QLatin1Char('A'))) {
        r.ok = true;
        r.converted = true;
        r.result = 0.0f;
        r.result3 = TLLengthEntryKind::Actual;
        return;
    }
    // What follows the first "D" is ignored, so "90D" and "90DEG" both give -90. A lone "D" is too
    // short and gets a refusal without a message.
    const int d = t.indexOf(QLatin1Char('D'));
    if (mode != 0 && d >= 0 && t.size() >= 2) {
        double v = 0.0;
        if (!readNumber(t.left(d), v)) {
            refuse(r, QStringLiteral("Electrical length must be a number followed by 'D' "
                                     "(example: 90D)."));
            return;
        }
        if (numberCheck(r, v, QualDataType::Single, QualBoundCode::Positive)) {
            r.result = static_cast<float>(-v);
            r.result3 = TLLengthEntryKind::Degrees;
        }
        return;
    }
    refuse(r, QString());
}

void ParseRLCValueEntry(QualDescResult& r, const Entry& e, int32_t fieldKind,
                        const VVariant& entry) {
    if (e.isNumber) {
        // Negative values pass only while the shared flag is set; zero is accepted either way.
        numberCheck(r, e.value, QualDataType::Single,
                    g_negRLCAllowed ? QualBoundCode::None : QualBoundCode::NonNegative);
        r.converted = false;
        r.result3 = false;
        return;
    }
    // The field decides which letters are valid: an open-only field takes "O", a short-only one
    // "S", the rest both.
    const QString letters = fieldKind == DescFieldKind::RLCOpen    ? QStringLiteral("O")
                            : fieldKind == DescFieldKind::RLCShort ? QStringLiteral("S")
                                                                   : QStringLiteral("SO");
    QString message;
    bool ok = false;
    // The raw entry is passed on, as QualLetterEntry does its own trimming and case folding. A
    // blank entry is accepted here too.
    QualLetterEntry(entry, letters, ok, message, true);
    r.ok = ok;
    r.message = message;
    if (ok) {
        // "S", "O" and blank all give 0 with result3 true, so a caller who needs to know which one
        // was typed must look at the entry itself.
        r.result = int16_t(0);
        r.result3 = true;
    }
}

// "B" and "BOTH" give 0, which stands for both ends next to the plain end numbers 1 and 2. All
// refusals share one message.
void ParseEndEntry(QualDescResult& r, const Entry& e) {
    if (e.isNumber) {
        numberCheck(r, e.value, QualDataType::Int32, QualBoundCode::OneOrTwo);
    } else if (e.text == QStringLiteral("B") || e.text == QStringLiteral("BOTH")) {
        r.ok = true;
        r.result = int32_t(0);
    } else {
        r.ok = false;
    }
    r.converted = false;
    if (!r.ok) {
        r.message = QStringLiteral("Value must be 1, 2, 'B', or 'Both'.");
    }
}

}  // namespace

bool NegRLCAllowed() {
    return g_negRLCAllowed;
}

void setNegRLCAllowed(bool allowed) {
    g_negRLCAllowed = allowed;
}

// Only the first character is compared, after conversion to upper case, so letters must be given
// in upper case.
void QualLetterEntry(const VVariant& entry, const QString& letters, bool& ok, QString& message,
                     bool blankAllowed) {
    ok = false;
    message.clear();
    const QualDataResult q = QualData(entry, QualDataType::Text, QualBoundCode::None);
    if (!q.ok) {
        message = q.message;
        return;
    }
    const QString text = q.result.toText().trimmed();
    // The test for empty text comes first, because at(0) needs at least one character.
    if (text.isEmpty() ? blankAllowed : letters.contains(text.at(0).toUpper())) {
        ok = true;
        return;
    }
    QStringList each;
    for (const QChar c : letters) {
        each << QString(c);
    }
    message = QStringLiteral("Entry must ") +
              (blankAllowed ? QStringLiteral("be blank or ") : QString()) +
              QStringLiteral("begin with one of the following letters: ") +
              each.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QualDescResult QualDescData(const VVariant& entry, int32_t fieldKind, int32_t mode,
                            const VVariant& limit1, const VVariant& limit2, bool fixSeparator) {
    VVariant lim1 = limit1;
    // Relies on the order of the DescFieldKind values. For these kinds the wire count of the
    // current description replaces the caller's limit1; a wire coordinate lies outside the range
    // tested and uses the limit1 it was given.
    if (fieldKind >= DescFieldKind::AttachWire && fieldKind <= DescFieldKind::RLCShortOpen) {
        lim1 = curDesc().DescRecord.NWires;
    }
    QualDescResult r;
    // Assigning through the base reference fills only the QualDataResult part, leaving result2 and
    // result3 at their initial state.
    static_cast<QualDataResult&>(r) =
        QualData(entry, fieldKind, QualBoundCode::None, lim1, limit2, fixSeparator);
    if (!r.ok || fieldKind < DescFieldKind::WireDia || fieldKind > DescFieldKind::WhichEnd) {
        return r;
    }
    // The general check's approval is withdrawn here, so the entry passes only if its parser says
    // so.
    r.ok = false;

    QString raw = GeneralFormOf(entry);
    if (fixSeparator) {
        raw = ToLocalDecimal(raw);
    }
    Entry e;
    // The parsers compare with capital letters only, so this is what lets users type "w3e1" or
    // "both".
    e.text = raw.trimmed().toUpper();
    e.isNumber = readNumber(e.text, e.value);

    switch (fieldKind) {
        case DescFieldKind::WireDia:
            ParseGaugeEntry(r, e);
            break;
        case DescFieldKind::WireCoord:
            ParseCoordEntry(r, e, mode, lim1);
            break;
        case DescFieldKind::AttachWire:
        case DescFieldKind::TLWire:
        case DescFieldKind::PosPct:
            ParsePlacementEntry(r, e, fieldKind, mode, lim1);
            break;
        case DescFieldKind::TLLength:
            ParseTLLengthEntry(r, e, mode);
            break;
        case DescFieldKind::RLCOpen:
        case DescFieldKind::RLCShort:
        case DescFieldKind::RLCShortOpen:
            // This parser also needs the untouched entry, for its letter check.
            ParseRLCValueEntry(r, e, fieldKind, entry);
            break;
        default:
            ParseEndEntry(r, e);
            break;
    }
    // An accepted entry leaves with no message, even if an earlier stage had set one.
    if (r.ok) {
        r.message.clear();
    }
    return r;
}
