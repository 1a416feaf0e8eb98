#include "WorkflowFixture.h"

#include "TestFiles.h"
#include "VarnishServer.h"

using kaldoria::testsupport::UpdateServerFolder;
using kaldoria::testsupport::VarnishServer;

namespace kaldoria::update {

namespace {

// The operator's advice for a server behind a cache: the list and its signature change in place
// on every publish, so a cache must check with the server before it hands them out.
const QString kListLocations =
    QStringLiteral("location ~ ^/updater\\.(lst\\.kdz|sig)$ { add_header Cache-Control \"no-cache\"; }");

const QStringList kNames = {QStringLiteral("\\data\\a.pak"), QStringLiteral("\\data\\b.pak"),
                            QStringLiteral("\\c.ini")};

// One published version of a client of three files; `version` is in every file's bytes.
UpdateServerFolder version(char version) {
    UpdateServerFolder folder;
    for (int i = 0; i < kNames.size(); ++i)
        folder.addFile(kNames[i], QByteArray(20000 + i, version) + UpdateServerFolder::noise(3000, quint32(i)));
    return folder;
}

// The access log's lines of requests for `path` ("/data/a.pak.kdz").
QStringList requestsFor(const QStringList& log, const QString& path) {
    QStringList found;
    for (const QString& line : log) {
        if (line.split(QLatin1Char(' ')).value(1) == path)
            found << line;
    }
    return found;
}

} // namespace

class WorkflowCacheTest : public WorkflowFixture {
protected:
    void expectVersion(char expected) const {
        UpdateServerFolder folder = version(expected);
        for (const QString& name : kNames)
            EXPECT_EQ(readClient(UpdateServerFolder::serverPath(name)), folder.file(name).content)
                << name.toStdString();
    }
    QString archiveMd5(const QString& name) const {
        return UpdateServerFolder::md5(testsupport::readFileBytes(serverFile(UpdateServerFolder::serverPath(name)) +
                                                                  QStringLiteral(".kdz")))
            .toLower();
    }
};

// The list asks every cache on the way to check with the server; an archive or a chunk index
// is asked for under the digest the list gives it, so that no cache can answer with a copy it
// kept for another list.
TEST_F(WorkflowCacheTest, ListIsAskedFreshArchivesUnderTheirDigest) {
    publish(version('1'));
    TUpdateWorkflow& workflow = runUpdate();
    ASSERT_EQ(workflow.failedFiles(), 0);
    const QStringList log = m_nginx->accessLog();

    const QStringList list = requestsFor(log, QStringLiteral("/updater.lst.kdz"));
    ASSERT_FALSE(list.isEmpty()) << log.join(u'\n').toStdString();
    for (const QString& line : list)
        EXPECT_TRUE(line.endsWith(QStringLiteral("\"-\" \"no-cache\" \"no-cache\""))) << line.toStdString();
    for (const QString& name : kNames) {
        const QString path = QLatin1Char('/') + UpdateServerFolder::serverPath(name);
        const QStringList archive = requestsFor(log, path + QStringLiteral(".kdz"));
        ASSERT_FALSE(archive.isEmpty()) << name.toStdString();
        for (const QString& line : archive) {
            EXPECT_TRUE(line.endsWith(QStringLiteral("\"md5=%1\" \"-\" \"-\"").arg(archiveMd5(name))))
                << line.toStdString();
        }
        const QString fileMd5 = UpdateServerFolder::md5(version('1').file(name).content).toLower();
        for (const QString& line : requestsFor(log, path + QStringLiteral(".kdc")))
            EXPECT_TRUE(line.contains(QStringLiteral("\"md5=%1\"").arg(fileMd5))) << line.toStdString();
    }
}

// A caching proxy with its default rules between the launcher and the server, the server set
// up as the operator's advice says: after a publish over the old folder, the next start sees the
// new list and installs the new version, though the cache still holds every archive of the old
// one under its old address.
TEST_F(WorkflowCacheTest, PublishIsSeenThroughACacheAndNoStaleArchiveIsInstalled) {
    if (!VarnishServer::available())
        GTEST_SKIP() << "varnishd is not installed";
    m_locations = kListLocations;
    publish(version('1'));
    VarnishServer cache(m_nginx->port());
    ASSERT_TRUE(cache.start()) << cache.errorText().toStdString();
    const QString config = configText({cache.url()});

    makeWorkflow(config).RunUpdate();
    ASSERT_EQ(m_workflow->failedFiles(), 0);
    expectVersion('1');

    publish(version('2'));
    m_nginx->clearAccessLog();
    m_view = RecordingView();
    TUpdateWorkflow& workflow = makeWorkflow(config);
    workflow.RunUpdate();
    EXPECT_EQ(workflow.failedFiles(), 0);
    expectVersion('2');
    EXPECT_EQ(m_view.statuses.last(), text(5));
    // Each new archive came from the server once, through the cache.
    const QStringList log = m_nginx->accessLog();
    for (const QString& name : kNames) {
        const QString path = QLatin1Char('/') + UpdateServerFolder::serverPath(name) + QStringLiteral(".kdz");
        EXPECT_EQ(requestsFor(log, path).size(), 1) << log.join(u'\n').toStdString();
    }
}

} // namespace kaldoria::update
