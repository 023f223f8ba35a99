#pragma once

#include "common/enginecaps.h"
#include "common/varray.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "nec/neccardreader.h"
#include "nec/necimport.h"
#include "nec/nectextfile.h"

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The working values of one NEC deck import, shared by the files of the translator. Made by
// ReadNecDeck and released at its end.

// A card field used as a whole number: rounded, halves to the even number, held in the 32-bit
// range (a field that is not a finite number gives 0).
int32_t necWhole(float v);

// A card as the report quotes it: the mnemonic and its fields, and a remark after "!" set apart
// so that it is not taken for part of the card.
QString QuotedCard(const QString& mnemonic, const QString& fieldText);

// The excitation letter of an EX type for the current engine: "V", "I", "P" or "" (refused).
QString ExTypeLetter(int32_t type);

// Over ground nec2c gives every gain of a theta above this (as typed) as -999.99.
inline constexpr float kNec2cLastThetaOverGround = 90.01f;

// An LD card kept for the translation after the other cards.
struct NecLoadCard {
    VArray<float, 1> values;
    QString text;
    // LD 5's conductivity as typed, which a float may not hold (1E-50 reads as 0).
    double conductivity = 0.0;
};

struct NecImportRun {
    NecImportRun(const NecImportOptions& o, const PhysConstants& pc, Description& desc,
                 NecImportStaged& s);

    const NecImportOptions& opt;
    const PhysConstants& c;
    Description& d;
    NecImportStaged& st;
    NecConversionReport report;
    NecSegTables seg;

    // The card being translated.
    QString mnemonic;
    QString fieldText;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t fields = 0;

    bool converted = false;
    bool ld03Seen = false;
    bool ld4Seen = false;
    bool gfSeen = false;
    int32_t frSteps = 1;  // the first FR card's frequency count
    bool nec5Ground = false;
    std::vector<NecLoadCard> lumpedCards;
    std::vector<NecLoadCard> lossCards;

    bool firstWireMade = false;
    bool wiresExist = false;
    bool programCardsActive = false;
    int32_t excitationKinds = 0;
    bool terminated = false;
    int32_t placementResult = 0;
    int32_t secondMediumField = 0;  // k of a pending second medium, 0 none
    QString secondMediumCard;       // the card that gave the description its second medium
    // The GN card that gave radials: its ground type and the screen's radius, checked once all
    // cards are read.
    int32_t screenGnType = 0;
    float screenRadius = 0.0f;
    // A second medium on a GN card of type 2 or 3, which the description does not take.
    int32_t gnMediumIgnoredType = 0;
    // A GD card over the perfect ground of GN 1, taken for a MININEC-type ground: whether its
    // medium became medium 1 (GN 1 gave none), its cliff's distance and depth, and the card.
    bool gdOverPerfect = false;
    bool gdIsMediumOne = false;
    float gdDistance = 0.0f;
    float gdDepth = 0.0f;
    QString gdCard;
    int32_t rpMode = -1;  // mode of the translated RP card
    // The 2nd medium nec2c's cliff patterns take: each GN card sets it (0 where it gives none)
    // and GD after it.
    float cliffDielC = 0.0f;
    float cliffCond = 0.0f;
    bool sourcesStarted = false;
    bool gnSeen = false;
    bool geZero = false;  // GE 0, under which nec2c joins no wire end to the ground
    bool rpRead = false;
    bool nfRead = false;
    bool firstNxMet = false;
    bool lossLoads = false;  // wire-loss cards became loads
    // R + j X cards made series RLC loads; in a deck of ours named only where the loads'
    // comments do not give them back.
    bool zToRlcPending = false;
    // An LD 4 card of a reactance among them: its series RLC gives it at one frequency only.
    bool ld4ReactanceMadeRlc = false;
    double lossReactance = 0.0;  // of the loads wire loss on part of a wire became
    // A structure made symmetric by GX or GR: the segment rows and wires of its first copy.
    // NEC solves such a structure from that copy, so a load there is a load on every copy and
    // one on another copy alone is not computed. A wire added afterwards ends the symmetry.
    int32_t symCellRows = 0;
    int32_t symCellWires = 0;
    bool symBroken = false;
    bool loadsMirrored = false;
    // The cards that load another copy than the first where the first is not loaded alike.
    QStringList copyCards;

    // What the header of a deck of ours names, and what of it the import gives back.
    NecDeckMarkers markers;
    std::vector<int32_t> netCardNo;  // per network item: its NT card's number in the deck
    // Per line item: the shunt admittances its TL card gives end 1 and end 2 (G1, B1, G2, B2),
    // and the card as the report quotes it.
    std::vector<std::array<float, 4>> tlShunts;
    std::vector<QString> tlCards;
    // Stub ends of a deck of ours that no stub end is (an admittance typed in, two lines moved
    // onto one segment of the far-away wire): they come in joined on a virtual segment, its
    // admittance there as a parallel load. Marked in the ends' wire field until it is numbered.
    struct Joint {
        int32_t hostSeg = 0;
        double g = 0;
        double b = 0;
    };
    std::vector<Joint> joints;
    // The admittance a stub's TL card gives its end on the antenna: a parallel load there.
    struct AntennaShunt {
        std::vector<float> end;  // the line end's placement fields
        double g = 0;
        double b = 0;
    };
    std::vector<AntennaShunt> antennaShunts;
    // A line end's shunt typed into its TL card, as a parallel load there; whose names the
    // line in the report ("A line's").
    void AddShuntOnEnd(int line, int end, float g, float b, const QString& whose);
    // Parallel loads for the shunts on line ends, or for the joints, once the description's
    // loads are back.
    void AddShuntLoads(bool atJoints);
    int32_t ntCards = 0;
    int32_t hostWire = 0;
    int32_t virtWire = 0;
    bool removeHost = false;
    bool removeVirt = false;
    std::vector<int> parallelLoads;  // network items that become parallel loads
    std::vector<int> standInNets;    // network items of current sources given back
    // Network items that give back an item of another kind (type 3 lossy line, 4 transformer,
    // 5 L network) with the own values of its comment line.
    struct NetItem {
        int net = 0;
        int type = 0;
        int item = 0;
    };
    std::vector<NetItem> netItems;
    // The items (type, item) whose comment line an NT card of the header's names.
    std::vector<std::pair<int, int>> claimedNotes;
    // Split sources given back: source and the position of its end 1, set after the positions
    // from the segments.
    std::vector<std::pair<int, float>> splitPositions;
    // Stand-ins of a deck of ours that come in as the cards give them, not as the item.
    int32_t lostStandIns = 0;
    int32_t lineNo = 0;  // the deck line of the card being translated

    float f(int k) const { return k >= 1 && k <= 12 ? values(k) : 0.0f; }
    int32_t w(int k) const { return necWhole(f(k)); }
    QString cardLine() const;
    void notTranslated();
    void limitReached();

    void TranslateCard();
    // Names the cards after the one that ended the translation (ender), read from file.
    void ReportCardsLeftOut(NecTextFile& file, NecCardReader& reader, const QString& ender,
                            int32_t& lineCounter);
    // Structure cards.
    void CardGW();
    void CardGA();
    void CardGH();
    void CardCW();
    void CardGM();
    void CardGR();
    void CardGS();
    void CardGX();
    void CardGE();
    void AddGenerated(GeneratedWires& set, int32_t n, int32_t tag);
    // Sources, networks, lines, insulation.
    // The placement check of one end; a position that names no segment of the structure (a tag
    // no wire carries) is refused too, rather than placed on no wire.
    void CheckPlacement(int32_t tag, int32_t segment, int32_t mode);
    void CardEX();
    void CardTL();
    void CardNT();
    void CardIS();
    // Ground, pattern, control.
    void CardGN();
    void CardGD();
    void CardRP();
    void CardNENH();
    void CardEK();
    void CardXQ();
    void SetMedium(int m, int k);
    void EnterSecondMedium();
    // MedCoord(2) and MedHeight(2) from fields k+2 and k+3.
    void SecondMediumPlace(int k);
    void CheckRadialScreen();
    // Lines for ground cards whose values the description cannot take, once all cards are read.
    void CheckGroundCards();
    // A GD card over GN 1's perfect ground, taken for a MININEC-type ground, against the pattern
    // nec2c computes with it.
    void CheckPerfectGroundPattern();
    // Notes the first copy of a symmetric structure before a GX or GR card adds the others.
    void NoteSymmetry(int32_t rowsBefore, int32_t wiresBefore);
    // The copies of segments (rows) or wires of the first copy of a symmetric structure,
    // appended to the list; those the card named itself are not told as mirrored.
    void AddSymmetricImages(std::vector<int32_t>& items, bool wires,
                            const std::vector<int32_t>& named);
    // Takes out of items (rows or wires) those on another copy than the first of a symmetric
    // structure, and notes the card where it does not load their first copy alike. Returns
    // the items as the card named them.
    std::vector<int32_t> leaveOutCopies(const NecLoadCard& card, std::vector<int32_t>& items,
                                        bool wires);
    // Loads, after the other cards.
    void TranslateWireLossCards();
    // The relative permeability a wire-loss card gives as the engine reads it.
    float CardPermeability(const VArray<float, 1>& card) const;
    void ReportPermeability(const NecLoadCard& card);
    void TranslateLumpedLoads();
    // Takes out of segs those of the far-away wires that go (a card over the whole structure
    // reaches them too), and names the card.
    void leaveOutFarSegments(const NecLoadCard& card, std::vector<int32_t>& segs);
    void ReportMirroredLoads();
    // R + j X cards made series RLC loads, and at which frequency only they hold, where a
    // reactance makes them.
    void ReportZToRlc();
    // Whether nec2c reads the LD card being translated without stopping on its range: a tag no
    // wire has, segments that end before they start or pass the last are refused.
    bool Nec2cTakesRange() const;
    // Stand-ins of a deck of ours: sources, networks and line ends before the loads are read
    // (which drops the far-away wires' own loads), then parallel loads and virtual segments.
    int32_t farWire(int32_t tag) const;
    bool isFarLoadCard(const NecLoadCard& card) const;
    void RestoreStandIns();
    // The insulated wires of a deck of ours: their coatings' LD 2 cards go, the comment lines
    // give the insulation back.
    void RestoreInsulation();
    // Of each coating restored: the wire number its comment line gives, and the wire it is.
    std::vector<std::pair<int32_t, int32_t>> insulatedWires;
    void FinishStandIns();
    // The item of a network the header names (0 none): the ordinal-th of its kind with a
    // readable comment line.
    int ItemOfNet(int type, int32_t ordinal) const;
    // Whether network net's card is what the writer gives for the item of that type whose
    // comment line names it, at the deck's frequency.
    bool NetMatchesNote(int type, int item, int net) const;
    // Whether L network item, where its comment gives it as RLC, has branches that give the
    // comment's R + j X z (series R, X, shunt R, X) at the deck's frequency.
    bool LNetRlcGivesItsZ(int item, const std::vector<float>& z) const;
    // Lines, transformers, L networks, split sources and insulation from their comment lines.
    void RestoreItemNotes();
    // Loads in their order with their own values, once the parallel ones are back.
    // false when they come in as the cards give them.
    bool RestoreLoadNotes();
    // The first load (1..) whose card (that of load from[i - 1] of the deck) is not what the
    // writer prints for the load d holds at the deck's frequency; 0 when every one is.
    int32_t FirstChangedLoad(const std::vector<int>& from) const;
    // Per load of the deck, the card it came from as read: its LD type, or kNtLoadCard for a
    // parallel load's NT, and the card's first three values (an NT's Y11).
    static constexpr int32_t kNtLoadCard = -1;
    struct LoadCardNumbers {
        int32_t type = -2;
        std::array<float, 3> v{};
    };
    std::vector<LoadCardNumbers> loadCards;
    void NoteLoadCard(int load, int32_t type, float a, float b, float c);
    void ApplySplitPositions();
};
