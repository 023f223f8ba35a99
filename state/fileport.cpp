#include "state/fileport.h"

namespace {
FilePort g_silent;
FilePort* g_port = &g_silent;
}  // namespace

FilePort& descFiles() {
    return *g_port;
}

void setFilePort(FilePort* port) {
    g_port = port ? port : &g_silent;
}
