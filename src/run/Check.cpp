#include "run/Check.h"

#include <algorithm>
#include <cerrno>

#include "run/FileGuard.h"
#include "run/NumberText.h"
#include "run/TableNames.h"
#include "run/TableStep.h"

namespace mirvo {

namespace {

// The status of one file, as diff gives it.
constexpr int kNoChange = 0;
constexpr int kWouldChange = 1;
constexpr int kTrouble = 2;

struct Counted {
    std::uint64_t bytes = 0;
    std::uint64_t changed = 0;
    int error = 0;  // of the read that failed
};

// Reads the whole file, block by block, showing each block to the guard
// first; counts the bytes the table changes.
Counted Count(Platform& platform, FileHandle file, const std::array<std::uint8_t, 256>& changes,
              FileGuard* guard, StreamState& stream) {
    Counted counted;
    for (;;) {
        const ReadCount read = platform.Read(file, stream.InBuffer);
        if (read.error != 0) {
            counted.error = read.error;
            return counted;
        }
        if (read.count == 0) return counted;
        const std::span<const std::uint8_t> block(stream.InBuffer.data(), read.count);
        if (guard != nullptr && !guard->Look(block)) return counted;
        std::uint64_t changed = 0;
        for (const std::uint8_t b : block) changed += changes[b];
        counted.changed += changed;
        counted.bytes += read.count;
    }
}

std::string_view Refusal(Platform& platform, const FileFacts& facts, const FileFacts& table) {
    if (facts.kind == EntryKind::Directory) return platform.Reason(EISDIR);
    if (facts.kind != EntryKind::Regular) return "not a regular file";
    if (facts.links > 1) return "it has other names, which would keep the old bytes";
    if (facts.SameFile(table)) return "it is the translation table";
    return {};
}

}  // namespace

int RunCheck(Platform& platform, const Words& words, bool force, CheckStore store) {
    // The lines of the files go to standard output; every other line to
    // standard error.
    Reporter report(platform, true);
    report.Quiet(true);
    const Messages out(platform, false);
    RunNames names;
    names.base = kDefaultTable;
    std::size_t first = 0;
    if (!words.empty() && words[0].starts_with(kTablePrefix)) {
        names.base = words[0].substr(1);
        first = 1;
    }
    if (!store.names.localTable.TryAssign({names.base, kTableExtension})) {
        store.names.localTable = {};
    }
    names.transfile = store.names.localTable.View();
    TableTraps traps;
    if (!TakeTable(platform, report, names, {store.names, store.shipped}, store.table, traps)) {
        return kTrouble;
    }
    if (first == words.size()) return report.Status() != 0 ? kTrouble : traps.Any() ? 1 : 0;

    const GuardPlan plan = PlanGuard(store.table);
    std::array<std::uint8_t, 256> changes{};
    for (int b = 0; b < 256; ++b)
        changes[b] = store.table.MapsToItself(static_cast<std::uint8_t>(b)) ? 0 : 1;
    const FileFacts tableFacts = platform.LookAt(names.transfile).value;
    FileGuard guard;
    int status = kNoChange;
    bool written = true;
    const auto line = [&](std::initializer_list<std::string_view> texts) {
        written = out.Line(texts) && written;
    };
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string_view name = words[i];
        if (name == kStandardStream) {
            line({name, ": would be left alone (standard input is no file to replace)"});
            status = kTrouble;
            continue;
        }
        const Result<FileFacts> looked = platform.LookAt(name);
        const FileFacts& facts = looked.value;
        if (looked.error == ENOENT || looked.error == ENOTDIR) {
            report.Take(Ended(Outcome::InfileNotFound, name));
            status = kTrouble;
            continue;
        }
        if (looked.error != 0) {
            report.Take(Failed({IoOperation::Open, name, looked.error}));
            status = kTrouble;
            continue;
        }
        if (const std::string_view why = Refusal(platform, facts, tableFacts); !why.empty()) {
            line({name, ": would be left alone (", why, ")"});
            status = kTrouble;
            continue;
        }
        const Opened opened = platform.OpenForReading(name);
        if (opened.file == kNoFile) {
            report.Take(Failed({IoOperation::Open, name, opened.error}));
            status = kTrouble;
            continue;
        }
        const bool guarded = !force && plan.Active();
        if (guarded) guard.Start(plan);
        const Counted counted =
            Count(platform, opened.file, changes, guarded ? &guard : nullptr, store.stream);
        static_cast<void>(platform.Close(opened.file));
        if (counted.error != 0) {
            report.Take(Failed({IoOperation::Read, name, counted.error}));
            status = kTrouble;
            continue;
        }
        if (guarded && guard.Finish() != HoldBack::None) {
            line({name, ": would be left alone (", guard.Why(), ")"});
            continue;
        }
        if (counted.changed == 0) {
            line({name, ": no byte would change"});
            continue;
        }
        line({name, ": ", Number(counted.changed).View(), " of ", Number(counted.bytes).View(),
              " bytes would change"});
        status = std::max(status, kWouldChange);
    }
    if (!written || report.Status() != 0) status = kTrouble;
    return status;
}

}  // namespace mirvo
