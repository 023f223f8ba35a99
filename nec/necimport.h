#pragma once

#include "common/varray.h"
#include "model/description.h"
#include "state/nearfieldsetup.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The NEC card deck import: the working values of one import and its front end.

// The settings an import needs, collected by ImportNecFile.
struct NecImportOptions {
    bool skipUnixCheck = false;  // special option NoUnixCk reads "TRUE"
    int32_t segmentLimit = 45000;
    float snapTol = 0.0001f;
    float def3DStep = 5.0f;
    float defGndDielC = 13.0f;
    float defGndCond = 0.005f;
    QString fileSpec;
    // The instance's temporary path (instance folder + "$NTEMP"): base of the converted copy and
    // of the notes file of a ".NEC" deck.
    QString tempPath;
};

// The import's segment table: one row per absolute segment in creation order, (1 tag, 2 wire,
// 3 segment on that wire); rows 1..NecSegCount are in use. NecWireFirstSeg: the first absolute
// segment of each wire. Both hold `limit` rows; operations that would pass it refuse their card.
struct NecSegTables {
    VArray<int32_t, 2> NecSegTable;
    VArray<int32_t, 1> NecWireFirstSeg;
    int32_t NecSegCount = 0;
    int32_t limit = 0;

    void Create(int32_t segmentLimit);
    // Whether rows more rows (and wires more wires) still fit.
    bool HasRoom(int64_t rows, int64_t wires, int32_t wireCount) const;
};

// The conversion report: lines 1..4 the heading (filled at the end), 5 the banner, 6 empty,
// report lines from 7; at most 99 lines, later ones are counted and said to be left out.
struct NecConversionReport {
    static constexpr int kSize = 100;
    VArray<QString, 1> lines{1, kSize};
    int32_t next = 7;
    int32_t dropped = 0;

    NecConversionReport();
    void AddReportLine(const QString& line);
    // The first "@@" part of a numbered message.
    void AddReportMessage(int32_t msgNo);
    // Every "@@" part of a numbered message as lines of their own.
    void AddReportMessageLines(int32_t msgNo);
    // The parts of a numbered message with the values between them, as one line.
    void AddReportJoined(int32_t msgNo, const QStringList& values);
    // Lines 1 .. next (the last one empty), then how many lines were left out, if any.
    QStringList used() const;
};

// What the header of a deck this program wrote says of the stand-ins in it: the far-away wires
// (0 none) and the NT numbers of each kind of item the deck builds from an NT card.
struct NecDeckMarkers {
    bool ownDeck = false;
    // The deck's first comment when it is longer than a title: the notes begin with it.
    QString longTitle;
    // A stamp a hand edit moved (an empty comment deleted, lines put above it): its comment's
    // number, with the header lines and the other lines found above it; 0 where the writer
    // puts it.
    int32_t stampLine = 0;
    int32_t movedHeaderLines = 0;
    int32_t movedNotes = 0;
    int32_t virtTag = 0;
    int32_t hostTag = 0;
    struct NtRange {
        QString kind;  // "current source", "parallel connected load", ...
        int32_t first = 0;
        int32_t last = 0;
    };
    std::vector<NtRange> ntKinds;
    // The split sources the header counts; -1 in a deck that does not count them.
    int32_t splitSources = -1;
    // The header says its LD 5 cards carry a relative permeability nec2c does not read.
    bool permeabilityNoted = false;
    // The kind the header names for NT card number n (counted in the deck), "" none; ordinal
    // the place of that card among the cards of its kind (1 the first).
    QString ntKind(int32_t n, int32_t* ordinal = nullptr) const;
    // An item's own values, written beside the stand-in that gives it only in part: kind "TL",
    // "XF", "LN", "SRC" or "IS", the item (wire for "IS"), the branch of an "LN ... RLC" line.
    struct ItemNote {
        QString kind;
        int32_t item = 0;
        int32_t branch = 0;
        QStringList values;
    };
    std::vector<ItemNote> items;
    const ItemNote* item(const QString& kind, int32_t n, int32_t branch = 0) const;
};

// What a successful import leaves besides the description; ImportNecFile puts it into the
// program-wide state.
struct NecImportStaged {
    NearFieldState nearField;
    bool is3D = false;
    float activeStep = 1.0f;
    float plotStart = 0.0f;
    float plotStop = 360.0f;
    QString plotTypeLetter;
    float curFreqMHz = 299.7925f;
    bool extKernelSet = false;
    int16_t extKernelFlag = 0;
    QString notesPath;  // the notes file written, "" when none
    QStringList report;
    bool startupReport = false;
    QString unreadWireCard;  // on a refused deck: the first wire card that was not valid
};

// Imports the deck fileSpec as the current description. failed: the deck holds no valid wire
// card or cannot be read; the current description is then unchanged and the failure is logged.
// refreshStatus: 0 after the windows took the new description (FinishDescLoad); prepareStatus 0.
// unreadWireCard, when given, receives on a refused deck the line naming the first wire card
// that could not be used ("" when there was none).
void ImportNecFile(const QString& fileSpec, bool& failed, int32_t& refreshStatus,
                   int32_t& prepareStatus, QString* unreadWireCard = nullptr);
