/*
 * Splits file work by format: record calls pass unchanged to the record side, while block calls
 * are translated into QXBlockFile's own arguments and the outcome is copied back to the caller's
 * variables. Checking, reading and writing each use a fresh QXBlockFile, so this class carries
 * nothing from one call to the next except its record pointer.
 */
#include "files/blockfileport.h"

#include "files/qxblockfile.h"
#include "files/recordfileport.h"

// The fallback is looked up at each call, so a port built with a null record side needs no record
// port at construction.
FilePort& DescFilePort::record() {
    return m_record ? *m_record : recordFilePort();
}

void DescFilePort::CheckQXFileForEngine(const QString& fileName, const QString& tempFilePath,
                                        bool addMode, int32_t& restrictionBits, int32_t& status) {
    record().CheckQXFileForEngine(fileName, tempFilePath, addMode, restrictionBits, status);
}

void DescFilePort::ReadQXFile(const DescReadRequest& request, int32_t& status, QString& plotType) {
    record().ReadQXFile(request, status, plotType);
}

void DescFilePort::WriteQXFile(const QString& fileName, int32_t flag, int32_t& result,
                               const QString& text1, const QString& text2) {
    record().WriteQXFile(fileName, flag, result, text1, text2);
}

void DescFilePort::CheckBlockFileForEngine(const QString& fileName, const QString& tempFilePath,
                                           bool addMode, int32_t& restrictionBits,
                                           int32_t& status) {
    (void)tempFilePath;
    QXBlockFile().CheckBlockFileForEngine(fileName, addMode, restrictionBits, status);
}

void DescFilePort::ReadBlockFile(const DescReadRequest& request, int32_t& status,
                                 QString& plotType) {
    QXBlockFile::ReadArgs args;
    args.path = request.fileName;
    args.addMode = request.addMode;
    args.mode = request.loadMode;
    args.def3DStep = request.def3DStep;
    // The sense is reversed here: endMatching true in the request becomes inhibitMatch false.
    args.inhibitMatch = !request.endMatching;
    const QXBlockFile::ReadResult result = QXBlockFile().ReadBlockFile(args);
    status = result.status;
    // On a nonzero status plotType keeps whatever the caller had in it.
    if (status == 0) {
        plotType = result.plotTypeLetter;
    }
}

int32_t DescFilePort::WriteBlockFile(const QString& fileName, int32_t kind,
                                     const std::optional<std::array<int32_t, 4>>& options,
                                     const QString& noteText) {
    // Without options the tag stays unset, which differs from a tag of zeros; options 3, 1, 0, 2
    // give the tag 3, 1, 0, 2, 0, 0.
    std::optional<SnapshotTagValues> tag;
    if (options) {
        tag = SnapshotTagValues{(*options)[0], (*options)[1], (*options)[2], (*options)[3], 0, 0};
    }
    return QXBlockFile().WriteBlockFile(fileName, kind, tag, noteText);
}

WiresGridPos DescFilePort::GetWiresGridState() {
    WiresGridPos pos;
    bool flag = false;
    QXBlockFile::GetWiresGridState(pos.firstRow, pos.column, pos.row, flag);
    return pos;
}
