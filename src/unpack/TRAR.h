#pragma once

#include "TRARArchiveInformation.h"
#include "TRARTypes.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kaldoria::unpack {

struct TRARLibraryRecords;

// Looks at each file an extraction writes, as the library writes it, and decides once the
// file is whole whether it may be put in place. One file at a time, on the extracting thread.
class TRARFileCheck {
public:
    virtual ~TRARFileCheck() = default;
    // A new file starts.
    virtual void begin() = 0;
    // The next bytes of the file, in order; false ends the extraction there, and the file is
    // not put in place.
    virtual bool data(const char* bytes, std::size_t size) = 0;
    // Why the file whose bytes were just seen may not be put in place; empty when it may.
    virtual QString refusal() = 0;
};

// Lists, tests and extracts RAR archives through the UnRAR library and reports what happens
// through its events. Each of List, Extract and Test opens the archive named by the last
// OpenFile, works through it and closes it again. One thread at a time.
//
// Extraction never writes outside the target folder: entries with absolute names, drives or
// ".." components, and link entries, are refused (RARError::EntryRefused through OnError) and
// skipped. Each file is written under a temporary name in its folder and renamed into place
// once the library has written it completely.
class TRAR : public QObject {
    Q_OBJECT

public:
    using TOnRARErrorNotifyEvent = std::function<void(TRAR& sender, int errorCode, TRAROperation operation)>;
    using TOnRARListFile = std::function<void(TRAR& sender, const TRARFileItem& fileInformation)>;
    using TOnRARPasswordRequired = std::function<void(TRAR& sender, bool headerPassword, const QString& fileName,
                                                      QString& newPassword, bool& cancel)>;
    using TOnRARNextVolumeRequired =
        std::function<void(TRAR& sender, const QString& requiredFileName, QString& newFileName, bool& cancel)>;
    using TOnRARProcess = std::function<void(TRAR& sender, const QString& fileName, qint64 archiveBytesTotal,
                                             qint64 archiveBytesDone, qint64 fileBytesTotal, qint64 fileBytesDone)>;
    using TOnRARReplace = std::function<void(TRAR& sender, const TRARReplaceData& existingData,
                                             const TRARReplaceData& newData, TRARReplace& action)>;

    // The file name the library is loaded by.
    static constexpr const char* kDefaultDllName = "libunrar.so.5";

    explicit TRAR(QObject* owner = nullptr);
    ~TRAR() override;

    // Resets the archive information, loads the library when needed (error 99 with
    // roInitArchive when it cannot be), lists the archive and marks it opened.
    bool OpenFile(const QString& fileName);
    // Names the archive that Extract and ExtractFile work on without reading it: for an archive
    // still arriving, whose later headers are not there yet. ArchiveInformation then tells only
    // its name. False (and error 99) when the library cannot be loaded.
    bool OpenUnlisted(const QString& fileName);
    // Reads every header; true when the end of the archive was reached without error.
    bool List();
    // Extracts the entries selected by `files` (all when nullopt; stored names compared
    // exactly, "/" and "\" counting as the same separator) into `path`. With `restoreFolder`
    // the archive's folders are recreated below `path`, otherwise each file lands directly in
    // `path` under its last name component and folder entries are skipped.
    bool Extract(const QString& path, bool restoreFolder, const std::optional<QStringList>& files = std::nullopt);
    // Extracts the first file entry stored under one of `names` (compared ignoring case, "/"
    // and "\" counting as the same separator) to the file `target`, and reads no further.
    // Entries before it are skipped and logged, none of them is written; a refused one ends the
    // extraction, as does a file the file check refuses. With `former`, the file under another
    // spelling that the new one takes the place of (see platform::replaceFile). False when the
    // entry was not written; RARError::EntryMissing when the archive has no such entry.
    bool ExtractFile(const QString& target, const QStringList& names, const QString& former = {});
    // Tests every entry.
    bool Test();
    // Stops the running operation at its next step (callable from an event handler).
    void Abort();

    // Loads the library named by DllName() for the whole process and binds its entry points.
    void LoadDLL();
    void UnloadDLL();
    static bool isDLLLoaded();
    // The library's API version, loading it first when needed; 0 (and error 99) when it
    // cannot be loaded.
    int GetDllVersion();

    static QString Version() { return QStringLiteral("1.2"); }

    bool ReadMultiVolumeToEnd() const { return fReadMVToEnd; }
    void setReadMultiVolumeToEnd(bool value) { fReadMVToEnd = value; }
    const QString& DllName() const { return fDLLName; }
    void setDllName(const QString& name) { fDLLName = name; }
    const TRARArchiveInformation& ArchiveInformation() const { return fArchiveInformation; }
    const TRARProgressInfo& ProgressInfo() const { return fProgressInfo; }
    // The stored name and reason of the last entry refused by Extract since OpenFile.
    const QString& LastRefusal() const { return fLastRefusal; }
    // The most bytes one Extract call may write in all; -1 for no bound. An entry that
    // announces more is refused, and extraction stops once the written bytes pass the bound,
    // so an archive that expands far beyond what its owner expects cannot fill the disk.
    qint64 ExtractLimit() const { return fExtractLimit; }
    void setExtractLimit(qint64 bytes) { fExtractLimit = bytes; }
    // Sees every file Extract writes; a file it refuses is not put in place and extraction
    // stops there. Not owned; nullptr for none.
    void setFileCheck(TRARFileCheck* check) { fFileCheck = check; }

    TOnRARErrorNotifyEvent OnError;
    TOnRARListFile OnListFile;
    TOnRARPasswordRequired OnPasswordRequired;
    TOnRARNextVolumeRequired OnNextVolumeRequired;
    TOnRARProcess OnProgress;
    TOnRARReplace OnReplace;

private:
    friend struct TRARCallback;

    // How the handling of one entry during an extraction ended.
    enum class EntryStep { Next, Failed, Last };

    // Reads the headers one after another and hands each entry to `entry`, which extracts or
    // skips it and sets `code` to the library's result; stops at the end of the archive, at an
    // error, at an abort, or after an entry that was the last one wanted. False when the
    // archive could not be read to that point or an entry failed.
    bool extractEach(const std::function<EntryStep(int& code)>& entry);
    // Loads the library when needed; false (and error 99) when it cannot be.
    bool ensureLibrary();
    bool openArchive(unsigned mode);
    void closeArchive();
    int readHeader();
    // Skips the entry whose header was just read; the library's result.
    int skipEntry();
    // Starts the progress of the entry whose header was just read.
    void beginEntryProgress();
    void reportError(int code, TRAROperation operation);
    void listHeader();
    // Handles the entry whose header was just read; false when it was refused or not written.
    // `code` receives the library's result for the entry.
    bool extractEntry(const QString& folder, bool restoreFolder, const std::optional<QStringList>& files, int& code);
    // Handles an entry for ExtractFile: writes it to `target` when its name is one of
    // `names`, otherwise skips it. Last once it was written.
    EntryStep extractNamedEntry(const QString& target, const QStringList& names, const QString& former, int& code);
    // Why the entry whose header was just read may not be extracted, whatever its target.
    std::optional<QString> entryRefusal(const QString& storedName, bool restoreFolder) const;
    // Why the entry may not be written: it would take the extraction past its bound.
    std::optional<QString> sizeRefusal() const;
    void refuse(const QString& storedName, const QString& reason);
    bool exceedsLimit(qint64 bytes) const;
    // Extracts the current entry under a temporary name beside `target`, then renames it;
    // false when it was refused or not written. `code` receives the library's result.
    bool extractFileTo(const QString& target, int& code, const QString& former = {});
    int onLibraryMessage(unsigned message, long p1, long p2);

    bool fAbort = false;
    qint64 fExtractLimit = -1;
    TRARFileCheck* fFileCheck = nullptr;
    QString fLastRefusal;
    TRARProgressInfo fProgressInfo;
    bool fReadMVToEnd = false;
    quint64 fPackedSizeMVVolume = 0;
    QByteArray Comment;
    QString fDLLName = QString::fromLatin1(kDefaultDllName);
    TRARArchiveInformation fArchiveInformation;
    std::unique_ptr<TRARLibraryRecords> records;
    void* ArchiveHandle = nullptr;
};

} // namespace kaldoria::unpack
