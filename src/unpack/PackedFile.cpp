#include "PackedFile.h"

#include "ArrivalCheck.h"
#include "DigestFileCheck.h"
#include "TRAR.h"

#include <platform/Bzip2.h>
#include <platform/FileSync.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kaldoria::unpack {

namespace {

// The bzip2 signature, the largest block size and the first byte of the first block's signature.
constexpr char kRestoredHeader[] = {'B', 'Z', 'h', '9', '1'};

UnpackResult failed(const QString& error) {
    return {UnpackResult::Status::Failed, error};
}

// The program's RAR objects: one for archives that are whole, one for the archive being
// extracted while it arrives; each created at first use and kept for the whole run.
TRAR& sharedRAR() {
    static TRAR* const rar = new TRAR;
    return *rar;
}

TRAR& arrivingRAR() {
    static TRAR* const rar = new TRAR;
    return *rar;
}

} // namespace

UnpackResult UnpackPackedFile(const QString& packedFileName, const QString& targetFileName) {
    if (!QFileInfo::exists(packedFileName))
        return {UnpackResult::Status::PackedFileMissing, {}};
    QFile packed(packedFileName);
    if (!packed.open(QIODevice::ReadWrite))
        return failed(QStringLiteral("cannot open %1: %2").arg(packedFileName, packed.errorString()));
    if (packed.write(kRestoredHeader, sizeof kRestoredHeader) != sizeof kRestoredHeader || !packed.flush() ||
        !packed.seek(0))
        return failed(QStringLiteral("cannot restore the header of %1: %2").arg(packedFileName, packed.errorString()));

    QSaveFile target(targetFileName);
    // Unbuffered: a failed write (a full disk) must fail commit(), which a failed flush of
    // buffered data does not.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(QStringLiteral("cannot create %1: %2").arg(targetFileName, target.errorString()));
    const platform::Bzip2::Result result = platform::Bzip2::decompress(packed, target, kPackedListLimit);
    if (!result.ok()) {
        target.cancelWriting();
        UnpackResult outcome = failed(QStringLiteral("cannot unpack %1: %2").arg(packedFileName, result.message()));
        if (result.status == platform::Bzip2::Status::WriteFailed &&
            (result.systemError == ENOSPC || result.systemError == EDQUOT)) {
            // What was written, and the chunk that did not fit: a lower bound of the list's size.
            outcome.diskShortage = platform::DiskShortage{
                .bytesNeeded = result.bytesWritten + platform::Bzip2::kChunkSize,
                .bytesFree = QStorageInfo(QFileInfo(targetFileName).absolutePath()).bytesAvailable()};
        }
        return outcome;
    }
    if (!platform::commitToDisk(target))
        return failed(QStringLiteral("cannot write %1: %2").arg(targetFileName, target.errorString()));
    return {};
}

namespace {

// The names the listed file's entry may be stored under: the name's last component, and the
// whole name without its leading separator.
QStringList entryNames(const QString& listName) {
    QString whole = listName;
    whole.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (whole.startsWith(QLatin1Char('/')))
        whole.remove(0, 1);
    return {whole.section(QLatin1Char('/'), -1), whole};
}

} // namespace

ExtractOutcome ExtractListedFile(const QString& archiveFileName, const ListedFile& file) {
    ExtractOutcome outcome;
    DigestFileCheck digests(file.md5, file.sha256);
    std::optional<ArrivalCheck> arrival;
    if (file.arriving) {
        arrival.emplace(digests, *file.arriving, archiveFileName, file.lookAhead);
        outcome.reason = arrival->awaitStart();
    } else if (!QFileInfo::exists(archiveFileName)) {
        outcome.reason = QStringLiteral("the packed file is missing");
    }
    if (!outcome.reason.isEmpty())
        return outcome;
    TRAR& rar = file.arriving ? arrivingRAR() : sharedRAR();
    rar.setExtractLimit(file.sizeLimit.value_or(-1));
    std::vector<int> codes;
    rar.OnError = [&codes](TRAR&, int code, TRAROperation) { codes.push_back(code); };
    rar.setFileCheck(arrival ? static_cast<TRARFileCheck*>(&*arrival) : &digests);
    // The headers after the file's own are not there yet while the archive arrives.
    const bool opened = file.arriving ? rar.OpenUnlisted(archiveFileName) : rar.OpenFile(archiveFileName);
    outcome.extracted = opened && rar.ExtractFile(file.target, entryNames(file.name), file.former);
    rar.OnError = nullptr;
    rar.setFileCheck(nullptr);
    if (outcome.extracted)
        return outcome;

    const platform::DiskShortage room{.bytesNeeded = rar.ArchiveInformation().UnCompressedSize(),
                                      .bytesFree =
                                          QStorageInfo(QFileInfo(file.target).absolutePath()).bytesAvailable()};
    const bool writeFailed = std::any_of(codes.begin(), codes.end(), [](int code) {
        return code == RARError::WriteFailed || code == RARError::CreateFailed;
    });
    if (writeFailed && room.bytesFree >= 0 && room.bytesFree < room.bytesNeeded)
        outcome.diskShortage = room;
    if (outcome.diskShortage)
        outcome.reason = QStringLiteral("disk full: %1 bytes needed, %2 free")
                             .arg(QString::number(room.bytesNeeded), QString::number(room.bytesFree));
    else if (!rar.LastRefusal().isEmpty())
        outcome.reason = QStringLiteral("refused entry: ") + rar.LastRefusal();
    else if (file.sizeLimit && rar.ProgressInfo().TotalSize > *file.sizeLimit)
        outcome.reason = QStringLiteral("the archive holds more than the %1 bytes expected").arg(*file.sizeLimit);
    else if (std::find(codes.begin(), codes.end(), RARError::EntryMissing) != codes.end())
        outcome.reason = QStringLiteral("the archive does not hold the file");
    else if (!codes.empty())
        outcome.reason = (opened ? QStringLiteral("extraction failed, UnRAR code %1")
                                 : QStringLiteral("damaged or unreadable archive, UnRAR code %1"))
                             .arg(codes.front());
    else
        outcome.reason = QStringLiteral("extraction stopped");
    return outcome;
}

} // namespace kaldoria::unpack
