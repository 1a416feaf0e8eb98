/*
 * Builds the new file from a chunk index by writing each chunk in index order to a reserved
 * temporary file beside the target. Reused chunks are copied from the old local copy, and fetched
 * ones are decoded as their stored files appear. open() must run first, and advance() is then
 * called again whenever a chunk may have arrived, resuming at m_next, the first chunk not yet
 * written. Once advance() reports Complete, digest() gives the whole-file judgement and commit()
 * flushes the temporary and renames it over the target; without a commit the destructor removes
 * the temporary.
 */
#include "update/install/patch/ChunkAssembly.h"

#include "chunks/ChunkCodec.h"
#include "filelist/TFileRecord.h"
#include "platform/FileSync.h"
#include "unpack/ExtractionTemporary.h"

#include <QFile>

#include <cerrno>

namespace kaldoria::update {

namespace {

// Writeback is started for each further 16 MiB written: with 4 MiB chunks, the fourth write brings
// m_written to 16 MiB and starts writeback of bytes 0 to 16 MiB, and m_writebackFrom moves to 16
// MiB.
constexpr qint64 kWritebackStep = 16 * 1024 * 1024;

} // namespace

ChunkAssembly::ChunkAssembly(const chunks::ChunkIndex& index, const ChunkPlan& plan, QString local, QString target,
                             std::optional<download::FileDigest> kind, ChunkUsed used)
    : m_index(index), m_plan(plan), m_target(std::move(target)),
      m_temporary(unpack::ExtractionTemporary::nameBeside(m_target)), m_kind(kind), m_used(std::move(used)),
      m_local(std::move(local)) {
    // Only chunks the plan cannot take from the local file are counted, once per place in the
    // index: for chunks A, B, A where A is fetched and B is local, A counts 2 and B is not
    // counted, so m_used(A) fires only after the second A is written.
    for (const chunks::ChunkEntry& chunk : m_index.chunks()) {
        if (!m_plan.localOffset(chunk.digest))
            ++m_usesLeft[chunk.digest];
    }
}

ChunkAssembly::~ChunkAssembly() {
    // The hasher, which open() handed m_out, is reset before m_out, and both go before the
    // temporary is removed.
    m_hasher.reset();
    m_out.reset();
    if (!m_committed)
        QFile::remove(m_temporary);
}

QString ChunkAssembly::open() {
    m_out = platform::RandomAccessFile::create(m_temporary);
    if (!m_out)
        return QStringLiteral("cannot create %1: %2").arg(m_temporary, qt_error_string(errno));
    // The whole file's room is taken at once: a disk too small fails here, not halfway.
    if (!m_out->reserve(m_index.fileSize()))
        return QStringLiteral("no room for %1 bytes beside %2: %3")
            .arg(QString::number(m_index.fileSize()), m_target, qt_error_string(errno));
    // The local file is opened only when the plan reuses bytes; otherwise advance() never reads
    // it.
    if (m_plan.bytesReused() > 0 && !m_local.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("cannot read the local file: %1").arg(m_local.errorString());
    // Without a whole-file digest no hasher runs; digest() then relies on the fetched chunks' own
    // checks and on m_reusedCheck.
    if (!m_kind)
        return {};
    m_hasher.emplace(*m_kind, [this](quint64, const QByteArray& md5, const std::optional<trust::Sha256Digest>& sha256,
                                     int readError) {
        // This callback fulfils the promise that digest() waits on, with either the read error or
        // the digests.
        m_digestPromise.set_value(readError != 0 ? Digest{.failure = qt_error_string(readError)}
                                                 : Digest{.md5 = filelist::DigestString(md5), .sha256 = sha256});
    });
    m_hasher->begin(0, m_out);
    // write() signals the end only when a write brings m_written to the file size, so for a
    // zero-byte file the end is signalled here at once, and the promise is set even if write()
    // never runs.
    if (m_index.fileSize() == 0)
        m_hasher->advance(0, 0, true);
    return {};
}

ChunkAssembly::Step ChunkAssembly::advance(const StoredChunk& stored) {
    // m_next moves past a chunk only once it is written, so a return for Waiting, BadChunk or
    // Failed makes the next call start at that same chunk.
    for (; m_next < m_index.chunks().size(); ++m_next) {
        const chunks::ChunkEntry& chunk = m_index.chunks()[m_next];
        if (const std::optional<qint64> offset = m_plan.localOffset(chunk.digest)) {
            // The local copy was cut, or its kept index read, before; bytes that changed since fail the check.
            if (!m_local.seek(*offset))
                return {.state = Step::State::Failed,
                        .reason = QStringLiteral("cannot read the local file: %1").arg(m_local.errorString())};
            m_copyBuffer.resize(qsizetype(chunk.length));
            if (m_local.read(m_copyBuffer.data(), m_copyBuffer.size()) != m_copyBuffer.size())
                return {.state = Step::State::Failed,
                        .reason = QStringLiteral("the local file became shorter while it was read")};
            // Without a hasher, the copied bytes are hashed again and recorded against the digests
            // they were planned under; digest() compares the two lists.
            if (!m_kind) {
                m_reusedCheck.add(m_copyBuffer);
                m_reusedDigests.push_back(chunk.digest);
            }
            if (const Step step = write(m_copyBuffer); step.state != Step::State::Waiting)
                return step;
            continue;
        }
        const QString path = stored(chunk.digest);
        // The chunk has not arrived yet: the result is Waiting, and this chunk stays next.
        if (path.isEmpty())
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {.state = Step::State::Failed,
                    .reason = QStringLiteral("cannot read the fetched chunk %1: %2").arg(path, file.errorString())};
        // Whatever a server sends under a chunk's name, no more than a stored chunk's room is read.
        if (file.size() > chunks::ChunkCodec::maxStoredSize())
            return badChunk(chunk, path,
                            QStringLiteral("chunk %1 arrived with %2 bytes, more than any stored chunk takes")
                                .arg(trust::toHex(chunk.digest))
                                .arg(file.size()));
        // The expected digest goes to decode together with the stored bytes; any refusal becomes
        // BadChunk.
        const trust::Result<QByteArray> bytes = chunks::ChunkCodec::decode(file.readAll(), chunk.digest);
        file.close();
        if (!bytes.ok())
            return badChunk(chunk, path, bytes.error());
        if (bytes.value().size() != qsizetype(chunk.length))
            return badChunk(
                chunk, path,
                QStringLiteral("chunk %1 has another length than the index says").arg(trust::toHex(chunk.digest)));
        if (const Step step = write(bytes.value()); step.state != Step::State::Waiting)
            return step;
        // The count drops only after the write, so the owner may delete the chunk's file only once
        // no later place needs it.
        if (--m_usesLeft[chunk.digest] == 0)
            m_used(chunk.digest);
    }
    return {.state = Step::State::Complete};
}

ChunkAssembly::Step ChunkAssembly::badChunk(const chunks::ChunkEntry& chunk, const QString& path,
                                            const QString& reason) {
    // Removing the bad file makes stored() report the chunk as missing until it has been fetched
    // again.
    QFile::remove(path);
    return {.state = Step::State::BadChunk, .reason = reason, .chunk = chunk.digest};
}

ChunkAssembly::Step ChunkAssembly::write(QByteArrayView bytes) {
    // Writes are strictly sequential: each one lands at m_written, the end of what came before.
    if (!m_out->writeAt(m_written, bytes.data(), bytes.size()))
        return {.state = Step::State::Failed,
                .reason = QStringLiteral("cannot write %1: %2").arg(m_temporary, qt_error_string(errno))};
    m_written += bytes.size();
    // Bytes go to the disk while the file is assembled, not all at once when it is committed.
    if (m_written - m_writebackFrom >= kWritebackStep) {
        m_out->startWriteback(m_writebackFrom, m_written - m_writebackFrom);
        m_writebackFrom = m_written;
    }
    // The hasher is told how far the file is written and, once m_written equals the file size,
    // that the file is complete.
    if (m_hasher)
        m_hasher->advance(0, m_written, m_written == m_index.fileSize());
    return {};
}

ChunkAssembly::Digest ChunkAssembly::digest() {
    // This blocks until the hasher's callback sets the promise.
    if (m_kind)
        return m_digestPromise.get_future().get();
    // The copied chunks are rehashed on another thread; a list that differs from the planned
    // digests means the local file changed during the copy.
    if (m_reusedCheck.finish() != m_reusedDigests)
        return {.failure = QStringLiteral("the local file changed while it was copied")};
    // Only the index's own MD5 is given here, which may be empty.
    return {.md5 = m_index.md5()};
}

QString ChunkAssembly::commit() {
    // The local file is closed before the rename replaces it.
    m_local.close();
    // The bytes reach the disk before the name does, so a crash leaves the old file or the new.
    if (!m_out->flush())
        return QStringLiteral("cannot write %1 to the disk: %2").arg(m_temporary, qt_error_string(errno));
    m_hasher.reset();
    m_out.reset();
    // When the local copy's name differs from the target in any way, for example only in case, it
    // is passed as the former file to replace; when it equals the target, no former file is
    // passed.
    const QString former = m_local.fileName() == m_target ? QString() : m_local.fileName();
    if (const QString failure = platform::replaceFile(m_temporary, m_target, former); !failure.isEmpty())
        return QStringLiteral("cannot move the assembled file into place: ") + failure;
    // This marks the temporary as moved, so the destructor does not remove the file that now sits
    // at the target.
    m_committed = true;
    return {};
}

} // namespace kaldoria::update
