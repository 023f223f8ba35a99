#include "files/fileservices.h"

#include "model/reporttexts.h"

QStringList FileServicesPort::MakeListHeading() {
    VArray<QString, 1> lines(1, 4);
    ::MakeListHeading(lines);
    QStringList out;
    for (int i = 1; i <= 4; ++i) {
        out.append(lines(i));
    }
    return out;
}

namespace {
FileServicesPort g_default;
FileServicesPort* g_port = &g_default;
}  // namespace

FileServicesPort& fileServices() {
    return *g_port;
}

void setFileServicesPort(FileServicesPort* port) {
    g_port = port ? port : &g_default;
}
