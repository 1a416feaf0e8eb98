#include "ArchiveJob.h"

#include "PackMethod.h"

#include "filelist/TMD5.h"
#include "platform/DayCount.h"
#include "platform/FileEntry.h"
#include "platform/FileSync.h"
#include "update/manifest/ServerLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kaldoria::pack {

namespace {

using Outcome = ArchiveJob::Outcome;

bool sameDigest(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The largest dictionary rar may use. Unpacking allocates an archive's whole dictionary, so
// this bounds a launcher's memory while it unpacks a big file: 8 MiB in place of rar's 32 MiB
// makes only files with repeats further apart than that a few percent larger, and packs
// faster. Files smaller than the dictionary get a smaller one anyway.
constexpr char kDictionarySwitch[] = "-md8m";

// Packs `file` into the new archive `staged` with rar, by the method its bytes allow; the
// error message, or empty.
QString packWithRar(const QString& rarProgram, const QString& file, const QString& staged) {
    if (!QDir().mkpath(QFileInfo(staged).path()))
        return QStringLiteral("cannot create the folder of %1").arg(staged);
    // rar adds to an archive that exists: one left by an interrupted publication goes first.
    QFile::remove(staged);
    QProcess rar;
    rar.setWorkingDirectory(QFileInfo(file).absolutePath());
    rar.setProcessChannelMode(QProcess::MergedChannels);
    // Without a quick-open record (-qo-): the launcher reads each archive from its start onwards
    // only, and can so extract a big one while it arrives.
    rar.start(rarProgram, {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-idq"), QStringLiteral("-ep"),
                           QStringLiteral("-qo-"), rarSwitch(choosePackMethod(file)), QLatin1String(kDictionarySwitch),
                           QStringLiteral("--"), staged, QFileInfo(file).fileName()});
    if (!rar.waitForFinished(-1) || rar.exitStatus() != QProcess::NormalExit || rar.exitCode() != 0) {
        QFile::remove(staged);
        return QStringLiteral("rar could not pack %1 (exit code %2): %3")
            .arg(file, QString::number(rar.exitCode()), QString::fromLocal8Bit(rar.readAll()).trimmed());
    }
    // On disk before any list can name it.
    if (!platform::syncFile(staged)) {
        QFile::remove(staged);
        return QStringLiteral("cannot write %1 to the disk").arg(staged);
    }
    return {};
}

} // namespace

Outcome ArchiveJob::run(const QString& rarProgram) const {
    Outcome outcome;
    // Size and date read the way the launcher's check reads them, so that a client file dated
    // like this one compares equal in every zone and season.
    const std::optional<platform::FileEntry> entry = platform::FileEntry::read(file);
    if (!entry) {
        outcome.error = QStringLiteral("cannot read the size and date of %1").arg(file);
        return outcome;
    }
    const filelist::FileDigest digest = filelist::GetFileMD5(file);
    if (!digest.status.ok()) {
        outcome.error = digest.status.message();
        return outcome;
    }
    outcome.record = {
        name, digest.digest, {}, entry->size, platform::DayCount::localFromUtcMsecs(entry->lastWriteUtcMsecs)};

    if (listed && listed->Size == entry->size && sameDigest(listed->Hash, digest.digest) &&
        QFileInfo(archive).isFile()) {
        const filelist::FileDigest packed = filelist::GetFileMD5(archive);
        if (packed.status.ok() && sameDigest(packed.digest, listed->HashPacked)) {
            outcome.record.HashPacked = packed.digest;
            outcome.packedSize = QFileInfo(archive).size();
            return outcome;
        }
    }

    // Absolute: rar runs in the folder of the client file.
    const QString staged = QFileInfo(archive).absoluteFilePath() + update::ServerLayout::stagingSuffix();
    if (const QString error = packWithRar(rarProgram, file, staged); !error.isEmpty()) {
        outcome.error = error;
        return outcome;
    }
    const filelist::FileDigest packed = filelist::GetFileMD5(staged);
    if (!packed.status.ok()) {
        QFile::remove(staged);
        outcome.error = packed.status.message();
        return outcome;
    }
    outcome.record.HashPacked = packed.digest;
    outcome.staged = staged;
    outcome.packedSize = QFileInfo(staged).size();
    return outcome;
}

} // namespace kaldoria::pack
