#include "WorkflowFixture.h"

#include "unpack/ExtractionTemporary.h"
#include "update/install/InstallPipeline.h"

#include <QDirIterator>

using kaldoria::testsupport::UpdateServerFolder;

namespace kaldoria::update {

namespace {

// 2021-03-15 12:00 (the tests run in UTC).
constexpr double kDate = 44270.5;

// A file big enough to be extracted while its archive arrives, and longer than the part of the
// archive that must be there before extraction reads on, so that it is read while it arrives.
const QByteArray& bigContent() {
    static const QByteArray content =
        UpdateServerFolder::noise(int(InstallPipeline::kExtractWhileArrivingFrom + 8 * 1024 * 1024), 9);
    return content;
}

UpdateServerFolder withBigFile() {
    UpdateServerFolder folder;
    folder.addFile(QStringLiteral("\\kd.exe"), "game program", kDate);
    folder.addFile(QStringLiteral("\\system\\big.pak"), bigContent(), kDate);
    folder.file(QStringLiteral("\\system\\big.pak")).stored = true;
    folder.setRequired({QStringLiteral("\\system\\big.pak")});
    return folder;
}

} // namespace

class WorkflowBigFileTest : public WorkflowFixture {
protected:
    void SetUp() override {
        WorkflowFixture::SetUp();
        // About two seconds for the big file over six connections: its extraction runs while it arrives.
        m_limitRate = QStringLiteral("3m");
        writeClient(QStringLiteral("system/big.pak"), "old version");
    }

    // Temporary extraction files anywhere in the client.
    QStringList temporaryFiles() const {
        QStringList found;
        QDirIterator it(m_client, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (unpack::ExtractionTemporary::matches(it.fileName()))
                found << it.filePath();
        }
        return found;
    }
};

TEST_F(WorkflowBigFileTest, ABigFileIsExtractedWhileItsArchiveArrives) {
    publish(withBigFile());
    TUpdateWorkflow& workflow = runUpdate();

    EXPECT_EQ(workflow.failedFiles(), 0);
    EXPECT_TRUE(readClient(QStringLiteral("system/big.pak")) == bigContent());
    EXPECT_TRUE(debugLines().contains(QStringLiteral("Unpack:: system\\big.pak (while it arrived)")))
        << debugLines().join(u'\n').toStdString();
    EXPECT_EQ(temporaryFiles(), QStringList());
}

// The archive is extracted while it arrives and then differs from the list: the extracted file
// never takes the old one's place, and nothing of it is left.
TEST_F(WorkflowBigFileTest, AnArchiveThatFailsItsDigestAfterItWasExtractedLeavesTheOldFile) {
    UpdateServerFolder folder = withBigFile();
    folder.file(QStringLiteral("\\system\\big.pak")).lowerCasePackedHash = true;
    publish(folder);
    TUpdateWorkflow& workflow = runUpdate();

    EXPECT_EQ(workflow.failedFiles(), 1);
    EXPECT_EQ(readClient(QStringLiteral("system/big.pak")), QByteArray("old version"));
    EXPECT_EQ(temporaryFiles(), QStringList());
    const QStringList log = debugLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Download file: system\\big.pak (try 3)")));
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("(while it arrived)")));
}

} // namespace kaldoria::update
