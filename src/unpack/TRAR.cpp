/*
 * Drives the UnRAR library on TRAR's behalf. It loads the library on demand. openArchive fills an
 * open record with the archive's names, a comment buffer and the callback, and closeArchive
 * releases the handle. OpenFile resets the archive information and lists the archive, while
 * OpenUnlisted only records the name. Test reads each header and tests its entry until the end, an
 * error or an abort. Every failure goes through reportError, which sets fAbort for fatal codes and
 * then calls OnError.
 */
#include "TRAR.h"

#include "LibraryName.h"
#include "TRARLibraryRecords.h"
#include "UnpackLog.h"
#include "UnrarLibrary.h"

#include <QFile>

namespace kaldoria::unpack {

namespace {

// The buffer the library copies the archive comment into; its size is handed over as CmtBufSize.
constexpr qsizetype kCommentBufferSize = 65536;

// Whether the archive file is an executable program (a self-extracting archive).
bool isExecutableFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than four bytes reads short and matches neither signature, so it counts as
    // not executable.
    const QByteArray start = file.read(4);
    return start.startsWith("MZ") || start == QByteArray("\x7F"
                                                         "ELF");
}

// These codes set fAbort in reportError, which ends the loop that is running.
bool isAbortingError(int code) {
    return code == RARError::NoMemory || code == RARError::BadData ||
           (code >= RARError::UnknownFormat && code <= RARError::Unknown) || code == RARError::NotAvailable;
}

} // namespace

TRAR::TRAR(QObject* owner) : QObject(owner), records(std::make_unique<TRARLibraryRecords>()) {}

TRAR::~TRAR() {
    UnloadDLL();
}

bool TRAR::OpenFile(const QString& fileName) {
    // Both resets keep flags and refusals from an earlier archive out of this one.
    fArchiveInformation = TRARArchiveInformation{};
    fLastRefusal.clear();
    if (!ensureLibrary())
        return false;
    fArchiveInformation.fFileName = fileName;
    const bool listed = List();
    // The archive is marked opened even when listing failed; the returned value tells the caller.
    fArchiveInformation.fOpened = true;
    return listed;
}

bool TRAR::OpenUnlisted(const QString& fileName) {
    fArchiveInformation = TRARArchiveInformation{};
    fLastRefusal.clear();
    // Unlike OpenFile, the name is recorded even when the library cannot be loaded.
    fArchiveInformation.fFileName = fileName;
    fArchiveInformation.fOpened = true;
    return ensureLibrary();
}

bool TRAR::openArchive(unsigned mode) {
    if (!ensureLibrary())
        return false;
    // A name that the locale's encoding cannot carry is refused, rather than opening a different
    // file.
    if (!libraryKeepsName(fArchiveInformation.fFileName)) {
        qCWarning(lcUnpack).noquote() << "the archive name cannot be handed to the UnRAR library under this locale:"
                                      << fArchiveInformation.fFileName;
        reportError(RARError::NotAvailable, TRAROperation::roInitArchive);
        return false;
    }
    // The comment buffer is allocated at the first open and reused after that.
    if (Comment.isEmpty())
        Comment.resize(kCommentBufferSize);
    // The names live in `records`, so the pointers in the open record stay valid after this
    // function returns.
    records->archiveName = QFile::encodeName(fArchiveInformation.fFileName);
    records->archiveNameW = fArchiveInformation.fFileName.toStdWString();
    RAROpenArchiveDataEx& data = records->ArchiveData;
    data = RAROpenArchiveDataEx{};
    data.ArcName = records->archiveName.data();
    data.ArcNameW = records->archiveNameW.data();
    data.OpenMode = mode;
    data.CmtBuf = Comment.data();
    data.CmtBufSize = static_cast<unsigned>(Comment.size());
    // Handing the callback over with the open record lets the library ask for the password of
    // an archive with encrypted headers while it opens it.
    data.Callback = &TRARCallback::call;
    // `this` travels as UserData, so TRARCallback::call can route the library's messages back to
    // this object.
    data.UserData = reinterpret_cast<long>(this);
    ArchiveHandle = UnrarLibrary::api().OpenArchiveEx(&data);
    if (ArchiveHandle == nullptr) {
        reportError(RARError::NotAvailable, TRAROperation::roInitArchive);
        return false;
    }
    TRARArchiveInformation& info = fArchiveInformation;
    // Flags are ORed into what earlier opens since the last reset found, so a flag once seen stays
    // set.
    info.fLocked = info.fLocked || (data.Flags & ROADF_LOCK) != 0;
    info.fSigned = info.fSigned || (data.Flags & ROADF_SIGNED) != 0;
    info.fRecovery = info.fRecovery || (data.Flags & ROADF_RECOVERY) != 0;
    info.fSolid = info.fSolid || (data.Flags & ROADF_SOLID) != 0;
    info.fArchiveComment = info.fArchiveComment || (data.Flags & ROADF_COMMENT) != 0;
    info.fHeaderEncrypted = info.fHeaderEncrypted || (data.Flags & ROADF_ENCHEADERS) != 0;
    // Judged from the file's first bytes, not from a library flag.
    info.fSFX = isExecutableFile(info.fFileName);
    switch (data.CmtState) {
    case 0:
        info.fComment.clear();
        info.fArchiveComment = false;
        break;
    case 1: {
        // The size is clamped to the buffer, and trailing NULs are stripped, so fComment holds
        // only the text.
        const qsizetype size = std::min<qsizetype>(data.CmtSize, Comment.size());
        info.fComment = QByteArray(Comment.constData(), size);
        while (info.fComment.endsWith('\0'))
            info.fComment.chop(1);
        info.fArchiveComment = true;
        break;
    }
    case RARError::NoMemory:
    case RARError::BadData:
    case RARError::UnknownFormat:
    case RARError::SmallBuffer:
        reportError(static_cast<int>(data.CmtState), TRAROperation::roInitArchive);
        break;
    default:
        break;
    }
    // Every CmtState of 2 or more fails the open. Codes outside the switch fail without being
    // reported.
    if (data.CmtState >= 2) {
        closeArchive();
        return false;
    }
    // The callback is set again on the handle, for the processing calls that follow.
    UnrarLibrary::api().SetCallback(ArchiveHandle, &TRARCallback::call, reinterpret_cast<long>(this));
    return true;
}

void TRAR::closeArchive() {
    if (ArchiveHandle == nullptr)
        return;
    const int code = UnrarLibrary::api().CloseArchive(ArchiveHandle);
    // The handle is cleared before reporting, so a second closeArchive does nothing.
    ArchiveHandle = nullptr;
    if (code == RARError::CloseFailed)
        reportError(code, TRAROperation::roInitArchive);
}

int TRAR::readHeader() {
    // Zeroed before each read, so no field is left over from the previous header.
    records->hdrData = RARHeaderDataEx{};
    return UnrarLibrary::api().ReadHeaderEx(ArchiveHandle, &records->hdrData);
}

int TRAR::skipEntry() {
    return UnrarLibrary::api().ProcessFile(ArchiveHandle, RAR_SKIP, nullptr, nullptr);
}

void TRAR::beginEntryProgress() {
    const RARHeaderDataEx& header = records->hdrData;
    fProgressInfo.FileBytesDone = 0;
    // joinSize combines the low and high halves of the unpacked size.
    fProgressInfo.FileBytesTotal = static_cast<qint64>(joinSize(header.UnpSize, header.UnpSizeHigh));
    fProgressInfo.FileName = QString::fromWCharArray(header.FileNameW);
}

bool TRAR::Test() {
    // Cleared at the start, so an Abort from an earlier operation does not stop this one.
    fAbort = false;
    if (!openArchive(RAR_OM_EXTRACT))
        return false;
    fProgressInfo = TRARProgressInfo{};
    bool result = true;
    while (!fAbort) {
        int code = readHeader();
        if (code == ERAR_END_ARCHIVE)
            break;
        if (code == 0) {
            beginEntryProgress();
            code = UnrarLibrary::api().ProcessFile(ArchiveHandle, RAR_TEST, nullptr, nullptr);
        }
        // `code` comes from either readHeader or ProcessFile. The first nonzero one is reported
        // and ends the test.
        if (code != 0) {
            result = false;
            reportError(code, TRAROperation::roTest);
            break;
        }
    }
    closeArchive();
    // An aborted test returns false even when no entry failed.
    return result && !fAbort;
}

void TRAR::Abort() {
    fAbort = true;
}

void TRAR::reportError(int code, TRAROperation operation) {
    // Zero is success, so it is never reported.
    if (code == 0)
        return;
    if (isAbortingError(code))
        fAbort = true;
    if (OnError)
        OnError(*this, code, operation);
}

void TRAR::LoadDLL() {
    QString error;
    if (!UnrarLibrary::load(fDLLName, error)) {
        qCWarning(lcUnpack).noquote() << "cannot load the UnRAR library" << fDLLName << ":" << error;
        return;
    }
    constexpr int kLowestVersion = 4;
    // A version below 4 only logs a warning; the library stays loaded.
    if (UnrarLibrary::api().GetDllVersion() < kLowestVersion)
        qCWarning(lcUnpack).noquote() << "the UnRAR library" << fDLLName << "is too old: a newer one is needed";
}

void TRAR::UnloadDLL() {
    UnrarLibrary::unload();
}

bool TRAR::isDLLLoaded() {
    return UnrarLibrary::isLoaded();
}

int TRAR::GetDllVersion() {
    return ensureLibrary() ? UnrarLibrary::api().GetDllVersion() : 0;
}

bool TRAR::ensureLibrary() {
    // A failed load is retried on the next call and reports NotAvailable every time.
    if (!isDLLLoaded())
        LoadDLL();
    if (isDLLLoaded())
        return true;
    reportError(RARError::NotAvailable, TRAROperation::roInitArchive);
    return false;
}

} // namespace kaldoria::unpack
