#pragma once

#include <QTcpSocket>
#include <QtGlobal>

namespace kaldoria::testsupport {

// A listener on 127.0.0.1 that never accepts, with its one-place queue taken: a further
// connection to its port neither succeeds nor is refused, as with a server that hangs.
class HangingListener {
public:
    HangingListener();
    ~HangingListener();
    HangingListener(const HangingListener&) = delete;
    HangingListener& operator=(const HangingListener&) = delete;

    // 0 when the listener could not be made.
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QTcpSocket m_filler;
};

} // namespace kaldoria::testsupport
