/*
 * Picks the update server by probing each configured address once for the packed list and timing
 * the answers, drops those that fail from the caller's list, and chooses by fastest answer, at
 * random among survivors, or the first configured entry. tryOrder then lines up every server to
 * ask in turn, starting with the chosen one.
 */
#include "update/source/TServerSelector.h"
#include "update/manifest/ServerLayout.h"

#include "net/HttpClient.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace kaldoria::update {

QString TServerSelector::CheckUpdateServers(QStringList& servers, const Options& options) {
    if (servers.isEmpty())
        return QString();
    const QString first = servers.first();
    // A single server is returned unprobed, since there is nothing to choose between.
    if (servers.size() < 2)
        return first;

    net::HttpClient client;
    client.setCancelToken(options.cancel);
    QString best;
    qint64 bestTime = -1;
    qsizetype i = 0;
    while (i < servers.size()) {
        if (options.cancel.isCancelled())
            return QString();
        QString address = servers.at(i).trimmed();
        // Blank entries are skipped but stay in the list.
        if (address.isEmpty()) {
            ++i;
            continue;
        }
        if (!address.endsWith(QLatin1Char('\\')))
            address += QLatin1Char('\\');
        QElapsedTimer timer;
        timer.start();
        const net::HttpResult result = client.probe(address + ServerLayout::packedList(), options.probeTimeout);
        const qint64 elapsed = timer.elapsed();
        // A probe given up by the cancel says nothing about the server.
        if (options.cancel.isCancelled())
            return QString();
        if (!result.ok()) {
            // The index is not advanced, because removeAt moves the next server into slot i.
            servers.removeAt(i);
            continue;
        }
        // A strict comparison keeps the earlier server on equal times; the configured text, not
        // the trimmed address, is kept.
        if (bestTime < 0 || elapsed < bestTime) {
            best = servers.at(i);
            bestTime = elapsed;
        }
        ++i;
    }

    if (servers.isEmpty())
        return first;
    QString chosen = first;
    // usePing wins over randomSelect when both are set.
    if (options.usePing)
        chosen = best;
    else if (options.randomSelect)
        chosen = servers.at(QRandomGenerator::global()->bounded(servers.size()));
    else
        return first;
    if (options.log)
        options.log(QStringLiteral("Selected server: ") + chosen);
    return chosen;
}

QStringList TServerSelector::tryOrder(const QString& chosen, const QStringList& answered,
                                      const QStringList& configured) {
    QStringList order;
    const auto add = [&order](const QString& address) {
        // Duplicates are matched on the exact text, so chosen "b", answered ["a","b"] and
        // configured ["a","b","c"] give ["b","a","c"].
        if (!address.trimmed().isEmpty() && !order.contains(address))
            order.append(address);
    };
    add(chosen);
    for (const QString& address : answered)
        add(address);
    for (const QString& address : configured)
        add(address);
    return order;
}

} // namespace kaldoria::update
