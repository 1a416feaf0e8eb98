#include "WorkflowFixture.h"

#include "TestFiles.h"

using kaldoria::testsupport::UpdateServerFolder;

namespace kaldoria::update {

namespace {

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

} // namespace kaldoria::update
