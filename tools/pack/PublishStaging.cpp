#include "PublishStaging.h"

#include "OutputFile.h"

#include "platform/FileSync.h"
#include "update/manifest/ServerLayout.h"

#include <QFile>

namespace kaldoria::pack {

PublishStaging::~PublishStaging() {
    for (const QString& target : m_files + m_last)
        QFile::remove(stagedPath(target));
}

QString PublishStaging::stagedPath(const QString& target) {
    return target + update::ServerLayout::stagingSuffix();
}

void PublishStaging::addFile(const QString& target) {
    m_files << target;
}

QString PublishStaging::writeFile(const QString& target, const QByteArray& bytes) {
    m_files << target;
    return writeOutputFile(stagedPath(target), bytes);
}

QString PublishStaging::writeLast(const QString& target, const QByteArray& bytes) {
    m_last << target;
    return writeOutputFile(stagedPath(target), bytes);
}

QString PublishStaging::current(const QString& target) const {
    return m_files.contains(target) || m_last.contains(target) ? stagedPath(target) : target;
}

// Launchers fetch the packed list, then the signature. Every archive, index and chunk the new
// list names is in place before the list, so a launcher with the new list finds them. The
// signature goes before the list: a launcher that fetched the new list then always finds its
// signature, and the one mix left is the old list with the new signature, for a launcher
// whose two requests straddle the two renames. Its list then does not match the signature
// and it refuses the list; fetching the list again (or the next start) gives the new one.
// The other order would add the mix of a new list with the old signature; no order of two
// renames makes two requests see one instant. Archives replaced here while a launcher still
// works from the old list fail their check there; that launcher must fetch the list again.
QString PublishStaging::commit() {
    QStringList order = m_files + m_last;
    while (!order.isEmpty()) {
        const QString target = order.takeFirst();
        // On failure what is still staged is removed; the list stays the old one.
        if (const QString error = platform::replaceFile(stagedPath(target), target); !error.isEmpty())
            return QStringLiteral("cannot move %1 into place: %2").arg(stagedPath(target), error);
        m_files.removeOne(target);
        m_last.removeOne(target);
    }
    return {};
}

} // namespace kaldoria::pack
