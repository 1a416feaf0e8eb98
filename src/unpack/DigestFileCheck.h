#pragma once

#include "TRAR.h"

#include "platform/WorkerThread.h"
#include "trust/Sha256.h"

#include <QCryptographicHash>

#include <deque>
#include <optional>

namespace kaldoria::unpack {

// Refuses an extracted file whose MD5 digest string or SHA-256 digest is not the expected
// one, each computed from the bytes as the library writes them. Without an expected digest
// of either kind, that kind is not computed. The bytes are hashed on a thread of their own,
// beside the library's unpacking: data() hands over a copy (and waits only while an earlier one
// still waits to be hashed), refusal() waits for the rest.
class DigestFileCheck final : public TRARFileCheck {
public:
    // `md5` is a digest string as lists write it (hexadecimal, either case); empty for none.
    DigestFileCheck(QString md5, std::optional<trust::Sha256Digest> sha256);
    ~DigestFileCheck() override;

    DigestFileCheck(const DigestFileCheck&) = delete;
    DigestFileCheck& operator=(const DigestFileCheck&) = delete;

    void begin() override;
    bool data(const char* bytes, std::size_t size) override;
    QString refusal() override;

private:
    bool hashes() const { return !m_md5.isEmpty() || m_sha256; }
    void run();
    // Returns once every byte handed over is hashed; `lock` holds the thread's mutex.
    void drain(std::unique_lock<std::mutex>& lock);

    const QString m_md5;
    const std::optional<trust::Sha256Digest> m_sha256;
    // The hashers belong to the thread while it hashes, to the caller once drained.
    QCryptographicHash m_md5Hash{QCryptographicHash::Md5};
    trust::Sha256 m_sha256Hash;
    // Under the thread's mutex: bytes handed over, and whether the thread is hashing some.
    std::deque<QByteArray> m_pending;
    bool m_hashing = false;
    platform::WorkerThread m_thread;
};

} // namespace kaldoria::unpack
