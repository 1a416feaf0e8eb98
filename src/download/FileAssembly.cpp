/*
 * Keeps one file's target and the byte ranges it is fetched in. Before the length is known there
 * is a single first range of rangeBytes; `open` creates the target or rebuilds the ranges from a
 * control file; `setLength` or `setWholeLength` then shapes the rest once the first answer
 * arrives. `write` fills a range from its current end, `nextIdleRange` and `split` hand out work,
 * and `record` turns the ranges back into a control file.
 */
#include "download/FileAssembly.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>

namespace kaldoria::download {

namespace {

// Reports 0 when the storage cannot be read, so any positive length then fails as a full disk.
qint64 freeBytes(const QString& path) {
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

} // namespace

// With rangeBytes of 8 MiB the first request asks for bytes 0 to 8388607, whatever the file's
// length turns out to be.
FileAssembly::FileAssembly(FetchJob job, qint64 rangeBytes) : m_job(std::move(job)), m_rangeBytes(rangeBytes) {
    m_ranges.push_back({.first = 0, .last = rangeBytes - 1});
}

DownloadFailure FileAssembly::open() {
    if (m_job.resumable) {
        if (resume())
            return {};
        // A control file that did not fit goes before the target is created afresh, so no stale
        // record outlives it.
        ResumeRecord::remove(controlPath());
    }
    m_file = platform::RandomAccessFile::create(m_job.path);
    if (!m_file)
        return writeFailure(errno);
    return {};
}

bool FileAssembly::resume() {
    const std::optional<ResumeRecord> record = ResumeRecord::load(controlPath());
    // With every byte present nothing would ask the server whether the file is still the
    // same; such a file is fetched again. Bytes of another content than this fetch asks for
    // are of an older version of the file, whatever a server (or a cache on the way) says of
    // its own copy. The record may come from another server than this fetch's first (a mirror,
    // or a server that is down now): the control file belongs to the target, and the recorded
    // validator, sent with the first range, decides.
    if (!record || record->writtenBytes() >= record->length || record->content != m_job.contentKey)
        return false;
    std::unique_ptr<platform::RandomAccessFile> file = platform::RandomAccessFile::openExisting(m_job.path);
    // The target must already have the recorded length (setLength reserved it in the earlier run)
    // and must still fit maxBytes.
    if (!file || file->size() != record->length || record->length > m_job.maxBytes)
        return false;
    m_file = std::move(file);
    m_length = record->length;
    m_validator = record->validator;
    m_ranges.clear();
    // Rebuilds the ranges in the record's order: each recorded span becomes a done range and each
    // gap before it is cut into pieces. For a length of 20 MiB with 0..5 MiB-1 written and 8 MiB
    // ranges, that gives 5..13 MiB-1 and 13..20 MiB-1 to fetch.
    qint64 next = 0;
    for (const ResumeRecord::Span& span : record->written) {
        addMissing(next, span.first);
        const qint64 bytes = span.last - span.first + 1;
        m_ranges.push_back({.first = span.first, .last = span.last, .written = bytes, .done = true});
        next = span.last + 1;
    }
    addMissing(next, m_length);
    m_resumedBytes = record->writtenBytes();
    m_recordedBytes = m_resumedBytes;
    // nextIdleRange then lets only one range run until confirm().
    m_unconfirmed = true;
    return true;
}

// The last piece may be shorter: first 0, end 10 and rangeBytes 4 give 0..3, 4..7 and 8..9;
// nothing is added when first >= end.
void FileAssembly::addMissing(qint64 first, qint64 end) {
    for (; first < end; first += m_rangeBytes)
        m_ranges.push_back({.first = first, .last = std::min(end, first + m_rangeBytes) - 1});
}

std::vector<const FileAssembly::Range*> FileAssembly::rangesByOffset() const {
    std::vector<const Range*> byOffset;
    for (const Range& range : m_ranges)
        byOffset.push_back(&range);
    std::sort(byOffset.begin(), byOffset.end(), [](const Range* a, const Range* b) { return a->first < b->first; });
    return byOffset;
}

// A range that is not done still adds its partial bytes, because they start at its first byte.
// With 0..3 done and 4..7 holding 2 bytes the result is 6.
qint64 FileAssembly::inOrder() const {
    qint64 total = 0;
    for (const Range* range : rangesByOffset()) {
        total += range->written;
        if (!range->done)
            break;
    }
    return total;
}

qint64 FileAssembly::received() const {
    qint64 total = 0;
    for (const Range& range : m_ranges)
        total += range.written;
    return total;
}

DownloadFailure FileAssembly::writeFailure(int error) const {
    // The bytes still needed are only known once the length is; before that they count as 0.
    return DownloadFailure::fromWriteError(error, m_length > 0 ? m_length - received() : 0, freeBytes(m_job.path));
}

DownloadFailure FileAssembly::setLength(qint64 length, qint64 firstRangeLast) {
    if (length > m_job.maxBytes)
        return DownloadFailure::oversized(m_job.maxBytes);
    m_length = length;
    // Refuse a length that does not fit rather than fill the disk.
    const qint64 available = freeBytes(m_job.path);
    if (available < length)
        return DownloadFailure::fromWriteError(ENOSPC, length, available);
    if (!m_file->reserve(length))
        return writeFailure(errno);
    // The first range ends where the first answer ended; when that answer already covered the
    // file, addMissing adds nothing.
    m_ranges.front().last = firstRangeLast;
    addMissing(firstRangeLast + 1, length);
    return {};
}

void FileAssembly::restartWhole() {
    m_whole = true;
    m_length = -1;
    m_ranges = {Range{.first = 0, .last = -1}};
    if (m_file)
        m_file->reserve(0);
}

// A length of 0 or -1 leaves the range open-ended and reserves nothing; only maxBytes then bounds
// the answer.
DownloadFailure FileAssembly::setWholeLength(qint64 length) {
    if (length > m_job.maxBytes)
        return DownloadFailure::oversized(m_job.maxBytes);
    m_whole = true;
    m_length = length;
    Range& range = m_ranges.front();
    range.last = length >= 0 ? length - 1 : -1;
    m_ranges.resize(1);
    if (length <= 0)
        return {};
    const qint64 available = freeBytes(m_job.path);
    if (available < length)
        return DownloadFailure::fromWriteError(ENOSPC, length, available);
    if (!m_file->reserve(length))
        return writeFailure(errno);
    return {};
}

void FileAssembly::startOver() {
    m_whole = false;
    m_length = -1;
    m_validator.clear();
    m_resumedBytes = 0;
    setRecorded(0, std::chrono::steady_clock::now());
    m_unconfirmed = false;
    m_ranges = {Range{.first = 0, .last = m_rangeBytes - 1}};
    if (m_file)
        m_file->reserve(0);
}

bool FileAssembly::recordable() const {
    // More than one range is needed, so a file that fits its first range, or comes whole, keeps no
    // control file.
    return m_job.resumable && !m_whole && m_length > 0 && !m_validator.isEmpty() && m_ranges.size() > 1;
}

ResumeRecord FileAssembly::record() const {
    ResumeRecord record{
        .address = m_job.url, .length = m_length, .validator = m_validator, .content = m_job.contentKey, .written = {}};
    for (const Range* range : rangesByOffset())
        record.addWritten(range->first, range->next() - 1);
    return record;
}

int FileAssembly::nextIdleRange(std::chrono::steady_clock::time_point now) const {
    // While a resumed file awaits confirmation, no second range starts beside a running one.
    if (m_unconfirmed && std::any_of(m_ranges.begin(), m_ranges.end(), [](const Range& r) { return r.running; }))
        return -1;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        if (!m_ranges[i].running && !m_ranges[i].done && m_ranges[i].notBefore <= now)
            return int(i);
    }
    return -1;
}

// The range is cut before push_back, which may move the vector's elements and make the reference
// invalid. Splitting 0..99 at 60 leaves 0..59 and adds 60..99 at the end with nothing written.
int FileAssembly::split(int index, qint64 at) {
    Range& range = m_ranges[size_t(index)];
    Range rest{.first = at, .last = range.last};
    range.last = at - 1;
    m_ranges.push_back(rest);
    return int(m_ranges.size()) - 1;
}

DownloadFailure FileAssembly::write(int index, const char* data, qint64 size) {
    Range& range = m_ranges[size_t(index)];
    // maxBytes is checked against the absolute offset: with maxBytes 100, a write of 20 bytes at
    // offset 90 fails.
    if (range.next() + size > m_job.maxBytes)
        return DownloadFailure::oversized(m_job.maxBytes);
    if (range.bounded() && range.written + size > range.length())
        return DownloadFailure::transfer(QStringLiteral("the answer was longer than the range asked for"));
    if (!m_file->writeAt(range.next(), data, size))
        return writeFailure(errno);
    // `written` grows only after the bytes reached the target, so a failed write leaves the range
    // where it was.
    range.written += size;
    return {};
}

bool FileAssembly::allDone() const {
    for (const Range& range : m_ranges) {
        if (!range.done)
            return false;
    }
    return true;
}

void FileAssembly::discard() {
    m_file.reset();
    QFile::remove(m_job.path);
}

} // namespace kaldoria::download
