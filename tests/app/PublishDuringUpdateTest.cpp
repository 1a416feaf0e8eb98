#include "LauncherFixture.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <memory>
#include <vector>

using kaldoria::testsupport::UpdateServerFolder;

namespace kaldoria::app {

namespace {

constexpr int kLaunchers = 4;
constexpr int kRunTimeoutMs = 180000;

const QDateTime kFirstDate = QDateTime::fromSecsSinceEpoch(1615809600, Qt::UTC);
const QDateTime kSecondDate = QDateTime::fromSecsSinceEpoch(1618488000, Qt::UTC);

// A client of a dozen files that do not compress, so that a throttled server takes a few
// seconds over it.
QMap<QString, QByteArray> firstVersion() {
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 12; ++i)
        files[QStringLiteral("data/part%1.pak").arg(i)] = UpdateServerFolder::noise(60000 + 20000 * i, i + 1);
    files[QStringLiteral("kd.exe")] = "game program 1";
    return files;
}

// Half the files changed, one removed and one added.
QMap<QString, QByteArray> secondVersion() {
    QMap<QString, QByteArray> files = firstVersion();
    for (int i = 0; i < 12; i += 2)
        files[QStringLiteral("data/part%1.pak").arg(i)] = UpdateServerFolder::noise(50000 + 25000 * i, 100 + i);
    files.remove(QStringLiteral("data/part11.pak"));
    files[QStringLiteral("data/added.pak")] = UpdateServerFolder::noise(90000, 77);
    files[QStringLiteral("kd.exe")] = "game program 2";
    return files;
}

} // namespace

// An operator publishes a new version while several players update to the previous one from a
// throttled server. Each launcher ends with a client that is wholly one published version, or
// tells that it failed; the next run of each ends with the new version.
class PublishDuringUpdateTest : public LauncherFixture {
protected:
    QString launcherFolder(int index) const { return m_root.filePath(QStringLiteral("player%1").arg(index)); }

    // True when every file of `version` is in `folder` with its bytes.
    static bool holdsVersion(const QString& folder, const QMap<QString, QByteArray>& version) {
        for (auto it = version.cbegin(); it != version.cend(); ++it) {
            if (testsupport::readFileBytes(folder + QLatin1Char('/') + it.key()) != it.value())
                return false;
        }
        return true;
    }

    std::unique_ptr<QProcess> start(int index) const {
        auto launcher = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC0"));
        launcher->setProcessEnvironment(environment);
        launcher->setWorkingDirectory(launcherFolder(index));
        launcher->setProcessChannelMode(QProcess::MergedChannels);
        launcher->start(launcherFolder(index) + QStringLiteral("/Kaldoria"), {QStringLiteral("--headless")});
        return launcher;
    }

    static Run finish(QProcess& launcher) {
        if (!launcher.waitForFinished(kRunTimeoutMs)) {
            launcher.kill();
            launcher.waitForFinished();
        }
        return {launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1, launcher.readAll()};
    }
};

TEST_F(PublishDuringUpdateTest, EveryPlayerEndsWithOneWholeVersionAndTheNextRunWithTheNewOne) {
    m_nginxOptions.limitRate = QStringLiteral("150k");
    const QMap<QString, QByteArray> first = firstVersion();
    const QMap<QString, QByteArray> second = secondVersion();
    publishWithTool(first, kFirstDate);
    for (int i = 0; i < kLaunchers; ++i) {
        QDir().mkpath(launcherFolder(i));
        // Each player's launcher is its own instance.
        makeLauncher(configText().replace(QStringLiteral("instance=KaldoriaTest-"),
                                          QStringLiteral("instance=KaldoriaTest-%1-").arg(i)),
                     launcherFolder(i) + QStringLiteral("/Kaldoria"));
    }

    std::vector<std::unique_ptr<QProcess>> launchers;
    for (int i = 0; i < kLaunchers; ++i)
        launchers.push_back(start(i));
    // Publish once every launcher is under way with its archives.
    for (int wait = 0; wait < 200 && requests().filter(QStringLiteral("/data/")).size() < kLaunchers * 2; ++wait)
        QThread::msleep(50);
    const QString source = m_root.filePath(QStringLiteral("source"));
    QFile::remove(source + QStringLiteral("/data/part11.pak"));
    publishWithTool(second, kSecondDate);

    for (int i = 0; i < kLaunchers; ++i) {
        const Run result = finish(*launchers[size_t(i)]);
        const bool whole = holdsVersion(launcherFolder(i), first) || holdsVersion(launcherFolder(i), second);
        if (result.exitCode == 0)
            EXPECT_TRUE(whole) << "player " << i << ": " << result.output.toStdString();
        else
            EXPECT_EQ(result.exitCode, 1) << "player " << i << ": " << result.output.toStdString();
    }
    for (int i = 0; i < kLaunchers; ++i) {
        const Run again = finish(*start(i));
        EXPECT_EQ(again.exitCode, 0) << "player " << i << ": " << again.output.toStdString();
        EXPECT_TRUE(holdsVersion(launcherFolder(i), second)) << "player " << i;
    }
}

} // namespace kaldoria::app
