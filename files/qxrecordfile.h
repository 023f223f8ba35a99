#pragma once

#include "common/vvariant.h"
#include "model/newdesc.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The record-format description file (".QX", the Last file "LAST.QX", and the older Kesta ".EN"
// files of layout versions below 10): 170-byte records (header, one record per item row, the
// near-field set-up, a zero record) followed by typed trailing blocks. Created for one call;
// holds no state.
class QXRecordFile {
public:
    struct ReadArgs {
        QString path;
        bool addMode = false;
        QString tempFileBase;       // kept for the callers; the repaired header is read in memory
        float def3DStep = 5.0f;     // 3-D step of files whose own is unusable
        bool inhibitMatch = false;  // automatic end matching is inhibited
    };
    struct ReadResult {
        int32_t result = 0;  // 0 read, 1 not a valid record-format description, -1 refused
        QList<VVariant> fileInfoLines;
        bool engineBlockRead = false;
        int32_t engine = 0;
        QString engineName;
        QString enginePath;
        PrepareLoadResult prepared;
    };

    // Reads the file into the current description (replacing it, or adding its items in add
    // mode). Nothing of the program's state changes unless the whole file was read.
    ReadResult ReadQXFile(const ReadArgs& args);

    // Writes the current description. Returns 0 when the file was written; otherwise the message
    // has been shown, any earlier file of that name is left as it was, and cancelled tells
    // whether the user chose Cancel (offered for the Last file only).
    int32_t WriteQXFile(const QString& path, bool lastFile, bool& cancelled,
                        const QString& text1 = QString(), const QString& text2 = QString());
    // The same without a message: false with the cause (the system's words) in errText, for a
    // caller that tells it in its own message.
    bool WriteQXFileQuietly(const QString& path, QString& errText);
    // The words of WriteQXFile's message on a failed write of path, for a caller that shows its
    // own box.
    static QString SaveErrorPrompt(const QString& path, bool lastFile, const QString& errText);

    // While an external NEC engine (6 or 8) is in use: the features of the file that engine
    // cannot take (bit 1 second medium, bit 3 ground wave, bit 4 insulation). status 0 checked
    // or not needed, 1 not a record-format description, 2 a trailing block runs past the end.
    void CheckQXFileForEngine(const QString& path, const QString& tempFileBase, bool addMode,
                              int32_t& flags, int32_t& status);

    // Repairs the known ground-wave header defect (bytes 20 00 00 00 at offset 81) in place; true
    // only when the file holds the defect and cannot be written.
    static bool RepairHeaderDefect(const QString& path);
    // The least total length (header included) a block must have to be read; 0 for others.
    static int32_t ExpectedBlockLength(int32_t type, int32_t n, int32_t m);

    // The file's bytes for the current description (no disk access); empty with errorText set
    // when the description does not fit the format.
    QByteArray BuildFileBytes(const QString& text1, const QString& text2, QString& errorText,
                              bool programBlocks = true);
    // What the file holds of the description and its settings: the file's bytes without the
    // program and engine blocks, which change with no change to the description. Empty when it
    // does not fit the format.
    QByteArray DescriptionContent();
    // Whether bytes are what a file of the current description written now would hold, but for
    // the time it was written: another instance's file of the same description and settings.
    bool HoldsDescriptionAtHand(const QByteArray& bytes);
    // Where the time of writing lies in such bytes; -1 when they hold another description.
    qsizetype StampAtIfDescriptionAtHand(const QByteArray& bytes);
    // How long the time of writing is.
    static constexpr qsizetype kStampLength = 8;
};
