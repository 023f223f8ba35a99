#include "common/cp1252.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "nec/deckheader.h"
#include "nec/neccardreader.h"
#include "nec/necdecktranslator.h"
#include "nec/necimport.h"
#include "nec/necimportrun.h"
#include "nec/nectextfile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace {

inline constexpr int kTitleWidth = 30;
// Notes put into another program's deck are cut only where nec2c would stop reading a line.
inline constexpr int kCommentTextWidth = 130;

// The bytes of a file; raises the file error when it cannot be read.
QByteArray readSource(const QString& path) {
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Description, bytes);
    if (!read.ok()) {
        raiseError(read.vbErrorNumber(), read.refused() ? UserFileMessage(path, read) : QString(),
                   path);
    }
    return bytes;
}

// Writes the whole copy before it replaces an older one; only one the program wrote.
void writeCopy(const QString& path, const QByteArray& bytes) {
    if (const QString refusal = OwnReplaceRefusal(OwnRoad::NecImportScratch, path);
        !refusal.isEmpty()) {
        raiseError(vberr::PathFileAccess, path + QStringLiteral(" is left as it is: ") + refusal,
                   path);
    }
    QString err;
    if (!SaveWholeFile(path, bytes, &err)) {
        raiseError(vberr::PathFileAccess, err, path);
    }
    RecordOwnFile(path);
}

}  // namespace

void NecDeckTranslator::ConvertUnixLineEnds(const QString& sourcePath, const QString& destPath,
                                            bool& converted) {
    converted = false;
    const QByteArray text = readSource(sourcePath);
    if (text.isEmpty()) {
        return;
    }
    const qsizetype firstLf = text.indexOf('\n');
    if (firstLf < 0) {
        writeCopy(destPath, text);
        converted = true;
        return;
    }
    if (firstLf > 0 && text[firstLf - 1] == '\r') {
        return;
    }
    QByteArray out;
    out.reserve(text.size() + (text.size() + 25) / 50);
    qsizetype start = 0;
    for (qsizetype lf = firstLf; lf >= 0; lf = text.indexOf('\n', start)) {
        out.append(text.constData() + start, lf - start);
        if (lf == 0 || text[lf - 1] != '\r') {
            out.append('\r');
        }
        out.append('\n');
        start = lf + 1;
    }
    out.append(text.constData() + start, text.size() - start);
    while (!out.isEmpty() && out.back() == ' ') {
        out.chop(1);
    }
    writeCopy(destPath, out);
    converted = true;
}

namespace {

const QRegularExpression kVirtWire(QStringLiteral("^! \\*Wire #(\\d+) for virtual segments\\.$"));
const QRegularExpression kHostWire(
    QStringLiteral("^! Wire #(\\d+) for (I srcs, shorted/open TL, and/or parallel loads|"
                   "shorted/open trans\\. lines and/or parallel loads)\\.$"));
const QRegularExpression kNtKind(QStringLiteral("^! NT #(\\d+)(?:-(\\d+))? (?:is|are) Tarvo (") +
                                 DeckNtStandIns().join(QLatin1Char('|')) + QStringLiteral(")s?$"));
const QRegularExpression kSplitCount(
    QStringLiteral("^! (\\d+) Tarvo split sources?, each as two EX cards\\.$"));
// An item's own values, of the kinds the writer gives.
const QRegularExpression kItemNote = [] {
    QStringList keys;
    QStringList branchWords;
    for (const DeckItemKind& k : DeckItemKinds()) {
        keys << QRegularExpression::escape(k.key);
        if (!k.branchWord.isEmpty()) {
            branchWords << QRegularExpression::escape(k.branchWord);
        }
    }
    return QRegularExpression(QStringLiteral("^! Tarvo (") + keys.join(QLatin1Char('|')) +
                              QStringLiteral(") #(\\d+)(?: (?:") +
                              branchWords.join(QLatin1Char('|')) +
                              QStringLiteral(") ([12]))?: (.*)$"));
}();
// Whether a comment is one of the header lines the deck writer makes; fills markers with what
// it names.
bool headerLine(const QString& text, NecDeckMarkers& m) {
    QRegularExpressionMatch match = kVirtWire.match(text);
    if (match.hasMatch()) {
        m.virtTag = match.captured(1).toInt();
        return true;
    }
    match = kHostWire.match(text);
    if (match.hasMatch()) {
        m.hostTag = match.captured(1).toInt();
        return true;
    }
    match = kNtKind.match(text);
    if (match.hasMatch()) {
        NecDeckMarkers::NtRange r;
        r.first = match.captured(1).toInt();
        r.last = match.captured(2).isEmpty() ? r.first : match.captured(2).toInt();
        r.kind = match.captured(3);
        m.ntKinds.push_back(r);
        return true;
    }
    match = kSplitCount.match(text);
    if (match.hasMatch()) {
        m.splitSources = match.captured(1).toInt();
        return true;
    }
    match = kItemNote.match(text);
    if (match.hasMatch()) {
        NecDeckMarkers::ItemNote note;
        note.kind = match.captured(1);
        note.item = match.captured(2).toInt();
        note.branch = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        note.values = match.captured(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A line given twice counts once; two that differ give no values, so that the item is
        // named as one that cannot come back.
        const auto same = std::find_if(m.items.begin(), m.items.end(), [&](const auto& n) {
            return n.kind == note.kind && n.item == note.item && n.branch == note.branch;
        });
        if (same == m.items.end()) {
            m.items.push_back(note);
        } else if (same->values != note.values) {
            same->values.clear();
        }
        return true;
    }
    const DeckHeaderKind* kind = DeckHeaderKindOf(text);
    if (kind != nullptr && kind->name == QLatin1String("permeable wire loss")) {
        m.permeabilityNoted = true;
    }
    return kind != nullptr;
}

// The header lines that follow one of the writer's empty lines.
const QRegularExpression kAfterEmpty(
    QStringLiteral("^! (WARNING: MININEC-type ground|Input file data not used by calc engine)"));

// What a deck's cards say of its wires: the tags of its GW cards, and whether one of the two
// highest is a far-away wire: it carries the loads that keep a far-away wire's segments apart,
// or (in a deck written before those loads) it has the far-away wire's shape.
struct DeckWires {
    std::set<int32_t> tags;
    bool far = false;
};

// The writer's far-away wire: from (d, d, d + lift) along (1, 1, 1), its segments d / 1E5 long,
// its radius a tenth of that.
bool farWireShape(const VArray<float, 1>& v, int32_t fields) {
    if (fields < 9 || v(3) != v(4) || v(6) != v(7) || !(v(3) > 0.0f) || !(v(6) > v(3))) {
        return false;
    }
    const float along = v(6) - v(3);
    return std::fabs((v(8) - v(5)) - along) <= 0.1f * along &&
           std::fabs(v(9) - v(3) * 1e-6f) <= 1e-4f * v(9);
}

// Reads the cards from the first one (mnemonic and line as read) to EN and comes back to where
// it was.
DeckWires readDeckWires(NecTextFile& in, QString mnemonic, QString line) {
    DeckWires out;
    const int64_t back = in.position();
    NecCardReader reader;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t fields = 0;
    int32_t counter = 0;
    std::set<int32_t> far;
    while (true) {
        reader.SplitCardFields(line, mnemonic, values, texts, fields);
        const auto whole = [&](int k) { return necWhole(values(k)); };
        if (mnemonic == QLatin1String("GW") && fields >= 1) {
            out.tags.insert(whole(1));
            if (farWireShape(values, fields)) {
                far.insert(whole(1));
            }
        } else if (mnemonic == QLatin1String("LD") && fields >= 6 && whole(1) == 4 &&
                   values(5) >= 1e9f && values(6) == 0.0f) {
            far.insert(whole(2));
        } else if (mnemonic == QLatin1String("EN") || in.atEnd()) {
            break;
        }
        try {
            reader.ReadCardLine(in, mnemonic, line, counter);
        } catch (const VBError&) {
            break;
        }
    }
    for (const int32_t tag : far) {
        const auto it = out.tags.find(tag);
        out.far = out.far || (it != out.tags.end() && std::distance(it, out.tags.end()) <= 2);
    }
    in.seek(back);
    return out;
}

// Whether tags are the deck's highest wire tags, in their order: the writer numbers the wires
// by their place and gives the far-away wires the last numbers.
bool highestTags(const std::vector<int32_t>& tags, const DeckWires& wires) {
    if (tags.empty() || tags.size() > wires.tags.size()) {
        return false;
    }
    return std::equal(tags.begin(), tags.end(),
                      std::prev(wires.tags.end(), static_cast<std::ptrdiff_t>(tags.size())));
}

int32_t namedTag(const QRegularExpression& kind, const QString& text) {
    const QRegularExpressionMatch match = kind.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The far-away wires' lines stand right after the empty comment that follows the stamp, the
// second wire's after the first's, and name the deck's last wires; i the line.
bool farWireLine(const QStringList& lines, qsizetype i, const DeckWires& wires) {
    if (i < 4 || i > 5 || i >= lines.size() || !lines[3].isEmpty()) {
        return false;
    }
    const int32_t virt = namedTag(kVirtWire, lines[4]);
    const int32_t host4 = namedTag(kHostWire, lines[4]);
    const int32_t host5 = lines.size() > 5 ? namedTag(kHostWire, lines[5]) : 0;
    if (virt == 0 && host4 == 0) {
        return false;
    }
    if (virt != 0 && host5 != 0 && highestTags({virt, host5}, wires)) {
        return true;
    }
    // The far-away wire for virtual segments alone: the other's line may be gone.
    return i == 4 && (highestTags({virt != 0 ? virt : host4}, wires) ||
                      (virt != 0 && wires.tags.size() >= 2 &&
                       highestTags({virt, *wires.tags.rbegin()}, wires)));
}

// Where the notes of a deck of ours begin: the empty comment the writer puts before them, the
// first one written bare ("CM") that is not one before a warning (an editor may take the blanks
// off the line ends) nor, right after the stamp, the one an older writer put bare before the
// far-away wires' lines: before a line naming a wire of the deck, or before another header line
// where that line was deleted and the deck's far-away wire is there. Else, in a deck without
// such a line, the first empty comment that no header line follows, but for the one after the
// stamp in a deck with a far-away wire. lines.size() when the deck has no notes.
qsizetype notesStart(const QStringList& lines, const std::vector<bool>& bare,
                     const DeckWires& wires) {
    for (const bool exact : {true, false}) {
        for (qsizetype i = 3; i < lines.size(); ++i) {
            const QString next = i + 1 < lines.size() ? lines[i + 1] : QString();
            NecDeckMarkers scratch;
            const bool header = exact ? kAfterEmpty.match(next).hasMatch() ||
                                            (i == 3 && (farWireLine(lines, 4, wires) ||
                                                        (wires.far && headerLine(next, scratch) &&
                                                         !kVirtWire.match(next).hasMatch() &&
                                                         !kHostWire.match(next).hasMatch())))
                                      : headerLine(next, scratch) || (i == 3 && wires.far);
            if (lines[i].isEmpty() && (!exact || bare[static_cast<size_t>(i)]) && !header) {
                return i;
            }
        }
    }
    return lines.size();
}

// A header line a hand put above the stamp: a far-away wire's line when it names one of the
// deck's last wires.
bool movedHeaderLine(const QString& text, const DeckWires& wires, NecDeckMarkers& m) {
    const int32_t far = std::max(namedTag(kVirtWire, text), namedTag(kHostWire, text));
    if (far != 0 && (wires.tags.empty() ||
                     (*wires.tags.rbegin() != far &&
                      (wires.tags.size() < 2 || *std::prev(wires.tags.end(), 2) != far)))) {
        return false;
    }
    return headerLine(text, m);
}

// The title from a deck's first comment; a comment longer than a title is also the first note,
// so that nothing of it is lost, and markers tell it.
QStringList wholeTitle(const QString& comment, QString& title, NecDeckMarkers& markers) {
    title = comment.left(kTitleWidth);
    if (comment.size() <= kTitleWidth) {
        return {};
    }
    markers.longTitle = comment;
    return {comment};
}

}  // namespace

QString NecDeckMarkers::ntKind(int32_t n, int32_t* ordinal) const {
    for (const NtRange& r : ntKinds) {
        if (n >= r.first && n <= r.last) {
            if (ordinal) {
                *ordinal = n - r.first + 1;
            }
            return r.kind;
        }
    }
    return QString();
}

const NecDeckMarkers::ItemNote* NecDeckMarkers::item(const QString& kind, int32_t n,
                                                     int32_t branch) const {
    for (const ItemNote& note : items) {
        if (note.kind == kind && note.item == n && note.branch == branch) {
            return &note;
        }
    }
    return nullptr;
}

QString NecDeckTranslator::ReadNecComments(const QString& path, NecTextFile* file,
                                           int64_t& firstCardPos, QString& title,
                                           int32_t& lineCounter, NecDeckMarkers* markers) {
    NecTextFile own;
    NecTextFile* in = file;
    NecDeckMarkers found;
    if (markers) {
        *markers = found;
    }
    if (!in) {
        if (!QFileInfo(path).isFile()) {
            return QString();
        }
        int32_t errNo = 0;
        QString errText;
        if (!own.open(path, errNo, errText)) {
            LogLine(QStringLiteral("** Error %1 reading comments of %2: %3")
                        .arg(errNo)
                        .arg(path, errText));
            firstCardPos = 1;
            return QString();
        }
        in = &own;
    }
    firstCardPos = 1;
    QString result;
    if (!in->isOpen()) {
        return result;
    }
    NecCardReader reader;
    // Each comment as written (one blank after the mnemonic dropped) and as the card reader gives
    // it (trimmed).
    QStringList raw;
    QStringList lines;
    // Whether each comment is a bare "CM": the writer puts one, without a blank, before the
    // notes, and a blank after the mnemonic before each of its own empty lines.
    std::vector<bool> bare;
    QString line;
    QString mnemonic;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t fieldCount = 0;
    bool cardFound = false;
    while (!in->atEnd()) {
        const int64_t pos = in->position();
        try {
            reader.ReadCardLine(*in, mnemonic, line, lineCounter);
        } catch (const VBError&) {
            break;
        }
        if (mnemonic.isEmpty()) {
            continue;
        }
        if (mnemonic == QLatin1String("CM") || mnemonic == QLatin1String("CE")) {
            QString asWritten = line.mid(2);
            if (asWritten.startsWith(QLatin1Char(' '))) {
                asWritten.remove(0, 1);
            }
            // CE ends the comments: it is no empty comment before notes.
            bare.push_back(line.size() == 2 && mnemonic == QLatin1String("CM"));
            reader.SplitCardFields(line, mnemonic, values, texts, fieldCount);
            lines.append(line);
            raw.append(asWritten);
            continue;
        }
        firstCardPos = pos;
        cardFound = true;
        break;
    }
    // A deck of ours carries the program's stamp, which no other program writes; the writer puts
    // it after the title (empty too) and an empty comment.
    const qsizetype stampAt =
        std::find_if(raw.cbegin(), raw.cend(),
                     [](const QString& comment) { return IsProgramStamp(comment.trimmed()); }) -
        raw.cbegin();
    const bool ownDeck = stampAt < raw.size();
    if (ownDeck) {
        found.ownDeck = true;
        const DeckWires wires = cardFound ? readDeckWires(*in, mnemonic, line) : DeckWires();
        // The empty comment deleted or lines put above the stamp by hand: above it the title,
        // header lines moved there and the user's lines, which go first in the notes.
        QStringList above;
        if (stampAt != 2 || !lines[1].isEmpty()) {
            found.stampLine = static_cast<int32_t>(stampAt) + 1;
            QString titleText;
            bool titled = false;
            for (qsizetype i = 0; i < stampAt; ++i) {
                if (lines[i].isEmpty()) {
                    continue;
                }
                if (movedHeaderLine(lines[i], wires, found)) {
                    ++found.movedHeaderLines;
                } else if (!titled) {
                    titleText = lines[i];
                    titled = true;
                } else {
                    above.append(raw[i]);
                }
            }
            found.movedNotes = static_cast<int32_t>(above.size());
            lines = QStringList{titleText, QString(), lines[stampAt]} + lines.mid(stampAt + 1);
            raw = QStringList{titleText, QString(), raw[stampAt]} + raw.mid(stampAt + 1);
            std::vector<bool> laidOut{false, true, false};
            laidOut.insert(laidOut.end(), bare.begin() + stampAt + 1, bare.end());
            bare = laidOut;
        }
        const qsizetype start = notesStart(lines, bare, wires);
        // The header lines wherever they stand before the notes: a line edited by hand among
        // them does not hide the ones after it (it becomes a note). The notes are the user's,
        // whatever they look like. A far-away wire's line only where the writer puts it.
        QStringList notes = wholeTitle(lines[0], title, found) + above;
        const auto header = [&](qsizetype i, NecDeckMarkers& m) {
            const bool far =
                kVirtWire.match(lines[i]).hasMatch() || kHostWire.match(lines[i]).hasMatch();
            return (!far || farWireLine(lines, i, wires)) && headerLine(lines[i], m);
        };
        for (qsizetype i = 3; i < start; ++i) {
            NecDeckMarkers scratch;
            if (header(i, found) ||
                (lines[i].isEmpty() && i + 1 < lines.size() && header(i + 1, scratch))) {
                continue;
            }
            notes.append(raw[i]);
        }
        notes.append(raw.mid(std::min(start + 1, raw.size())));
        lines = notes;
    } else {
        // The first comment with text is the title; the ones after it are the notes.
        const qsizetype t = std::find_if(lines.cbegin(), lines.cend(),
                                         [](const QString& l) { return !l.isEmpty(); }) -
                            lines.cbegin();
        if (t < lines.size()) {
            lines = wholeTitle(lines[t], title, found) + lines.mid(t + 1);
        } else {
            lines.clear();
        }
    }
    if (cardFound) {
        qsizetype used = lines.size();
        while (used > 0 && lines[used - 1].trimmed().isEmpty()) {
            --used;
        }
        // When all are empty, all stay.
        if (used > 0) {
            lines.resize(used);
        }
        if (!lines.isEmpty()) {
            result = JoinCommentLines(lines, ownDeck);
        }
    }
    if (markers) {
        *markers = found;
    }
    return result;
}

QString NecDeckTranslator::JoinCommentLines(const QStringList& lines, bool wrapped) {
    static const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const QString& line : lines) {
        // A word the writer cut inside: joined again without the two blanks that mark the cut.
        if (wrapped && line.endsWith(QStringLiteral("  "))) {
            text += line.chopped(2);
            continue;
        }
        text += line;
        if (!wrapped || !line.endsWith(QLatin1Char(' '))) {
            text += crlf;
        }
    }
    if (!text.isEmpty() && !text.endsWith(crlf)) {
        text += crlf;
    }
    return text;
}

namespace {

// The lines of text, each trimmed, without the empty ones at the end: notes compared as the
// import gives them back (a deck of another program's comes back trimmed).
QStringList trimmedLines(const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines) {
        out << l.trimmed();
    }
    while (!out.isEmpty() && out.back().isEmpty()) {
        out.removeLast();
    }
    return out;
}

QStringList textLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return trimmedLines(text.split(QLatin1Char('\n')));
}

bool isCommentCard(const QByteArray& line) {
    const QByteArray m = line.trimmed().left(2).toUpper();
    return m == "CM" || m == "CE";
}

}  // namespace

QByteArray NecDeckTranslator::CommentHead(const QByteArray& deck) {
    NecTextFile file;
    file.openBytes(deck);
    int64_t firstCard = 1;
    QString title;
    int32_t lineCount = 0;
    ReadNecComments(QString(), &file, firstCard, title, lineCount);
    return deck.left(firstCard - 1);
}

QByteArray NecDeckTranslator::CommentHeadDigest(const QString& path) {
    QByteArray bytes;
    if (!ReadUserFile(WhereLinksLead(path), UserFileKind::Description, bytes).ok()) {
        return {};
    }
    return QCryptographicHash::hash(CommentHead(bytes), QCryptographicHash::Sha256);
}

bool NecDeckTranslator::DeckWithNotes(const QByteArray& deck, const QString& notes,
                                      const QString& newTitle, QByteArray& result) {
    struct Read {
        QString title;
        QString notes;
        int64_t firstCard = 1;
        NecDeckMarkers markers;
    };
    const auto read = [](const QByteArray& bytes) {
        NecTextFile file;
        file.openBytes(bytes);
        Read r;
        int32_t lineCount = 0;
        r.notes = ReadNecComments(QString(), &file, r.firstCard, r.title, lineCount, &r.markers);
        return r;
    };
    static const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray mark = deck.startsWith(bom) ? bom : QByteArray();
    const QByteArray body = deck.mid(mark.size());
    const Read was = read(body);
    const QByteArray head = body.left(was.firstCard - 1);
    const QByteArray rest = body.mid(head.size());
    QList<QByteArray> lines;
    for (qsizetype from = 0; from < head.size();) {
        const qsizetype nl = head.indexOf('\n', from);
        const qsizetype to = nl < 0 ? head.size() : nl + 1;
        lines << head.mid(from, to - from);
        from = to;
    }
    // Comments with no card after them hold no notes the import would give back.
    if (head.isEmpty() && isCommentCard(body.left(body.indexOf('\n')))) {
        return false;
    }
    const QByteArray eol = body.contains("\r\n") || !body.contains('\n') ? "\r\n" : "\n";
    // The deck's own code page: a deck that is no UTF-8 is read as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(body);
    const bool asUtf8 = !utf8.hasError();
    const QStringList pieces = SplitCommentLines(notes, kCommentTextWidth);
    const auto encode = [asUtf8](const QString& text) {
        return asUtf8 ? text.toUtf8() : toCp1252(text);
    };
    QByteArray cards;
    QString title = was.title;
    if (title.isEmpty() && !newTitle.trimmed().isEmpty()) {
        title = newTitle.trimmed().left(kTitleWidth).trimmed();
        cards = encode(QStringLiteral("CM ") + title) + eol;
    }
    for (const QString& piece : pieces) {
        const QString card = QStringLiteral("CM ") + piece;
        cards += encode(card) + eol;
    }
    // Read back as typed, or as cut to lines nec2c reads; a long title the user took out of the
    // notes comes back as their first line, as it does from the deck as it was.
    QList<QStringList> wanted{textLines(notes), trimmedLines(pieces)};
    if (const QString lead = was.markers.longTitle.trimmed();
        !lead.isEmpty() && wanted[0].value(0) != lead) {
        wanted << QStringList{lead} + wanted[0] << QStringList{lead} + wanted[1];
    }
    qsizetype ce = 0;
    while (ce < lines.size() && lines[ce].trimmed().left(2).toUpper() != "CE") {
        ++ce;
    }
    // As many of the deck's own comments as can stay: its title, a header of ours, notes the
    // new ones begin with. Lines among the comments that are none (a '#' remark) follow the CE.
    for (qsizetype keep = ce; keep >= 0; --keep) {
        QByteArray others;
        for (qsizetype i = keep; i < lines.size(); ++i) {
            if (!isCommentCard(lines[i]) && !lines[i].trimmed().isEmpty()) {
                others += lines[i];
            }
        }
        QByteArray kept;
        for (qsizetype i = 0; i < keep; ++i) {
            kept += lines[i];
        }
        if (!kept.isEmpty() && !kept.endsWith('\n')) {
            kept += eol;
        }
        for (const bool bare : {false, true}) {
            const QByteArray block =
                kept + (bare ? QByteArray("CM") + eol : QByteArray()) + cards + "CE" + eol + others;
            const Read now = read(block + rest);
            if (now.title == title && now.firstCard == block.size() + 1 &&
                wanted.contains(textLines(now.notes))) {
                result = mark + block + rest;
                return true;
            }
        }
    }
    return false;
}
