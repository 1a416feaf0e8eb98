#include "launch/ProxyProbe.h"
#include "launch/ProxyLine.h"

#include "platform/EventLoopWait.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace kaldoria::launch {

namespace {
constexpr int kPollMs = 10;
} // namespace

ProxyProbe::ProxyProbe(QObject* parent) : QObject(parent), m_ticks(&TickCounter::systemTicks) {}

void ProxyProbe::setClock(TickCounter::Source ticks, quint32 waitMs) {
    m_ticks = std::move(ticks);
    m_waitMs = waitMs;
}

void ProxyProbe::setCancelToken(platform::CancelToken cancel) {
    m_cancel = std::move(cancel);
}

QString ProxyProbe::CheckProxyServers(const QStringList& list, int port) {
    if (list.isEmpty())
        return QString();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<QHostAddress> addresses;
    // Proxies that can no longer answer: refused, unreachable, or no address to connect to.
    std::vector<bool> failed(size_t(list.size()), false);
    for (qsizetype i = 0; i < list.size(); ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        const int tag = static_cast<int>(i);
        QTcpSocket* raw = socket.get();
        connect(raw, &QTcpSocket::connected, this, [this, raw, tag] {
            m_proxyIdx = tag;
            raw->abort();
        });
        connect(raw, &QTcpSocket::errorOccurred, this, [&failed, tag] { failed[size_t(tag)] = true; });
        QHostAddress address;
        if (!address.setAddress(ProxyLine::parse(list.at(i)).address)) {
            address.clear();
            failed[size_t(i)] = true;
        }
        addresses.push_back(address);
        sockets.push_back(std::move(socket));
    }
    m_proxyIdx = -1;
    const quint32 start = m_ticks();
    for (size_t i = 0; i < sockets.size(); ++i) {
        // An address that is not numeric never connects; no name lookup is made.
        if (!addresses[i].isNull())
            sockets[i]->connectToHost(addresses[i], static_cast<quint16>(port));
    }
    // The tick counter is read again at every event; the poll timer makes sure there is one.
    // The wait ends early once every proxy has refused: none can answer any more.
    QTimer poll;
    poll.start(kPollMs);
    const platform::WaitOutcome waited = platform::waitWhileDispatching(
        [&] {
            return m_proxyIdx >= 0 || std::ranges::all_of(failed, [](bool f) { return f; }) ||
                   TickCounter::elapsed(start, m_ticks()) >= m_waitMs;
        },
        m_cancel);
    sockets.clear();
    if (waited == platform::WaitOutcome::Done && m_proxyIdx >= 0)
        return list.at(m_proxyIdx);
    return QString();
}

} // namespace kaldoria::launch
