/*
 * Runs the launcher's update workflow for the window, and prepare() must run first because it
 * builds the previous list that later steps dereference. prepare() fills the shared UpdateInputs.
 * Every later step reaches those inputs, the view, the report and the cancel token through m_run.
 * RunUpdate probes the configured servers, fetches the list from the first that gives one, picks
 * mirrors and runs the required-files update through PlanInstall, at most twice when the list
 * changed meanwhile. The check-all button then checks what that update left unchecked. Each entry
 * point holds a BusyScope, so a close action during a wait only marks m_closing, and the lists are
 * released when the outermost scope unwinds.
 */
#include "update/TUpdateWorkflow.h"
#include "update/ManifestFetch.h"
#include "update/PlanInstall.h"

#include "update/checks/TFullCheck.h"
#include "update/checks/TRequiredFilesCheck.h"
#include "update/manifest/ServerLayout.h"
#include "update/settings/CheckModeNames.h"
#include "update/settings/SettingsDataFile.h"
#include "update/signing/TrustResource.h"
#include "update/source/TServerSelector.h"

#include "download/ByteRate.h"
#include "launch/GameLauncher.h"
#include "launch/ProxyLine.h"
#include "launch/ProxyProbe.h"
#include "platform/PlantedLinks.h"
#include "platform/ProgramResources.h"
#include "platform/ProgramStarter.h"
#include "platform/SystemLanguage.h"
#include "platform/TerminateRequest.h"
#include "startup/InterfaceTexts.h"
#include "startup/LanguageFolderChoice.h"
#include "startup/tConfigData.h"
#include "startup/tDebugFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kaldoria::update {

using launch::GameLauncher;
using launch::ProxyProbe;
using platform::TerminateRequest;

// Marks update work in progress, so that a close action run from inside one of its waits
// leaves the downloader and the lists in place until the work has unwound.
class TUpdateWorkflow::BusyScope {
public:
    // Scopes nest, since entry points call each other (MainTimerTimer calls RunUpdate and
    // LoadProxyList), so m_busy counts the scopes open on the stack.
    explicit BusyScope(TUpdateWorkflow& owner) : m_owner(owner) { ++m_owner.m_busy; }
    ~BusyScope() {
        // Only the outermost scope releases, and only after shutdown() set m_closing; releasing
        // earlier would destroy the manifest and lists that a stage further up the stack still
        // works on.
        if (--m_owner.m_busy == 0 && m_owner.m_closing)
            m_owner.releaseObjects();
    }
    // A copy would run the destructor twice for one increment and leave m_busy unbalanced.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    TUpdateWorkflow& m_owner;
};

// m_run refers to m_in and m_report, which are declared before it and so exist when it is built;
// whatever prepare() later writes into m_in is seen by every stage through m_run.
TUpdateWorkflow::TUpdateWorkflow(UpdateView& view, startup::tConfigData& config, startup::tDebugFile* debugFile,
                                 const QStringList& arguments, const QString& programPath, QObject* parent)
    : QObject(parent), m_config(config), m_debugFile(debugFile), m_arguments(arguments),
      m_report(view), m_run{.inputs = m_in, .view = view, .report = m_report, .cancel = TerminateRequest::token()} {
    // Made absolute so that mainPath, derived from it in prepare(), is absolute too.
    m_in.ownProgramPath = QFileInfo(programPath).absoluteFilePath();
    if (m_debugFile)
        m_report.setLog([this](const QString& line) { m_debugFile->WriteErr(line); });
    // mid(1) skips the program path in front, so only a real argument can carry the restart
    // switch.
    m_in.restarted = arguments.mid(1).contains(kRestartedSwitch);
    m_restartSelf = [this] {
        // The new program takes over; this one ends as on a close action.
        QStringList arguments{kRestartedSwitch};
        // The command-line rate override is not saved, so the new program gets it as an argument
        // or it would be lost.
        if (m_rateOverride)
            arguments << QStringLiteral("--limit-rate") << download::byteRateText(*m_rateOverride);
        // Termination is requested only when the detached start succeeded; otherwise the handler
        // returns and the caller goes on with the remaining files.
        if (platform::ProgramStarter::startDetached(m_in.ownProgramPath, arguments, m_in.mainPath))
            TerminateRequest::request();
    };
}

TUpdateWorkflow::~TUpdateWorkflow() = default;

void TUpdateWorkflow::setRestartHandler(std::function<void()> restart) {
    // Replaces the default handler built in the constructor; an empty function makes takeOver()
    // save and then return without starting anything.
    m_restartSelf = std::move(restart);
}

void TUpdateWorkflow::takeOver() {
    // Saving comes first because a successful handler requests termination.
    m_previous->save();
    SaveIniFile();
    if (m_restartSelf)
        m_restartSelf();
}

// Order matters: the settings are loaded before the locks override them, and the proxy position is
// looked up after the locks, so a locked proxy resolves to automatic.
void TUpdateWorkflow::prepare() {
    m_in.mainPath = QFileInfo(m_in.ownProgramPath).absolutePath();
    m_in.tmpPath = m_in.mainPath + QStringLiteral("/updater");
    m_in.localSource = LocalSource::fromArguments(m_arguments);
    m_in.settings = UserSettingsFile::load(m_in.workFile(QStringLiteral("Kaldoria.ini")));
    applyLocks();
    chooseLanguage();
    // The game folder of the player's saved choice, or the configuration's first when the saved
    // name is none of its names: the same for the window and a run without one.
    m_in.settings.langFolder =
        startup::LanguageFolderChoice::choose(m_config.Config.LangFolder, m_in.settings.langFolder).langFolder;
    findProxyPosition();
    QFile::remove(m_in.ownProgramPath + QStringLiteral(".bak"));
    // The work folder is a real folder of the client: a link planted there is removed.
    platform::PlantedLinks::makeRealFolder(m_in.tmpPath);
    // The previous list lives in the work folder, so it is created only once that folder has been
    // made a real one.
    m_previous = std::make_unique<PreviousList>(m_in.tmpPath);
    m_previous->setCancelToken(m_run.cancel);
    loadDatConfig();
    loadTrustedKeys();
}

void TUpdateWorkflow::loadTrustedKeys() {
    const std::optional<QByteArray> resource =
        platform::ProgramResources::read(m_in.ownProgramPath, QString::fromLatin1(TrustResource::kName));
    // Without the resource, neither trustedKeys nor trustFailure is set, and the SHA-256 option
    // below stays off as well.
    if (!resource)
        return;
    trust::Result<std::vector<trust::TrustedKey>> keys = TrustResource::parse(*resource);
    // A resource that cannot be parsed records trustFailure but still turns on the SHA-256 digest
    // below.
    if (keys.ok())
        m_in.trustedKeys = std::move(keys).value();
    else
        m_in.trustFailure = QStringLiteral("the launcher's trusted keys cannot be read: ") + keys.error();
    // Packed files are checked against their signed SHA-256, computed while they arrive.
    m_in.fetchOptions.digest = download::FileDigest::Sha256;
}

// Each lock replaces the user's saved value with a fixed one before any other step reads the
// settings; SaveIniFile later writes these locked values back.
void TUpdateWorkflow::applyLocks() {
    const startup::tConfigRecord& c = m_config.Config;
    if (!c.UserCan_ChangeProxy)
        m_in.settings.selProxy = QStringLiteral("Auto");
    if (!c.UserCan_ChangeDriveType)
        m_in.settings.driveType = QStringLiteral("HDD");
    if (!c.UserCan_ChangeCheckMethod)
        m_in.settings.checkMode = CheckModeNames::hard();
    if (!c.UserCan_ChangeAutoClose)
        m_in.settings.autoClose = c.DefaultAutoClose;
}

// The saved name is looked up in lowercase; when it is absent or yields 0, the system language is
// applied and m_langConst takes the configuration's LangNum instead.
void TUpdateWorkflow::chooseLanguage() {
    if (m_in.settings.language)
        m_langConst = m_config.GetLanguageIdByName(m_in.settings.language->toLower());
    if (m_langConst != 0) {
        m_config.SetLanguageArray(m_langConst, startup::InterfaceTexts);
    } else {
        m_config.SetLanguageArray(platform::systemLanguageId(), startup::InterfaceTexts);
        m_langConst = m_config.LangNum;
    }
}

// m_proxyIdx is 1-based into ProxyServers.Servers, with 0 for automatic or no match; selProxy is
// stored trimmed and lowercased, which LoadProxyList relies on.
void TUpdateWorkflow::findProxyPosition() {
    m_in.settings.selProxy = m_in.settings.selProxy.trimmed().toLower();
    m_proxyIdx = 0;
    if (m_in.settings.selProxy == QLatin1String("auto"))
        return;
    const QStringList& proxies = m_config.ProxyServers.Servers;
    // The loop does not stop at a match, so the last line with the name wins: names a, b, b with
    // choice "b" give index 3.
    for (qsizetype i = 0; i < proxies.size(); ++i) {
        if (launch::ProxyLine::parse(proxies.at(i)).name.toLower() == m_in.settings.selProxy)
            m_proxyIdx = static_cast<int>(i) + 1;
    }
}

void TUpdateWorkflow::loadDatConfig() {
    const QString path = m_in.workFile(QStringLiteral("Kaldoria.dat"));
    // A missing file is no error; only one that exists and cannot be read is logged, and
    // preparation goes on.
    if (QFileInfo::exists(path) && !SettingsDataFile::read(path))
        m_run.log(QStringLiteral("Damaged settings data file ignored: Kaldoria.dat"));
}

void TUpdateWorkflow::MainTimerTimer() {
    if (m_closing)
        return;
    // One scope spans both steps, so a close during the proxy probe still defers the release until
    // both have returned.
    BusyScope busy(*this);
    RunUpdate();
    if (m_run.cancel.isCancelled())
        return; // RunUpdate has ended the program
    LoadProxyList();
}

void TUpdateWorkflow::RunUpdate() {
    if (m_closing)
        return;
    BusyScope busy(*this);
    // A run again (the window's retry) is judged on its own: what it cannot do counts anew.
    m_report.startRun();
    applyRateLimit();
    TServerSelector::Options options;
    options.usePing = m_config.UpdateServers.UsePing;
    options.randomSelect = m_config.UpdateServers.RandomSelect;
    if (m_debugFile)
        options.log = [this](const QString& line) { m_run.log(line); };
    options.cancel = m_run.cancel;
    // Every run asks every configured server again: one that failed the last probe may answer
    // by the time the player retries.
    if (!m_configuredServers)
        m_configuredServers = m_config.UpdateServers.Servers;
    // The selector edits m_config's list in place, so the list is reset from the copy taken on the
    // first run; `configured` keeps the full order for tryOrder.
    m_config.UpdateServers.Servers = *m_configuredServers;
    const QStringList configured = *m_configuredServers;
    const QString chosen = TServerSelector::CheckUpdateServers(m_config.UpdateServers.Servers, options);
    if (endIfTerminated())
        return;
    // The order may hold servers that the probe dropped; fetchList gives those a single attempt.
    QStringList servers = TServerSelector::tryOrder(chosen, m_config.UpdateServers.Servers, configured);
    if (servers.isEmpty()) {
        reportNoList(QStringLiteral("no update server is configured"));
        return;
    }
    // In local-source mode the list comes from the local folder, whichever server was chosen.
    if (m_in.localSource.enabled)
        servers = servers.mid(0, 1);
    m_run.view.setStatusText(m_run.text(startup::TextEntry::FetchingList));
    const QString failure = fetchList(servers);
    if (endIfTerminated())
        return;
    if (!failure.isEmpty()) {
        reportNoList(failure);
        return;
    }
    // Mirrors come from the servers that survived the probe.
    chooseMirrors(m_config.UpdateServers.Servers);
    updateRequired();
    endIfTerminated();
}

void TUpdateWorkflow::updateRequired() {
    bool updated = false;
    PlanInstall::Failures failures;
    // A publish during the update shows as files that differ from the list: when the list
    // changed meanwhile, the update goes on once more with the new one, which also brings again
    // the files installed from the old one that it changed.
    for (int pass = 1; pass <= 2; ++pass) {
        m_run.view.setStepProgress(0, 0);
        m_in.check.applyFrom(m_in.settings.checkMode, m_in.settings.driveType);
        TRequiredFilesCheck::Found found = TRequiredFilesCheck(m_run, *m_manifest, *m_previous).CheckingRequiredFiles();
        m_unchecked = std::move(found.unchecked);
        if (m_run.cancel.isCancelled())
            return;
        // Accumulated across passes, so a second pass that fetches nothing still reports that an
        // update took place.
        updated = updated || !found.plan.fetch.empty();
        std::optional<PlanInstall::Failures> stale =
            PlanInstall(m_run, *m_manifest, *m_previous, [this] { takeOver(); }).required(found.plan);
        // Nothing means cancelled or taken over: the status line and the save in finishRequired
        // are skipped.
        if (!stale)
            return;
        failures = std::move(*stale);
        // Two passes at most: failures on the second pass are reported as they stand.
        if (failures.empty() || pass == 2)
            break;
        // The next pass reads the previous list again: what this one installed goes with it.
        m_previous->save();
        // An unchanged or unavailable list ends the loop, and the first pass's failures are
        // reported.
        if (!takeChangedList())
            break;
    }
    PlanInstall(m_run, *m_manifest, *m_previous, [this] { takeOver(); }).finishRequired(updated, failures);
}

bool TUpdateWorkflow::takeChangedList() {
    trust::Result<Manifest> fetched = ManifestFetch(m_run).fetch();
    if (m_run.cancel.isCancelled())
        return false;
    if (!fetched.ok()) {
        m_run.log(QStringLiteral("The file list could not be fetched again: ") + fetched.error());
        return false;
    }
    // Equal sections mean the failures are not explained by a publish: the list file in the main
    // folder is deleted and the current manifest stays.
    if (fetched.value().sections == m_manifest->sections) {
        QFile::remove(m_in.mainPath + QLatin1Char('/') + ServerLayout::list());
        return false;
    }
    m_run.log(QStringLiteral("The file list changed on the server during the update: going on with the new one"));
    m_manifest = std::make_unique<Manifest>(std::move(fetched).value());
    return true;
}

QString TUpdateWorkflow::fetchList(const QStringList& servers) {
    // Reset first, so after a total failure no list from an earlier run survives and the check-all
    // button finds none.
    m_manifest.reset();
    QString failure;
    const download::FetchOptions usual = m_in.fetchOptions;
    for (const QString& server : servers) {
        // Logged only after a failure, so the first server is not announced.
        if (!failure.isEmpty())
            m_run.log(QStringLiteral("Trying the next update server: ") + server);
        m_in.URLMain = server;
        // A server that has just failed the probe is asked for the list once before the next.
        if (!m_config.UpdateServers.Servers.contains(server)) {
            m_in.fetchOptions.attemptsPerRange = 1;
            m_in.fetchOptions.extraRounds = 0;
        }
        trust::Result<Manifest> fetched = ManifestFetch(m_run).fetch();
        // Restored after every attempt, so the single-attempt setting never carries over to the
        // next server.
        m_in.fetchOptions = usual;
        if (m_run.cancel.isCancelled())
            return QStringLiteral("cancelled");
        if (fetched.ok()) {
            m_manifest = std::make_unique<Manifest>(std::move(fetched).value());
            return {};
        }
        failure = fetched.error();
        m_run.log(QStringLiteral("No file list from ") + server + QStringLiteral(": ") + failure);
    }
    // With no servers this would return an empty text, read as success; RunUpdate rules that out
    // beforehand.
    return failure;
}

void TUpdateWorkflow::chooseMirrors(const QStringList& answered) {
    m_in.mirrors.clear();
    if (m_in.localSource.enabled)
        return;
    for (const QString& server : answered) {
        // Blanks, URLMain and repeats are skipped: answered A, B, A and a blank, with URLMain A,
        // give mirrors B.
        if (!server.trimmed().isEmpty() && server != m_in.URLMain && !m_in.mirrors.contains(server))
            m_in.mirrors.append(server);
    }
    if (!m_in.mirrors.isEmpty())
        m_run.log(QStringLiteral("Update servers taking part: ") + m_in.URLMain + QStringLiteral(", ") +
                  m_in.mirrors.join(QStringLiteral(", ")));
}

void TUpdateWorkflow::reportNoList(const QString& reason) {
    // Button_CheckAllFilesClick does nothing while this flag is set; the start button is enabled
    // again below so the player can retry.
    m_report.setListMissing();
    m_run.log(QStringLiteral("The file list could not be fetched: ") + reason);
    m_run.view.reportFailure(ServerLayout::packedList(), reason);
    m_run.view.showMessage(m_run.text(startup::TextEntry::NoUpdateServer));
    m_run.view.setStatusText(m_run.text(startup::TextEntry::NoUpdateServer));
    m_run.view.setStartButtonEnabled(true);
}

bool TUpdateWorkflow::endIfTerminated() {
    if (!m_run.cancel.isCancelled())
        return false;
    TerminateRequest::endProgram();
    return true;
}

void TUpdateWorkflow::Button_CheckAllFilesClick() {
    // The downloader and the lists serve one check or update at a time.
    if (m_closing || m_busy > 0)
        return;
    // Without the server's list there is nothing to check against.
    if (m_report.listMissing())
        return;
    BusyScope busy(*this);
    applyRateLimit();
    // Taken before the check, so the outcome counts only the failures of this check.
    const int failuresBefore = m_report.failedFiles();
    m_in.check.applyFrom(m_in.settings.checkMode, m_in.settings.driveType);
    // Before the first list there is nothing to check.
    std::optional<FilePlan> plan;
    // m_unchecked exists only after a required-files check; without it no plan is made, yet the
    // finished status is still reported.
    if (m_manifest && m_unchecked)
        plan = TFullCheck(m_run, *m_manifest, *m_previous, m_unchecked).CheckingAllFiles();
    // all() is false only when the launcher closes meanwhile, and then no status is reported.
    if (plan && !PlanInstall(m_run, *m_manifest, *m_previous, [this] { takeOver(); }).all(*plan)) {
        endIfTerminated();
        return;
    }
    if (endIfTerminated())
        return;
    m_report.reportOutcome(startup::TextEntry::FullCheckFinished, failuresBefore);
}

void TUpdateWorkflow::applyRateLimit() {
    // Read at each run or check, so a setting changed in between takes effect; an override of 0
    // still wins and means no limit.
    m_in.fetchOptions.maxBytesPerSecond = m_rateOverride.value_or(m_in.settings.limitRate);
}

void TUpdateWorkflow::LoadProxyList() {
    if (m_closing)
        return;
    BusyScope busy(*this);
    // Cleared first, so when proxies are off or none answers, the game starts with an empty proxy
    // line.
    m_proxyLine.clear();
    const startup::tGameProxysRecord& proxies = m_config.ProxyServers;
    if (!proxies.UseProxy)
        return;
    ProxyProbe probe;
    probe.setCancelToken(m_run.cancel);
    QString result;
    startup::TextEntry failureEntry = startup::TextEntry::NoGameServer;
    if (m_in.settings.selProxy.toLower() == QLatin1String("auto")) {
        result = probe.CheckProxyServers(proxies.Servers, proxies.Port);
    } else {
        failureEntry = startup::TextEntry::GameServerSilent;
        // A named proxy that was never found leaves the index at 0, so nothing is probed, and the
        // player hears that the chosen server is silent.
        if (m_proxyIdx > 0 && m_proxyIdx <= proxies.Servers.size()) {
            const QString line = proxies.Servers.at(m_proxyIdx - 1);
            if (!line.isEmpty())
                result = probe.CheckProxyServers({line}, proxies.Port);
        }
    }
    if (endIfTerminated())
        return;
    if (result.isEmpty()) {
        m_run.view.showMessage(m_run.text(failureEntry));
        m_run.view.setStatusText(m_run.text(failureEntry));
        return;
    }
    m_proxyLine = result;
}

void TUpdateWorkflow::chooseProxy(int index, const QString& displayed) {
    if (m_closing)
        return;
    BusyScope busy(*this);
    // Stored before the range check, so 0 (automatic) is kept without a probe; m_proxyLine is left
    // as it was then, and also when the probe fails.
    m_proxyIdx = index;
    m_in.settings.selProxy = displayed;
    const QStringList& servers = m_config.ProxyServers.Servers;
    if (index < 1 || index > servers.size())
        return;
    ProxyProbe probe;
    probe.setCancelToken(m_run.cancel);
    const QString result = probe.CheckProxyServers({servers.at(index - 1)}, m_config.ProxyServers.Port);
    if (endIfTerminated())
        return;
    if (result.isEmpty()) {
        m_run.view.showMessage(m_run.text(startup::TextEntry::GameServerSilent));
        m_run.view.setStatusText(m_run.text(startup::TextEntry::GameServerSilent));
        return;
    }
    m_proxyLine = result;
}

std::optional<QString> TUpdateWorkflow::gameProgramMissing() const {
    const QString folder = GameLauncher::clientFolder(m_config.Config.LangFolder, m_in.settings.langFolder);
    if (QFileInfo(GameLauncher::programPath(m_in.mainPath, folder)).isFile())
        return std::nullopt;
    const QString program = folder + QStringLiteral("/kd.exe");
    const QString text = startup::interfaceTextOrDefault(startup::TextEntry::NoGameProgram);
    // A text with %1 gets the path in place of it; otherwise the path is appended after a colon.
    return text.contains(QStringLiteral("%1")) ? QString(text).replace(QStringLiteral("%1"), program)
                                               : text + QStringLiteral(": ") + program;
}

void TUpdateWorkflow::Button_StartGameClick() {
    if (const std::optional<QString> missing = gameProgramMissing()) {
        m_run.log(*missing);
        m_run.view.showMessage(*missing);
        return;
    }
    GameLauncher::Choice choice;
    choice.mainPath = m_in.mainPath;
    choice.langFolderPairs = m_config.Config.LangFolder;
    choice.langFolder = m_in.settings.langFolder;
    choice.useProxy = m_config.ProxyServers.UseProxy;
    choice.proxyLine = m_proxyLine;
    GameLauncher::start(choice);
    // Shuts down only after the start call has returned.
    if (m_in.settings.autoClose)
        shutdown();
}

void TUpdateWorkflow::SaveIniFile() {
    // A copy, so the language and window position written to the file do not alter m_in.settings.
    UserSettings s = m_in.settings;
    s.language = m_config.LangName;
    // Without a reported position, the saved position in the settings is kept.
    if (const std::optional<QPoint> position = m_run.view.windowPosition()) {
        s.mainLeft = position->x();
        s.mainTop = position->y();
    }
    // Skipped while tmpPath is empty, that is before prepare() has run.
    if (!m_in.tmpPath.isEmpty() && !UserSettingsFile::save(m_in.workFile(QStringLiteral("Kaldoria.ini")), s))
        m_run.log(QStringLiteral("The user settings could not be saved: Kaldoria.ini"));
}

void TUpdateWorkflow::shutdown() {
    SaveIniFile();
    // Every handler returns at once from here on, so nothing can start new work on the lists.
    m_closing = true;
    // With work waiting beneath the caller, the release is left to the outermost BusyScope.
    if (m_busy == 0)
        releaseObjects();
    TerminateRequest::request();
}

void TUpdateWorkflow::releaseObjects() {
    // Afterwards holdsLists() is false; the m_closing checks keep later handlers from
    // dereferencing these pointers.
    m_previous.reset();
    m_unchecked.reset();
    m_manifest.reset();
}

} // namespace kaldoria::update
