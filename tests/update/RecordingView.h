/*
 * Records every call the update workflow makes on its view, for tests to check afterwards. Texts
 * and run ends are appended in call order. Progress pairs and button flags keep only the last
 * value. Failures are keyed by subject, so a repeated subject overwrites its reason. Two optional
 * callbacks let a test act in the middle of a run.
 */
#pragma once

#include "update/report/UpdateView.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace kaldoria::update {

// A window that remembers what the workflow showed, with hooks to act in the middle of it.
class RecordingView : public UpdateView {
public:
    void setStatusText(const QString& text) override {
        statuses << text;
        // The text is appended before the hook runs, so a hook that reads statuses already finds
        // it.
        if (onStatus)
            onStatus(text);
    }
    void setTotalText(const QString& text) override { totals << text; }
    void setStepProgress(int done, int count) override { step = {done, count}; }
    // File progress is not stored: it only reaches the hook, when one is set.
    void setFileProgress(qint64 received, qint64 length) override {
        if (onDownloadProgress)
            onDownloadProgress(received, length);
    }
    void setTotalProgress(qint64 done, qint64 count) override { total = {done, count}; }
    void setStartButtonEnabled(bool enabled) override { startEnabled = enabled; }
    void setCheckAllVisible(bool visible) override { checkAllVisible = visible; }
    void setCheckAllEnabled(bool enabled) override { checkAllEnabled = enabled; }
    void showMessage(const QString& text) override { messages << text; }
    void reportFailure(const QString& subject, const QString& reason) override { failures[subject] = reason; }
    void showRunEnd(const RunEnd& end) override { runEnds.push_back(end); }

    QStringList statuses;
    QStringList totals;
    QStringList messages;
    // Failed subject -> reason.
    std::map<QString, QString> failures;
    std::vector<RunEnd> runEnds;
    // The last step and total progress: done, count.
    std::pair<int, int> step{0, 0};
    std::pair<qint64, qint64> total{0, 0};
    bool startEnabled = false;
    bool checkAllVisible = false;
    // Starts true, unlike the other flags, so a test sees false only if the workflow turned it
    // off.
    bool checkAllEnabled = true;
    std::function<void(const QString&)> onStatus;
    std::function<void(qint64, qint64)> onDownloadProgress;
};

} // namespace kaldoria::update
