#pragma once

#include "platform/FolderLock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kaldoria::pack {

// What publish records in a server folder's "history/" for prune: for every publication,
// numbered from 1, "NNNNNN.lst" (the list exactly as published) and, when it had chunks,
// "NNNNNN.chunks" (the chunks its indexes name, one path below "chunks/" per line). Players
// still updating to an earlier version fetch what its list and chunks name, so prune keeps
// those of the last few publications. Launchers never read the folder.
class PublishHistory {
public:
    struct Entry {
        int number = 0;
        QString list;   // the list's path
        QString chunks; // the chunk list's path; it may be missing
    };

    explicit PublishHistory(const QString& server);

    // Every recorded publication, oldest first.
    std::vector<Entry> entries() const;
    // Records a publication with the list `listText` and the chunk paths `chunks`, unless the
    // latest record holds the same; the error message, or empty.
    QString add(const QByteArray& listText, const QStringList& chunks) const;
    // The lock file that keeps publish and prune off the folder while one of them works.
    QString lockFile() const;
    // Takes `lock` (made on lockFile()) for one publish or prune; why not when another holds it
    // or it cannot be taken, else empty.
    QString takeLock(platform::FolderLock& lock) const;

private:
    QString m_folder;
};

} // namespace kaldoria::pack
