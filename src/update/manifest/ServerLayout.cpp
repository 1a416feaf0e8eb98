/*
 * Derives a file's paths on the server from its list name: the first character is dropped,
 * backslashes become slashes, and the archive or index suffix is appended.
 */
#include "update/manifest/ServerLayout.h"

#include "chunks/ChunkIndex.h"
#include "chunks/ChunkStore.h"
#include "trust/SignedManifest.h"

namespace kaldoria::update {

QString ServerLayout::signature() {
    return QString::fromLatin1(trust::SignedManifest::kFileName);
}

QString ServerLayout::chunkStore() {
    return QString::fromLatin1(chunks::ChunkStore::kFolderName);
}

QString ServerLayout::relativePath(const QString& listName) {
    // Whatever the first character is, it is dropped.
    return listName.mid(1).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ServerLayout::archiveOf(const QString& listName) {
    return relativePath(listName) + archiveSuffix();
}

QString ServerLayout::indexOf(const QString& listName) {
    return relativePath(listName) + QLatin1String(chunks::ChunkIndex::kSuffix);
}

} // namespace kaldoria::update
