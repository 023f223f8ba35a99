/*
 * Decides whether an entry is acceptable for a value type and a range rule, and yields its
 * converted value or the text to show the user. QualData takes the raw variant through a fixed
 * sequence: Empty and Null, decimal separator, numeric or not, text types, and only then the
 * number, which it hands to QualNumber. QualNumber tests the type range first and the rule second,
 * because converting is only possible once the value fits. MeetsBound and BoundRuleText are
 * parallel switches over the same rule codes, one deciding and one wording, so a new code needs a
 * case in both. No state is kept between calls.
 */
#include "common/qualdata.h"

#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/vbconv.h"

#include <cmath>

namespace {

// A limit as a number; a limit given as text is read as a local or a dot number.
double limitValue(const VVariant& limit) {
    if (limit.isText()) {
        double v = 0.0;
        // The local reading wins; the dot reading is tried only when the local one fails. Text
        // that neither can read counts as 0, so a rule using it then compares against 0.
        if (ParseLocalNumber(limit.toText(), v) || ParseDotNumber(limit.toText(), v)) {
            return v;
        }
        return 0.0;
    }
    if (limit.kind() == VVariant::Kind::Single) {
        // A single-precision bound stands for the number it shows (0.1, not 0.100000001490116),
        // as the entry it is compared with is read from its text.
        return SngToDbl(static_cast<float>(limit.toDouble()));
    }
    return limit.isNull() ? 0.0 : limit.toDouble();
}

// A Null limit is worded as nothing, although limitValue compares with 0 for it.
QString limitText(const VVariant& limit) {
    return limit.isNull() ? QString() : GeneralFormOf(limit);
}

// Whether value fits the type (integer types after rounding halves to even).
bool fitsType(double v, int32_t dataType) {
    // The range is tested on the rounded value, the one that would be stored: for Byte, 255.4
    // rounds to 255 and fits, while 255.5 rounds to 256 and does not.
    auto roundedWithin = [v](double lo, double hi) {
        const double r = roundHalfEven(v);
        return r >= lo && r <= hi;
    };
    switch (dataType) {
        case QualDataType::Byte:
            return roundedWithin(0, 255);
        case QualDataType::Int16:
            return roundedWithin(-32000, 32000);
        case QualDataType::Int32:
            return roundedWithin(-2000000000.0, 2000000000.0);
        case QualDataType::Long:
            return roundedWithin(-2147483647.0, 2147483647.0);
        case QualDataType::Single:
            // No rounding here. The bound lies well inside what a float can hold, so the later
            // narrowing cannot overflow.
            return std::fabs(v) <= 1e30;
        default:
            return true;
    }
}

// Relies on fitsType having accepted v: its limits lie within the 16-bit and 32-bit ranges, so the
// integer conversions cannot overflow. Byte shares the CInt path with Int16, and the default keeps
// the double for Double and TextOrDouble.
VVariant convertTo(double v, int32_t dataType) {
    switch (dataType) {
        case QualDataType::Byte:
        case QualDataType::Int16:
            return VVariant(CInt(v));
        case QualDataType::Int32:
        case QualDataType::Long:
            return VVariant(CLng(v));
        case QualDataType::Single:
            return VVariant(CSng(v));
        default:
            return VVariant(v);
    }
}

// Completes "Value must be between" for a value that does not fit. The figures repeat those in
// fitsType, so change both together.
QString typeLimitsText(int32_t dataType) {
    switch (dataType) {
        case QualDataType::Byte:
            return QStringLiteral("0 and 255");
        case QualDataType::Int16:
            return QStringLiteral("+ and - 32000");
        case QualDataType::Int32:
            return QStringLiteral("+ and - 2000000000");
        case QualDataType::Long:
            return QStringLiteral("+ and - 2147483647");
        default:
            return QStringLiteral("+ and - 1E+30");
    }
}

QString boundMessage(int32_t boundCode, const VVariant& limit1, const VVariant& limit2) {
    return QStringLiteral("Value must be ") + BoundRuleText(boundCode, limit1, limit2) +
           QLatin1Char('.');
}

}  // namespace

bool MeetsBound(double v, int32_t boundCode, const VVariant& limit1, const VVariant& limit2) {
    const double l1 = limitValue(limit1);
    switch (boundCode) {
        case QualBoundCode::None:
            return true;
        case QualBoundCode::Positive:
            return v > 0;
        case QualBoundCode::NonNegative:
            return v >= 0;
        case QualBoundCode::NonZero:
            return v != 0;
        case QualBoundCode::ZeroToLimit:
            return v >= 0 && v <= l1;
        case QualBoundCode::AtLeastOne:
            return v >= 1;
        case QualBoundCode::OneToLimit:
            return v >= 1 && v <= l1;
        case QualBoundCode::OneOrTwo:
            // A range, not a choice of two integers: 1.5 passes here.
            return v >= 1 && v <= 2;
        case QualBoundCode::Between:
            // The second limit is read for this rule alone. With limit1 above limit2 no value
            // passes.
            return v >= l1 && v <= limitValue(limit2);
        case QualBoundCode::AtMost:
            return v <= l1;
        case QualBoundCode::AtLeast:
            return v >= l1;
        case QualBoundCode::Above:
            return v > l1;
        case QualBoundCode::AboveZeroToLimit:
            return v > 0 && v <= l1;
        case QualBoundCode::Percent:
            return v >= 0 && v <= 100;
        default:
            // An unknown code refuses every value, unlike None, which accepts every value.
            return false;
    }
}

QString BoundRuleText(int32_t boundCode, const VVariant& limit1, const VVariant& limit2) {
    const QString l1 = limitText(limit1);
    switch (boundCode) {
        case QualBoundCode::Positive:
            return QStringLiteral("positive");
        case QualBoundCode::NonNegative:
            return QStringLiteral("non-negative");
        case QualBoundCode::NonZero:
            return QStringLiteral("non-zero");
        case QualBoundCode::ZeroToLimit:
            return QStringLiteral("between 0 and ") + l1 + QStringLiteral(" inclusive");
        case QualBoundCode::AtLeastOne:
            return QStringLiteral("greater than or equal to one");
        case QualBoundCode::OneToLimit:
            return QStringLiteral("between 1 and ") + l1 + QStringLiteral(" inclusive");
        case QualBoundCode::OneOrTwo:
            return QStringLiteral("1 or 2");
        case QualBoundCode::Between:
            return QStringLiteral("between ") + l1 + QStringLiteral(" and ") + limitText(limit2) +
                   QStringLiteral(" inclusive");
        case QualBoundCode::AtMost:
            return QStringLiteral("less than or equal to ") + l1;
        case QualBoundCode::AtLeast:
            return QStringLiteral("greater than or equal to ") + l1;
        case QualBoundCode::Above:
            return QStringLiteral("greater than ") + l1;
        case QualBoundCode::AboveZeroToLimit:
            return QStringLiteral("> 0 and less than or equal to ") + l1;
        case QualBoundCode::Percent:
            return QStringLiteral("between 0 and 100");
        default:
            return QString();
    }
}

bool HasBadNumberText(const VVariant& entry) {
    if (entry.isNull()) {
        return true;
    }
    const QString text = GeneralFormOf(entry);
    if (text.contains(QLatin1Char('#'))) {
        return true;
    }
    // Text must also parse as a local number, while for a numeric variant the "#" test is enough.
    if (entry.isText()) {
        double v = 0.0;
        return !ParseLocalNumber(text, v);
    }
    return false;
}

QString UnexpectedEntryText(const QString& what, int32_t dataType, int32_t boundCode) {
    // The arg calls bind to the last literal only, so a percent sign in what is never taken for a
    // placeholder.
    return QStringLiteral("Unexpected error: ") + what +
           QStringLiteral(
               " variant sent to QualData. Data Type = %1, Data Bound = %2 Please "
               "record this message and contact the developer.")
               .arg(dataType)
               .arg(boundCode);
}

QualDataResult QualNumber(double v, int32_t dataType, int32_t boundCode, const VVariant& limit1,
                          const VVariant& limit2) {
    QualDataResult r;
    // NaN needs its own test because fitsType accepts anything for Double and TextOrDouble.
    if (!std::isnan(v) && fitsType(v, dataType)) {
        r.result = convertTo(v, dataType);
        r.converted = true;
        // The rule sees the unrounded v, not the converted result. With Int16 and AtMost 10, an
        // entry of 10.4 is converted to 10 but refused, since 10.4 is above 10; result and
        // converted stay set beside the message.
        r.ok = MeetsBound(v, boundCode, limit1, limit2);
        if (!r.ok) {
            r.message = boundMessage(boundCode, limit1, limit2);
        }
        return r;
    }
    // These rules name their own upper limit, which tells the user more than the type's range. For
    // 300 as Byte, Between 1 and 10 gives "Value must be between 1 and 10 inclusive.", while
    // Positive gives the Byte limits 0 and 255.
    switch (boundCode) {
        case QualBoundCode::ZeroToLimit:
        case QualBoundCode::OneToLimit:
        case QualBoundCode::Between:
        case QualBoundCode::AboveZeroToLimit:
            r.message = boundMessage(boundCode, limit1, limit2);
            break;
        default:
            r.message =
                QStringLiteral("Value exceeds limits for data type. Value must be between ") +
                typeLimitsText(dataType) + QLatin1Char('.');
            break;
    }
    return r;
}

QualDataResult QualData(const VVariant& entry, int32_t dataType, int32_t boundCode,
                        const VVariant& limit1, const VVariant& limit2, bool fixSeparator) {
    QualDataResult r;
    if (entry.isEmpty()) {
        r.isEmpty = true;
        r.message = UnexpectedEntryText(QStringLiteral("Empty"), dataType, boundCode);
        return r;
    }
    if (entry.isNull()) {
        r.isNull = true;
        // Null passes only for this type and only without a range rule. With a rule it goes on to
        // the message below, with converted already set.
        if (dataType == QualDataType::TextOrDouble) {
            r.converted = true;
            if (boundCode == QualBoundCode::None) {
                r.ok = true;
                return r;
            }
        }
        r.message = UnexpectedEntryText(QStringLiteral("Null"), dataType, boundCode);
        return r;
    }

    VVariant value = entry;
    // In plain text a comma or point is ordinary punctuation, so it is neither refused nor
    // replaced, even with fixSeparator.
    const bool skipSeparator = dataType == QualDataType::Text ||
                               (dataType == QualDataType::TextOrDouble && entry.isText());
    if (!skipSeparator) {
        const QString text = GeneralFormOf(value);
        if (fixSeparator) {
            // The value becomes text here even when a number came in, so it is parsed again
            // further down.
            value = VVariant(ToLocalDecimal(text));
        } else if (text.contains(OtherDecimalDelim())) {
            r.message = QStringLiteral("Input contains wrong decimal separator. '") +
                        DecimalDelim() + QStringLiteral("' must be used.");
            return r;
        }
    }

    const bool number = IsNumber(value);
    if (!number && !value.isText()) {
        r.message = UnexpectedEntryText(QStringLiteral("Non-string"), dataType, boundCode);
        return r;
    }
    // Must come before the parse below, which depends on it to have turned away text that IsNumber
    // accepts but ParseLocalNumber cannot read.
    if (number && HasBadNumberText(value)) {
        r.message = UnexpectedEntryText(QStringLiteral("QNAN"), dataType, boundCode);
        return r;
    }
    const QString text = GeneralFormOf(value);
    r.isBlank = text.isEmpty();
    // Field kinds are accepted at this point with converted still false and result still 0; only
    // the checks above have been applied to them.
    if (dataType >= QualDataType::FirstFieldKind) {
        r.ok = true;
        return r;
    }
    if (dataType == QualDataType::Text) {
        r.converted = true;
        r.ok = true;
        r.result = VVariant(text);
        return r;
    }
    if (!number) {
        if (dataType == QualDataType::TextOrDouble) {
            r.converted = true;
            // Non-numeric text is kept as the result only without a range rule; otherwise ok stays
            // false and result stays 0.
            if (boundCode == QualBoundCode::None) {
                r.ok = true;
                r.result = value;
            }
        } else {
            r.message = QStringLiteral("Value must be numeric.");
        }
        return r;
    }
    double v = 0.0;
    if (value.isText()) {
        // The return value can be ignored: HasBadNumberText has already parsed this same text
        // successfully.
        ParseLocalNumber(text, v);
    } else {
        v = value.toDouble();
    }
    QualDataResult n = QualNumber(v, dataType, boundCode, limit1, limit2);
    // QualNumber starts a fresh result, so the blank flag found earlier has to be carried over.
    n.isBlank = r.isBlank;
    return n;
}
