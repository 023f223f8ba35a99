#pragma once

// An older trace file (ENT, F<n>) built record by record: a description header, the summary
// with N at offset 90, and N data records of ten points (angle and three gains each).

#include "common/binaryio.h"
#include "files/qxheader.h"
#include "files/tracefile.h"

#include <QByteArray>

#include <vector>

// The values of point k: angle 5 (k - 1), gains derived from k so that every slot is told apart.
inline float angleOf(int k) {
    return 5.0f * static_cast<float>(k - 1);
}
inline float gainOf(int k, int column) {
    return static_cast<float>(column) - 0.25f * static_cast<float>(k);
}

struct OldFile {
    int16_t fileId = 1304;
    int16_t records = 3;
    int16_t points = 25;
    float totalPower = 2.0f;
    // Slot (record, slot, column) to overwrite after the regular values.
    struct Poke {
        int record, slot, column;
        float value;
    };
    std::vector<Poke> pokes;
    int cutRecords = 0;  // records left off the end

    QByteArray bytes() const {
        DescHeaderRecord h;
        h.fileId = fileId;
        h.title = QStringLiteral("Old dipole");
        h.plotType = QStringLiteral("A");
        h.groundType = QStringLiteral("F");
        h.frequencyMHz = 7.1f;
        h.plotStep2D = 5;
        h.startAngle = 0;
        h.endAngle = 120;
        TraceSummaryRecord s;
        s.tracePointCount = points;
        s.totalPower = totalPower;
        s.traceFrequencyMHz = 7.1f;
        QByteArray b = packDescHeader(h);
        BinaryWriter w;
        writeTraceSummary(s, w);
        QByteArray summary = w.bytes();
        // N, the number of data records, stands where the current layout keeps a zero.
        summary[90] = static_cast<char>(records & 0xff);
        summary[91] = static_cast<char>((records >> 8) & 0xff);
        b += summary;
        for (int i = 0; i < records; ++i) {
            std::vector<float> v(40, 0.0f);
            for (int j = 0; j < 10; ++j) {
                const int k = 10 * i + j;
                v[static_cast<size_t>(j)] = angleOf(k);
                for (int c = 1; c <= 3; ++c) {
                    v[static_cast<size_t>(j + 10 * c)] = gainOf(k, c);
                }
            }
            for (const Poke& p : pokes) {
                if (p.record == i) {
                    v[static_cast<size_t>(p.slot + 10 * p.column)] = p.value;
                }
            }
            BinaryWriter d;
            for (float f : v) {
                d.putFloat(f);
            }
            QByteArray rec = d.bytes();
            rec += QByteArray(10, ' ');
            b += rec;
        }
        return b.left(b.size() - cutRecords * 170);
    }
};
