#include "platform/linux/process/LinuxProcessSource.h"

#include "Helper/Shared/Files/SmallFile.h"
#include "Helper/Shared/Rusage/ProcStat.h"
#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/DirectoryEntries.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The cgroup of the unified hierarchy, else the one systemd keeps in the legacy layout.
QString cgroupPath(std::string_view text)
{
    std::string_view legacy;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with("0::")) return fromView(line.substr(3));
        if (const auto at = line.find(":name=systemd:"); at != std::string_view::npos)
            legacy = line.substr(at + 14);
    }
    return fromView(legacy);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// This app's pid when `root` is this machine's, else none (0 is no process's).
std::int32_t ownPid(const QString& root)
{
    return QDir::cleanPath(root) == QLatin1String("/") ? std::int32_t(::getpid()) : 0;
}

} // namespace

LinuxProcessSource::LinuxProcessSource(const QString& root, std::shared_ptr<DesktopEntries> entries)
    : root_(root), usage_(root.toStdString()), files_(usage_.procFd()), entries_(std::move(entries)),
      trafficOwners_(usage_.procFd(), ownPid(root)), listenerOwners_(usage_.procFd(), ownPid(root))
{
    while (root_.size() > 1 && root_.endsWith(QLatin1Char('/'))) root_.chop(1);
    if (root_ == QLatin1String("/")) root_.clear();
}

LinuxProcessSource::~LinuxProcessSource()
{
    if (snmpFd_ >= 0) ::close(snmpFd_);
}

QList<qint32> LinuxProcessSource::allPIDs()
{
    listing_.clear();
    forEachDirectoryEntry(usage_.procFd(), [&](std::string_view name) {
        if (const auto pid = pidFromName(name)) listing_.push_back(*pid);
    });
    std::sort(listing_.begin(), listing_.end());
    facts_.removeIf([&](auto it) { return !std::binary_search(listing_.cbegin(), listing_.cend(), it.key()); });
    files_.beginPass(listing_);
    listed_ = QList<qint32>(listing_.cbegin(), listing_.cend());
    return listed_;
}

ProcessReading LinuxProcessSource::read(qint32 pid)
{
    ProcessReading reading;
    const ProcessFileCache::Reading read = files_.read(pid);
    const std::optional<ProcStat>& stat = read.stat;
    if (stat) {
        reading.hasInfo = true;
        reading.ppid = stat->ppid;
        reading.startTime = LinuxUsageReader::ticksToNanoseconds(stat->startTime);
        Facts& facts = facts_[pid];
        if (facts.start != reading.startTime || facts.comm.isEmpty()) {
            facts = Facts{};
            facts.start = reading.startTime;
            facts.comm = fromView(stat->comm);
        }
        facts.ppid = stat->ppid;
        reading.comm = facts.comm;
    }
    reading.usage = read.usage;
    return reading;
}

LinuxProcessSource::Facts* LinuxProcessSource::facts(qint32 pid)
{
    const auto found = facts_.find(pid);
    if (found != facts_.end()) return &*found;
    return refreshFacts(pid);
}

LinuxProcessSource::Facts* LinuxProcessSource::refreshFacts(qint32 pid)
{
    read(pid);
    const auto found = facts_.find(pid);
    return found == facts_.end() ? nullptr : &*found;
}

QString LinuxProcessSource::readLink(qint32 pid, const char* name) const
{
    char path[64];
    char target[4096];
    const ssize_t length = ProcessFileCache::processPath(path, pid, name)
                               ? ::readlinkat(usage_.procFd(), path, target, sizeof target)
                               : -1;
    if (length <= 0 || size_t(length) >= sizeof target) return QString();
    return QString::fromUtf8(target, length);
}

QString LinuxProcessSource::path(qint32 pid)
{
    Facts* facts = this->facts(pid);
    if (!facts) return {};
    if (!facts->exeRead) {
        facts->exeRead = true;
        facts->exe = readLink(pid, "exe");
        // The kernel marks a replaced or removed executable; the path is still the program's.
        if (facts->exe.endsWith(QLatin1String(" (deleted)"))) facts->exe.chop(10);
        if (!facts->exe.startsWith(QLatin1Char('/'))) facts->exe.clear();
    }
    return facts->exe;
}

QString LinuxProcessSource::name(qint32 pid)
{
    Facts* facts = this->facts(pid);
    return facts ? facts->comm : QString();
}

std::optional<QString> LinuxProcessSource::workingDirectory(qint32 pid)
{
    const QString directory = readLink(pid, "cwd");
    if (!directory.startsWith(QLatin1Char('/'))) return std::nullopt;
    return directory;
}

std::optional<quint64> LinuxProcessSource::startTime(qint32 pid)
{
    // Always read afresh: callers use it to check that a pid still is the same process.
    Facts* facts = refreshFacts(pid);
    if (!facts || facts->start == 0) return std::nullopt;
    return facts->start;
}

std::optional<double> LinuxProcessSource::startSecondsSince1970(qint32 pid)
{
    if (!bootTime_) {
        // Read once; /proc/stat grows with the processor count, hence the roomy buffer.
        std::vector<char> buffer(256 * 1024);
        const auto text = SmallFile::readKernelFileAt(usage_.procFd(), "stat", buffer);
        const auto at = text ? text->find("\nbtime ") : std::string_view::npos;
        if (at != std::string_view::npos) {
            const std::string_view digits = text->substr(at + 7);
            quint64 seconds = 0;
            if (std::from_chars(digits.data(), digits.data() + digits.size(), seconds).ec == std::errc())
                bootTime_ = double(seconds);
        }
    }
    const std::optional<quint64> start = startTime(pid);
    if (!bootTime_ || !start) return std::nullopt;
    return *bootTime_ + double(*start / 1'000'000'000u);
}

QString LinuxProcessSource::launchedEntryID(qint32 pid)
{
    Facts* facts = this->facts(pid);
    if (!facts || !entries_) return {};
    if (!facts->launchedRead) {
        facts->launchedRead = true;
        if (!facts->cgroupRead) {
            facts->cgroupRead = true;
            char buffer[4096];
            const auto text = ProcessFileCache::readWhole(usage_.procFd(), pid, "cgroup", buffer);
            facts->cgroup = text ? cgroupPath(*text) : QString();
        }
        for (const QString& id : DesktopEntries::idsForUnit(lastComponent(facts->cgroup))) {
            if (entries_->byID(id)) {
                facts->launched = id;
                break;
            }
        }
    }
    return facts->launched;
}

std::optional<qint32> LinuxProcessSource::responsiblePID(qint32 pid)
{
    if (launchedEntryID(pid).isEmpty()) return std::nullopt;
    const QString group = facts_.constFind(pid)->cgroup;
    if (group.contains(QLatin1String(".."))) return std::nullopt;
    // The app's own process is the oldest one in its unit's cgroup.
    const QString procs = root_ + QStringLiteral("/sys/fs/cgroup") + group + QStringLiteral("/cgroup.procs");
    const std::optional<std::string> members = SmallFile::readKernelFile(QFile::encodeName(procs).constData(), 64 * 1024);
    if (!members) return std::nullopt;
    std::optional<qint32> oldest;
    quint64 oldestStart = 0;
    for (const QByteArray& line : QByteArray::fromStdString(*members).split('\n')) {
        bool ok = false;
        const qint32 member = line.toInt(&ok);
        if (!ok || member <= 0) continue;
        const Facts* facts = this->facts(member);
        if (!facts || facts->start == 0) continue;
        if (!oldest || facts->start < oldestStart) {
            oldest = member;
            oldestStart = facts->start;
        }
    }
    return oldest;
}

const DesktopEntry* LinuxProcessSource::entryOf(qint32 pid)
{
    if (!entries_) return nullptr;
    if (const Facts* facts = this->facts(pid); !facts || facts->entryRead) return facts ? facts->entry : nullptr;
    // Neither reads another process's facts, so the pid's own stay where they are.
    const QString launched = launchedEntryID(pid);
    const QString executable = launched.isEmpty() ? path(pid) : QString();
    const DesktopEntry* entry = !launched.isEmpty()    ? entries_->byID(launched)
                                : executable.isEmpty() ? nullptr
                                                       : entries_->byExecutable(executable);
    Facts& facts = facts_[pid];
    facts.entryRead = true;
    facts.entry = entry;
    return entry;
}

QList<RunningApplication> LinuxProcessSource::runningApplications()
{
    QList<RunningApplication> applications;
    if (!entries_) return applications;
    if (listed_.isEmpty()) allPIDs();
    // Oldest process of each launched app unit.
    QHash<QString, qint32> unitHead;
    for (const qint32 pid : std::as_const(listed_)) {
        if (launchedEntryID(pid).isEmpty()) continue;
        const Facts& facts = *facts_.constFind(pid);
        const auto head = unitHead.constFind(facts.cgroup);
        if (head == unitHead.cend() || facts.start < facts_.constFind(*head)->start) unitHead.insert(facts.cgroup, pid);
    }
    for (const qint32 pid : std::as_const(listed_)) {
        const DesktopEntry* entry = entryOf(pid);
        if (!entry) continue;
        const auto found = facts_.constFind(pid);
        if (found == facts_.cend()) continue;
        const quint64 start = found->start;
        const qint32 parent = found->ppid;
        // A child of the same app is part of it, not another instance.
        const bool head = !found->launched.isEmpty() ? unitHead.value(found->cgroup) == pid
                                                     : !facts_.contains(parent) || entryOf(parent) != entry;
        if (head) applications.append(RunningApplication{pid, entry->path, entry->id, start});
    }
    std::stable_sort(applications.begin(), applications.end(),
                     [](const RunningApplication& a, const RunningApplication& b) { return a.startTime < b.startTime; });
    return applications;
}

std::optional<BundleInfo> LinuxProcessSource::bundleInfo(const QString& bundlePath)
{
    const DesktopEntry* entry = entries_ ? entries_->byPath(bundlePath) : nullptr;
    if (!entry) return std::nullopt;
    return BundleInfo{entry->path, entry->id, entry->name};
}

std::vector<std::pair<qint32, TcpSocketEntry>> LinuxProcessSource::ownedSockets(std::vector<TcpSocketEntry> sockets,
                                                                                LinuxSocketOwners& owners, bool search)
{
    // Only our own processes' descriptors can be read, unless we run as root.
    const uid_t self = ::geteuid();
    if (self != 0)
        std::erase_if(sockets, [self](const TcpSocketEntry& socket) { return socket.uid != self; });
    std::vector<std::uint64_t> inodes;
    inodes.reserve(sockets.size());
    for (const TcpSocketEntry& socket : sockets) inodes.push_back(socket.inode);
    // The pass's listing serves unless a socket's owner is not among it (a process started since).
    if (listed_.isEmpty()) allPIDs();
    const auto& owner = owners.resolve(inodes, listed_, search, [this] { return allPIDs(); });
    std::vector<std::pair<qint32, TcpSocketEntry>> owned;
    owned.reserve(sockets.size());
    for (const TcpSocketEntry& socket : sockets) {
        const auto found = owner.constFind(socket.inode);
        if (socket.inode != 0 && found != owner.cend()) owned.emplace_back(*found, socket);
    }
    return owned;
}

std::optional<std::string> LinuxProcessSource::tcpActivity()
{
    if (snmpFd_ < 0) snmpFd_ = ::openat(usage_.procFd(), "net/snmp", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (snmpFd_ < 0) {
        ProcessFileCache::noteFailedOpen(errno);
        return std::nullopt;
    }
    char buffer[8192];
    ssize_t got = 0;
    do {
        got = ::pread(snmpFd_, buffer, sizeof buffer, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return std::nullopt;
    // The second "Tcp:" line holds the values, the first their names.
    const std::string_view text(buffer, std::size_t(got));
    const auto names = text.find("\nTcp: ");
    const auto values = names == std::string_view::npos ? names : text.find("\nTcp: ", names + 1);
    if (values == std::string_view::npos) return std::nullopt;
    const auto end = text.find('\n', values + 1);
    return std::string(text.substr(values + 1, end == std::string_view::npos ? end : end - values - 1));
}

QHash<qint32, NetworkBytes> LinuxProcessSource::networkCounters(bool placeNewSockets)
{
    // A socket's bytes received and acknowledged change only when a segment arrives, and a
    // connection opens or closes only with segments in or out: while the TCP counters stand
    // still the last dump holds. Read before the dump, so that a segment between the two
    // shows next time.
    std::optional<std::string> activity = tcpActivity();
    if (!activity || activity != trafficActivity_) {
        traffic_ = diag_.dump(LinuxSocketDiag::allStates, true);
        trafficActivity_ = std::move(activity);
    }
    QHash<qint32, NetworkBytes> counters;
    // The owners are found afresh from the pass's listing: a process may have ended and left
    // its sockets to another holder.
    for (const auto& [pid, socket] : ownedSockets(traffic_, trafficOwners_, placeNewSockets)) {
        // A loopback socket places its holder but adds nothing: traffic to this machine itself
        // never crosses an interface the machine figure counts.
        NetworkBytes& bytes = counters[pid];
        if (socket.loopback) continue;
        bytes.in = saturatingAdd(bytes.in, socket.bytesReceived);
        bytes.out = saturatingAdd(bytes.out, socket.bytesAcked);
    }
    return counters;
}

QHash<qint32, QList<int>> LinuxProcessSource::listeningPorts()
{
    QHash<qint32, QList<int>> ports;
    // A socket starts listening without a segment: listeners are always dumped. They are few
    // and rarely new, so their owners are always searched for.
    for (const auto& [pid, socket] : ownedSockets(diag_.dump(LinuxSocketDiag::listenOnly, false), listenerOwners_, true)) {
        QList<int>& list = ports[pid];
        if (!list.contains(socket.localPort)) list.append(socket.localPort);
    }
    for (QList<int>& list : ports) std::sort(list.begin(), list.end());
    return ports;
}

} // namespace orvalis
