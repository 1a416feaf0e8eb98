/*
 * Runs the update workflow end to end against a local nginx server and a client folder. The cases
 * are choosing a server by ping and on retry, copying from a local folder, saving settings, the
 * launcher replacing its own program file, the full check, closing during a download, and starting
 * the game through a proxy. Each test publishes a server folder, builds a workflow from a config
 * text and runs it. It then reads the client folder, the debug log, the server's request log and
 * the recording view m_view. Tests that run the workflow more than once first replace m_view, so
 * that its records start empty.
 */
#include "WorkflowFixture.h"

#include "platform/EventLoopWait.h"
#include "platform/TerminateRequest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>

using kaldoria::testsupport::UpdateServerFolder;

namespace kaldoria::update {

namespace {

constexpr double kDate = 44270.5;

// A small published client: a short program file and a 200000-byte data file, both with the same
// date.
UpdateServerFolder twoFiles() {
    UpdateServerFolder folder;
    folder.addFile(QStringLiteral("\\kd.exe"), "game program", kDate);
    folder.addFile(QStringLiteral("\\system\\data.pak"), UpdateServerFolder::noise(200000), kDate);
    return folder;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort() {
    // Port 0 lets the system pick a free port; the server closes when it leaves scope at return,
    // so nothing listens there afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Work files left in "updater/": only packed files that a later run resumes, each with its
// control file.
void expectOnlyResumableLeft(const QStringList& left) {
    // A name passes if it is a control file or its control file is also listed; an empty list
    // passes.
    for (const QString& name : left) {
        if (!name.endsWith(QStringLiteral(".resume"))) {
            EXPECT_TRUE(left.contains(name + QStringLiteral(".resume"))) << left.join(u' ').toStdString();
        }
    }
}

} // namespace

class WorkflowCycleTest : public WorkflowFixture {};

TEST_F(WorkflowCycleTest, DownServerIsDroppedAndTheAnsweringOneChosenByPing) {
    publish(twoFiles());
    // The down address is listed first, so reaching the list means the workflow passed over it by
    // ping, not by order.
    const QString down = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    TUpdateWorkflow& workflow =
        makeWorkflow(configText({down, m_nginx->url()}, QStringLiteral("[updateservers]\nuseping=true\n")));
    workflow.RunUpdate();
    EXPECT_EQ(workflow.urlMain(), m_nginx->url());
    // The down server is removed from the configured list, not only skipped for this run.
    EXPECT_EQ(m_config->UpdateServers.Servers, QStringList{m_nginx->url()});
    EXPECT_TRUE(debugLines().contains(QStringLiteral("Selected server: ") + m_nginx->url()));
    EXPECT_EQ(readClient(QStringLiteral("kd.exe")), QByteArray("game program"));
    // The answering server was probed with a HEAD request for the packed list.
    EXPECT_FALSE(requests(QStringLiteral("HEAD")).filter(QStringLiteral("updater.lst.kdz")).isEmpty());
}

TEST_F(WorkflowCycleTest, NoServerAnsweringFastEnoughIsReported) {
    const QString down = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    // Both down: the first configured address is used, the list cannot be fetched.
    TUpdateWorkflow& workflow =
        makeWorkflow(configText({down, down}, QStringLiteral("[updateservers]\nuseping=true\n")));
    workflow.RunUpdate();
    // With no server answering, urlMain falls back to the first configured address.
    EXPECT_EQ(workflow.urlMain(), down);
    EXPECT_TRUE(workflow.listMissing());
    EXPECT_EQ(m_view.statuses.last(), text(15));
    // The start button is enabled again at the end of the failed run.
    EXPECT_TRUE(m_view.startEnabled);
}

TEST_F(WorkflowCycleTest, LocalSourceModeCopiesFromTheFolderWithoutNetwork) {
    // The folder is published straight into m_server; the only configured server is a closed port,
    // so success shows every file came from the folder.
    ASSERT_TRUE(twoFiles().publish(m_server));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    TUpdateWorkflow& workflow = makeWorkflow(configText({nowhere}), {QStringLiteral("filemode=") + m_server});
    workflow.RunUpdate();
    EXPECT_EQ(readClient(QStringLiteral("system/data.pak")), UpdateServerFolder::noise(200000));
    EXPECT_EQ(workflow.failedFiles(), 0);
    EXPECT_EQ(m_view.statuses.last(), text(5));
}

// The player's retry after every server failed asks each configured server again.
TEST_F(WorkflowCycleTest, RetryAsksEveryConfiguredServerAgain) {
    publish(twoFiles());
    // This port is free now and gets a server only after the first run, so both addresses fail at
    // first.
    const quint16 laterPort = closedPort();
    const QString later = QStringLiteral("http://127.0.0.1:%1/").arg(laterPort);
    const QString down = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    TUpdateWorkflow& workflow = makeWorkflow(configText({down, later}));
    workflow.RunUpdate();
    // Both servers are down on the first run, so nothing is installed.
    EXPECT_FALSE(QFileInfo::exists(clientFile(QStringLiteral("kd.exe"))));

    testsupport::NginxOptions options;
    options.root = m_server;
    options.port = laterPort;
    // The server lives until the end of the test.
    testsupport::NginxServer server(options);
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
    // The same workflow object runs again and must try the server it found down before.
    workflow.RunUpdate();
    EXPECT_EQ(workflow.urlMain(), later);
    EXPECT_EQ(readClient(QStringLiteral("kd.exe")), QByteArray("game program"));
}

// Settings that cannot be written (a full disk, a folder in the way) are told in the log.
TEST_F(WorkflowCycleTest, SettingsThatCannotBeSavedAreToldInTheLog) {
    publish(twoFiles());
    TUpdateWorkflow& workflow = runUpdate();
    QFile::remove(clientFile(QStringLiteral("updater/Kaldoria.ini")));
    // A folder at the settings file's path makes the save fail, since a directory cannot be opened
    // as a file for writing.
    ASSERT_TRUE(QDir().mkpath(clientFile(QStringLiteral("updater/Kaldoria.ini"))));
    workflow.SaveIniFile();
    EXPECT_TRUE(debugLines().contains(QStringLiteral("The user settings could not be saved: Kaldoria.ini")));
}

TEST_F(WorkflowCycleTest, OwnProgramFileIsReplacedFirstAndTheLauncherRestarts) {
    UpdateServerFolder folder = twoFiles();
    folder.addFile(QStringLiteral("\\Kaldoria"), "new launcher", kDate);
    folder.setRequired({QStringLiteral("\\kaldoria")});
    publish(folder);
    TUpdateWorkflow& workflow = makeWorkflow(configText({m_nginx->url()}));
    QStringList presentAtRestart;
    // The handler runs in place of the restart and records what is on disk at that moment.
    workflow.setRestartHandler([&] {
        presentAtRestart << QString::fromLatin1(readClient(QStringLiteral("Kaldoria")));
        presentAtRestart << QString::number(QFileInfo::exists(clientFile(QStringLiteral("kd.exe"))));
    });
    workflow.RunUpdate();
    // At restart the new launcher is in place while kd.exe is still missing, giving "0", so the
    // program file is replaced before any other file.
    EXPECT_EQ(presentAtRestart, (QStringList{QStringLiteral("new launcher"), QStringLiteral("0")}));
    // The replaced launcher is kept beside the new one as Kaldoria.bak.
    EXPECT_EQ(readClient(QStringLiteral("Kaldoria.bak")), QByteArray("old launcher"));
    EXPECT_TRUE(QFileInfo(m_program).isExecutable());
    // The settings are saved before the restart.
    EXPECT_TRUE(QFileInfo::exists(clientFile(QStringLiteral("updater/Kaldoria.ini"))));
}

// A client file that only shares the launcher's name is installed like any other, also by a
// launcher that has just replaced itself, and leaves no copy behind.
TEST_F(WorkflowCycleTest, AFileNamedLikeTheLauncherInASubFolderIsAnOrdinaryFile) {
    UpdateServerFolder folder = twoFiles();
    folder.addFile(QStringLiteral("\\tools\\Kaldoria"), "a tool of the game", kDate);
    publish(folder);
    // Runs once as a plain start and once with --restarted, as a launcher that has just replaced
    // itself.
    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("--restarted")}}) {
        // Removing the tool each round makes the second run install it again instead of finding it
        // current.
        QFile::remove(clientFile(QStringLiteral("tools/Kaldoria")));
        m_view = RecordingView();
        TUpdateWorkflow& workflow = makeWorkflow(configText({m_nginx->url()}), arguments);
        int restarts = 0;
        workflow.setRestartHandler([&] { ++restarts; });
        workflow.RunUpdate();
        EXPECT_EQ(workflow.failedFiles(), 0) << arguments.join(u' ').toStdString();
        EXPECT_EQ(restarts, 0);
        EXPECT_EQ(readClient(QStringLiteral("tools/Kaldoria")), QByteArray("a tool of the game"));
        EXPECT_FALSE(QFileInfo::exists(clientFile(QStringLiteral("tools/Kaldoria.bak"))));
        // The launcher at the top of the client is untouched, since no new one is published.
        EXPECT_EQ(readClient(QStringLiteral("Kaldoria")), QByteArray("old launcher"));
    }
}

// A self-update cut short after recording the new program but before it was in place: the
// next run at the lightest level does not trust the record and replaces the program.
TEST_F(WorkflowCycleTest, ARecordOfALauncherNotInPlaceIsNotTrusted) {
    UpdateServerFolder folder = twoFiles();
    folder.addFile(QStringLiteral("\\Kaldoria"), "new launcher", kDate);
    folder.setRequired({QStringLiteral("\\kaldoria")});
    publish(folder);
    QDir().mkpath(clientFile(QStringLiteral("updater")));
    // At the light level the run goes by the previous list.
    writeClient(QStringLiteral("updater/Kaldoria.ini"), "CheckMode = Light: Previous List\r\n");
    // The first run installs the new launcher and records it in the previous list.
    runUpdate();
    ASSERT_EQ(readClient(QStringLiteral("Kaldoria")), QByteArray("new launcher"));
    // Putting the old program back leaves the record claiming the new one is installed.
    writeClient(QStringLiteral("Kaldoria"), "old launcher");
    m_view = RecordingView();
    // A fresh workflow at the light level; it must still replace the program.
    TUpdateWorkflow& workflow = runUpdate();
    EXPECT_EQ(readClient(QStringLiteral("Kaldoria")), QByteArray("new launcher"));
    EXPECT_EQ(workflow.failedFiles(), 0);
}

TEST_F(WorkflowCycleTest, OwnProgramFileThatFailsIsPutBackWithoutRestart) {
    UpdateServerFolder folder = twoFiles();
    folder.addFile(QStringLiteral("\\Kaldoria"), "new launcher", kDate);
    folder.setRequired({QStringLiteral("\\kaldoria")});
    publish(folder);
    // With the launcher's archive gone from the server, its download fails.
    QFile::remove(serverFile(QStringLiteral("Kaldoria.kdz")));
    TUpdateWorkflow& workflow = makeWorkflow(configText({m_nginx->url()}));
    int restarts = 0;
    workflow.setRestartHandler([&] { ++restarts; });
    workflow.RunUpdate();
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(readClient(QStringLiteral("Kaldoria")), QByteArray("old launcher"));
    // No backup copy remains once the old program is put back.
    EXPECT_FALSE(QFileInfo::exists(clientFile(QStringLiteral("Kaldoria.bak"))));
    EXPECT_EQ(workflow.failedFiles(), 1);
    // The other files are still installed.
    EXPECT_EQ(readClient(QStringLiteral("kd.exe")), QByteArray("game program"));
}

TEST_F(WorkflowCycleTest, FullCheckRestoresChangedFilesAndRewritesThePreviousList) {
    publish(twoFiles());
    runUpdate();
    writeClient(QStringLiteral("system/data.pak"), "damaged");
    m_view = RecordingView();
    TUpdateWorkflow& workflow = runUpdate();
    // A plain start leaves the damaged file as it is; only the full check below restores it.
    EXPECT_EQ(m_view.statuses.last(), text(3));
    // Removing the previous list makes the full check write it anew.
    QFile::remove(clientFile(QStringLiteral("updater/OldList.lst")));
    workflow.Button_CheckAllFilesClick();
    EXPECT_EQ(readClient(QStringLiteral("system/data.pak")), UpdateServerFolder::noise(200000));
    EXPECT_EQ(m_view.statuses.last(), text(6));
    EXPECT_FALSE(m_view.checkAllEnabled);
    QFile oldList(clientFile(QStringLiteral("updater/OldList.lst")));
    ASSERT_TRUE(oldList.open(QIODevice::ReadOnly));
    // Two CRLF line ends, one for each of the two published files.
    EXPECT_EQ(oldList.readAll().count("\r\n"), 2);
}

TEST_F(WorkflowCycleTest, ClosingDuringADownloadLeavesTheObjectsUntilTheWorkUnwinds) {
    // Slow enough that the downloader reports progress in the middle of the big file: nginx
    // sends one second's worth at once, so each segment must be far larger than the rate.
    m_limitRate = QStringLiteral("200k");
    UpdateServerFolder folder = twoFiles();
    // 3000000 bytes at 200k a second take many seconds, which leaves time to close during the
    // download.
    folder.addFile(QStringLiteral("\\big.dat"), UpdateServerFolder::noise(3000000, 7), kDate);
    publish(folder);
    const QDir work(clientFile(QStringLiteral("updater")));
    int endProgramCalls = 0;
    QStringList packedAtEnd;
    // The hook lists the work files only on the first end request, before the work folder is
    // cleaned afterwards.
    platform::TerminateRequest::setEndProgramHook([&] {
        if (endProgramCalls++ == 0)
            packedAtEnd = work.entryList({QStringLiteral("$tmp*"), QStringLiteral("$part*")}, QDir::Files);
    });
    TUpdateWorkflow& workflow = makeWorkflow(configText({m_nginx->url()}));
    bool closed = false;
    // Closes once, only during the big file: its size is at least 3000000 and it has not fully
    // arrived.
    m_view.onDownloadProgress = [&](qint64 loaded, qint64 size) {
        if (!closed && size >= 3000000 && loaded < size) {
            closed = true;
            workflow.shutdown();
            // Right after shutdown the lists are still held, because the work in progress still
            // uses them.
            EXPECT_TRUE(workflow.holdsLists());
        }
    };
    workflow.RunUpdate();
    EXPECT_TRUE(closed);
    // The program is ended once, after the download was given up and cleaned away.
    EXPECT_EQ(endProgramCalls, 1);
    expectOnlyResumableLeft(packedAtEnd);
    // Once RunUpdate returns, the lists have been released.
    EXPECT_FALSE(workflow.holdsLists());
    EXPECT_TRUE(QFileInfo::exists(clientFile(QStringLiteral("updater/Kaldoria.ini"))));
    EXPECT_FALSE(m_view.statuses.contains(text(5)));
    // The file that was cut short is not installed.
    EXPECT_FALSE(QFileInfo::exists(clientFile(QStringLiteral("big.dat"))));
    // Files in flight leave no packed file behind and no record, unless a later run can take one
    // up: a file fetched in several ranges (a free connection may take over half of the last
    // one) keeps its control file beside it.
    expectOnlyResumableLeft(work.entryList({QStringLiteral("$tmp*"), QStringLiteral("$part*")}, QDir::Files));
    // A run cut short writes no previous list.
    EXPECT_FALSE(QFileInfo::exists(clientFile(QStringLiteral("updater/OldList.lst"))));
    // Later actions of the window do nothing once it has closed.
    workflow.Button_CheckAllFilesClick();
    workflow.LoadProxyList();
}

TEST_F(WorkflowCycleTest, StartGameInstallsTheAnsweringProxysSettingsAndStartsTheClient) {
    QTcpServer proxy;
    // Only the Eu proxy's address has a listener on the configured port, so it is the one that
    // answers.
    ASSERT_TRUE(proxy.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    writeClient(QStringLiteral("system_de/eu.ini"), "proxy settings");
    writeClient(QStringLiteral("system_de/kd.ini"), "old settings");
    // The game program is a shell script that writes its working folder and arguments to
    // started.txt.
    writeClient(QStringLiteral("system_de/kd.exe"), "#!/bin/sh\necho \"$PWD $*\" > started.txt\n");
    QFile::setPermissions(clientFile(QStringLiteral("system_de/kd.exe")), QFile::ReadOwner | QFile::ExeOwner);
    // The language Deutsch maps to system_de, where the proxy settings file and the program are
    // looked up.
    const QString extra = QStringLiteral("[config]\nlanguage_folder=English;system|Deutsch;system_de\n"
                                         "[gameproxys]\nuseproxy=true\nport=%1\nproxy=One|127.0.0.1|one.ini\n"
                                         "proxy=Two|127.0.0.2|two.ini\nproxy=Eu|127.0.0.3|eu.ini\n")
                              .arg(proxy.serverPort());
    TUpdateWorkflow& workflow = makeWorkflow(configText({}, extra));
    workflow.settings().langFolder = QStringLiteral("Deutsch");
    workflow.LoadProxyList();
    // The answering proxy's line is chosen from the three.
    EXPECT_EQ(workflow.proxyLine(), QStringLiteral("Eu|127.0.0.3|eu.ini"));
    workflow.Button_StartGameClick();
    // Starting the game copies the proxy's eu.ini over kd.ini in the language folder.
    EXPECT_EQ(readClient(QStringLiteral("system_de/kd.ini")), QByteArray("proxy settings"));
    const QString started = clientFile(QStringLiteral("system_de/started.txt"));
    QTimer poll; // the wait looks at its condition when an event arrives
    poll.start(20);
    // The wait dispatches events until the script's file has content, for at most 20000 ms.
    platform::waitWhileDispatching([&] { return QFileInfo::exists(started) && QFileInfo(started).size() > 0; },
                                   platform::CancelToken(), QDeadlineTimer(20000));
    QFile output(started);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    // The line ends with the folder system_de and the argument eu.ini: the game ran in the
    // language folder with the proxy's settings name.
    EXPECT_TRUE(output.readAll().trimmed().endsWith("system_de eu.ini"));
}

TEST_F(WorkflowCycleTest, NoProxyAnsweringIsReported) {
    // The only proxy's port has nothing listening, so no proxy answers.
    const QString extra =
        QStringLiteral("[gameproxys]\nuseproxy=true\nport=%1\nproxy=One|127.0.0.1|one.ini\n").arg(closedPort());
    TUpdateWorkflow& workflow = makeWorkflow(configText({}, extra));
    workflow.LoadProxyList();
    EXPECT_TRUE(workflow.proxyLine().isEmpty());
    // The same text is shown once as a message and stays as the last status.
    EXPECT_EQ(m_view.messages, QStringList{text(18)});
    EXPECT_EQ(m_view.statuses.last(), text(18));
}

} // namespace kaldoria::update
