// TRAR writing one archive entry to its target: under a temporary name beside it, seen by the
// file check, synced and then renamed into place.
#include "TRAR.h"

#include "ExtractionTemporary.h"
#include "UnpackLog.h"
#include "UnrarLibrary.h"

#include <platform/FileSync.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

namespace kaldoria::unpack {

bool TRAR::extractFileTo(const QString& target, int& code, const QString& former) {
    const QString folder = QFileInfo(target).path();
    if (!QDir().mkpath(folder)) {
        skipEntry();
        code = RARError::CreateFailed;
        return false;
    }
    const QString temporary = ExtractionTemporary::nameBeside(target);
    std::wstring temporaryW = temporary.toStdWString();
    if (fFileCheck)
        fFileCheck->begin();
    code = UnrarLibrary::api().ProcessFileW(ArchiveHandle, RAR_EXTRACT, nullptr, temporaryW.data());
    if (code != 0 || fAbort) {
        QFile::remove(temporary);
        if (code == 0)
            code = RARError::CreateFailed;
        return false;
    }
    if (fFileCheck) {
        if (const QString refusal = fFileCheck->refusal(); !refusal.isEmpty()) {
            QFile::remove(temporary);
            refuse(fProgressInfo.FileName, refusal);
            fAbort = true;
            return false;
        }
    }
    // The file's bytes reach the disk before its name does, so a crash leaves the old file or
    // the whole new one; a replaced program file stays executable throughout.
    if (!platform::syncFile(temporary)) {
        QFile::remove(temporary);
        code = RARError::CreateFailed;
        return false;
    }
    if (const QString failure = platform::replaceFile(temporary, target, former); !failure.isEmpty()) {
        qCWarning(lcUnpack).noquote() << "cannot move the extracted file into place:" << target << failure;
        QFile::remove(temporary);
        code = RARError::CreateFailed;
        return false;
    }
    return true;
}

} // namespace kaldoria::unpack
