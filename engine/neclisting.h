#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

// What the engine reads from nec2c's printed listing. Values as printed (peak values, phases in
// degrees, coordinates of the current and charge tables in wavelengths).
struct ListingPort {
    int tag = 0;
    int seg = 0;
    double v[9] = {};  // V re, V im, I re, I im, Z re, Z im, Y re, Y im, power
};

struct ListingPattern {
    double theta = 0, phi = 0;
    double gainV = -999.99, gainH = -999.99, gainT = -999.99;
    double axial = 0, tilt = 0;
    int sense = 1;  // 1 linear, 2 right, 3 left
    double eThetaMag = 0, eThetaPh = 0, ePhiMag = 0, ePhiPh = 0;
};

struct ListingGroundWave {
    double rho = 0, phi = 0, z = 0;
    double eThetaMag = 0, eThetaPh = 0, ePhiMag = 0, ePhiPh = 0, eRadMag = 0, eRadPh = 0;
};

struct ListingNearField {
    double v[9] = {};  // x, y, z, then magnitude and phase of the three components
};

struct NecListing {
    std::vector<ListingPort> inputs;    // ANTENNA INPUT PARAMETERS
    std::vector<ListingPort> networks;  // STRUCTURE EXCITATION DATA AT NETWORK CONNECTION POINTS
    std::map<int, std::pair<double, double>> currents;  // segment -> (re, im)
    std::map<int, std::pair<double, double>> charges;   // segment -> (re, im)
    std::vector<ListingPattern> pattern;
    std::vector<ListingGroundWave> groundWave;
    std::vector<ListingNearField> nearField;
    double inputPower = 0;
    bool hasAverageGain = false;
    double averageGain = 0;
    QString lastLine;  // the listing's last line: nec2c's message when it refused the deck
};

// Reads the listing text; tables that are not there stay empty.
void parseNecListing(const QByteArray& text, NecListing& listing);
