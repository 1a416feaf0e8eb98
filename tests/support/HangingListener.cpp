/*
 * Opens a loopback TCP socket that listens but never accepts, on a port the kernel picks. It then
 * connects one Qt socket to it so that its queue stays full. Any failing step leaves m_port at 0,
 * which callers read as failure.
 */
#include "HangingListener.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kaldoria::testsupport {

HangingListener::HangingListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address has port 0, so bind picks a free port, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 0) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // A backlog of 0 queues one connection; this one fills the queue for good.
    m_filler.connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
    if (m_filler.waitForConnected(2000))
        m_port = ntohs(address.sin_port);
}

HangingListener::~HangingListener() {
    m_filler.abort();
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kaldoria::testsupport
