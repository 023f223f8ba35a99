/*
 * Finds out whether a display server answers by connecting to its socket and closing the
 * connection at once. The environment decides which probes run: a platform setting that needs no
 * server ends the check early, otherwise Wayland is tried where it applies, then X11 over a local
 * socket or TCP. The reason is written only when the answer is false.
 */
#include "platform/display.h"

#include <QByteArray>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

bool canConnectUnix(const QByteArray& path, bool abstractName) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstractName ? 1 : 0;
    // The bound leaves room for a zero byte after the name. A longer path is refused rather than
    // cut, since a cut one could name another socket.
    if (path.size() + offset >= sizeof(addr.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
    // An abstract name begins with a zero byte, already there from the zeroed structure, and is
    // delimited by this length alone: counting the unused rest of sun_path would make it a
    // different name.
    const socklen_t len =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

bool canConnectTcp(const QByteArray& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &res) != 0) {
        return false;
    }
    bool ok = false;
    // A host may resolve to several addresses, such as IPv6 and IPv4; the first that accepts a
    // connection ends the loop.
    for (addrinfo* a = res; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0) {
            ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
            ::close(fd);
        }
    }
    ::freeaddrinfo(res);
    return ok;
}

// ":0", "unix:0.0", "localhost:10.0", "/tmp/launch-x/org.xquartz:0"
bool x11Reachable(const QByteArray& display) {
    const int colon = display.lastIndexOf(':');
    if (colon < 0) {
        return false;
    }
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    // The screen number after the dot is no part of the address: localhost:10.0 leaves 10, hence
    // TCP port 6010.
    const int dot = number.indexOf('.');
    if (dot >= 0) {
        number.truncate(dot);
    }
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok) {
        return false;
    }
    if (host.isEmpty() || host == "unix") {
        const QByteArray socketPath = "/tmp/.X11-unix/X" + number;
        return canConnectUnix(socketPath, false) || canConnectUnix(socketPath, true);
    }
    // Here the whole value, colon and number included, is the path of the socket.
    if (host.startsWith('/')) {
        return canConnectUnix(display, false);
    }
    return canConnectTcp(host, 6000 + n);
}

}  // namespace

bool displayAvailable(QString& why) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) {
        return true;  // offscreen, vnc, eglfs ... need no display server
    }
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // An xcb platform skips this probe; when the connection fails, control goes on to DISPLAY.
    if (!wayland.isEmpty() && !platform.startsWith("xcb")) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray path = wayland.startsWith('/') ? wayland : runtime + '/' + wayland;
        if (canConnectUnix(path, false)) {
            return true;
        }
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        why = QStringLiteral("no display is available (DISPLAY is not set)");
        return false;
    }
    if (!x11Reachable(display)) {
        why =
            QStringLiteral("the display %1 cannot be reached").arg(QString::fromLocal8Bit(display));
        return false;
    }
    return true;
}
