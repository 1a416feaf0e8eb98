// TRAR's extraction: the loop over the headers, and per entry the choice of skipping, refusing
// or writing it and where to.
#include "TRAR.h"

#include "ArchiveEntryName.h"
#include "DosDateTime.h"
#include "LibraryName.h"
#include "TRARLibraryRecords.h"
#include "UnpackLog.h"
#include "UnrarLibrary.h"

#include <platform/DayCount.h>

#include <QDir>
#include <QFileInfo>

namespace kaldoria::unpack {

namespace {

// Symbolic links, hard links, junctions and file copies: never created by extraction.
bool isLinkEntry(const RARHeaderDataEx& header) {
    // An entry counts as a link when the library marks any redirection (nonzero RedirType), or
    // when a Unix-made entry carries the symlink type in the type bits of its mode: for example
    // 0xA1FF masked with 0xF000 gives 0xA000.
    constexpr unsigned kUnixHost = 3;
    constexpr unsigned kUnixTypeMask = 0xF000;
    constexpr unsigned kUnixSymlink = 0xA000;
    return header.RedirType != 0 || (header.HostOS == kUnixHost && (header.FileAttr & kUnixTypeMask) == kUnixSymlink);
}

// Both sides have their backslashes turned into slashes, so "a\b.txt" in the archive matches
// "a/b.txt" asked for. The whole path must match under the caller's case rule, and an empty list
// selects nothing.
bool isSelected(const QString& storedName, const QStringList& names, Qt::CaseSensitivity sensitivity) {
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (QString wanted : names) {
        wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (wanted.compare(name, sensitivity) == 0)
            return true;
    }
    return false;
}

// Why an entry whose target name the library would change is refused.
QString unpassableName() {
    return QStringLiteral("a name the UnRAR library cannot pass on under this locale");
}

} // namespace

// The folder is turned to slashes and given one trailing slash, so "C:\out" becomes "C:/out/" and
// targets are built by plain concatenation. A refused entry makes the result false, but the loop
// moves on to the next entry.
bool TRAR::Extract(const QString& path, bool restoreFolder, const std::optional<QStringList>& files) {
    QString folder = path;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return extractEach([&](int& code) {
        return extractEntry(folder, restoreFolder, files, code) ? EntryStep::Next : EntryStep::Failed;
    });
}

// The loop stops at the first entry written. An archive read to its end without one reports
// EntryMissing, and the result is true only when an entry was written.
bool TRAR::ExtractFile(const QString& target, const QStringList& names, const QString& former) {
    bool written = false;
    const bool result = extractEach([&](int& code) {
        const EntryStep step = extractNamedEntry(target, names, former, code);
        written = step == EntryStep::Last;
        return step;
    });
    if (result && !written)
        reportError(RARError::EntryMissing, TRAROperation::roExtract);
    return result && written;
}

// Both extractions share this loop: open, reset progress, then run the step once per header. A
// nonzero code from reading or from the step is reported and ends the loop. A Failed step only
// marks the result false, and Last ends the loop early. The archive is closed on every path after
// a successful open, and an abort set anywhere, the library callback included, makes the result
// false.
bool TRAR::extractEach(const std::function<EntryStep(int& code)>& entry) {
    fAbort = false;
    if (!openArchive(RAR_OM_EXTRACT))
        return false;
    fProgressInfo = TRARProgressInfo{};

    bool result = true;
    while (!fAbort) {
        int code = readHeader();
        if (code == ERAR_END_ARCHIVE)
            break;
        if (code != 0) {
            result = false;
            reportError(code, TRAROperation::roExtract);
            break;
        }
        beginEntryProgress();
        const EntryStep step = entry(code);
        if (step == EntryStep::Failed)
            result = false;
        if (code != 0) {
            result = false;
            reportError(code, TRAROperation::roExtract);
            break;
        }
        if (step == EntryStep::Last)
            break;
    }
    closeArchive();
    return result && !fAbort;
}

// The order matters. Unselected entries are skipped before any check, so they are neither refused
// nor reported. Name and link checks come before the size bound.
bool TRAR::extractEntry(const QString& folder, bool restoreFolder, const std::optional<QStringList>& files, int& code) {
    const RARHeaderDataEx& header = records->hdrData;
    const QString storedName = fProgressInfo.FileName;
    if (files && !isSelected(storedName, *files, Qt::CaseSensitive)) {
        code = skipEntry();
        return true;
    }
    std::optional<QString> refusal = entryRefusal(storedName, restoreFolder);
    if (!refusal)
        refusal = sizeRefusal();
    if (refusal) {
        refuse(storedName, *refusal);
        code = skipEntry();
        return false;
    }

    // With restoreFolder, the stored path's components are rejoined with slashes under folder.
    // Without it, only the last component is kept, so "docs\a.txt" lands as folder + "a.txt".
    const QString relative = restoreFolder ? ArchiveEntryName::components(storedName).join(QLatin1Char('/'))
                                           : ArchiveEntryName::lastComponent(storedName);
    const QString target = folder + relative;
    // A folder entry is never written as a file: with restoreFolder its folder is created,
    // otherwise nothing is made, and the entry is skipped either way.
    if (isFolderEntry(header)) {
        if (restoreFolder && !QDir().mkpath(target)) {
            code = RARError::CreateFailed;
            return false;
        }
        code = skipEntry();
        return true;
    }
    // The library is handed a name in the target's folder, which must reach the disk unchanged.
    if (!libraryKeepsName(target)) {
        refuse(storedName, unpassableName());
        code = skipEntry();
        return false;
    }

    // Without an OnReplace handler, or when the target does not exist yet, the entry overwrites.
    TRARReplace action = TRARReplace::rrOverwrite;
    const QFileInfo existing(target);
    // The handler sees the existing file by full path and the entry by relative name, with both
    // sizes and both times as day counts, and may change action.
    if (OnReplace && existing.exists()) {
        const TRARReplaceData existingData{target, existing.size(),
                                           platform::DayCount::fromDateTime(existing.lastModified())};
        const TRARReplaceData newData{relative, fProgressInfo.FileBytesTotal, DosDateTime::toDayCount(header.FileTime)};
        OnReplace(*this, existingData, newData, action);
    }
    // Cancel ends the loop through fAbort without an error code. Skip still counts the entry's
    // bytes as done, so progress reaches its total.
    switch (action) {
    case TRARReplace::rrCancel:
        fAbort = true;
        code = 0;
        return false;
    case TRARReplace::rrSkip:
        code = skipEntry();
        fProgressInfo.FileBytesDone += fProgressInfo.FileBytesTotal;
        return true;
    case TRARReplace::rrOverwrite:
        return extractFileTo(target, code);
    }
    return false;
}

// The name check runs first, so a bad name is reported in preference to a link.
std::optional<QString> TRAR::entryRefusal(const QString& storedName, bool restoreFolder) const {
    if (std::optional<QString> refusal = ArchiveEntryName::refusal(storedName, restoreFolder))
        return refusal;
    if (isLinkEntry(records->hdrData))
        return QStringLiteral("link entry");
    return std::nullopt;
}

// The entry's full size is added to what was already written. For example, with a bound of 1000,
// 600 bytes written and a 500-byte entry, the sum of 1100 exceeds the bound and the entry is
// refused before any byte of it is extracted.
std::optional<QString> TRAR::sizeRefusal() const {
    if (exceedsLimit(fProgressInfo.TotalSize + fProgressInfo.FileBytesTotal))
        return QStringLiteral("entry larger than the extraction bound");
    return std::nullopt;
}

// Every entry, selected or not, passes the name and link checks, and one refusal aborts the run.
// Names are matched case-insensitively, and the first selected file entry ends the loop.
TRAR::EntryStep TRAR::extractNamedEntry(const QString& target, const QStringList& names, const QString& former,
                                        int& code) {
    const QString storedName = fProgressInfo.FileName;
    // An archive holding a hostile entry is not used at all, wherever the entry stands.
    std::optional<QString> refusal = entryRefusal(storedName, false);
    if (!refusal && !libraryKeepsName(target))
        refusal = unpassableName();
    if (refusal) {
        refuse(storedName, *refusal);
        fAbort = true;
        return EntryStep::Failed;
    }
    if (isFolderEntry(records->hdrData)) {
        code = skipEntry();
        return EntryStep::Next;
    }
    if (!isSelected(storedName, names, Qt::CaseInsensitive)) {
        qCWarning(lcUnpack).noquote() << "ignored archive entry" << storedName << "of" << fArchiveInformation.fFileName
                                      << "(not the file the archive is for)";
        code = skipEntry();
        return EntryStep::Next;
    }
    // Only the selected entry is held to the size bound, since the others are never written.
    if (const std::optional<QString> refusal = sizeRefusal()) {
        refuse(storedName, *refusal);
        fAbort = true;
        return EntryStep::Failed;
    }
    return extractFileTo(target, code, former) ? EntryStep::Last : EntryStep::Failed;
}

// A negative fExtractLimit means no bound; reaching the bound exactly is allowed, and only bytes
// above it exceed.
bool TRAR::exceedsLimit(qint64 bytes) const {
    return fExtractLimit >= 0 && bytes > fExtractLimit;
}

// Keeps the last refusal as "name (reason)", logs it with the archive's file name, and reports
// EntryRefused through the error path.
void TRAR::refuse(const QString& storedName, const QString& reason) {
    fLastRefusal = QStringLiteral("%1 (%2)").arg(storedName, reason);
    qCWarning(lcUnpack).noquote() << "refused archive entry" << storedName << "of" << fArchiveInformation.fFileName
                                  << QStringLiteral("(%1)").arg(reason);
    reportError(RARError::EntryRefused, TRAROperation::roExtract);
}

} // namespace kaldoria::unpack
