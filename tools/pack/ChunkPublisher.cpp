/*
 * Cuts each published client file into chunks, puts the new chunks into the server's chunk store,
 * and stages the file's index, while counting what this publication adds and what a player of the
 * previous version would download. publish first reads the index an earlier publication left. If
 * it matches the file's MD5 and size and all its chunks are still stored, it is reused without
 * cutting. Otherwise FileChunker feeds the chunks in order, each stored under its SHA-256 and
 * appended to a new index, and the index is staged only when its text differs from the one on
 * disk. Every chunk any index names goes into m_named, and the counters feed summary.
 */
#include "ChunkPublisher.h"

#include "OutputFile.h"

#include "chunks/FileChunker.h"
#include "filelist/TMD5.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace kaldoria::pack {

using chunks::ChunkIndex;
using trust::Result;

ChunkPublisher::ChunkPublisher(const QString& server, PublishStaging& staging)
    : m_server(server), m_staging(staging),
      m_store(QDir(server).filePath(QString::fromLatin1(chunks::ChunkStore::kFolderName))) {}

QString ChunkPublisher::indexPath(const QString& server, const QString& relative) {
    // The suffix is appended to the whole relative path, keeping the file's own name and extension
    // before it.
    return QDir(server).filePath(relative + QString::fromLatin1(ChunkIndex::kSuffix));
}

int ChunkPublisher::removeIndexes(const QString& server, const QStringList& relatives) {
    int removed = 0;
    for (const QString& relative : relatives) {
        // A missing index fails to remove and is not counted.
        if (QFile::remove(indexPath(server, relative)))
            ++removed;
    }
    return removed;
}

bool ChunkPublisher::stillDescribes(const std::optional<ChunkIndex>& previous, const QString& md5, qint64 size) const {
    // Any chunk missing from the store means the file has to be cut again.
    if (!previous || previous->md5().compare(md5, Qt::CaseInsensitive) != 0 || previous->fileSize() != size)
        return false;
    return std::all_of(previous->chunks().begin(), previous->chunks().end(),
                       [&](const chunks::ChunkEntry& chunk) { return m_store.contains(chunk.digest); });
}

QString ChunkPublisher::publish(const QString& file, const QString& relative, const QString& md5, qint64 archiveSize) {
    const QString path = indexPath(m_server, relative);
    // Read before this publication replaces it: it describes the version players have now.
    const std::optional<ChunkIndex> previous = previousIndex(path, relative);
    if (stillDescribes(previous, md5, QFileInfo(file).size())) {
        // Reused chunks are still named, so they count as in use by this publication.
        for (const chunks::ChunkEntry& chunk : previous->chunks())
            m_named.insert(chunks::ChunkStore::relativePath(chunk.digest));
        ++m_files;
        m_chunks += qint64(previous->chunks().size());
        // A reused index is neither staged nor passed to countFetch: players of the previous
        // version fetch nothing for this file.
        return {};
    }

    ChunkIndex index;
    filelist::TMD5 cutMd5;
    const QString reason = chunks::FileChunker::cut(file, [&](qint64, QByteArrayView bytes) {
        // The MD5 is taken over the bytes as they are cut, so the index records the digest of
        // exactly what it describes, not the md5 argument.
        cutMd5.Add(bytes.data(), std::size_t(bytes.size()));
        const trust::Sha256Digest digest = trust::Sha256::of(bytes);
        const Result<bool> put = m_store.put(digest, bytes);
        // The error text goes back to cut, whose result is checked below.
        if (!put.ok())
            return put.error();
        if (put.value()) {
            ++m_newChunks;
            // The stored file's size is used rather than the chunk's length, because the store may
            // hold the chunk in another form.
            m_newStoredBytes += QFileInfo(m_store.path(digest)).size();
        }
        index.append(digest, quint32(bytes.size()));
        m_named.insert(chunks::ChunkStore::relativePath(digest));
        return QString();
    });
    if (!reason.isEmpty())
        return reason;
    index.setMd5(cutMd5.DigestStr());
    const Result<QByteArray> text = index.serialize();
    if (!text.ok())
        return QStringLiteral("%1: %2").arg(file, text.error());
    // An index that says the same stays as it is, time and all, like the archive beside it.
    QString unread;
    // A missing file yields no value, which compares unequal and so is written. Equal text is left
    // alone, keeping its time.
    if (readInputFile(path, unread) != text.value()) {
        if (const QString error = m_staging.writeFile(path, text.value()); !error.isEmpty())
            return error;
    }
    ++m_files;
    m_chunks += qint64(index.chunks().size());
    // previous was read before staging, so the comparison is with what players have now.
    countFetch(index, previous, text.value().size(), archiveSize);
    return {};
}

std::optional<ChunkIndex> ChunkPublisher::previousIndex(const QString& path, const QString& relative) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString error;
    const std::optional<QByteArray> bytes = readInputFile(path, error);
    // A read failure and a parse failure both become one error text for the warning.
    Result<ChunkIndex> read = bytes ? ChunkIndex::parse(*bytes) : Result<ChunkIndex>::failure(error);
    if (!read.ok()) {
        // Without a previous index, countFetch counts every chunk of the file as fetched.
        m_warnings
            << QStringLiteral("the earlier index of %1 is left out of the comparison: %2").arg(relative, read.error());
        return std::nullopt;
    }
    ++m_previousIndexes;
    return std::move(read).value();
}

void ChunkPublisher::countFetch(const ChunkIndex& index, const std::optional<ChunkIndex>& previous, qint64 indexSize,
                                qint64 archiveSize) {
    // An index of an earlier publication may lack the file's MD5; the chunks tell.
    if (previous && previous->chunks() == index.chunks())
        return;
    // From here on the file counts as changed: its whole new index is fetched, and its archive
    // size is what downloading the archive would have cost.
    ++m_changedFiles;
    m_fetchIndexBytes += indexSize;
    m_changedArchiveBytes += archiveSize;
    // held starts with the chunks the player already has. With no previous index it starts empty
    // and every chunk is fetched.
    std::set<trust::Sha256Digest> held;
    if (previous) {
        for (const chunks::ChunkEntry& chunk : previous->chunks())
            held.insert(chunk.digest);
    }
    // A chunk that repeats within the file is fetched once.
    for (const chunks::ChunkEntry& chunk : index.chunks()) {
        // insert fails for a digest that is held or already counted. New chunks A B A over a
        // previous B count A once.
        if (!held.insert(chunk.digest).second)
            continue;
        ++m_fetchChunks;
        m_fetchChunkBytes += QFileInfo(m_store.path(chunk.digest)).size();
    }
}

QStringList ChunkPublisher::summary() const {
    QStringList lines;
    lines << QStringLiteral("chunks: %1 in %2 files, %3 new (%4 bytes written to %5/), %6 already stored")
                 .arg(m_chunks)
                 .arg(m_files)
                 .arg(m_newChunks)
                 .arg(m_newStoredBytes)
                 .arg(QLatin1String(chunks::ChunkStore::kFolderName))
                 .arg(m_chunks - m_newChunks);
    // With no earlier index read, every file would count as fully fetched, so the comparison line
    // is left out.
    if (m_previousIndexes == 0) {
        lines << QStringLiteral("no earlier chunk indexes in the folder: nothing to compare with");
        return lines;
    }
    lines << QStringLiteral("a player of the previous version fetches %1 bytes for %2 changed files: %3 chunks "
                            "(%4 bytes) and their indexes (%5 bytes), instead of %6 bytes of archives")
                 .arg(m_fetchChunkBytes + m_fetchIndexBytes)
                 .arg(m_changedFiles)
                 .arg(m_fetchChunks)
                 .arg(m_fetchChunkBytes)
                 .arg(m_fetchIndexBytes)
                 .arg(m_changedArchiveBytes);
    return lines;
}

} // namespace kaldoria::pack
