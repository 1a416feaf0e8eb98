/*
 * Holds file records keyed by name, the key being the name with control characters trimmed and
 * letters lowered. An unsorted list keeps entries in the order they were added and allows repeated
 * keys. A sorted list keeps its keys unique: it holds a key-ordered prefix of m_ordered entries,
 * then a tail of pending entries whose keys m_pendingKeys records, and settle() sorts that tail
 * and merges it in. Every read or removal by position settles first, so an id is a position in key
 * order and may change when entries are added. Records load from and save to text, one
 * ListLineFormat line each.
 */
#include "filelist/TFileList.h"

#include "filelist/ListLineFormat.h"
#include "platform/FileSync.h"
#include "platform/NativePath.h"
#include "platform/PlantedLinks.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace kaldoria::filelist {

namespace {

// Compares UTF-16 code units with no locale; keys are already lower case, so this gives one fixed
// order.
bool keyLess(const QString& a, const QString& b) {
    return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
}

const QString& keyOf(const QString& key) {
    return key;
}
// These overloads let byKey compare an Entry with a bare key, as the lower_bound searches need.
template <typename Entry> const QString& keyOf(const Entry& entry) {
    return entry.key;
}

// One order for entries and keys alike, for sorting and for searching.
constexpr auto byKey = [](const auto& a, const auto& b) { return keyLess(keyOf(a), keyOf(b)); };

} // namespace

TFileList::TFileList(bool isSorted) : m_sorted(isSorted) {}

TFileList::~TFileList() {
    Clear();
}

// Names that differ only in letter case share one key.
QString TFileList::KeyOf(const QString& name) {
    return platform::TextCodec::trimControls(name).toLower();
}

// store moves the item out only when it takes it. The caller therefore gets back null when the
// item went in, and the item itself when a sorted list already held its key; an unsorted list
// always takes it.
std::unique_ptr<TFileItem> TFileList::AddItem(const QString& name, std::unique_ptr<TFileItem> item) {
    if (item)
        store(KeyOf(name), item);
    return item;
}

// Once cancelled, new records are dropped; a sorted list also drops a record whose key it already
// holds.
void TFileList::AddItemSimple(const QString& name, const QString& hash, const QString& hashPacked, qint64 size,
                              TDateTime date) {
    if (m_cancel.isCancelled())
        return;
    auto item = std::make_unique<TFileItem>();
    item->Content = TFileRecord{name, hash, hashPacked, size, date};
    store(KeyOf(name), item);
}

void TFileList::Assign(const TFileList& source) {
    if (&source == this)
        return;
    Clear();
    source.settle();
    // Items are copied one by one, so the two lists share no item.
    m_entries.reserve(source.m_entries.size());
    for (const Entry& entry : source.m_entries)
        m_entries.push_back(Entry{entry.key, std::make_unique<TFileItem>(*entry.item)});
    if (!m_sorted)
        return;
    // Order all at once (a sorted source already is), then keep the first entry of each key.
    if (!source.m_sorted) {
        std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
    }
    const auto sameKey = [](const Entry& a, const Entry& b) { return a.key == b.key; };
    // After the stable sort, equal keys sit together in source order, so unique keeps the one that
    // came first; an unsorted target keeps every entry.
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), sameKey), m_entries.end());
    m_ordered = m_entries.size();
}

void TFileList::AddItemEmpty(const QString& name) {
    AddItemSimple(name, ZeroDigest(), ZeroDigest(), 0, 0);
}

void TFileList::store(QString key, std::unique_ptr<TFileItem>& item) {
    if (!m_sorted) {
        m_entries.push_back(Entry{std::move(key), std::move(item)});
        return;
    }
    // A key already waiting in the tail, or found in the ordered prefix just below, is refused and
    // the item stays with the caller.
    if (m_pendingKeys.contains(key))
        return;
    const auto orderedEnd = m_entries.begin() + qsizetype(m_ordered);
    const auto at = std::lower_bound(m_entries.begin(), orderedEnd, key, byKey);
    if (at != orderedEnd && at->key == key)
        return;
    // A key that belongs at or near the end (lists written in key order, results that finish
    // almost in key order) goes straight to its place; others wait to be merged in.
    constexpr qsizetype nearEnd = 64;
    // With nothing pending, the ordered prefix ends the vector, so the insert moves at most 64
    // entries; once one key has to wait, every later key waits too until the next settle.
    if (m_pendingKeys.isEmpty() && orderedEnd - at <= nearEnd) {
        m_entries.insert(at, Entry{std::move(key), std::move(item)});
        ++m_ordered;
        return;
    }
    m_pendingKeys.insert(key);
    m_entries.push_back(Entry{std::move(key), std::move(item)});
}

// Called from const readers; it changes only the order of the entries, never which ones or how
// many.
void TFileList::settle() const {
    if (!m_sorted || m_ordered == m_entries.size())
        return;
    const auto middle = m_entries.begin() + qsizetype(m_ordered);
    std::stable_sort(middle, m_entries.end(), byKey);
    std::inplace_merge(m_entries.begin(), middle, m_entries.end(), byKey);
    m_ordered = m_entries.size();
    m_pendingKeys.clear();
}

// Gives a position in the settled order, or -1; in an unsorted list it is the first entry with the
// key.
int TFileList::find(const QString& key) const {
    settle();
    if (m_sorted) {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, byKey);
        return it != m_entries.end() && it->key == key ? int(it - m_entries.begin()) : -1;
    }
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
    return it != m_entries.end() ? int(it - m_entries.begin()) : -1;
}

int TFileList::GetId(const QString& name) const {
    return find(KeyOf(name));
}

TFileItem* TFileList::GetItemByName(const QString& name) const {
    return GetItemByID(GetId(name));
}

// The range check needs no settle, since settling never changes the count.
TFileItem* TFileList::GetItemByID(int id) const {
    if (id < 0 || id >= Count())
        return nullptr;
    settle();
    return m_entries[std::size_t(id)].item.get();
}

QString TFileList::Key(int id) const {
    if (id < 0 || id >= Count())
        return {};
    settle();
    return m_entries[std::size_t(id)].key;
}

void TFileList::DeleteById(int id) {
    if (id < 0 || id >= Count())
        return;
    settle();
    m_entries.erase(m_entries.begin() + id);
    // The list was settled before erasing, so every remaining entry is in order and no tail is
    // pending.
    if (m_sorted)
        m_ordered = m_entries.size();
}

void TFileList::DeleteByName(const QString& name) {
    const int id = GetId(name);
    if (id >= 0)
        DeleteById(id);
}

void TFileList::Clear() {
    m_entries.clear();
    m_ordered = 0;
    m_pendingKeys.clear();
}

int TFileList::Count() const {
    return int(m_entries.size());
}

void TFileList::SetSorted(bool sort) {
    if (sort == m_sorted)
        return;
    settle(); // the present order of a sorted list is its key order
    m_sorted = sort;
    // When switching off, the present order stays as the entry order; when switching on, the whole
    // vector is re-sorted below.
    m_ordered = 0;
    m_pendingKeys.clear();
    if (!sort)
        return;
    // Repeated keys from the unsorted time stay; sorting is stable, so the first stays first.
    std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
    m_ordered = m_entries.size();
}

void TFileList::SwapItems(int id1, int id2) {
    // A sorted list refuses swaps, which would break its key order; out-of-range ids do nothing.
    if (m_sorted || id1 < 0 || id2 < 0 || id1 >= Count() || id2 >= Count())
        return;
    std::swap(m_entries[std::size_t(id1)], m_entries[std::size_t(id2)]);
}

Status TFileList::LoadFromStrings(const QStringList& source) {
    Clear();
    for (const QString& line : source) {
        ListLineFormat::Parsed parsed = ListLineFormat::parse(line);
        // Loading stops at the first line that fails to parse, and the lines before it stay in the
        // list.
        if (!parsed.error.isEmpty())
            return Status::failure(parsed.error);
        const TFileRecord& r = parsed.record;
        AddItemSimple(r.Name, r.Hash, r.HashPacked, r.Size, r.Date);
    }
    return Status::success();
}

Status TFileList::LoadFromFile(const QString& filename) {
    QFile file(platform::nativePath(filename));
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Cannot open file %1").arg(filename));
    const QByteArray bytes = file.readAll();
    // readAll itself gives no sign of a failed read, so the device's error is checked.
    if (file.error() != QFileDevice::NoError)
        return Status::failure(QStringLiteral("Cannot read file %1").arg(filename));
    return LoadFromStrings(platform::TextCodec::decodeLines(bytes));
}

void TFileList::SaveToStrings(QStringList* target) const {
    if (!target)
        return;
    // Settled so that a sorted list is written in key order.
    settle();
    target->clear();
    target->reserve(qsizetype(m_entries.size()));
    for (const Entry& entry : m_entries)
        target->append(ListLineFormat::format(entry.item->Content));
}

Status TFileList::SaveToFile(const QString& filename) const {
    QStringList lines;
    SaveToStrings(&lines);
    const QByteArray text = platform::TextCodec::encodeLines(lines);
    // A file that already holds exactly these bytes is left alone and not rewritten.
    if (platform::holdsExactly(platform::nativePath(filename), text))
        return Status::success();
    // QSaveFile writes through a symbolic link; a link planted at the list's name goes first.
    platform::PlantedLinks::removeLink(platform::nativePath(filename));
    QSaveFile file(platform::nativePath(filename));
    // Unbuffered: a failed write (a full disk) must fail commit(), which a failed flush of
    // buffered data does not.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Status::failure(QStringLiteral("Cannot create file %1").arg(filename));
    file.write(text);
    if (!platform::commitToDisk(file))
        return Status::failure(QStringLiteral("Cannot write file %1").arg(filename));
    return Status::success();
}

} // namespace kaldoria::filelist
