/*
 * Installs a list of records through an InstallPipeline and follows it on the user-interface
 * thread. install readies each record with m_updater and starts the pipeline on the prepared
 * tasks. Each pipeline event is posted to m_context with the pipeline's index mapped back to its
 * record. Events change per-file FileState through changeFile, which keeps the two weight sums
 * current. Results are reported strictly in record order by moving m_front over finished files.
 * install dispatches events until m_front reaches the end or the cancel token fires, then logs the
 * servers, destroys the pipeline and abandons any task left without a result.
 */
#include "update/install/InstallRun.h"

#include "update/report/ByteSizeText.h"

#include "platform/EventLoopWait.h"
#include "startup/InterfaceTexts.h"

#include <QFile>

#include <algorithm>

namespace kaldoria::update {

InstallRun::InstallRun(const RunContext& run, const std::optional<QHash<QString, trust::ManifestFile>>& signedFiles,
                       QByteArray listMd5)
    : m_run(run), m_updater(run, signedFiles), m_listMd5(std::move(listMd5)) {}

InstallRun::Outcome InstallRun::install(const std::vector<filelist::TFileRecord>& records) {
    m_records = records;
    m_outcome = {};
    m_files.assign(records.size(), {});
    m_front = 0;
    m_allWeight = 0;
    m_doneWeight = 0;
    std::vector<InstallTask> tasks;
    for (size_t i = 0; i < records.size(); ++i) {
        FileState& file = m_files[i];
        // At least 1, so that an empty file still moves the total bar.
        file.weight = std::max<qint64>(1, records[i].Size);
        m_allWeight += file.weight;
        TSingleFileUpdate::Prepared prepared = m_updater.prepare(records[i]);
        if (!prepared.task) {
            // A refused file is done at once with its refusal. Its weight stays in the total but
            // never counts as done.
            changeFile(file, [](FileState& refused) { refused.done = true; });
            file.result = InstallResult{.index = int(i), .reason = prepared.refusal};
            continue;
        }
        file.task = prepared.task;
        tasks.push_back(*prepared.task);
    }
    // The pipeline numbers its tasks in the order given; this maps them back to the records.
    std::vector<int> recordOf;
    // With records 0 to 3 and record 1 refused, recordOf is {0, 2, 3}, and pipeline index 1 means
    // record 2.
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i].task)
            recordOf.push_back(int(i));
    }

    // Events that arrive after the run has returned change nothing.
    const auto post = [this](auto function) {
        // Queued to m_context, so the call runs on that object's thread during the dispatching
        // wait, and Qt drops it if m_context is gone.
        QMetaObject::invokeMethod(
            &m_context,
            [this, function = std::move(function)] {
                if (m_active)
                    function();
            },
            Qt::QueuedConnection);
    };
    InstallPipeline::Handlers handlers;
    handlers.bytes = [this, post, recordOf](int index, qint64 received, qint64 length) {
        post([=, this] { bytesArrived(recordOf[size_t(index)], received, length); });
    };
    handlers.planned = [this, post, recordOf](int index, qint64 bytesToFetch) {
        post([=, this] { planned(recordOf[size_t(index)], bytesToFetch); });
    };
    handlers.unpacking = [this, post, recordOf](int index) {
        post([=, this] { unpackingStarted(recordOf[size_t(index)]); });
    };
    handlers.done = [this, post, recordOf](InstallResult result) {
        // The index is mapped on the pipeline's thread, before posting.
        result.index = recordOf[size_t(result.index)];
        post([=, this] { fileDone(result); });
    };
    handlers.log = [this, post](const QString& line) { post([=, this] { m_run.log(line); }); };
    m_pipeline.emplace(
        m_run.inputs.fetchOptions, std::move(handlers),
        ChunkProbeRecord(m_run.inputs.workFile(ChunkProbeRecord::fileName()), m_run.inputs.URLMain, m_listMd5));
    m_pipeline->start(std::move(tasks));

    // Events queued before this line only run once the wait dispatches them, so none is lost to
    // m_active being false.
    m_active = true;
    // Refused files at the front of the order are reported now.
    reportInOrder();
    const platform::WaitOutcome outcome =
        platform::waitWhileDispatching([this] { return m_front == m_files.size(); }, m_run.cancel);
    m_active = false;
    logServers();
    // Destroying the pipeline stops it; the server tallies were read just before.
    m_pipeline.reset();
    m_outcome.finished = outcome == platform::WaitOutcome::Done;
    if (!m_outcome.finished) {
        // After a cancel, the new program never takes over, even if its file was replaced.
        m_outcome.ownFileReplaced = false;
        for (FileState& file : m_files) {
            if (file.task && !file.result)
                m_updater.abandon(*file.task);
        }
    }
    return std::move(m_outcome);
}

void InstallRun::logServers() {
    if (m_run.inputs.mirrors.isEmpty())
        return;
    const std::vector<download::ServerTally> servers = m_pipeline->servers();
    // Index 0 is the list's server and index i the mirror i - 1, so at most mirrors + 1 lines are
    // logged.
    for (size_t i = 0; i < servers.size() && i <= size_t(m_run.inputs.mirrors.size()); ++i) {
        const download::ServerTally& server = servers[i];
        m_run.log(QStringLiteral("Update server %1: %2 bytes (%3) at %4/s%5")
                      .arg(i == 0 ? m_run.inputs.URLMain : m_run.inputs.mirrors.at(qsizetype(i) - 1),
                           QString::number(server.bytes), byteSizeText(double(server.bytes)),
                           byteSizeText(server.bytesPerSecond),
                           server.dropped ? QStringLiteral(", dropped after failing") : QString()));
    }
}

void InstallRun::bytesArrived(int index, qint64 received, qint64 length) {
    FileState& file = m_files[size_t(index)];
    // Byte reports that arrive after the file finished are ignored.
    if (file.done)
        return;
    changeFile(file, [&](FileState& growing) {
        growing.received = received;
        growing.length = length;
    });
    if (size_t(index) == m_front)
        showFront();
    showTotal();
}

void InstallRun::planned(int index, qint64 bytesToFetch) {
    changeFile(m_files[size_t(index)], [&](FileState& file) {
        // From now on the file weighs what remains to fetch, and its progress starts over.
        file.weight = std::max<qint64>(1, bytesToFetch);
        file.received = 0;
        file.length = -1;
    });
    showTotal();
}

void InstallRun::unpackingStarted(int index) {
    // The packed file has arrived whole, whether or not its bytes were reported on the way
    // (a small one finishes between two reports).
    FileState& file = m_files[size_t(index)];
    changeFile(file, [](FileState& arrived) {
        arrived.unpacking = true;
        // Received 500 with length -1 becomes 500 of 500; with both 0, it becomes 1 of 1.
        arrived.length = std::max<qint64>({arrived.received, arrived.length, 1});
        arrived.received = arrived.length;
    });
    if (size_t(index) == m_front)
        showFront();
    showTotal();
}

void InstallRun::fileDone(const InstallResult& result) {
    FileState& file = m_files[size_t(result.index)];
    changeFile(file, [&](FileState& finished) {
        finished.done = true;
        finished.result = result;
    });
    reportInOrder();
}

void InstallRun::reportInOrder() {
    while (m_front < m_files.size() && m_files[m_front].done) {
        report(m_files[m_front], m_records[m_front]);
        ++m_front;
    }
    if (m_front < m_files.size())
        showFront();
    showTotal();
}

void InstallRun::report(FileState& file, const filelist::TFileRecord& record) {
    const InstallResult& result = *file.result;
    if (result.installed) {
        m_outcome.installed.push_back(record);
        // Set if any installed file is the launcher's own program.
        m_outcome.ownFileReplaced = m_outcome.ownFileReplaced || (file.task && file.task->ownFile);
        return;
    }
    if (result.diskShortage)
        m_run.report.reportDiskFull(*result.diskShortage);
    // These are not reported now; the caller decides once it has looked at the list again.
    if (result.serverMayHaveChanged)
        m_outcome.mayBeStale.push_back({.record = record, .reason = result.reason});
    else
        m_run.report.fileFailed(record.Name, result.reason);
    // Any failed task is abandoned.
    if (file.task)
        m_updater.abandon(*file.task);
}

void InstallRun::showFront() {
    const FileState& file = m_files[m_front];
    const QString status =
        m_run.text(file.unpacking ? startup::TextEntry::UnpackingPrefix : startup::TextEntry::DownloadingPrefix) +
        m_records[m_front].Name;
    if (status != m_status) {
        m_status = status;
        m_run.view.setStatusText(status);
    }
    // An unknown or zero length shows no bytes against it.
    if (file.length > 0)
        m_run.view.setFileProgress(file.received, file.length);
    else
        m_run.view.setFileProgress(0, file.length);
}

// Every file counts by its size: an installed one whole, one in flight by its share of bytes,
// a failed one not at all, so that the bar shows what the client holds.
qint64 InstallRun::doneWeight(const FileState& file) {
    // A finished file counts in full only when installed.
    if (file.done)
        return file.result && file.result->installed ? file.weight : 0;
    if (file.length <= 0)
        return 0;
    // Weight 1000 with 250 of 500 bytes received counts 500.
    return qint64(double(file.weight) * double(file.received) / double(file.length));
}

void InstallRun::showTotal() {
    m_run.view.setTotalProgress(m_doneWeight, m_allWeight);
    // With no weight at all, the run shows 100%; the text is only rewritten when the percentage
    // changes.
    const int percent = m_allWeight > 0 ? int(double(m_doneWeight) * 100 / double(m_allWeight)) : 100;
    if (percent != m_totalPercent) {
        m_totalPercent = percent;
        m_run.view.setTotalText(m_run.text(startup::TextEntry::TotalPrefix) + QString::number(percent) +
                                QStringLiteral("%"));
    }
}

} // namespace kaldoria::update
