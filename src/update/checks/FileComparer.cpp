/*
 * Decides whether a listed file is current and carries out what that decision implies. compare has
 * no side effects: a file not on disk is never current, level 0 trusts only the previous list's
 * hash, and levels 1 and 2 go through measuredEqual. check looks up the previous list's record by
 * the listed name, calls compare, then records the listed file and stamps its date as the verdict
 * says.
 */
#include "update/checks/FileComparer.h"

#include "platform/FileTimes.h"

namespace kaldoria::update {

using filelist::TFileRecord;

namespace {

bool measuredEqual(int level, const TFileRecord* measured, const TFileRecord& listed) {
    if (!measured)
        return false;
    if (level == 2)
        return measured->Hash == listed.Hash;
    // The local date is read back through the zone's rules, which move a time the zone
    // skips; the list's date is compared as it reads back.
    return measured->Size == listed.Size && measured->Date == platform::dateAsStored(listed.Date);
}

} // namespace

FileComparer::Verdict FileComparer::compare(int level, const TFileRecord* measured, const TFileRecord& listed,
                                            const TFileRecord* previous, bool onDisk) {
    Verdict verdict;
    if (!onDisk)
        return verdict;
    if (level == 0) {
        verdict.current = previous && previous->Hash == listed.Hash;
        return verdict;
    }
    verdict.current = measuredEqual(level, measured, listed);
    // Recording is skipped when the previous list already holds an equal record, so an unchanged
    // file is not written again.
    verdict.recordPrevious = verdict.current && (!previous || *previous != listed);
    verdict.setListDate = verdict.current && level == 2 && listed.Date != 0;
    return verdict;
}

FileComparer::Verdict FileComparer::check(const UpdateInputs& in, PreviousList& previous, const TFileRecord* measured,
                                          const TFileRecord& listed, bool onDisk) {
    const Verdict verdict = compare(in.check.checkLevel, measured, listed, previous.find(listed.Name), onDisk);
    if (verdict.recordPrevious)
        previous.record(listed);
    if (verdict.setListDate)
        platform::SetFileTimes(in.clientPath(listed.Name), platform::kAllFileTimes, listed.Date);
    return verdict;
}

} // namespace kaldoria::update
