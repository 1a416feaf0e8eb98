// TRAR's answers to the UnRAR library's callback: the next volume, the written bytes with the
// progress and the extraction bound, and passwords.
#include "TRAR.h"

#include "UnpackLog.h"
#include "UnrarLibrary.h"

#include <QFileInfo>

#include <cstring>

namespace kaldoria::unpack {

namespace {

// The library hands over a volume name buffer of at least this many bytes.
constexpr qsizetype kVolumeNameBufferSize = 1024;
constexpr int kContinue = 1;
constexpr int kStop = -1;

void copyToBuffer(const QByteArray& text, char* buffer, qsizetype bufferSize) {
    const qsizetype n = std::min(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
}

} // namespace

int TRAR::onLibraryMessage(unsigned message, long p1, long p2) {
    switch (message) {
    case UCM_CHANGEVOLUME: {
        if (p2 == RAR_VOL_NOTIFY)
            return kContinue;
        if (!fArchiveInformation.fOpened && !fReadMVToEnd)
            return kStop;
        char* buffer = reinterpret_cast<char*>(p1);
        const QString required = QString::fromLocal8Bit(buffer);
        QString newName = required;
        bool cancel = false;
        if (OnNextVolumeRequired)
            OnNextVolumeRequired(*this, required, newName, cancel);
        copyToBuffer(newName.toLocal8Bit(), buffer, kVolumeNameBufferSize);
        // The library asks again for as long as we answer "continue", so a volume that is
        // still missing ends the operation instead of looping.
        return cancel || fAbort || !QFileInfo::exists(newName) ? kStop : kContinue;
    }
    case UCM_PROCESSDATA:
        if (fFileCheck && !fFileCheck->data(reinterpret_cast<const char*>(p1), std::size_t(p2))) {
            fAbort = true;
            return kStop;
        }
        fProgressInfo.FileBytesDone += p2;
        fProgressInfo.TotalSize += p2;
        if (exceedsLimit(fProgressInfo.TotalSize)) {
            qCWarning(lcUnpack).noquote()
                << "extraction stopped past its bound of" << fExtractLimit << "bytes:" << fArchiveInformation.fFileName;
            fAbort = true;
            return kStop;
        }
        if (OnProgress)
            OnProgress(*this, fProgressInfo.FileName, fArchiveInformation.fUnCompressedSize, fProgressInfo.TotalSize,
                       fProgressInfo.FileBytesTotal, fProgressInfo.FileBytesDone);
        return fAbort ? kStop : kContinue;
    case UCM_NEEDPASSWORD: {
        const bool headerPassword = !fArchiveInformation.fOpened;
        if (headerPassword)
            fArchiveInformation.fHeaderEncrypted = true;
        const QString name = headerPassword ? fArchiveInformation.fFileName : fProgressInfo.FileName;
        QString password;
        bool cancel = false;
        if (OnPasswordRequired)
            OnPasswordRequired(*this, headerPassword, name, password, cancel);
        if (p2 > 0)
            copyToBuffer(password.toLocal8Bit(), reinterpret_cast<char*>(p1), p2);
        return cancel || fAbort ? kStop : kContinue;
    }
    default:
        return fAbort ? kStop : kContinue;
    }
}

} // namespace kaldoria::unpack
