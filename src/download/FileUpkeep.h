#pragma once

#include "download/DigestWorker.h"
#include "download/FetchJob.h"
#include "download/ResumeRecorder.h"
#include "trust/Sha256.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kaldoria::download {

class FileAssembly;

// Keeps up what follows a file's bytes while they arrive: its digest, computed on the digest
// worker's thread as the bytes fall into place in order, and a resumable file's control file,
// written on the recorder's thread. It also puts away a file that ends unfinished. Used on the
// fetch engine's thread; only the digests come back from another.
class FileUpkeep {
public:
    using Clock = std::chrono::steady_clock;

    // A file's digest (see DigestWorker::Finished), by the key begin() gave the file.
    struct Digest {
        quint64 key;
        QByteArray md5;
        std::optional<trust::Sha256Digest> sha256;
        int readError;
    };

    // `digestReady` runs on the digest worker's thread when a digest can be taken.
    FileUpkeep(FileDigest kind, std::function<void()> digestReady);

    // Gives the file a new digest key and starts its digest.
    void begin(FileAssembly& file);
    // The file's digest is no longer wanted.
    void forget(const FileAssembly& file);
    // All the file's bytes are in place; its digest follows.
    void complete(const FileAssembly& file);
    // Hands the bytes of every open file that arrived in order to its digest, and queues a
    // control file update for every resumable file that received enough since its last.
    void follow(const std::vector<std::shared_ptr<FileAssembly>>& open, Clock::time_point now);
    // The digests finished since the last call.
    std::vector<Digest> takeDigests();

    // Removes a resumable file's control file once no record of it is being written.
    void dropRecord(FileAssembly& file);
    // Closes an unfinished file: a recordable one keeps its target and a control file brought
    // up to date, any other is removed.
    void setAside(FileAssembly& file);

    // Ends both threads.
    void stop();

private:
    std::mutex m_mutex;
    std::vector<Digest> m_digests;                  // under m_mutex: finished, not yet taken
    std::unordered_map<quint64, qint64> m_advanced; // bytes handed to the digest, by key
    quint64 m_lastDigestKey = 0;
    const std::function<void()> m_digestReady;
    DigestWorker m_digest;
    ResumeRecorder m_recorder;
};

} // namespace kaldoria::download
