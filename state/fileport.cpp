#include "state/fileport.h"

#include "common/sessionlog.h"

namespace {

// Stands in while nothing is installed: nothing is read or written, and the log says why.
class UnsetFilePort : public FilePort {
public:
    void CheckQXFileForEngine(const QString& fileName, const QString&, bool,
                              int32_t& restrictionBits, int32_t& status) override {
        notInstalled(QStringLiteral("CheckQXFileForEngine ") + fileName);
        // No restriction is reported, so the caller has to look at status to learn that the file
        // was not checked.
        restrictionBits = 0;
        status = -1;
    }
    void CheckBlockFileForEngine(const QString& fileName, const QString&, bool,
                                 int32_t& restrictionBits, int32_t& status) override {
        notInstalled(QStringLiteral("CheckBlockFileForEngine ") + fileName);
        restrictionBits = 0;
        status = -1;
    }
    void ReadQXFile(const DescReadRequest& request, int32_t& status, QString&) override {
        notInstalled(QStringLiteral("ReadQXFile ") + request.fileName);
        // Positive, as the record format reports a missing or defective file; plotType keeps the
        // caller's value.
        status = 1;
    }
    void ReadBlockFile(const DescReadRequest& request, int32_t& status, QString&) override {
        notInstalled(QStringLiteral("ReadBlockFile ") + request.fileName);
        status = 1;
    }
    void WriteQXFile(const QString& fileName, int32_t, int32_t& result, const QString&,
                     const QString&) override {
        notInstalled(QStringLiteral("WriteQXFile ") + fileName);
        result = -1;
    }
    int32_t WriteBlockFile(const QString& fileName, int32_t,
                           const std::optional<std::array<int32_t, 4>>&, const QString&) override {
        notInstalled(QStringLiteral("WriteBlockFile ") + fileName);
        // Returned directly rather than through a reference as in WriteQXFile, but with the same
        // meaning: only 0 counts as written.
        return -1;
    }
    // Logs nothing, because a zero position is also the normal answer when no block file has been
    // read.
    WiresGridPos GetWiresGridState() override { return {}; }

private:
    // For ReadQXFile and a file named a.txt, the log line ends in "(ReadQXFile a.txt)".
    static void notInstalled(const QString& what) {
        LogLine(QStringLiteral("*** Error: the description file port is not installed (") + what +
                QStringLiteral(")"));
    }
};
UnsetFilePort g_unset;
FilePort* g_port = &g_unset;

}  // namespace

FilePort& descFiles() {
    return *g_port;
}

void setFilePort(FilePort* port) {
    g_port = port ? port : &g_unset;
}
