#include "update/report/RunReport.h"

#include "../RecordingView.h"

#include <gtest/gtest.h>

namespace kaldoria::update {

// A full disk is why the files failed: the end of the run says so with the bytes needed and
// free, in the status that stays and ahead of the count in the message, and hands it to the
// view with the count. The next run is judged on its own.
TEST(RunReportTest, FullDiskStaysTheStatusAndLeadsTheMessageAtTheEnd) {
    startup::InterfaceTexts.fill(QString());
    RecordingView view;
    RunReport report(view);
    report.startRun();
    report.reportDiskFull({.bytesNeeded = 3 * 1024 * 1024, .bytesFree = 4096});
    report.fileFailed(QStringLiteral("\\a.dat"), QStringLiteral("disk full"));
    report.fileFailed(QStringLiteral("\\b.dat"), QStringLiteral("disk full"));
    report.reportDiskFull({.bytesNeeded = 1, .bytesFree = 0}); // told once
    report.reportOutcome(startup::TextEntry::UpdateFinished, 0);

    const QString diskFull = QStringLiteral("The disk is full: 3.0 MiB needed, 4.0 KiB free.");
    ASSERT_FALSE(view.statuses.isEmpty());
    EXPECT_EQ(view.statuses.last(), diskFull);
    EXPECT_EQ(view.messages.last(), diskFull + QStringLiteral("\n2 files could not be updated."));
    ASSERT_EQ(view.runEnds.size(), 1u);
    EXPECT_EQ(view.runEnds[0].failedFiles, 2);
    EXPECT_EQ(view.runEnds[0].diskFull, diskFull);
    EXPECT_FALSE(view.runEnds[0].complete());

    report.startRun();
    report.fileFailed(QStringLiteral("\\a.dat"), QStringLiteral("HTTP status 404"));
    report.reportOutcome(startup::TextEntry::UpdateFinished, 0);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("1 file could not be updated."));
    EXPECT_EQ(view.runEnds.back().diskFull, QString());

    report.startRun();
    report.reportOutcome(startup::TextEntry::UpdateFinished, 0);
    EXPECT_TRUE(view.runEnds.back().complete());
}

} // namespace kaldoria::update
